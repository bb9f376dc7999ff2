#pragma once
// One member of a dataset, as an SCL file names it.

#include <string>

struct SclFcda {
    std::u16string fc;
    std::u16string lnClass;
    std::u16string lnInst;
    std::u16string prefix;
    std::u16string ldInst;
    std::u16string doName;
    std::u16string daName;
};
