#pragma once
// An external reference of a logical node's Inputs. The texts are kept by the text pool of the
// configurator that read the file.

#include "iec61850/SclText.h"

struct SclExtRef {
    SclText iedName;
    SclText ldInst;
    SclText prefix;
    SclText lnClass;
    SclText lnInst;
    SclText doName;
    SclText daName;
    SclText intAddr;      // the part of the file's intAddr before its first ':'
    SclText intAddrTail;  // the part after it: the identity of the source
    SclText desc;
    bool applied = false;             // set once the configuration has used it
};
