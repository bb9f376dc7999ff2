#pragma once
// An access point of an IED.

#include "iec61850/SclLDevice.h"

#include <string>
#include <vector>

struct SclConnectedAp;

struct SclAccessPoint {
    std::u16string name;
    // Its ConnectedAP of the communication section, found when the access point ends; none when
    // the file names none before it. Owned by the configurator.
    SclConnectedAp* connectedAp = nullptr;
    std::vector<SclLDevice> lDevices;
    bool clock = false;
};
