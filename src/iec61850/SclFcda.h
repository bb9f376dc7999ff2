#pragma once
// One member of a dataset, as an SCL file names it. The texts are kept by the text pool of the
// configurator that read the file.

#include "iec61850/SclText.h"

struct SclFcda {
    SclText fc;
    SclText lnClass;
    SclText lnInst;
    SclText prefix;
    SclText ldInst;
    SclText doName;
    SclText daName;
};
