/*
 * Builds the read and write request frames and takes data replies apart. Both directions share one
 * checksum, an exclusive-or over the frame's characters up to and including the last colon,
 * written as two hex digits.
 */
#include "comm/SpaMessage.h"

#include "common/FormatText.h"
#include "common/HexDigit.h"

#include <charconv>

namespace {

std::string WithChecksum(std::string message)
{
    return message + FormatText("%02X\r", CSpaMessage::Checksum(message));
}

// The slave address after the '<', read as the C library's "%d" reads it: blanks, a sign and
// digits. Nothing when there is no number or it does not fit.
bool ReadAddress(std::string_view text, int& address)
{
    size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos)
        return false;
    // std::from_chars accepts a minus sign but no plus, so the plus is skipped by hand.
    if (text[at] == '+')
        ++at;
    const char* const end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data() + at, end, address);
    return error == std::errc() && next != text.data() + at;
}

} // namespace

uint8_t CSpaMessage::Checksum(std::string_view message)
{
    uint8_t sum = 0;
    for (char c : message) {
        if (c != '\r' && c != '\n' && c != '&')
            sum ^= static_cast<uint8_t>(c);
    }
    // Only seven bits are kept, so the result lies between 00 and 7F.
    return sum & 0x7F;
}

std::string CSpaMessage::ReadRequest(int address, int channel, std::string_view category, int number)
{
    // Address 1, channel 0, category "M" and number 1 give ">1R0M1:2B\r".
    return WithChecksum(FormatText(">%dR%d%.*s%d:", address, channel, static_cast<int>(category.size()), category.data(),
                                   number));
}

std::string CSpaMessage::WriteRequest(int address, int channel, std::string_view category, int number,
                                      std::string_view data)
{
    return WithChecksum(FormatText(">%dW%d%.*s%d:", address, channel, static_cast<int>(category.size()),
                                   category.data(), number) +
                        std::string(data) + ":");
}

CSpaMessage::DataReply CSpaMessage::ParseDataReply(std::string_view line, int address)
{
    DataReply reply;
    int from = -1;
    if (line.size() < 2 || line[0] != '<' || !ReadAddress(line.substr(1), from) || from != address)
        return reply;
    // The first "D:" starts the data, so a later one belongs to the data itself.
    const size_t dataStart = line.find("D:");
    if (dataStart == std::string_view::npos || line.size() < 3 || line[line.size() - 3] != ':')
        return reply;
    const int high = HexDigit(line[line.size() - 2]);
    const int low = HexDigit(line[line.size() - 1]);
    // The received value is cut to seven bits as well, so a sender that sets the top bit still
    // matches. Non-hex digits count as a bad checksum.
    if (high < 0 || low < 0 || ((high * 16 + low) & 0x7F) != Checksum(line.substr(0, line.size() - 2))) {
        reply.kind = ReplyKind::BadChecksum;
        return reply;
    }
    const size_t dataEnd = line.size() - 3;
    // In "<1D:abc:29" the data runs from index 4 up to 7, giving "abc". "D::" yields empty data,
    // but a single colon cannot both open and close the field.
    if (dataStart + 2 > dataEnd)
        return reply;
    reply.kind = ReplyKind::Data;
    reply.data.assign(line.substr(dataStart + 2, dataEnd - dataStart - 2));
    return reply;
}
