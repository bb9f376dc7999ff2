/*
 * Converts between Windows-1252 and UTF-16 one character at a time, so the lengths match whenever
 * a conversion succeeds. Both directions use kHigh, by index when decoding and by search when
 * encoding.
 */
#include "common/Windows1252.h"

#include <array>

namespace {

// Bytes 0x80 to 0x9F; the others are the same as their code point.
constexpr std::array<char16_t, 32> kHigh{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
constexpr unsigned kHighFirst = 0x80;
constexpr unsigned kHighEnd = 0xA0;
constexpr char16_t kLastByte = 0xFF;

} // namespace

std::u16string Windows1252ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Byte 0x80 reads kHigh[0]; bytes outside the table's range keep their value.
        out.push_back(byte >= kHighFirst && byte < kHighEnd ? kHigh[byte - kHighFirst] : static_cast<char16_t>(byte));
    }
    return out;
}

std::optional<std::string> Utf16ToWindows1252(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        bool found = false;
        // The index found gives the byte back: U+20AC is entry 0 and becomes 0x80.
        for (unsigned i = 0; i < kHigh.size() && !found; ++i) {
            if (kHigh[i] == c) {
                out.push_back(static_cast<char>(kHighFirst + i));
                found = true;
            }
        }
        if (found)
            continue;
        // A value from 0x80 to 0x9F that the table does not contain, such as U+0080, has no byte.
        // One such character gives up the whole text rather than dropping or replacing it.
        if ((c >= kHighFirst && c < kHighEnd) || c > kLastByte)
            return std::nullopt;
        out.push_back(static_cast<char>(c));
    }
    return out;
}
