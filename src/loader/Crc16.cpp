/*
 * Computes a CRC-16 byte by byte from two tables built at compile time, and checks lines that end
 * in their own CRC as four hexadecimal characters. Both Compute overloads run the same loop, and
 * CheckHexSuffix compares its result with the number it reads.
 */
#include "loader/Crc16.h"

#include <array>

namespace {

// The two byte tables of the reference method: one register byte each, so that a byte costs two
// look-ups and no shifts.
struct Crc16Tables {
    std::array<std::uint8_t, 256> hi{};
    std::array<std::uint8_t, 256> lo{};
};

constexpr Crc16Tables MakeTables()
{
    Crc16Tables tables;
    for (unsigned index = 0; index < 256; ++index) {
        unsigned crc = index;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        // The register's low byte goes to hi, which is what delivers the result with its bytes
        // exchanged.
        tables.hi[index] = static_cast<std::uint8_t>(crc & 0xFF);
        tables.lo[index] = static_cast<std::uint8_t>(crc >> 8);
    }
    return tables;
}

constexpr Crc16Tables kTables = MakeTables();
static_assert(kTables.hi[1] == 0xC1 && kTables.hi[2] == 0x81 && kTables.hi[3] == 0x40);
static_assert(kTables.lo[1] == 0xC0 && kTables.lo[2] == 0xC1 && kTables.lo[3] == 0x01);

int LooseHexDigit(char c)
{
    const int code = static_cast<unsigned char>(c);
    if (code >= 'a')
        return code - 87;
    if (code >= 'A')
        return code - 55;
    return code - 48;
}

} // namespace

std::uint16_t CCrc16::Compute(std::span<const std::uint8_t> bytes)
{
    std::uint8_t hi = 0xFF;
    std::uint8_t lo = 0xFF;
    for (std::uint8_t b : bytes) {
        const std::uint8_t index = b ^ hi;
        // A single byte 0xFF gives index 0: hi becomes 0x00 ^ 0xFF = 0xFF, lo becomes 0, and the
        // result is 0xFF00.
        hi = kTables.hi[index] ^ lo;
        lo = kTables.lo[index];
    }
    return static_cast<std::uint16_t>(hi << 8 | lo);
}

std::uint16_t CCrc16::Compute(std::string_view text)
{
    return Compute(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool CCrc16::CheckHexSuffix(std::string_view text)
{
    if (text.size() <= 4)
        return false;
    const std::string_view body = text.substr(0, text.size() - 4);
    const std::string_view suffix = text.substr(text.size() - 4);
    // Kept as int: a loosely read character can make it negative or larger than 65535, and such a
    // value matches no CRC.
    int value = 0;
    for (char c : suffix)
        value = value * 16 + LooseHexDigit(c);
    return value == Compute(body);
}
