#pragma once
// The fields of a BINARY data record: a 4-byte sample number and time stamp, a signed 16-bit
// value per analog channel, then 16-bit status words (bit 0 of the first word is the first status
// channel), all little-endian.

#include <cstddef>
#include <cstdint>

inline std::size_t BinaryRecordSize(int analogCount, int digitalCount)
{
    return 8 + 2 * static_cast<std::size_t>(analogCount) + 2 * ((static_cast<std::size_t>(digitalCount) + 15) / 16);
}

inline uint32_t ReadLe32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline int16_t ReadLe16(const unsigned char* p)
{
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

// Status channel d (from 0) of the status words.
inline int32_t StatusBit(const unsigned char* words, int d)
{
    const unsigned char* word = words + 2 * (d / 16);
    return ((word[0] | word[1] << 8) >> (d % 16)) & 1;
}
