#pragma once
// An access point of an IED as a subnetwork connects it, with its addresses.

#include "iec61850/SclAddress.h"
#include "iec61850/SclGse.h"

#include <string>
#include <vector>

struct SclConnectedAp {
    std::u16string apName;
    std::u16string iedName;
    std::u16string subNetworkName;
    SclAddress address;
    std::vector<SclGse> gses;
};
