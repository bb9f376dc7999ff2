/*
 * Turns a text, a rectangle and format bits into positioned lines without drawing anything. Lay
 * splits the text into paragraphs, strips prefix marks, expands tabs and wraps words in that
 * order, then measures, shortens and aligns each resulting line. Widths come from the caller's
 * WidthOf function, so the layout agrees with whatever font that function measures.
 */
#include "platform/TextLayout.h"

#include "platform/TextFormat.h"

#include <algorithm>

namespace platform {
namespace {

// The views point into `text`, which must outlive them. CR, LF and CR LF each end one line, and a
// trailing break leaves an empty last line: "a\r\n" gives "a" and "".
std::vector<std::u16string_view> SplitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

} // namespace

CTextLayout::CTextLayout(const TextMetrics& metrics, WidthOf widthOf)
    : m_metrics(metrics)
    , m_widthOf(std::move(widthOf))
{
}

std::u16string CTextLayout::StripPrefix(std::u16string_view text, int& underline)
{
    underline = -1;
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "&" at the very end has nothing to mark and stays as text. "Save &As" becomes "Save
        // As" with underline 5, the index in the output.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && underline < 0)
                underline = static_cast<int>(out.size());
        }
        out += text[i];
    }
    return out;
}

std::u16string CTextLayout::ExpandTabs(std::u16string_view text) const
{
    // Stops lie eight average characters apart. Both minimums of 1 keep the divisions below from
    // dividing by zero.
    const int stop = std::max(1, 8 * m_metrics.averageCharWidth);
    const int blank = std::max(1, m_widthOf(u" "));
    std::u16string out;
    for (const char16_t c : text) {
        if (c != u'\t') {
            out += c;
            continue;
        }
        const int x = m_widthOf(out);
        // A tab moves to the next stop even when the text already ends on one. With stops every
        // 40, blanks 5 wide and x at 12, next is 40 and (28 + 4) / 5 gives 6 blanks, rounded up so
        // that the stop is reached.
        const int next = (x / stop + 1) * stop;
        out.append(static_cast<std::size_t>(std::max(1, (next - x + blank - 1) / blank)), u' ');
    }
    return out;
}

// Greedy breaks at blanks; the blanks at a break are dropped. A word wider than the rectangle
// keeps a line of its own.
void CTextLayout::WrapInto(std::vector<TextLayoutLine>& out, std::u16string_view text, int underline,
                           int width) const
{
    std::size_t start = 0;
    // The body runs at least once, so an empty paragraph still yields one empty line.
    do {
        std::size_t end = text.size();
        if (m_widthOf(text.substr(start)) > width) {
            std::size_t lastFit = std::u16string_view::npos;
            // Tries each blank and the end of the text as a break and keeps the last that fits. At
            // one unit per character and width 6, "aa bbb cc" fits up to 2 and 6 but not 9, giving
            // "aa bbb" and then "cc".
            for (std::size_t i = start; i <= text.size(); ++i) {
                if (i < text.size() && text[i] != u' ')
                    continue;
                if (i > start && m_widthOf(text.substr(start, i - start)) > width)
                    break;
                lastFit = i;
            }
            if (lastFit != std::u16string_view::npos && lastFit > start) {
                end = lastFit;
            } else {
                // Not even the first word fits, so the line runs to the next blank. Searching from
                // start + 1 passes a leading blank, which would otherwise give an empty line.
                end = text.find(u' ', start + 1);
                if (end == std::u16string_view::npos)
                    end = text.size();
            }
        }
        TextLayoutLine line;
        line.text = std::u16string(text.substr(start, end - start));
        // The underline index counts from the paragraph's start; only the line that contains it
        // gets it, rebased to that line.
        if (underline >= static_cast<int>(start) && underline < static_cast<int>(end))
            line.underline = underline - static_cast<int>(start);
        out.push_back(std::move(line));
        start = end;
        while (start < text.size() && text[start] == u' ')
            ++start;
    } while (start < text.size());
}

// Drops characters from the end until the rest fits together with the dots. When nothing fits, the
// dots alone are returned, even if they are wider than `width`.
std::u16string CTextLayout::WithEllipsis(std::u16string_view text, int width) const
{
    std::size_t keep = text.size();
    while (keep > 0 && m_widthOf(std::u16string(text.substr(0, keep)) + u"...") > width)
        --keep;
    return std::u16string(text.substr(0, keep)) + u"...";
}

TextLayoutResult CTextLayout::Lay(std::u16string_view text, const Rect& rect, unsigned format) const
{
    using namespace TextFormat;
    const bool single = (format & kSingleLine) != 0;
    const int width = rect.Width();
    TextLayoutResult result;

    std::vector<std::u16string_view> paragraphs;
    if (single)
        paragraphs.push_back(text);
    else
        paragraphs = SplitLines(text);
    for (std::u16string_view paragraph : paragraphs) {
        int underline = -1;
        std::u16string plain = (format & kNoPrefix) ? std::u16string(paragraph) : StripPrefix(paragraph, underline);
        if (format & kExpandTabs)
            plain = ExpandTabs(plain);
        if (!single && (format & kWordBreak))
            WrapInto(result.lines, plain, underline, width);
        else
            result.lines.push_back({{}, std::move(plain), 0, underline});
    }

    const int cell = m_metrics.height;
    int y = rect.top;
    // Vertical alignment needs a single line. With top 10, height 30 and a cell of 16, centring
    // gives y = 10 + 14 / 2 = 17.
    if (single && (format & kVCenter))
        y = rect.top + (rect.Height() - cell) / 2;
    else if (single && (format & kBottom))
        y = rect.bottom - cell;
    int widest = 0;
    for (TextLayoutLine& line : result.lines) {
        line.width = m_widthOf(line.text);
        if ((format & kEndEllipsis) && line.width > width) {
            line.text = WithEllipsis(line.text, width);
            line.width = m_widthOf(line.text);
            // The last three characters are now the dots, so a mark at or past them belonged to
            // the part cut off.
            if (line.underline >= static_cast<int>(line.text.size()) - 3)
                line.underline = -1;
        }
        widest = std::max(widest, line.width);
        int x = rect.left;
        if (format & kRight)
            x = rect.right - line.width;
        else if (format & kCenter)
            x = rect.left + (width - line.width) / 2;
        line.origin = {x, y};
        y += cell;
    }
    // The bounds start at the rectangle's top left whatever the alignment, whereas the height
    // below also includes the offset of a centred or bottom line.
    result.bounds = {rect.left, rect.top, rect.left + widest, rect.top + cell * static_cast<int>(result.lines.size())};
    result.height = y - rect.top;
    return result;
}

} // namespace platform
