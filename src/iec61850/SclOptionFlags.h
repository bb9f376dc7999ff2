#pragma once
// The eight check boxes of the "SCL Generation Options" dialog and how they make the option mask:
// the six sub-options count only with "Edition 2 extensions". The dialog widget shows these flags;
// the model hands them to whoever answers the dialog.

#include "iec61850/SclOptions.h"

#include <cstdint>

struct CSclOptionFlags {
    bool rcbIndexes = false;
    bool edition2 = false;
    bool clientServices = true;
    bool allGooseInputs = true;
    bool dynAssociations = true;
    bool rcbNamingInfo = true;
    bool resvTmsInfo = true;
    bool ownerInfo = true;

    // Every flag from its bit.
    void SetOptions(uint32_t mask);
    // The RCB-index bit alone without the extensions, else it with the extensions and the
    // sub-options that are on.
    uint32_t GetOptions() const;
};
