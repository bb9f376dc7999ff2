/*
 * Converts texts between UTF-8 or escaped form and the bytes the relay uses. Both functions build
 * a second string in one pass and then move it over the argument, so what they have already
 * written is not examined again. ToDeviceCharset output may no longer be valid UTF-8, because some
 * characters become single bytes above 0x7F.
 */
#include "model/DeviceText.h"

#include "common/HexDigit.h"
#include "common/Utf8.h"

#include <array>
#include <optional>
#include <utility>

namespace {

constexpr std::array<std::pair<char32_t, unsigned char>, 11> kDeviceCodes = {{
    {U'\u2019', '\''},
    {U'\u00B4', '\''},
    {U'\u00B0', 0xF8},
    {U'\u00B1', 0xF1},
    {U'\u00C4', '['},
    {U'\u00C5', ']'},
    {U'\u00D6', '\\'},
    {U'\u00E4', '{'},
    {U'\u00E5', '}'},
    {U'\u00F6', '|'},
    {U'\u00F8', 0x80},
}};

std::optional<unsigned char> DeviceCode(char32_t code)
{
    for (const auto& [character, device] : kDeviceCodes) {
        if (character == code)
            return device;
    }
    return std::nullopt;
}

} // namespace

void ToDeviceCharset(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::optional<Utf8Char> c = PeekUtf8Char(text, pos);
        // A byte that begins no character is copied alone, so the loop always advances. The bytes
        // C2 B0 of a degree sign, by contrast, become the single byte F8.
        if (!c) {
            out += text[pos++];
            continue;
        }
        if (const std::optional<unsigned char> device = DeviceCode(c->code))
            out += static_cast<char>(*device);
        else
            out.append(text, pos, c->length);
        pos += c->length;
    }
    text = std::move(out);
}

void UnescapeHexPairs(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        // Both digits must lie inside the text, so a "$4" at the very end is copied unchanged.
        if (text[pos] == '$' && pos + 2 < text.size()) {
            const int high = HexDigit(text[pos + 1]);
            const int low = HexDigit(text[pos + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // The loop adds the third step. "$2441" gives "$" from the first three characters
                // and then copies "41", leaving "$41" undecoded.
                pos += 2;
                continue;
            }
        }
        out += text[pos];
    }
    text = std::move(out);
}
