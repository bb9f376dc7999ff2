#pragma once
// The fields of a diagram's value text: the phasor and characteristic diagrams are described
// wholly by one text of fields between separators, read from the front.

#include <cstddef>
#include <string_view>

class CChartFields {
public:
    // The largest width or height a diagram takes, in pixels.
    static constexpr int kMaxDiagramSize = 4000;

    CChartFields(std::u16string_view text, std::u16string_view separator) : m_text(text), m_separator(separator) {}

    // The next field: the text up to the next separator (or to the end), the separator passed.
    // Past the end, empty fields.
    std::u16string_view Next();
    // The next field without taking it.
    std::u16string_view Peek() const;
    // A separator is still ahead.
    bool HasSeparator() const;
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // What is left, from the next field on.
    std::u16string_view Rest() const { return AtEnd() ? std::u16string_view{} : m_text.substr(m_pos); }
    // Where the last field taken ended, before its separator.
    std::size_t LastFieldEnd() const { return m_lastEnd; }
    std::u16string_view Text() const { return m_text; }

    // A width or a height: an empty field is passed over for the one after it, and a 0 followed
    // by a non-zero number takes that number too. Kept within 0 to kMaxDiagramSize.
    int NextSize();

private:
    std::u16string_view m_text;
    std::u16string_view m_separator;
    std::size_t m_pos = 0;
    std::size_t m_lastEnd = 0;
};
