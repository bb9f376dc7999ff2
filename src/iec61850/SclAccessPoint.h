#pragma once
// An access point of an IED. The texts are kept by the text pool of the configurator that read
// the file.

#include "iec61850/SclLDevice.h"
#include "iec61850/SclText.h"

#include <vector>

struct SclConnectedAp;

struct SclAccessPoint {
    SclText name;
    // Its ConnectedAP of the communication section, found when the access point ends; none when
    // the file names none before it. Owned by the configurator.
    SclConnectedAp* connectedAp = nullptr;
    std::vector<SclLDevice> lDevices;
    bool clock = false;
};
