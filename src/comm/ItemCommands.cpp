/*
 * Turns requests to read, write or describe a device's items into text commands, runs them through
 * m_transaction and judges the replies. The verified write is a loop over GetItem and SetItem, the
 * UTF-16 forms convert and hand on, and GetEnumIndex works from a full description. The methods
 * share the flags of m_line, where an error left by a first try is cleared before the command is
 * repeated. SetMultiple depends on m_multiSetSupported, which DetectSetMultiple settles by trying
 * the command.
 */
#include "comm/ItemCommands.h"

#include "comm/CommandTransaction.h"
#include "comm/DescriptionParser.h"
#include "comm/PortLine.h"
#include "comm/TransactionResult.h"
#include "common/StringTools.h"
#include "common/Utf8.h"

#include <algorithm>
#include <optional>

namespace {

constexpr size_t kSmallestItemBuffer = 6;
constexpr size_t kLongestGetName = 123;
constexpr size_t kLongestSetCommand = 250;  // name and value together stay below this
constexpr size_t kSetReplyLimit = 60;
constexpr size_t kLongestWideValue = 96;    // bytes of the UTF-8 form
constexpr size_t kVerifyReadSize = 96;
constexpr int kVerifyWrites = 4;
constexpr size_t kLongestMultiSetLine = 85;
constexpr size_t kMultiSetReplyLimit = 700;
constexpr std::string_view kMultiSetProbeItem = "LCDButtons";

} // namespace

std::vector<std::string> CItemCommands::EnumChoices(std::string_view range)
{
    std::vector<std::string> choices;
    // Drops the five characters of "ENUM " that GetEnumIndex has checked for; a shorter range
    // leaves nothing and gives no choices.
    std::string_view rest = range.substr(std::min<size_t>(5, range.size()));
    while (!rest.empty()) {
        std::string token;
        const size_t next = NextTokenA(rest, token);
        if (!token.empty())
            choices.push_back(std::move(token));
        if (next == std::string_view::npos)
            break;
        rest = rest.substr(next);
    }
    return choices;
}

bool CItemCommands::SendWithRepeat(const std::string& command, size_t maxLength, CProgressLogDlg* progress)
{
    if (TransactionSucceeded(m_transaction.Run(command, nullptr, kStandardPrompt, false, progress, maxLength)))
        return true;
    // The second try is made only if the line allows it, and the error flag is cleared first so
    // that the first try's failure does not outlast a good repeat.
    if (!m_line.CanRepeat())
        return false;
    m_line.Flags().error.store(false);
    return TransactionSucceeded(m_transaction.Run(command, nullptr, kStandardPrompt, false, progress, maxLength));
}

int CItemCommands::GetItem(std::string_view name, std::string& value, size_t size, CProgressLogDlg* progress)
{
    value.clear();
    // The smallest buffer of 6 also keeps size - 3 from wrapping round, so the reply limit passed
    // on is at least 3.
    if (m_line.FailClosed() || size < kSmallestItemBuffer || name.size() > kLongestGetName)
        return 0;
    const int result = m_transaction.Run("g " + std::string(name), &value, kStandardPrompt, false, progress, size - 3);
    return TransactionSucceeded(result) ? 1 : 0;
}

int CItemCommands::SetItem(std::string_view name, std::string_view value, CProgressLogDlg* progress)
{
    // Lengths are taken before any quotes are added: 249 bytes of name and value pass, 250 are
    // refused.
    if (m_line.FailClosed() || name.size() + value.size() >= kLongestSetCommand)
        return 0;
    // An empty value is replaced by one space before quoting.
    std::string text = value.empty() ? std::string(" ") : std::string(value);
    QuoteIfNeededA(text);
    return SendWithRepeat("s " + std::string(name) + "=" + text, kSetReplyLimit, progress) ? 1 : 0;
}

// Returns 1 when the item already held the value and nothing was written, 2 after a write, 0 on
// failure. A 2 does not always mean that the new value was read back: writing "1.50" over "1.5"
// differs as text, so it is written once and returns 2 at once. Writing "5" over "3" reads, writes
// and reads again before returning 2.
int CItemCommands::SetItemVerified(std::string_view name, std::string_view value, CProgressLogDlg* progress)
{
    if (m_line.FailClosed())
        return 0;
    const bool numberFormat = value.find('.') != std::string_view::npos;
    int writes = 0;
    for (;;) {
        std::string current;
        if (GetItem(name, current, kVerifyReadSize, progress) == 0) {
            if (!m_line.CanRepeat())
                return 0;
            m_line.Flags().error.store(false);
            if (GetItem(name, current, kVerifyReadSize, progress) == 0)
                return 0;
        }
        // Only the text before the first carriage return is compared; without one, the min leaves
        // the value whole.
        current.resize(std::min(current.find('\r'), current.size()));
        if (current == value)
            return writes == 0 ? 1 : 2;
        if (SetItem(name, value, progress) == 0)
            return 0;
        // Number formats differ between what is written and what is read back.
        if (++writes == kVerifyWrites || current == "-" || numberFormat || current.find('.') != std::string::npos)
            return 2;
    }
}

int CItemCommands::SetItemW(std::string_view name, std::u16string_view value, CProgressLogDlg* progress)
{
    // The limit applies to the UTF-8 form: 47 characters of two bytes each pass, 48 make 96 bytes
    // and are refused.
    const std::string text = Utf16ToUtf8(value);
    if (m_line.FailClosed() || text.size() >= kLongestWideValue)
        return 0;
    return SetItem(name, text, progress);
}

int CItemCommands::SetItemVerifiedW(std::string_view name, std::u16string_view value, CProgressLogDlg* progress)
{
    const std::string text = Utf16ToUtf8(value);
    if (m_line.FailClosed() || text.size() >= kLongestWideValue)
        return 0;
    return SetItemVerified(name, text, progress);
}

// Sends as many leading values as fit one line and returns their number, which may be less than
// was given; the caller must send the rest from first plus that number. Zero means failure.
int CItemCommands::SetMultiple(std::string_view name, int first, const std::vector<std::string>& values,
                               CProgressLogDlg* progress)
{
    if (m_line.FailClosed() || name.empty() || values.empty() || !m_multiSetSupported)
        return 0;
    std::string line = "sm " + std::string(name) + "[" + std::to_string(first) + "]=";
    int count = 0;
    for (const std::string& value : values) {
        std::string text = value;
        QuoteIfNeededA(text);
        // An empty text fails the whole call before anything is sent, even when earlier values
        // would have fitted.
        if (text.empty())
            return 0;
        // With "sm X[0]=" (8 characters) and values of 30 after quoting, two bring the line to 69;
        // the third does not fit, so the count is 2.
        if (line.size() + text.size() > kLongestMultiSetLine)
            break;
        if (count > 0)
            line += ';';
        line += text;
        ++count;
    }
    // Reached when even the first value is too long for the line.
    if (count == 0)
        return 0;
    std::string reply;
    int result = m_transaction.Run(line, &reply, kStandardPrompt, false, progress, kMultiSetReplyLimit);
    if (!TransactionSucceeded(result)) {
        // This repeat is made without asking CanRepeat, unlike the one in SendWithRepeat.
        m_line.Flags().error.store(false);
        result = m_transaction.Run(line, &reply, kStandardPrompt, false, progress, kMultiSetReplyLimit);
        if (!TransactionSucceeded(result))
            return 0;
    }
    // For several values the reply must be the number sent, so three values need a "3"; the reply
    // to a single value is not compared.
    if (count > 1 && WholeDecimalNumber(reply) != count)
        return 0;
    return count;
}

bool CItemCommands::DetectSetMultiple()
{
    // Must be set first, because SetMultiple refuses to send while it is false. The probe is a
    // real write of 0 to element 0 of the probe item.
    m_multiSetSupported = true;
    if (SetMultiple(kMultiSetProbeItem, 0, {"0"}, nullptr) != 0)
        return true;
    // From here on SetMultiple returns 0 without using the line.
    m_multiSetSupported = false;
    // A device without "sm" is no failing device.
    m_line.Flags().responding.store(true);
    m_line.Flags().error.store(false);
    m_line.Flags().failure.store(false);
    return false;
}

bool CItemCommands::ReadItemDescription(std::string_view name, ItemDescription& record, CProgressLogDlg* progress)
{
    if (m_line.FailClosed())
        return false;
    std::string reply;
    const int result = m_transaction.Run("? " + std::string(name), &reply, kStandardPrompt, true, progress,
                                         m_line.ReceiveArea().size(), ReplyCheck(CReplyCheck::IsDescription));
    if (!TransactionSucceeded(result))
        return false;
    return ParseItemDescription(name, reply, record, progress);
}

int CItemCommands::GetEnumIndex(std::string_view name, CProgressLogDlg* progress)
{
    ItemDescription record;
    if (!ReadItemDescription(name, record, progress) || !record.range.starts_with("ENUM "))
        return -1;
    std::string value = Utf16ToUtf8(record.value);
    // The line end has to go before the quotes are removed, otherwise the closing quote would not
    // be the last character. With the choices Off and On, the value On then gives index 1.
    value.resize(std::min(value.find_first_of("\r\n"), value.size()));
    UnquoteA(value);
    const std::vector<std::string> choices = EnumChoices(record.range);
    const auto it = std::ranges::find(choices, value);
    return it == choices.end() ? -1 : static_cast<int>(it - choices.begin());
}

bool CItemCommands::ParseItemDescription(std::string_view name, std::string_view reply, ItemDescription& record,
                                         CProgressLogDlg* progress)
{
    CDescriptionParser parser(name, progress);
    const bool parsed = parser.Parse(reply, record);
    // Parse returning false does not by itself raise the failure flag; only the parser's own
    // Failed does.
    if (parser.Failed())
        m_line.Flags().failure.store(true);
    return parsed;
}
