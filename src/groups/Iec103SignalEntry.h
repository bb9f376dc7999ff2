#pragma once
// One signal of the IEC-103 signal lists as the editor's tables hold it; a table ends with an
// entry of list -1.

#include <string>

struct Iec103SignalEntry {
    static constexpr std::size_t kMaxDigitalName = 219;
    static constexpr std::size_t kMaxAnalogName = 63;

    int list = -1;
    int code = -1;
    // Which attributes a digital signal allows.
    bool allowG = false;
    bool allowE = false;
    bool allowC = false;
    std::u16string name;

    bool IsEnd() const { return list < 0; }
};
