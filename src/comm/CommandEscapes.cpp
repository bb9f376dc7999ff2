/*
 * Converts command bytes to and from their "$XX" form within the caller's own string. Unescape
 * shrinks the text, while EscapeSpecial walks it and lets EscapeByte lengthen it by two characters
 * for each byte it replaces.
 */
#include "comm/CommandEscapes.h"

#include "common/FormatText.h"
#include "common/HexDigit.h"

void CCommandEscapes::Unescape(std::string& text)
{
    // The write index never passes the read index, so unread bytes stay intact: "A$42C" becomes
    // "ABC".
    size_t out = 0;
    for (size_t in = 0; in < text.size();) {
        if (text[in] == '$' && in + 2 < text.size() && UpperHexDigit(text[in + 1]) >= 0 &&
            UpperHexDigit(text[in + 2]) >= 0) {
            const int value = UpperHexDigit(text[in + 1]) * 16 + UpperHexDigit(text[in + 2]);
            if (value != 0) {
                text[out++] = static_cast<char>(value);
                in += 3;
                continue;
            }
        }
        text[out++] = text[in++];
    }
    text.resize(out);
}

size_t CCommandEscapes::EscapeByte(std::string& text, size_t position)
{
    if (position >= text.size())
        return text.size();
    text.replace(position, 1, FormatText("$%02X", static_cast<unsigned char>(text[position])));
    return position + 3;
}

void CCommandEscapes::EscapeSpecial(std::string& text, bool spaBus)
{
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool special =
            (c >= 1 && c <= 8) || c >= 127 || (spaBus && (c == '&' || c == '/' || c == '<' || c == '>'));
        // EscapeByte returns the position after its three characters, so they are not examined
        // again.
        i = special ? EscapeByte(text, i) : i + 1;
    }
}
