#pragma once
// A dataset of a logical device, with the logical node it stands in. The texts are kept by the text
// pool of the configurator that read the file.

#include "iec61850/SclFcda.h"
#include "iec61850/SclText.h"

#include <vector>

struct SclDataSet {
    SclText name;
    SclText lnName;      // prefix + lnClass + inst of its LN or LN0
    SclText deviceName;  // left empty by the import; the configuration fills it in
    std::vector<SclFcda> fcdas;
};
