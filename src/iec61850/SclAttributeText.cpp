/*
 * Decodes references in one left-to-right pass: text up to each '&' is copied, Referenced turns
 * the body before the next ';' into a code point, and AppendUtf8 writes it. Output is not scanned
 * again, so "&amp;lt;" becomes "&lt;" and not "<".
 */
#include "iec61850/SclAttributeText.h"

#include <cstdint>
#include <optional>

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate, which Referenced ensures. 0xE9, for
// example, takes the two-byte branch and gives C3 A9.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character of a reference's body (what stands between "&" and ";"); none for a name that
// is not predefined or a number that is no character XML allows.
std::optional<uint32_t> Referenced(std::string_view body)
{
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [name, c] : kPredefined) {
        if (body == name)
            return static_cast<uint32_t>(c);
    }
    if (body.size() < 2 || body[0] != '#')
        return std::nullopt;
    // Only a lowercase 'x' marks hex; in "&#X26;" the 'X' is taken for a digit and refused.
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    // The limit keeps c from overflowing, as eight hex digits just fill 32 bits. Leading zeros
    // count too, so "&#000000038;" stays as written.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    uint32_t c = 0;
    for (const char d : digits) {
        uint32_t v = 0;
        if (d >= '0' && d <= '9')
            v = static_cast<uint32_t>(d - '0');
        else if (hex && d >= 'a' && d <= 'f')
            v = static_cast<uint32_t>(d - 'a' + 10);
        else if (hex && d >= 'A' && d <= 'F')
            v = static_cast<uint32_t>(d - 'A' + 10);
        else
            return std::nullopt;
        c = c * (hex ? 16 : 10) + v;
    }
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    return allowed ? std::optional<uint32_t>(c) : std::nullopt;
}

} // namespace

std::string DecodeXmlReferences(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    while (!value.empty()) {
        const size_t amp = value.find('&');
        out.append(value.substr(0, amp));
        if (amp == std::string_view::npos)
            break;
        value.remove_prefix(amp);
        const size_t semicolon = value.find(';');
        const std::optional<uint32_t> c =
            semicolon == std::string_view::npos ? std::nullopt : Referenced(value.substr(1, semicolon - 1));
        if (c) {
            AppendUtf8(out, *c);
            value.remove_prefix(semicolon + 1);
        } else {
            // Only the '&' is passed over, so that a reference further on is still found. In "a &
            // b &lt; c" the first body is " b &lt", which names nothing; the '&' is kept and the
            // next round decodes "&lt;".
            out += '&';
            value.remove_prefix(1);
        }
    }
    return out;
}
