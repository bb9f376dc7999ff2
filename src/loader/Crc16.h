#pragma once
// The 16-bit CRC of the loader's memory transfers, the database text lines and the RAMdefValues
// lines: CRC-16/MODBUS (reflected polynomial 0xA001, start 0xFFFF, no final inversion), delivered
// with its two bytes exchanged, in the order the bytes travel. "123456789" gives 0x374B, where the
// usual check value of the algorithm is 0x4B37; the relay answers the CRC command with the same
// exchanged value.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class CCrc16 {
public:
    // No bytes give 0xFFFF.
    static std::uint16_t Compute(std::span<const std::uint8_t> bytes);
    static std::uint16_t Compute(std::string_view text);

    // True when the text is longer than four characters and its last four, read as a hexadecimal
    // number (either case), equal the CRC of everything before them. The digits are read loosely,
    // as the relay's lines have always been read: no character is refused.
    static bool CheckHexSuffix(std::string_view text);
};
