/*
 * Keeps event lines in a deque with a running count of their characters, so the size of the joined
 * text is known without building it. Append makes room by dropping from the front before it adds
 * at the back, and SetText feeds a whole text through Append line by line. Whatever adds, replaces
 * or drops a line must change m_chars with it, or the size limit is measured wrongly.
 */
#include "groups/EventList.h"

namespace {

constexpr std::size_t kLineEnd = 2;

} // namespace

std::size_t CEventList::TextSize() const
{
    // Line ends stand only between lines: three lines of 10 characters take 30 + 2 * 2 = 34.
    return m_lines.empty() ? 0 : m_chars + kLineEnd * (m_lines.size() - 1);
}

void CEventList::SetText(std::u16string_view text)
{
    Clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string line(text.substr(start, end - start));
        // A last line end leaves no empty line behind it.
        if (end < text.size() || !line.empty())
            Append(line, line);
        // Steps over the LF of a CR LF pair, which would otherwise count as a second line end and
        // add an empty line. A lone CR or LF also ends a line.
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
}

std::u16string CEventList::Text() const
{
    std::u16string text;
    text.reserve(TextSize());
    for (const Entry& entry : m_lines) {
        // Testing only for an empty text would lose the line end after an empty first line.
        if (!text.empty() || &entry != &m_lines.front())
            text += u"\r\n";
        text += entry.stored;
    }
    return text;
}

std::vector<std::u16string> CEventList::Lines() const
{
    std::vector<std::u16string> lines;
    lines.reserve(m_lines.size());
    for (const Entry& entry : m_lines)
        lines.push_back(entry.stored);
    return lines;
}

bool CEventList::Contains(std::u16string_view relayLine, std::u16string_view stored) const
{
    for (const Entry& entry : m_lines) {
        if (entry.relay == relayLine || entry.stored == stored)
            return true;
        // A line taken from a document: its relay line is known only as the start of it.
        if (entry.relay == entry.stored && entry.stored.size() > relayLine.size() &&
            entry.stored.compare(0, relayLine.size(), relayLine) == 0 && entry.stored[relayLine.size()] == u' ')
            return true;
    }
    return false;
}

void CEventList::MakeRoom(std::size_t extra, std::size_t keep)
{
    while (m_lines.size() > keep && TextSize() + extra > kBufferChars)
        DropFirst();
}

bool CEventList::Append(std::u16string stored, std::u16string relayLine)
{
    if (stored.size() > kBufferChars)
        return false;
    // With `keep` 0 the whole list may go. A line of exactly kBufferChars empties it and then
    // fits, because the line end counted here is no longer needed.
    MakeRoom(stored.size() + (m_lines.empty() ? 0 : kLineEnd), 0);
    m_chars += stored.size();
    m_lines.push_back({std::move(stored), std::move(relayLine)});
    return true;
}

void CEventList::Replace(int i, std::u16string stored, std::u16string relayLine)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_lines.size() || stored.size() > kBufferChars)
        return;
    Entry& entry = m_lines[static_cast<std::size_t>(i)];
    m_chars = m_chars - entry.stored.size() + stored.size();
    entry = {std::move(stored), std::move(relayLine)};
    // Only the lines before it are older.
    while (TextSize() > kBufferChars && i > 0) {
        // Each drop moves the replaced line one place forward, so i follows it, and the loop stops
        // once that line is the oldest.
        DropFirst();
        --i;
    }
}

void CEventList::DropFirst()
{
    if (m_lines.empty())
        return;
    // The size is taken off before the pop, while the front line still exists.
    m_chars -= m_lines.front().stored.size();
    m_lines.pop_front();
}

void CEventList::KeepNewest(std::size_t count)
{
    while (m_lines.size() > count)
        DropFirst();
}

void CEventList::Clear()
{
    m_lines.clear();
    m_chars = 0;
}
