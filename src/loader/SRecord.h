#pragma once
// One Motorola S-record line of a firmware-format file: 'S', the type digit, the count byte
// (address, data and checksum bytes) and the hexadecimal address, data and checksum, digits of
// either case. Only S1 (16-bit address) and S2 (24-bit address) records of up to 126 data bytes
// are loaded; an S3 record or a longer one carries data that the loader cannot take, so it is told
// apart from the records that carry none. The checksum is the bitwise NOT of the 8-bit sum of the
// count, address and data bytes; a record whose checksum does not match is refused like any other
// malformed one, so that a damaged file never reaches a relay's memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CSRecord {
public:
    static constexpr std::size_t kMaxData = 126;

    enum class Kind {
        kData,        // an S1 or S2 record with at least one data byte
        kPassOver,    // a record without data: S0, S4 to S9, or an S1 or S2 record of no data bytes
        kLongAddress, // an S3 record (32-bit address)
        kTooLong,     // an S1 or S2 record of more than kMaxData data bytes
        kMalformed,   // wrong line length, a non-hexadecimal digit or a wrong checksum
    };

    // Reads a line that begins with 'S'.
    Kind Parse(std::string_view line);

    uint32_t Address() const { return m_address; }
    // The data bytes the count byte gives, also for a record that is too long.
    std::size_t DeclaredDataBytes() const { return m_declared; }
    std::span<const uint8_t> Data() const { return {m_data.data(), m_count}; }
    // Address of the last data byte.
    uint32_t LastAddress() const { return m_address + static_cast<uint32_t>(m_count) - 1; }

    // Two hexadecimal digits of either case; false for any other character or a short text.
    static bool ParseHexByte(std::string_view text, uint8_t& byte);

    // "S2", count, 24-bit address, 1 to 16 data bytes and checksum, CR LF.
    static void AppendS2Record(std::string& out, uint32_t address, std::span<const uint8_t> data);

private:
    uint32_t m_address = 0;
    std::size_t m_count = 0;
    std::size_t m_declared = 0;
    std::array<uint8_t, kMaxData> m_data{};
};
