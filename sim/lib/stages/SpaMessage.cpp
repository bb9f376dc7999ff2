/*
 * Checks and takes apart SPA-bus requests, builds replies, and converts data to and from the
 * escaped form. ParseSpaRequest tests the checksum first; ParseHeader then eats the header from
 * the left, removing each part from its view once it is understood. SpaReply computes its checksum
 * with the same function, so both directions leave out the same characters. The functions share no
 * state.
 */
#include "stages/SpaMessage.h"

#include <cctype>
#include <charconv>

namespace sim {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kMaxNumberDigits = 4; // addresses run to 899; channels and numbers are small

std::string Hex2(uint8_t value)
{
    return {kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

// An upper-case hexadecimal digit's value, or -1.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The decimal number at the front of `text`, taken off it; nothing when no digit is there.
std::optional<int> TakeNumber(std::string_view& text)
{
    size_t length = 0;
    while (length < text.size() && IsDigit(text[length]))
        ++length;
    // A run of five digits fails as a whole instead of being cut to four, so the value is at most
    // 9999 and from_chars cannot overflow.
    if (length == 0 || length > kMaxNumberDigits)
        return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + length, value);
    text.remove_prefix(length);
    return value;
}

bool ChecksumMatches(std::string_view covered, std::string_view digits)
{
    if (digits == "XX")
        return true;
    // Exactly two characters arrive here, as ParseSpaRequest cuts the last two off the message. A
    // lower-case digit gives -1 and fails.
    const int high = HexValue(digits[0]);
    const int low = HexValue(digits[1]);
    return high >= 0 && low >= 0 && (high << 4 | low) == SpaChecksum(covered);
}

// The header between ">" and the first ":": address, "R" or "W", channel, category, number.
bool ParseHeader(std::string_view header, SpaRequest& request)
{
    const std::optional<int> address = TakeNumber(header);
    if (!address.has_value() || header.empty() || (header.front() != 'R' && header.front() != 'W'))
        return false;
    request.address = *address;
    request.write = header.front() == 'W';
    header.remove_prefix(1);
    // A digit right after the R or W is the channel: "1R0M1" has channel 0, category M and number
    // 1, while "1RF" has neither channel nor number.
    if (!header.empty() && IsDigit(header.front())) {
        request.channel = TakeNumber(header);
        if (!request.channel.has_value())
            return false;
    }
    while (!header.empty() && std::isupper(static_cast<unsigned char>(header.front())) != 0) {
        request.category.push_back(header.front());
        header.remove_prefix(1);
    }
    if (request.category.empty())
        return false;
    if (!header.empty()) {
        request.number = TakeNumber(header);
        if (!request.number.has_value())
            return false;
    }
    // TakeNumber stops at the first character that is no digit, so a rest such as the "/2" of
    // "1RM1/2" refuses the whole request.
    return header.empty();
}

} // namespace

uint8_t SpaChecksum(std::string_view text)
{
    uint8_t sum = 0;
    for (const char c : text) {
        if (c != '\r' && c != '\n' && c != '&')
            sum ^= static_cast<uint8_t>(c);
    }
    return sum & 0x7F;
}

std::optional<SpaRequest> ParseSpaRequest(std::string_view message)
{
    // ">" header ":" [data ":"] checksum; the data run from the first ":" to the last.
    if (message.size() < 4 || message.front() != '>')
        return std::nullopt;
    const std::string_view covered = message.substr(0, message.size() - 2);
    if (covered.back() != ':' || !ChecksumMatches(covered, message.substr(covered.size())))
        return std::nullopt;
    const size_t firstColon = covered.find(':');
    SpaRequest request;
    if (!ParseHeader(covered.substr(1, firstColon - 1), request))
        return std::nullopt;
    const bool hasData = firstColon + 1 < covered.size();
    // A write needs a second colon: ">1WM1:XX" is refused, but ">1WM1::XX" is a write of empty
    // data. A read that carries data is refused.
    if (request.write != hasData)
        return std::nullopt;
    // Both colons are left out: in ">1WM1:AB:" the first is at index 5 of 9 characters, so 9 - 5 -
    // 2 = 2 characters from index 6 are taken, "AB".
    if (hasData)
        request.data = std::string(covered.substr(firstColon + 1, covered.size() - firstColon - 2));
    return request;
}

std::string SpaReply(int address, std::string_view body, uint8_t checksumOffset)
{
    const std::string covered = "<" + std::to_string(address) + std::string(body);
    // Masked again after the offset, so that 0x7F with offset 1 wraps to 0x00 and stays within 7
    // bits.
    const auto checksum = static_cast<uint8_t>((SpaChecksum(covered) + checksumOffset) & 0x7F);
    return "\n" + covered + Hex2(checksum) + "\r\n";
}

std::string SpaEscape(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        const bool mustEscape = (byte >= 1 && byte <= 8) || byte >= 127 || c == '&' || c == '/' || c == '<' || c == '>';
        if (mustEscape)
            escaped += "$" + Hex2(byte);
        else
            escaped.push_back(c);
    }
    return escaped;
}

std::string SpaUnescape(std::string_view data)
{
    std::string text;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '$' && i + 2 < data.size()) {
            const int high = HexValue(data[i + 1]);
            const int low = HexValue(data[i + 2]);
            // "$26" becomes "&", while "$00" fails the nonzero test and is copied as plain text.
            if (high >= 0 && low >= 0 && (high | low) != 0) {
                text.push_back(static_cast<char>(high << 4 | low));
                i += 2;
                continue;
            }
        }
        text.push_back(data[i]);
    }
    return text;
}

} // namespace sim
