#pragma once
// An IED of an SCL file. The texts are kept by the text pool of the configurator that read the
// file.

#include "iec61850/SclAccessPoint.h"
#include "iec61850/SclText.h"

#include <vector>

struct SclIed {
    SclText name;
    SclText manufacturer;
    SclText type;
    std::vector<SclAccessPoint> accessPoints;
};
