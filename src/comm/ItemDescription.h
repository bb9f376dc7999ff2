#pragma once
// What a relay says of one item in its answer to "? <name>": the record CComPort's describe
// command fills. Texts are UTF-8 and kept within the widths of the device's own fields.

#include <cstddef>
#include <cstdint>
#include <string>

struct ItemDescription {
    static constexpr int32_t kLongestLength = 900;
    static constexpr size_t kDescriptionWidth = 220;
    static constexpr size_t kUnitWidth = 20;
    static constexpr size_t kLabelWidth = 64;
    static constexpr size_t kAccessWidth = 20;
    static constexpr size_t kShortestRange = 4;
    static constexpr size_t kRangeWidth = 4096;

    int32_t length = 0;          // elements (LENGTH), 0 to 900
    std::string description;     // at most 220 bytes
    std::string unit;            // at most 20
    std::string label;           // at most 64
    bool readOnly = false;       // the access text begins with "R"
    std::string access;          // 1 to 20 bytes
    std::string range;           // the format text, beginning with its type keyword; 4 to 4096 bytes
    std::u16string value;        // the current value, every element

    void Clear() { *this = ItemDescription(); }
};
