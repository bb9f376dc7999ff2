#pragma once
// An external reference of a logical node's Inputs. The texts are views into the text pool of
// the configurator that read the file.

#include <string_view>

struct SclExtRef {
    std::u16string_view iedName;
    std::u16string_view ldInst;
    std::u16string_view prefix;
    std::u16string_view lnClass;
    std::u16string_view lnInst;
    std::u16string_view doName;
    std::u16string_view daName;
    std::u16string_view intAddr;      // the part of the file's intAddr before its first ':'
    std::u16string_view intAddrTail;  // the part after it: the identity of the source
    std::u16string_view desc;
    bool applied = false;             // set once the configuration has used it
};
