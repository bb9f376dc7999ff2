/*
 * Converts between UTF-8 and UTF-16 and measures, cuts, pads and compares UTF-8 texts. Decoding
 * goes through PeekUtf8Char, which trusts the lead byte, and then IsWellFormed, which checks the
 * rest. Encoding and byte counting share ForEachCodePoint and Utf8LengthOf, so a counted size
 * matches what EncodeUtf8 appends. The converters that take `out` append to it, and the size they
 * return includes what it held before.
 */
#include "common/Utf8.h"

#include <algorithm>

namespace {

constexpr bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

constexpr bool IsHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The limits are the largest values that 7, 11 and 16 payload bits can hold, plus one.
// IsWellFormed also relies on this being the shortest form.
std::size_t Utf8LengthOf(char32_t code)
{
    if (code < 0x80)
        return 1;
    if (code < 0x800)
        return 2;
    if (code < 0x10000)
        return 3;
    return 4;
}

// Walks the code points of a UTF-16 text: a high surrogate followed by a low one is one point.
// The callback returns false to stop the walk.
template <typename Visit>
void ForEachCodePoint(std::u16string_view utf16, Visit visit)
{
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = utf16[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end is passed on alone.
        if (IsHighSurrogate(code) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            // Each half carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        if (!visit(code))
            return;
    }
}

// The one encoder behind EncodeUtf8 and its line and bounded forms. `size` is the room for the
// output including its terminator; 0 means unbounded.
std::size_t Encode(std::string& out, std::u16string_view utf16, bool stopAtLineEnd, std::size_t size)
{
    // One byte is set aside for the terminator, which is counted but not written. The room covers
    // what this call appends, not what `out` already holds.
    std::size_t room = size == 0 ? std::string::npos : size - 1;
    ForEachCodePoint(utf16, [&](char32_t code) {
        if (stopAtLineEnd && (code == '\r' || code == '\n'))
            return false;
        // Skipped before the room is checked, so a zero unit neither takes space nor ends a
        // bounded text.
        if (code == 0)
            return true;
        std::size_t length = Utf8LengthOf(code);
        if (size != 0) {
            // The walk ends here even if a later, shorter character would fit. With size 4 the
            // room is 3: a two-byte character leaves 1, and a three-byte one after it stops the
            // text.
            if (length > room)
                return false;
            room -= length;
        }
        AppendUtf8(out, code);
        return true;
    });
    return out.size();
}

} // namespace

std::optional<Utf8Char> PeekUtf8Char(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return std::nullopt;
    auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length;
    char32_t code;
    if (lead < 0x80) {
        length = 1;
        code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // Written as a subtraction from the size, which cannot wrap because pos is below text.size()
    // here.
    if (length > text.size() - pos)
        return std::nullopt;
    // Each following byte adds its low 6 bits: C3 A9 starts with 0x03 and becomes (0x03 << 6) |
    // 0x29 = 0xE9. The top bits are left for the caller to check with HasContinuationBytes.
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    return Utf8Char{code, length};
}

void AppendUtf8(std::string& out, char32_t code)
{
    // The lead byte takes the bits left above the 6-bit groups: 0x1F600 is written as F0 9F 98 80.
    switch (Utf8LengthOf(code)) {
    case 1:
        out += static_cast<char>(code);
        break;
    case 2:
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
        break;
    case 3:
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
        break;
    default:
        out += static_cast<char>(0xF0 | ((code >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
        break;
    }
}

// `c` must come from PeekUtf8Char at the same `pos`, which has made sure that all its bytes lie
// inside the text; there is no bounds check here.
bool HasContinuationBytes(std::string_view text, std::size_t pos, const Utf8Char& c)
{
    for (std::size_t i = 1; i < c.length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[pos + i])))
            return false;
    }
    return true;
}

namespace {

// A sequence whose continuation bytes are not continuation bytes, or that spells a character in
// more bytes than it needs, makes no character: taken on trust, "C0 4A" would become a line break
// and swallow the letter after it.
bool IsWellFormed(std::string_view utf8, std::size_t pos, const Utf8Char& c)
{
    return HasContinuationBytes(utf8, pos, c) && Utf8LengthOf(c.code) == c.length;
}

} // namespace

std::size_t DecodeUtf8(std::u16string& out, std::string_view utf8)
{
    utf8 = utf8.substr(0, utf8.find('\0'));
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::optional<Utf8Char> c = PeekUtf8Char(utf8, pos);
        if (!c || !IsWellFormed(utf8, pos, *c)) {
            // Only one byte is passed over, so the byte after a false lead gets its own chance: in
            // C3 41 the 41 still comes out as a letter.
            ++pos;
            continue;
        }
        pos += c->length;
        if (c->length < 4) {
            // The three-byte form fits one unit, surrogates included, so two of them encoding a
            // pair come out as that pair.
            if (c->code != 0)
                out += static_cast<char16_t>(c->code);
        } else if (c->code >= 0x10000 && c->code <= 0x10FFFF) {
            // The reverse of the joining in ForEachCodePoint: 0x1F600 less 0x10000 is 0xF600,
            // which splits into D83D and DE00. A code above 0x10FFFF, such as F4 90 80 80, adds
            // nothing and its four bytes are passed over together.
            out += static_cast<char16_t>(0xD800 + ((c->code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c->code - 0x10000) & 0x3FF));
        }
    }
    return out.size();
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    DecodeUtf8(out, utf8);
    return out;
}

std::size_t EncodeUtf8(std::string& out, std::u16string_view utf16)
{
    return Encode(out, utf16, false, 0);
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    EncodeUtf8(out, utf16);
    return out;
}

std::string StringToUtf8(std::u16string_view text)
{
    return Utf16ToUtf8(text);
}

std::size_t EncodeUtf8Line(std::string& out, std::u16string_view utf16)
{
    return Encode(out, utf16, true, 0);
}

std::string Utf16LineToUtf8(std::u16string_view utf16)
{
    std::string out;
    EncodeUtf8Line(out, utf16);
    return out;
}

std::size_t EncodeUtf8Bounded(std::string& out, std::u16string_view utf16, std::size_t size)
{
    // Encode takes a size of 0 as unbounded, so a buffer with no room at all has to be handled
    // before the call.
    if (size == 0)
        return out.size();
    return Encode(out, utf16, false, size);
}

std::string StringToUtf8Bounded(std::u16string_view text, std::size_t size)
{
    std::string out;
    EncodeUtf8Bounded(out, text, size);
    return out;
}

std::size_t CountUtf8Bytes(std::u16string_view utf16)
{
    std::size_t count = 0;
    ForEachCodePoint(utf16, [&](char32_t code) {
        // Leaves out code point 0 just as Encode does; a lone surrogate counts as three bytes.
        if (code != 0)
            count += Utf8LengthOf(code);
        return true;
    });
    return count;
}

std::size_t Utf8SizeOfUtf16(std::u16string_view utf16)
{
    return CountUtf8Bytes(utf16);
}

std::u16string Utf8ToString(std::string_view utf8)
{
    // Cut before counting, so characters behind the first NUL do not count towards the limit. A
    // text of 31999 characters is converted, one of 32000 comes back empty.
    utf8 = utf8.substr(0, utf8.find('\0'));
    if (Utf8CharCount(utf8) >= kUtf8ToStringLimit)
        return {};
    return Utf8ToUtf16(utf8);
}

int CompareWithUtf8(std::u16string_view utf16, std::string_view utf8)
{
    constexpr std::size_t kBufferSize = 2048;
    std::string own;
    // Only this side is cut, to 2047 bytes at most; a longer `utf8` that starts with the same
    // bytes therefore orders after it.
    EncodeUtf8Bounded(own, utf16, kBufferSize);
    // char_traits<char> orders bytes as unsigned char.
    int order = std::string_view(own).compare(utf8);
    // compare may return any positive or negative number; this brings it down to 1, 0 or -1.
    return (order > 0) - (order < 0);
}

std::string_view Utf8Prefix(std::string_view utf8, std::size_t maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8;
    std::size_t end = maxBytes;
    // utf8[end] is the first byte left out. While it is a continuation byte the cut lies inside a
    // character: 61 C3 A9 cut at 2 would split C3 A9, so the end moves back to 1.
    while (end > 0 && IsContinuation(static_cast<unsigned char>(utf8[end])))
        --end;
    return utf8.substr(0, end);
}

std::size_t Utf8CharCount(std::string_view utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char b) {
        return !IsContinuation(static_cast<unsigned char>(b));
    }));
}

int Utf8CountToBlank(std::string_view utf8)
{
    // Searching bytes is enough, since a blank or tab byte cannot be part of a multi-byte
    // character. The result is counted in characters, not bytes.
    std::size_t blank = utf8.find_first_of(" \t");
    if (blank == std::string_view::npos)
        return -1;
    return static_cast<int>(Utf8CharCount(utf8.substr(0, blank)));
}

std::size_t CopyPadUtf8(std::string& out, std::string_view utf8, std::size_t width)
{
    out += utf8;
    std::size_t count = Utf8CharCount(utf8);
    // The width counts characters, so the appended bytes can exceed it: C3 A9 padded to 3 gets two
    // blanks and takes 4 bytes.
    if (count < width)
        out.append(width - count, ' ');
    return out.size();
}

std::size_t ReplaceCharWithUtf8(std::string& text, std::size_t pos, char32_t code)
{
    if (pos >= text.size())
        return text.size();
    std::string bytes;
    AppendUtf8(bytes, code);
    // The text grows by one byte less than the new form is long. The returned position is behind
    // all the new bytes, so a caller walking the text does not read them again.
    text.replace(pos, 1, bytes);
    return pos + bytes.size();
}
