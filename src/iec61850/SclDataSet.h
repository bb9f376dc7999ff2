#pragma once
// A dataset of a logical device, with the logical node it stands in.

#include "iec61850/SclFcda.h"

#include <string>
#include <vector>

struct SclDataSet {
    std::u16string name;
    std::u16string lnName;      // prefix + lnClass + inst of its LN or LN0
    std::u16string deviceName;  // left empty by the import; the configuration fills it in
    std::vector<SclFcda> fcdas;
};
