/*
 * One in-place pass serves both text widths: the write index `out` never overtakes the read index
 * `pos`, so no second buffer is needed.
 */
#include "common/HexEscape.h"

#include "common/HexDigit.h"

namespace {

template <typename Ch>
int Unescape(std::basic_string<Ch>& text)
{
    int count = 0;
    std::size_t out = 0;
    std::size_t pos = 0;
    auto keep = [&](std::size_t n) {
        for (; n > 0 && pos < text.size(); --n)
            text[out++] = text[pos++];
    };
    while (pos < text.size()) {
        if (text[pos] != '$') {
            keep(1);
            continue;
        }
        int high = pos + 1 < text.size() ? UpperHexDigit(text[pos + 1]) : -1;
        int low = pos + 2 < text.size() ? UpperHexDigit(text[pos + 2]) : -1;
        if (high < 0) {
            keep(1);
        } else if (low < 0) {
            // In "$4a" the pair "$4" is kept and reading resumes at 'a'.
            keep(2);
        } else {
            ++count;
            Ch value = static_cast<Ch>(high * 16 + low);
            // "$00" is counted but not written, and the resize below drops the rest.
            if (value == 0)
                break;
            text[out++] = value;
            pos += 3;
        }
    }
    text.resize(out);
    return count;
}

} // namespace

int UnescapeHexA(std::string& text)
{
    return Unescape(text);
}

void UnescapeHexW(std::u16string& text)
{
    Unescape(text);
}
