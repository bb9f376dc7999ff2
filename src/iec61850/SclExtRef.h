#pragma once
// An external reference of a logical node's Inputs.

#include <string>

struct SclExtRef {
    std::u16string iedName;
    std::u16string ldInst;
    std::u16string prefix;
    std::u16string lnClass;
    std::u16string lnInst;
    std::u16string doName;
    std::u16string daName;
    std::u16string intAddr;      // the part of the file's intAddr before its first ':'
    std::u16string intAddrTail;  // the part after it: the identity of the source
    std::u16string desc;
    bool applied = false;        // set once the configuration has used it
};
