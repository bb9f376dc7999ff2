/*
 * Turns an item's elements into device commands and the replies back into elements. ReadFromDevice
 * asks for an element with the text from FormatCommand, decodes the reply and stores it in copies
 * of both value lists, which replace the members only when the loop ends normally. An element
 * whose two texts agree counts as unchanged by the user, and that test decides what a read without
 * overwrite may replace. The error mark has no flag of its own: it sits in the text of the current
 * list, so outgoing text is taken through the functions that strip it.
 */
#include "model/ParamValue.h"

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "comm/PasswordMask.h"
#include "comm/ReplyValue.h"
#include "common/LineTools.h"
#include "common/Utf8.h"
#include "common/LogText.h"

#include <algorithm>
#include <limits>

namespace {

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Accepts one sign at most and stops at the first character that is no digit: " 12abc" gives 12,
// while "-" and "+-5" give 0.
int32_t LeadingDecimal(std::u16string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsWhiteSpace(text[pos]))
        ++pos;
    const bool negative = pos < text.size() && text[pos] == u'-';
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        ++pos;
    // One above the largest int32_t, which is the magnitude of the smallest. Capping at every
    // digit keeps the int64_t product from overflowing however long the text is. "-2147483648"
    // comes out exact, and "2147483648" becomes 2147483647 because the positive side is capped one
    // lower.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        magnitude = std::min(magnitude * 10 + (text[pos] - u'0'), kLimit);
    const int64_t value = negative ? -magnitude : std::min(magnitude, kLimit - 1);
    return static_cast<int32_t>(value);
}

std::u16string Decimal(int32_t n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// Drops every element from n on.
void KeepElementsBelow(CTextLines& list, int n)
{
    const std::u16string& text = list.GetText();
    const std::size_t start = TextLinePtrW(text, n);
    // Tested before the line position, since nothing stays below element 0. When the list has no
    // line n, it is already short enough and is left alone.
    if (n <= 0) {
        list.SetText({});
    } else if (start != std::u16string::npos) {
        std::u16string head = text.substr(0, start);
        // Takes off the break that ended line n - 1, and with it any empty elements at the end.
        // With "5", "" and "7" and n = 2 only "5" is left; element 1 still reads as empty, and
        // writing element 2 puts its line back.
        while (!head.empty() && (head.back() == u'\n' || head.back() == u'\r'))
            head.pop_back();
        list.SetText(head);
    }
}

bool IsQuotedType(std::string_view keyword)
{
    return keyword == "STRING" || keyword == "ENUM";
}

} // namespace

void CParamValue::SetName(std::string_view name)
{
    m_name = Utf8Prefix(name, kMaxNameBytes);
}

void CParamValue::SetTypeKeyword(std::string_view keyword)
{
    m_typeKeyword = Utf8Prefix(keyword, kMaxTypeKeywordBytes);
}

bool CParamValue::ElementsAgree(const CTextLines& a, const CTextLines& b, int i)
{
    return GetTextLineW(a.GetText(), i) == GetTextLineW(b.GetText(), i);
}

std::u16string CParamValue::GetValue(int i) const
{
    return m_values.GetLine(i);
}

std::optional<std::u16string> CParamValue::GetValueText(int i) const
{
    const std::u16string& text = m_values.GetText();
    // Tells a missing element from an empty one, which GetValue returns alike.
    if (TextLinePtrW(text, i) == std::u16string::npos)
        return std::nullopt;
    std::u16string line = GetTextLineW(text, i);
    if (line.size() >= kValueTextSize) {
        line.resize(kValueTextSize - 1);
        // The cut can fall inside a surrogate pair. A high half left at the end is no character by
        // itself, so the result is then 898 units long.
        if (line.back() >= 0xD800 && line.back() <= 0xDBFF)
            line.pop_back();
    }
    return line;
}

int32_t CParamValue::GetValueInt(int i) const
{
    return LeadingDecimal(GetValue(i));
}

void CParamValue::SetValue(int i, std::u16string_view text)
{
    m_values.SetLine(i, text);
}

void CParamValue::SetValueUtf8(int i, std::string_view text)
{
    SetValue(i, Utf8ToUtf16(text));
}

int32_t CParamValue::SetValueInt(int i, int32_t n)
{
    const int32_t before = GetValueInt(i);
    SetValue(i, Decimal(n));
    return before;
}

std::u16string CParamValue::GetDeviceValue(int i) const
{
    return m_deviceValues.GetLine(i);
}

int32_t CParamValue::GetDeviceValueInt(int i) const
{
    return LeadingDecimal(GetDeviceValue(i));
}

std::u16string CParamValue::ExchangeDeviceValue(int i, std::u16string_view text)
{
    std::u16string before = GetDeviceValue(i);
    m_deviceValues.SetLine(i, text);
    return before;
}

// Counts UTF-16 units of the text as stored, with an error mark included: "ERROR 12" counts as 8.
std::size_t CParamValue::GetMaxValueLength() const
{
    std::size_t longest = 0;
    for (int i = 0; i < m_elementCount; ++i)
        longest = std::max(longest, GetValue(i).size());
    return longest;
}

void CParamValue::SetErrorMark(int i)
{
    const std::u16string element = GetValue(i);
    if (element.find(kErrorMark) == std::u16string::npos)
        SetValue(i, std::u16string(kErrorMark) + element);
}

namespace {

// The element without the mark and whatever came before it.
std::u16string_view WithoutMark(std::u16string_view element)
{
    // Finds the first mark wherever it stands, so "x ERROR 12" gives "12". The result is a view
    // into the argument and must not outlive it.
    const std::size_t mark = element.find(CParamValue::kErrorMark);
    return mark == std::u16string_view::npos ? element : element.substr(mark + CParamValue::kErrorMark.size());
}

} // namespace

void CParamValue::ClearErrorMark(int i)
{
    const std::u16string element = GetValue(i);
    if (element.find(kErrorMark) != std::u16string::npos)
        SetValue(i, WithoutMark(element));
}

std::u16string CParamValue::GetUnmarkedValue(int i) const
{
    // The string from GetValue lives only to the end of this statement, so the view into it has to
    // be copied here.
    return std::u16string(WithoutMark(GetValue(i)));
}

std::u16string CParamValue::GetUnmarkedValueText() const
{
    const std::u16string& text = m_values.GetText();
    if (text.find(kErrorMark) == std::u16string::npos)
        return text;
    // Works line by line, so a mark in one element removes nothing from the elements before it.
    return MapTextLinesW(text, [](std::u16string_view element) { return std::u16string(WithoutMark(element)); });
}

bool CParamValue::HasErrorMark() const
{
    return m_values.GetText().find(kErrorMark) != std::u16string::npos;
}

bool CParamValue::HasErrorMarkAt(int i) const
{
    if (i < 0)
        return HasErrorMark();
    return GetValue(i).find(kErrorMark) != std::u16string::npos;
}

bool CParamValue::IsHarmonics() const
{
    return m_name.find("Harmonics") != std::string::npos;
}

bool CParamValue::IsPasswordItem() const
{
    // Built on each call, so the password item is the one the access state names at that moment.
    CPasswordMask mask;
    mask.AddPasswordItem(CAccessState::Current().PasswordItem());
    // The item a new access password is written through.
    mask.AddPasswordItem(kChangePasswordItem);
    return mask.IsPasswordItem(m_name);
}

bool CParamValue::IsOmcItem() const
{
    return m_name.starts_with("OMC_");
}

int32_t CParamValue::TrimOmcCount()
{
    constexpr int kOmcMinimum = 10;
    if (IsOmcItem() && m_elementCount > kOmcMinimum) {
        const int lines = m_values.CountLines();
        // With a count of 48, 16 lines make the count 16, while 8 lines leave it at 48. The new
        // count stays in the object, and later loops over the elements use it.
        if (lines > kOmcMinimum && lines < m_elementCount)
            m_elementCount = lines;
    }
    return m_elementCount;
}

std::string CParamValue::FormatCommand(ItemCommandKind kind, int i) const
{
    // Element 0 goes by the bare name, and so does a negative index.
    const std::string index = i > 0 ? "[" + std::to_string(i) + "]" : std::string();
    switch (kind) {
    case kCommandDescribe:
        return "?? " + m_name;
    case kCommandGet:
        return "g " + m_name + index;
    case kCommandSet:
        break;
    }
    std::string value = Utf16ToUtf8(GetUnmarkedValue(i));
    if (IsQuotedType(m_typeKeyword)) {
        // Has to come before the quoting test, which then finds the blank and puts it in quotes.
        // An ENUM element 2 holding "ERROR a b" is sent as [2]="a b", without the mark.
        if (value.empty())
            value = " ";
        if (value.find_first_of(" \t'") != std::string::npos)
            value = '"' + value + '"';
    }
    return "s " + m_name + index + "=" + value;
}

bool CParamValue::ReadFromDevice(CComPort& port, int first, bool overwrite, CProgressLogDlg* progress,
                                 const ReplyCheck& check)
{
    // After this many repetitions of an empty reply the element has failed.
    constexpr int kEmptyReplyRepetitions = 3;
    // All changes go to these copies, so each early return leaves the members as they were.
    CTextLines current = m_values;
    CTextLines device = m_deviceValues;
    int emptyReplies = 0;
    // The loop header does not advance n, because an empty reply asks for the same element again.
    for (int n = first; n < m_elementCount;) {
        std::u16string reply;
        const int result = port.Command(FormatCommand(kCommandGet, n), &reply, kStandardPrompt, true, progress, 0, check);
        if (result == kTransactRefused) {
            emptyReplies = 0;
            ++n;
            continue;
        }
        if (result != kTransactDone && result != kTransactRetried)
            return false;
        // A STRING may really be empty, so its empty reply is stored as the value.
        if (reply.empty() && m_typeKeyword != "STRING") {
            // The first three empty replies in a row lead to another try and the fourth ends the
            // read, which makes four get commands at most for such an element.
            if (++emptyReplies > kEmptyReplyRepetitions) {
                if (progress != nullptr)
                    LogTransferFailure(n, progress, false);
                return false;
            }
            if (progress != nullptr)
                progress->AddLine(LogText(progress, "EMPTY RESPONSE!", "TYHJÄ VASTAUS!"));
            continue;
        }
        // The remaining indexes hold nothing of their own. Leaving the loop here still counts as a
        // normal end, so what was read so far is kept.
        if (n > 0 && reply == u"USE INDEX 0 ONLY")
            break;
        const int lines = CountTextLinesW(reply);
        if (lines > 1) {
            // The device has answered with several values at once: they are the rest.
            if (overwrite) {
                // The elements before n are not in this reply and stay as they are.
                KeepElementsBelow(current, n);
                // Both lists are cut, since a reply shorter than the old tail would otherwise
                // leave stale elements behind it. With n = 3 and four lines, elements 3 to 6 are
                // written anew.
                KeepElementsBelow(device, n);
                for (int j = 0; j < lines; ++j) {
                    const std::u16string line = CReplyValue::Decoded(GetTextLineW(reply, j));
                    current.SetLine(n + j, line);
                    device.SetLine(n + j, line);
                }
            } else {
                // Reply line j is element n + j, as in the overwrite branch; an element the user
                // changed keeps both its values.
                for (int j = 0; j < lines; ++j) {
                    // Compares the copies before either is written at this index, so each element
                    // is judged by its state before the read.
                    if (!ElementsAgree(current, device, n + j))
                        continue;
                    const std::u16string line = CReplyValue::Decoded(GetTextLineW(reply, j));
                    current.SetLine(n + j, line);
                    device.SetLine(n + j, line);
                }
            }
            break;
        }
        if (overwrite || ElementsAgree(current, device, n)) {
            CReplyValue::Decode(reply);
            current.SetLine(n, reply);
            device.SetLine(n, reply);
        }
        // Only empty replies in a row count towards the limit.
        emptyReplies = 0;
        ++n;
    }
    m_values = std::move(current);
    m_deviceValues = std::move(device);
    return true;
}

// Writes the index even for element 0, unlike FormatCommand. Without a progress window nothing is
// logged or counted.
void CParamValue::LogTransferFailure(int i, CProgressLogDlg* progress, bool set) const
{
    if (progress == nullptr)
        return;
    std::string text = "\"" + std::string(set ? "s " : "g ") + m_name + "[" + std::to_string(i) + "]";
    if (set) {
        std::string value = Utf16ToUtf8(GetUnmarkedValue(i));
        // One asterisk stands for each UTF-8 byte, so a letter of two bytes shows as two.
        if (IsPasswordItem())
            value.assign(value.size(), '*');
        text += "=" + value;
    }
    text += "\" ";
    text += LogText(progress, "FAILED", "EPÄONNISTUI");
    progress->AddError(text);
    progress->CountError();
}
