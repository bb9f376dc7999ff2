/*
 * Cuts a text into fields from front to back. All reading hangs on one position, which Next moves
 * behind the separator it finds, or to the end of the text when none is left; Peek runs Next on a
 * copy, so the original stays put.
 */
#include "model/ChartFields.h"

#include "model/PageNumbers.h"

#include <algorithm>

std::u16string_view CChartFields::Next()
{
    if (AtEnd())
        return {};
    const std::u16string_view rest = m_text.substr(m_pos);
    const std::size_t at = m_separator.empty() ? std::u16string_view::npos : rest.find(m_separator);
    const std::u16string_view field = rest.substr(0, at);
    m_lastEnd = m_pos + field.size();
    m_pos = at == std::u16string_view::npos ? m_text.size() : m_pos + at + m_separator.size();
    return field;
}

std::u16string_view CChartFields::Peek() const
{
    CChartFields copy = *this;
    return copy.Next();
}

bool CChartFields::HasSeparator() const
{
    return !AtEnd() && !m_separator.empty() && m_text.substr(m_pos).find(m_separator) != std::u16string_view::npos;
}

int CChartFields::NextSize()
{
    std::u16string_view field = Next();
    if (field.empty())
        field = Next();
    int size = ScanInt(field).value_or(0);
    // With ";" between fields, "0;300" gives 300 and takes both; in "0;0" the second 0 stays
    // unread.
    if (size == 0) {
        const int following = ScanInt(Peek()).value_or(0);
        if (following != 0) {
            Next();
            size = following;
        }
    }
    return std::clamp(size, 0, kMaxDiagramSize);
}
