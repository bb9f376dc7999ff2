/*
 * Decodes the archive's numbers, strings and word lists from bytes held in memory. Reads end in
 * Take, which alone moves the position and checks the remaining size; number reads reach it
 * through ReadLittleEndian, and ReadString first works out the length prefix. The error state is
 * shared: once Fail has set it, Take refuses further bytes and the readers return zeros or empty
 * values. A caller can therefore read a record in order and look at Ok() at the end.
 */
#include "shell/ArchiveReader.h"

#include "common/Utf8.h"

namespace {

// Both marks lie above the largest plain 16-bit length, 0xFFFD, so ReadLengthPrefix must test for
// a plain length before it looks for them.
constexpr uint8_t kLongerLength = 0xFF;
constexpr uint16_t kWideMark = 0xFFFE;
constexpr uint16_t kDwordLength = 0xFFFF;

} // namespace

std::string ArchiveString::Text() const
{
    if (wide)
        return bytes;
    std::string text;
    text.reserve(bytes.size());
    for (char b : bytes)
        AppendUtf8(text, static_cast<unsigned char>(b));
    return text;
}

void CArchiveReader::Fail(ArchiveError error, std::size_t pos)
{
    if (!Ok())
        return;
    m_error = error;
    m_errorPos = pos;
}

bool CArchiveReader::Take(std::size_t size, std::string_view& out)
{
    if (!Ok())
        return false;
    // Compared with the rest rather than by adding to m_pos, since a huge size could make the sum
    // wrap round and pass.
    if (size > Remaining()) {
        Fail(ArchiveError::Truncated, m_pos);
        return false;
    }
    // The view points into m_bytes and copies nothing, so it must not outlive the reader.
    out = std::string_view(m_bytes).substr(m_pos, size);
    m_pos += size;
    return true;
}

uint64_t CArchiveReader::ReadLittleEndian(std::size_t size)
{
    std::string_view bytes;
    if (!Take(size, bytes))
        return 0;
    uint64_t value = 0;
    // Runs from the last byte to the first, as the highest byte is stored last: 34 12 gives 0x12,
    // then 0x1234.
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

uint8_t CArchiveReader::ReadByte()
{
    return static_cast<uint8_t>(ReadLittleEndian(1));
}

uint16_t CArchiveReader::ReadWord()
{
    return static_cast<uint16_t>(ReadLittleEndian(2));
}

uint32_t CArchiveReader::ReadDword()
{
    return static_cast<uint32_t>(ReadLittleEndian(4));
}

int32_t CArchiveReader::ReadLong()
{
    return static_cast<int32_t>(ReadDword());
}

// The length of a string and whether the string is UTF-16; the UTF-16 mark stands once, before
// the length.
uint32_t CArchiveReader::ReadLengthPrefix(bool& wide)
{
    const std::size_t start = m_pos;
    wide = false;
    // Runs at most twice: FF FE FF 03 sets wide in the first round and returns 3 in the second. A
    // failed read gives 0, which counts as a plain length and ends the loop, so the caller must
    // check Ok().
    for (;;) {
        const uint8_t byteLength = ReadByte();
        if (byteLength < kLongerLength)
            return byteLength;
        const uint16_t wordLength = ReadWord();
        if (wordLength < kWideMark)
            return wordLength;
        if (wordLength == kDwordLength)
            return ReadDword();
        if (wide) {
            Fail(ArchiveError::BadPrefix, start);
            return 0;
        }
        wide = true;
    }
}

ArchiveString CArchiveReader::ReadString()
{
    // Without this early return, the code below would replace the position of an earlier error
    // with that of this string.
    if (!Ok())
        return {};
    const std::size_t start = m_pos;
    ArchiveString result;
    const uint32_t length = ReadLengthPrefix(result.wide);
    // Doubled in 64 bits: a length of 0x80000000 units would become 0 in 32 bits and pass the size
    // check.
    const uint64_t size = result.wide ? uint64_t(length) * 2 : length;
    if (Ok() && size > Remaining())
        Fail(ArchiveError::Truncated, start);
    if (!Ok()) {
        m_errorPos = start;   // a string fails as a whole
        return {};
    }
    std::string_view bytes;
    Take(static_cast<std::size_t>(size), bytes);
    if (!result.wide) {
        result.bytes.assign(bytes);
        return result;
    }
    std::u16string units(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) {
        // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended into the
        // other half of the unit.
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    result.bytes = Utf16ToUtf8(units);
    return result;
}

std::string CArchiveReader::ReadText()
{
    return ReadString().Text();
}

std::vector<uint32_t> CArchiveReader::ReadDwords(std::size_t count)
{
    if (!Ok())
        return {};
    // Dividing the rest avoids the overflow that count * 4 could have, and it comes before the
    // vector is allocated.
    if (count > Remaining() / 4) {
        Fail(ArchiveError::Truncated, m_pos);
        return {};
    }
    std::vector<uint32_t> words(count);
    for (uint32_t& word : words)
        word = ReadDword();
    return words;
}

bool CArchiveReader::CheckCount(uint64_t count, std::size_t bytesEach)
{
    if (!Ok())
        return false;
    // With 7999 bytes left and 8 bytes each, 999 records fit and 1000 fail. A bytesEach of 0 skips
    // the test, which also avoids dividing by zero.
    if (bytesEach > 0 && count > Remaining() / bytesEach) {
        Fail(ArchiveError::BadLength, m_pos);
        return false;
    }
    return true;
}

std::string CArchiveReader::DescribeError() const
{
    const std::string at = std::to_string(m_errorPos);
    switch (m_error) {
    case ArchiveError::None:
        return {};
    case ArchiveError::Truncated:
        return "the archive ends inside the value that begins at byte " + at;
    case ArchiveError::BadLength:
        return "a count read before byte " + at + " is more than the rest of the archive can hold";
    case ArchiveError::BadPrefix:
        return "the string at byte " + at + " is marked as UTF-16 twice";
    }
    return {};
}
