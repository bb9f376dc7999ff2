#pragma once
// Reading the old settings document (.mxs), the application framework's binary archive: numbers
// little-endian, strings behind a length prefix:
//   a length byte below 0xFF;
//   else 0xFF and a 16-bit length below 0xFFFE;
//   else 0xFF, 0xFFFF and a 32-bit length;
// the 8-bit bytes follow. A UTF-16 string is marked by 0xFF and the 16-bit value 0xFFFE (the
// bytes FF FE FF), after which the prefix comes again and counts 16-bit units.
//
// The reader holds the archive's bytes in memory. A read that would pass the end, or a length that the rest
// of the archive cannot hold, fails before anything is allocated: the reader keeps the first
// error and where it happened, and every later read fails too and gives 0 or an empty string, so
// that a caller may read a whole record and check once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The system's own words for an archive it cannot read.
inline constexpr std::string_view kArchiveDamagedText =
    "This file is not the right file type or it may be corrupted.";

enum class ArchiveError {
    None,
    Truncated,     // the archive ends inside a number or a string
    BadLength,     // a string length or a count that the rest of the archive cannot hold
    BadPrefix,     // a second UTF-16 mark after the first
};

// A string as stored: 8-bit bytes, or (wide) the UTF-8 form of its UTF-16 units.
struct ArchiveString {
    std::string bytes;
    bool wide = false;

    // The text in UTF-8: a wide string as it is; 8-bit bytes widened one to one (Latin-1), as the
    // program widens every 8-bit text.
    std::string Text() const;
};

class CArchiveReader {
public:
    explicit CArchiveReader(std::string bytes) : m_bytes(std::move(bytes)) {}

    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDword();
    int32_t ReadLong();
    ArchiveString ReadString();
    // ReadString().Text().
    std::string ReadText();
    // `count` 32-bit words (a page's row positions), all or none.
    std::vector<uint32_t> ReadDwords(std::size_t count);

    // Whether the rest of the archive can hold `count` records of at least `bytesEach` bytes;
    // when not, the reader fails with BadLength. A caller checks a count read from the archive
    // before it creates that many objects.
    bool CheckCount(uint64_t count, std::size_t bytesEach);

    bool Ok() const { return m_error == ArchiveError::None; }
    ArchiveError Error() const { return m_error; }
    // Where the failed read began (a string's start, however far into it the archive ended).
    std::size_t ErrorPosition() const { return m_errorPos; }
    // A line for logs, e.g. "the archive ends inside a string at byte 57".
    std::string DescribeError() const;

    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

private:
    bool Take(std::size_t size, std::string_view& out);
    uint64_t ReadLittleEndian(std::size_t size);
    uint32_t ReadLengthPrefix(bool& wide);
    void Fail(ArchiveError error, std::size_t pos);

    std::string m_bytes;
    std::size_t m_pos = 0;
    ArchiveError m_error = ArchiveError::None;
    std::size_t m_errorPos = 0;
};
