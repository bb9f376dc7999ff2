/*
 * Takes relay event lines apart and rewrites them using blanks as the only separators. The
 * functions keep no state and do not depend on each other: one extracts the code to look up, one
 * pads a time, one splits a line for drawing and one builds a log file line.
 */
#include "groups/EventLines.h"

#include "common/Utf8.h"

namespace EventLines {
namespace {

constexpr std::size_t kTabbedBlanks = 3;
constexpr std::size_t kMillisecondDigits = 3;
constexpr std::size_t kPrefixReach = 4;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<std::u16string> CodeToDescribe(std::u16string_view line)
{
    const std::size_t first = line.find(u' ');
    const std::size_t second = first == std::u16string_view::npos ? first : line.find(u' ', first + 1);
    if (second == std::u16string_view::npos)
        return std::nullopt;
    std::u16string_view code = line.substr(second + 1);
    // A code that ends the line has no blank after it; find then gives npos and substr keeps the
    // whole rest.
    code = code.substr(0, code.find(u' '));
    if (!code.empty() && !IsDigit(code.front())) {
        // "AB-123" becomes "123", while "1-23" starts with a digit and stays whole. In "ABCD-1"
        // the dash is the fifth character, out of reach, so that code stays whole too. The letter
        // tests below see the shortened code.
        const std::size_t dash = code.substr(0, kPrefixReach).find(u'-');
        if (dash != std::u16string_view::npos)
            code = code.substr(dash + 1);
    }
    if (code.empty() || (code.size() > 2 && (code[2] == u'E' || code[2] == u'V')) ||
        (code.size() > 3 && code[3] == u'E'))
        return std::nullopt;
    return std::u16string(code);
}

std::u16string PadMilliseconds(std::u16string_view time)
{
    const std::size_t dot = time.find(u'.');
    if (dot == std::u16string_view::npos)
        return std::u16string(time);
    // Counts only the digits right after the dot. "12:00:00.05" has two and becomes
    // "12:00:00.050"; four or more digits are kept uncut, and whatever follows them is put back.
    std::size_t digits = 0;
    while (dot + 1 + digits < time.size() && IsDigit(time[dot + 1 + digits]))
        ++digits;
    // The digits are a fraction of a second: ".5" is 500 ms, so the zeros go after them.
    std::u16string padded(time.substr(0, dot + 1 + digits));
    if (digits < kMillisecondDigits)
        padded.append(kMillisecondDigits - digits, u'0');
    padded += time.substr(dot + 1 + digits);
    return padded;
}

// The fields are views into `line`, so its characters must outlive them. Fields the line lacks
// come out empty, and two blanks in a row make an empty field.
Fields SplitFields(std::u16string_view line)
{
    Fields fields;
    std::u16string_view* const firstThree[] = {&fields.date, &fields.time, &fields.code};
    for (std::u16string_view* field : firstThree) {
        const std::size_t blank = line.find(u' ');
        *field = line.substr(0, blank);
        line = blank == std::u16string_view::npos ? std::u16string_view{} : line.substr(blank + 1);
    }
    fields.text = line;
    return fields;
}

std::string LogFileLine(std::u16string_view deviceType, std::u16string_view serialNumber,
                        std::u16string_view eventLine)
{
    std::string line = "(" + Utf16ToUtf8(deviceType) + ":" + Utf16ToUtf8(serialNumber) + ")\t" + Utf16ToUtf8(eventLine);
    std::size_t at = 0;
    for (std::size_t n = 0; n < kTabbedBlanks; ++n) {
        // The search covers the prefix too, so a blank in the device type uses up one of the three
        // tabs.
        at = line.find(' ', at);
        if (at == std::string::npos)
            break;
        line[at++] = '\t';
    }
    constexpr std::string_view kLineEnd = "\r\n";
    // The line end's two bytes are set aside before the cut, so even a shortened line of up to
    // 1022 bytes still ends in CR LF.
    std::string cut(Utf8Prefix(line, kLogLineBytes - kLineEnd.size()));
    cut += kLineEnd;
    return cut;
}

} // namespace EventLines
