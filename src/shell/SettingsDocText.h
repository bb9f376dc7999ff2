#pragma once
// The character set and the "$XX" escapes of a settings document.
//
// Documents of older program versions were written in the device's 7-bit character set, with
// "$XX" escapes for the bytes that could not stand in the file; documents of this version are
// UTF-8. A reader of the older kind undoes every escape in the file and, when it replaced any,
// converts the whole file from the device set, which turns "[", "\", "]", "{", "|" and "}" into
// letters and breaks every multi-byte UTF-8 character. Escaping each '$' would therefore ruin
// every document for such a reader. The writer escapes as little as it can:
//  - only a '$' that is followed by two hexadecimal digits ('0'-'9', 'A'-'F') is escaped, as
//    "$24"; every other byte is written as it is, so a document without such a text is exactly
//    what the older writer wrote and reads the same in either reader;
//  - a document that holds an escape ends with the line kEscapedDocumentEnd instead of the plain
//    end line. An older reader never parses the last record. It reads the escaped texts right
//    and the rest as it would have read the same texts unescaped: either way it finds an escape
//    and converts the file. This reader sees the mark and takes the file as UTF-8 with '$'
//    escaped, so the texts come back byte for byte.
// On reading, a file without the mark that is valid UTF-8 and holds a multi-byte character was
// written without escapes (by the older writer, which never escaped), so its "$XX" texts stand as
// they are. Any other file is read as the older reader did: escapes undone, and the device set
// converted when an escape was replaced or when the file is not UTF-8 at all.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kEscapedDocumentEnd = "*** END OF DOCUMENT *** UTF-8";

// How a document's bytes were taken.
enum class DocTextForm {
    Utf8,            // as they stand
    Utf8Escaped,     // marked as escaped by this writer: escapes undone
    DeviceCharset,   // escapes undone and converted from the device's character set
};

// How a document read whole is to be taken (see above), without changing it.
DocTextForm ClassifyDocumentText(std::string_view text);
// Brings a document read whole to UTF-8 in place; no size limit applies to the result.
void ApplyDocumentForm(std::string& text, DocTextForm form);
DocTextForm DecodeDocumentText(std::string& text);

// Appends `text` with each '$' that is followed by two hexadecimal digits written as "$24";
// returns whether it wrote any.
bool AppendEscaped(std::string& out, std::string_view text);

// The text as this program's UTF-8 conversions leave it (cut at a NUL; a byte that cannot begin a
// character dropped, as a round trip through UTF-16 does), so that a slot holds what a UTF-16 slot
// would give back. Pure ASCII is returned unchanged without conversion.
std::string NormalizeUtf8(std::string_view text);

// UTF-16 characters of a normalized UTF-8 text (four-byte characters count two).
std::size_t Utf16Length(std::string_view utf8);

// The UTF-16 length of a text that NormalizeUtf8 leaves unchanged (well-formed UTF-8 without a
// NUL, an overlong form or a surrogate), found without converting it; none for any other text.
std::optional<std::size_t> StableUtf16Length(std::string_view text);

// Position of the first byte of 0x80 or more at or after `pos`, or the size.
std::size_t FindHighByte(std::string_view text, std::size_t pos);

// True for ASCII without a NUL, which every conversion leaves as it is.
bool IsPlainAscii(std::string_view text);

// What a writer needs to know of a text, found in one pass.
struct TextScan {
    bool plainAscii;   // as IsPlainAscii
    bool noLineFeed;
    bool noDollar;     // nothing to escape
};
TextScan ScanText(std::string_view text);
