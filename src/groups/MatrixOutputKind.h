#pragma once
// The five kinds of output of the output matrix, in the order of the output masks and of the runs
// of the output list. A connection row holds, per kind, an element of connected bits and one of
// latched bits (bit n: the output of index n within the kind); the later kinds exist only in
// rows long enough to hold them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum MatrixOutputKind : int {
    kKindRelay = 0,
    kKindLed = 1,
    kKindFlexRelay = 2,
    kKind8xxRelay = 3,
    kKindVo20Vo7 = 4,
};

struct MatrixKindInfo {
    std::string_view name;
    int connected;  // element of the connected bits
    int latched;    // element of the latched bits
    int32_t needsLength; // the pair exists from this row LENGTH on (0: always)
    bool ledSymbol;  // the column shows an LED, else a relay
};

inline constexpr int kMatrixKindCount = 5;

inline constexpr std::array<MatrixKindInfo, kMatrixKindCount> kMatrixKinds{{
    {"RELAY", 1, 3, 0, false},
    {"LED", 0, 2, 0, true},
    {"FLEXRELAY", 11, 12, 12, false},
    {"8XXRELAY", 14, 15, 16, false},
    {"VO20VO7", 17, 18, 18, true},
}};

// Elements of a connection row besides the kind pairs.
enum MatrixRowElement : int {
    kRowBitsPageLow = 4,   // the 64 bits of the type-5 page: elements 5, 4, 9, 8
    kRowBitsPageFirst = 5,
    kRowSixteenPage = 6,   // the type-16 page
    kRowLogicInputs = 7,   // logic input bits 0 to 15
    kRowBitsPageHigh = 8,
    kRowBitsPageSecond = 9,
    kRowLogicInputsHigh = 10, // logic input bits 16 to 31, in rows of more than 10 elements
};

// The type-5 page's elements, column i being bit i % 16 of element kBitsPageElements[i / 16].
inline constexpr std::array<int, 4> kBitsPageElements{5, 4, 9, 8};

// Whether element `element` of the kind's pair exists in a row of that LENGTH: the kind's own
// threshold, and never at or past the row's end (a latched element listed at the row's own
// LENGTH would lie past it).
bool MatrixKindPresent(int kind, int32_t length);
bool MatrixElementPresent(int element, int32_t length);
// The kind whose connected element that is, or none.
std::optional<int> KindOfConnectedElement(int element);
