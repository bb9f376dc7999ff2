#pragma once
// The program's own conversions between UTF-8 (device texts, files) and UTF-16 (user-interface
// texts). They keep their own rules rather than a library's: a byte that cannot begin a character
// is skipped, continuation bytes are taken on trust, nothing is replaced by U+FFFD. Device texts
// are repaired first (RepairUtf8), so what reaches the decoder is well formed in practice.
//
// A UTF-16 text is a std::u16string; user-interface code converts at its boundary with
// QString::fromStdU16String / QString::toStdU16String. Functions that write "into the caller's
// buffer" append to `out` and return its new size, the end of what they wrote.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// One character taken by its lead byte: its code and the number of bytes it spans.
struct Utf8Char {
    char32_t code;
    std::size_t length;
};

// The character that begins at `pos`, its length read from the lead byte alone (continuation
// bytes are not checked). None for a byte that cannot begin one (0x80-0xBF, 0xF8-0xFF) and for a
// sequence that the end of the text cuts short.
std::optional<Utf8Char> PeekUtf8Char(std::string_view text, std::size_t pos);

// Whether the bytes after the lead byte of `c`, which begins at `pos`, are all continuation bytes.
bool HasContinuationBytes(std::string_view text, std::size_t pos, const Utf8Char& c);

// Appends the standard UTF-8 form (1 to 4 bytes) of one code point.
void AppendUtf8(std::string& out, char32_t code);

// UTF-8 to UTF-16 up to the first NUL or the end. Bytes that cannot begin a character are skipped;
// a sequence cut short by the end loses only its lead byte. A 3-byte sequence always gives one
// unit (a surrogate included, so that a pair sent as two 3-byte sequences survives); a 4-byte one
// gives a surrogate pair, and is skipped when its code is not one of U+10000 to U+10FFFF. A
// decoded unit 0 is skipped, as the encoder skips code point 0.
std::size_t DecodeUtf8(std::u16string& out, std::string_view utf8);
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8. A high surrogate followed by a low one is one code point; a lone surrogate is
// written as the 3-byte form of its value, so that a UTF-8 text round-trips unchanged; code point
// 0 is skipped.
std::size_t EncodeUtf8(std::string& out, std::u16string_view utf16);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string StringToUtf8(std::u16string_view text);

// As EncodeUtf8, stopping at the first CR or LF.
std::size_t EncodeUtf8Line(std::string& out, std::u16string_view utf16);
std::string Utf16LineToUtf8(std::u16string_view utf16);

// As EncodeUtf8 into a buffer of `size` bytes of which one holds the terminator: a character is
// written only while it and the terminator still fit; the first one that does not ends the text.
std::size_t EncodeUtf8Bounded(std::string& out, std::u16string_view utf16, std::size_t size);
std::string StringToUtf8Bounded(std::u16string_view text, std::size_t size);

// Bytes of the UTF-8 form (no terminator counted).
std::size_t CountUtf8Bytes(std::u16string_view utf16);
std::size_t Utf8SizeOfUtf16(std::u16string_view utf16);

// Texts of this many characters or more come out of Utf8ToString empty.
inline constexpr std::size_t kUtf8ToStringLimit = 32000;

// UTF-16 form of a UTF-8 text; empty when the text (up to its first NUL) has kUtf8ToStringLimit
// or more characters. Callers that need long texts whole (command replies, item values) use
// Utf8ToUtf16, which has no limit.
std::u16string Utf8ToString(std::string_view utf8);

// Compares the UTF-8 form of `utf16`, cut to fit 2048 bytes, with `utf8` byte by byte as
// unsigned values: -1, 0 or 1.
int CompareWithUtf8(std::u16string_view utf16, std::string_view utf8);

// The longest start of a UTF-8 text of at most `maxBytes` bytes that does not end inside a
// character, for the model's fixed-size fields.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t maxBytes);

// Characters of a UTF-8 text: the bytes that are not continuation bytes (0x80-0xBF).
std::size_t Utf8CharCount(std::string_view utf8);

// Characters before the first blank or tab; -1 when the text has neither.
int Utf8CountToBlank(std::string_view utf8);

// Appends the text and then blanks until it is `width` characters long; a longer text is
// appended whole.
std::size_t CopyPadUtf8(std::string& out, std::string_view utf8, std::size_t width);

// Replaces the byte at `pos` by the UTF-8 form of `code`; returns the position after it. A
// position at or past the end changes nothing and gives the end.
std::size_t ReplaceCharWithUtf8(std::string& text, std::size_t pos, char32_t code);
