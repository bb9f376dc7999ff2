#pragma once
// An IED of an SCL file.

#include "iec61850/SclAccessPoint.h"

#include <string>
#include <vector>

struct SclIed {
    std::u16string name;
    std::u16string manufacturer;
    std::u16string type;
    std::vector<SclAccessPoint> accessPoints;
};
