/*
 * Reads and writes single S-record lines. Parse sorts a line into a kind and, for a data record,
 * leaves the address and bytes in the object, where the accessors find them until the next Parse.
 * AppendS2Record goes the other way and needs no object. Both start the checksum sum at the count
 * byte and let it wrap at 8 bits.
 */
#include "loader/SRecord.h"

#include "common/HexDigit.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, uint8_t byte)
{
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

} // namespace

bool CSRecord::ParseHexByte(std::string_view text, uint8_t& byte)
{
    if (text.size() < 2)
        return false;
    const int high = HexDigit(text[0]);
    const int low = HexDigit(text[1]);
    if (high < 0 || low < 0)
        return false;
    byte = static_cast<uint8_t>(high << 4 | low);
    return true;
}

CSRecord::Kind CSRecord::Parse(std::string_view line)
{
    // Cleared first, so that after a refused or empty record Data() is empty, even if m_data
    // already took some bytes.
    m_address = 0;
    m_count = 0;
    m_declared = 0;
    if (line.size() >= 2 && line[1] == '3')
        return Kind::kLongAddress;
    if (line.size() < 2 || (line[1] != '1' && line[1] != '2'))
        return Kind::kPassOver;
    const std::size_t addressBytes = line[1] == '1' ? 2 : 3;

    uint8_t count = 0;
    // The count fixes the line length: count 05 means 2 * 5 + 4 = 14 characters, so a trailing CR
    // makes the line malformed. The exact match also keeps the later substr(pos) calls inside the
    // line.
    if (!ParseHexByte(line.substr(2), count) || line.size() != 2 * std::size_t{count} + 4)
        return Kind::kMalformed;
    // Without room for address and checksum the unsigned subtraction below would wrap to a huge
    // size.
    if (count < addressBytes + 1)
        return Kind::kMalformed;
    const std::size_t dataBytes = count - addressBytes - 1;
    m_declared = dataBytes;
    if (dataBytes > kMaxData)
        return Kind::kTooLong;

    // Every byte behind the count, the checksum last.
    uint8_t sum = count;
    uint32_t address = 0;
    std::size_t pos = 4;
    for (std::size_t i = 0; i < addressBytes; ++i, pos += 2) {
        uint8_t byte = 0;
        if (!ParseHexByte(line.substr(pos), byte))
            return Kind::kMalformed;
        address = address << 8 | byte;
        sum = static_cast<uint8_t>(sum + byte);
    }
    for (std::size_t i = 0; i < dataBytes; ++i, pos += 2) {
        if (!ParseHexByte(line.substr(pos), m_data[i]))
            return Kind::kMalformed;
        sum = static_cast<uint8_t>(sum + m_data[i]);
    }
    uint8_t checksum = 0;
    if (!ParseHexByte(line.substr(pos), checksum) || checksum != static_cast<uint8_t>(~sum))
        return Kind::kMalformed;

    // Tested only after the checksum, so a damaged record without data is malformed and not passed
    // over.
    if (dataBytes == 0)
        return Kind::kPassOver;
    m_address = address;
    m_count = dataBytes;
    return Kind::kData;
}

void CSRecord::AppendS2Record(std::string& out, uint32_t address, std::span<const uint8_t> data)
{
    // Three address bytes and the checksum are counted with the data: 16 data bytes give 20,
    // written as "14".
    const auto count = static_cast<uint8_t>(data.size() + 4);
    const uint8_t addressBytes[3] = {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                                     static_cast<uint8_t>(address)};
    uint8_t sum = count;
    out += "S2";
    AppendHex(out, count);
    for (uint8_t byte : addressBytes) {
        AppendHex(out, byte);
        sum = static_cast<uint8_t>(sum + byte);
    }
    for (uint8_t byte : data) {
        AppendHex(out, byte);
        sum = static_cast<uint8_t>(sum + byte);
    }
    AppendHex(out, static_cast<uint8_t>(~sum));
    out += "\r\n";
}
