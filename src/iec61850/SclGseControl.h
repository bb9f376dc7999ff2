#pragma once
// A GSE control block of a logical device.

#include <cstdint>
#include <string>

struct SclGseControl {
    bool goose = false;  // its type is "GOOSE"
    int32_t confRev = 0;
    std::u16string appID;
    std::u16string datSet;
    std::u16string name;
};
