#pragma once
// The login levels, lowest first. The port, the model and the application compare them as
// numbers, so they stay plain integers.

#include <cstdint>

enum AccessLevelCode : int32_t {
    kAccessReadOnly = 1000,
    kAccessUser = 1001,
    kAccessOperator = 1002,
    kAccessConfigurator = 1003,
};
