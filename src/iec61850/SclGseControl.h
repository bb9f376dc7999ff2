#pragma once
// A GSE control block of a logical device. The texts are kept by the text pool of the
// configurator that read the file.

#include "iec61850/SclText.h"

#include <cstdint>

struct SclGseControl {
    bool goose = false;  // its type is "GOOSE"
    int32_t confRev = 0;
    SclText appID;
    SclText datSet;
    SclText name;
};
