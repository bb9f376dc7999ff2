#pragma once
// The texts of one item as the language packet tools take them: four byte lengths and four
// zero-terminated UTF-8 texts of fixed size, in this order.

#include <array>
#include <cstdint>

struct ParamTextRecord {
    uint16_t descriptionLength = 0;
    uint16_t labelLength = 0;
    uint16_t unitLength = 0;
    uint16_t nameLength = 0;
    std::array<char, 221> description{};
    std::array<char, 21> unit{};
    std::array<char, 65> label{};
    std::array<char, 33> name{};
};
