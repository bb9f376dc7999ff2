// CParameter: bit-list items. The element list is a small table of entries, each holding a label
// chosen from the catalogue of numbered labels at the end of the same list; the device sees each
// entry as the number of its label plus one.

#include "model/Parameter.h"

#include "comm/ComPort.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"

#include <algorithm>
#include <cstdio>

namespace {

// Element 0 is the separator, 1 and 2 the heading rows: the entries begin at 3.
constexpr int kFirstEntry = 3;
constexpr int kLowestUsedEntry = 2;
// Every entry element ends with a tail of the separator and this many characters.
constexpr std::size_t kTailCharacters = 3;
constexpr int kLongestSpan = 8;
constexpr int kLoggedElements = 10;

std::u16string_view LastCharacters(std::u16string_view text, std::size_t count)
{
    return text.size() > count ? text.substr(text.size() - count) : text;
}

std::size_t Occurrences(std::u16string_view text, std::u16string_view part)
{
    if (part.empty())
        return 0;
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::u16string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The label number of a header element "L%04d:", none for any other text.
std::optional<int> HeaderNumber(std::u16string_view element)
{
    const std::string text = Utf16ToUtf8(element);
    int number = -1;
    char colon = 0;
    if (std::sscanf(text.c_str(), "L%4d%c", &number, &colon) == 2 && colon == ':' && number >= 0)
        return number;
    return std::nullopt;
}

} // namespace

std::u16string CParameter::BitListSeparator() const
{
    return GetValue(0);
}

bool CParameter::IsBitListHeader(int i) const
{
    return HeaderNumber(GetValue(i)).has_value();
}

bool CParameter::HasBitListPrefix(int i) const
{
    // Without a separator no element continues another one.
    const std::u16string separator = BitListSeparator();
    return !separator.empty() && !IsBitListHeader(i) && GetValue(i).starts_with(separator);
}

bool CParameter::IsClearedEntry(int i) const
{
    return !IsBitListHeader(i) && GetValue(i).starts_with(u'-');
}

std::u16string CParameter::FormatBitLabel(int k)
{
    const int lines = GetValueList().CountLines();
    // A list that became shorter than the cached index is scanned again.
    if (m_headerSearchStart < 0 || m_headerSearchStart > lines)
        m_headerSearchStart = 0;
    for (int i = m_headerSearchStart; i < lines; ++i) {
        const std::u16string element = GetValue(i);
        const std::optional<int> number = HeaderNumber(element);
        if (!number.has_value()) {
            m_headerSearchStart = i + 1;
        } else if (*number == k) {
            return element.substr(element.find(u':') + 1);
        }
    }
    return {};
}

int CParameter::FirstBitListHeader()
{
    // A label number no header has: the scan runs to the end.
    FormatBitLabel(-1);
    return m_headerSearchStart;
}

int CParameter::BitLabelSpan(int k)
{
    const std::u16string label = FormatBitLabel(k);
    const std::u16string separator = BitListSeparator();
    const std::size_t at = separator.empty() ? std::u16string::npos : label.find(separator);
    if (at == std::u16string::npos)
        return 0;
    int span = 0;
    if (std::sscanf(Utf16ToUtf8(label.substr(at + separator.size())).c_str(), "%d", &span) != 1 || span < 1 ||
        span > kLongestSpan)
        return 0;
    return span;
}

int CParameter::ParseBitLabel(std::u16string_view entry)
{
    const std::u16string separator = BitListSeparator();
    const int lines = GetValueList().CountLines();
    int found = 0;
    std::size_t longest = 0;
    for (int i = FirstBitListHeader(); i < lines; ++i) {
        const std::u16string element = GetValue(i);
        const std::optional<int> number = HeaderNumber(element);
        if (!number.has_value())
            continue;
        const std::u16string_view label = std::u16string_view(element).substr(element.find(u':') + 1);
        // The label as a whole name: what follows it in the entry is the separator of its tail,
        // so that "Trip" does not take the entry of "Trip A".
        if (label.empty() || label.size() >= entry.size() || !entry.starts_with(label) ||
            !entry.substr(label.size()).starts_with(separator) || label.size() <= longest)
            continue;
        found = *number + 1;
        longest = label.size();
    }
    return found;
}

int CParameter::LastUsedEntry()
{
    for (int i = FirstBitListHeader() - 1; i > kLowestUsedEntry; --i) {
        if (!IsClearedEntry(i))
            return i;
    }
    return kLowestUsedEntry;
}

std::u16string CParameter::ClearedBitListText(std::u16string_view text) const
{
    const std::u16string separator = BitListSeparator();
    std::u16string cleared;
    for (std::size_t n = Occurrences(text, separator); n > 0; --n)
        cleared += u"-" + separator;
    return cleared + std::u16string(LastCharacters(text, kTailCharacters));
}

std::u16string CParameter::ContinuationText(std::u16string_view text) const
{
    const std::u16string separator = BitListSeparator();
    std::u16string continuation;
    for (std::size_t n = Occurrences(text, separator); n > 0; --n)
        continuation += separator;
    return continuation + std::u16string(LastCharacters(text, kTailCharacters));
}

void CParameter::EditBitListEntry(int k, int i)
{
    const int lines = GetValueList().CountLines();
    // The separator and the heading rows are no entries.
    if (i < kFirstEntry || i >= lines || IsBitListHeader(i))
        return;
    int next = i + 1;
    if (k >= 0) {
        const std::u16string label = FormatBitLabel(k);
        if (label.empty())
            return;
        const std::u16string old = GetValue(i);
        SetValue(i, label + std::u16string(LastCharacters(old, BitListSeparator().size() + kTailCharacters)));
        const int span = BitLabelSpan(k);
        for (; next < i + span && next < lines && !IsBitListHeader(next); ++next)
            SetValue(next, ContinuationText(GetValue(next)));
    } else {
        SetValue(i, ClearedBitListText(GetValue(i)));
    }
    // What is left of the entry that was there before.
    for (; next < lines && HasBitListPrefix(next); ++next)
        SetValue(next, ClearedBitListText(GetValue(next)));
}

bool CParameter::WriteBitList(CComPort* port, CProgressLogDlg* progress, bool allElements)
{
    const int lines = GetValueList().CountLines();
    if (lines <= kFirstEntry)
        return true;
    if (port == nullptr)
        return false;
    const int first = FirstBitListHeader();
    for (int i = kFirstEntry; i < first && i < lines; ++i) {
        if (!allElements && ElementsAgree(GetValueList(), GetDeviceValueList(), i))
            continue;
        ClearErrorMark(i);
        if (progress != nullptr && GetElementCount() > kLoggedElements)
            progress->AddLine("...[" + std::to_string(i) + "/" + std::to_string(GetElementCount() - 1) + "]");
        const std::string command = "s " + GetName() + "[" + std::to_string(i - kFirstEntry) +
                                    "]=" + std::to_string(ParseBitLabel(GetValue(i)));
        const int result = port->Transact(command, nullptr, kStandardPrompt, true, progress);
        if (result == kTransactDone || result == kTransactRetried) {
            GetDeviceValueList().SetLine(i, GetValue(i));
        } else if (result == kTransactRefused) {
            LogTransferFailure(i, progress, true);
            SetErrorMark(i);
        } else {
            return false;
        }
    }
    return true;
}
