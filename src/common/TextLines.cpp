/*
 * Edits a text by line number while holding it as one string. Line numbers are turned into
 * character positions by looking for CRs. Replacing the whole text recounts the lines, while
 * SetLine splices new lines in and adjusts the cached count itself.
 */
#include "common/TextLines.h"

#include "common/LineTools.h"

#include <algorithm>

namespace {

constexpr std::size_t npos = std::u16string_view::npos;
constexpr std::u16string_view kCrLf = u"\r\n";

// Position of the k-th CR (k of 1 or more), the line break that ends line k - 1; the end when
// the text has fewer.
std::size_t BreakBeforeLine(std::u16string_view text, int k)
{
    // npos stands for "no CR found yet", so the first search starts at 0. In "a", CR LF, "b", CR
    // LF, "c", k = 1 gives 1 and k = 2 gives 4.
    std::size_t cr = npos;
    for (int i = 0; i < k; ++i) {
        cr = text.find(u'\r', cr == npos ? 0 : cr + 1);
        if (cr == npos)
            return text.size();
    }
    return cr;
}

} // namespace

void CTextLines::SetText(std::u16string_view text)
{
    m_text = text;
    CountLines();
}

void CTextLines::SetTextA(std::string_view text)
{
    m_text.assign(text.begin(), text.end());
    // Goes through unsigned char so that byte 0xE9 becomes 0x00E9 and not 0xFFE9 where char is
    // signed.
    std::transform(text.begin(), text.end(), m_text.begin(),
                   [](char b) { return static_cast<char16_t>(static_cast<unsigned char>(b)); });
    CountLines();
}

void CTextLines::Assign(const CTextLines& other)
{
    SetText(other.m_text);
}

int CTextLines::CountLines()
{
    SetCount(CountTextLinesW(m_text));
    return m_count;
}

int CTextLines::Count() const
{
    return m_count != 0 ? m_count : std::min(CountTextLinesW(m_text), kMaxLines);
}

void CTextLines::SetCount(int count)
{
    m_count = std::min(count, kMaxLines);
}

std::u16string CTextLines::GetLine(int n) const
{
    if (n < 0 || n >= Count())
        return {};
    std::u16string line = GetTextLineW(m_text, n);
    if (line.size() > kMaxLineLength) {
        line.resize(kMaxLineLength);
        // The cut may separate a surrogate pair; the leftover high half is dropped, leaving 4094
        // units.
        if (line.back() >= 0xD800 && line.back() <= 0xDBFF)
            line.pop_back();
    }
    return line;
}

std::u16string CTextLines::SetLine(int n, std::u16string_view text)
{
    if (n < 0 || n >= kMaxLines)
        return m_text;
    const int k = CountTextLinesW(text);
    if (m_text.empty())
        m_count = 1;
    else if (m_count == 0)
        CountLines();

    std::u16string head;
    if (n > 0) {
        for (; n >= m_count; ++m_count)
            m_text += kCrLf;
        head = m_text.substr(0, TextLinePtrW(m_text, n));
    }
    std::u16string tail;
    // The tail begins with the break behind the last replaced line, so none has to be added when
    // joining. With 3 lines, n = 0 and k = 2 it starts at the second CR.
    if (n + k < m_count)
        tail = m_text.substr(BreakBeforeLine(m_text, n + k));
    else
        SetCount(n + k);
    m_text = head;
    m_text += text;
    m_text += tail;
    return m_text;
}

bool CTextLines::DeleteLine(int n)
{
    std::u16string rebuilt;
    const int count = Count();
    // A flag and not a test for an empty result, because an empty first line still needs its
    // break.
    bool first = true;
    for (int i = 0; i < count; ++i) {
        if (i == n)
            continue;
        if (!first)
            rebuilt += kCrLf;
        rebuilt += GetLine(i);
        first = false;
    }
    SetText(rebuilt);
    return true;
}

int CTextLines::FindNth(std::u16string_view text, int n) const
{
    if (n < 1 || text.empty())
        return -1;
    std::size_t pos = npos;
    for (int i = 0; i < n; ++i) {
        // Matches may overlap: "aa" in "aaaa" is found at 0, 1 and 2.
        pos = m_text.find(text, pos == npos ? 0 : pos + 1);
        if (pos == npos)
            return -1;
    }
    return static_cast<int>(pos);
}

void CTextLines::UpdateLine(std::u16string_view source, int n)
{
    if (CompareTextLinesW(source, m_text, n) != 0)
        SetLine(n, GetTextLineW(source, n));
}
