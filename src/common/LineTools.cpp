/*
 * Each narrow and wide pair of functions runs one template, so both kinds of text follow the same
 * rules. Two ways of finding lines meet here: scanning stops at the first CR or LF, while access
 * by index goes through TextLinePtrW, which steps from CR to CR. LineAt joins them, taking the
 * start by index and the end by scanning. Returned views and positions refer to the caller's text,
 * which must stay alive and unchanged while they are used.
 */
#include "common/LineTools.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::size_t npos = std::string_view::npos;

template <typename Ch>
constexpr bool IsLineEnd(Ch c)
{
    return c == '\r' || c == '\n';
}

template <typename Ch>
std::size_t LineLength(std::basic_string_view<Ch> text)
{
    return static_cast<std::size_t>(std::find_if(text.begin(), text.end(), IsLineEnd<Ch>) - text.begin());
}

// "ab\r\ncd" gives 4; "ab\rcd" gives nothing, although TextLinePtrW finds a second line there.
template <typename Ch>
std::size_t NextLine(std::basic_string_view<Ch> text)
{
    std::size_t end = LineLength(text);
    if (end == text.size())
        return npos;
    std::size_t next = end + 1;
    if (text[end] == '\r') {
        if (next == text.size() || text[next] != '\n')
            return npos;
        ++next;
    }
    return next < text.size() ? next : npos;
}

template <typename Ch>
std::size_t CopyLine(std::basic_string<Ch>& out, std::basic_string_view<Ch> text)
{
    std::size_t end = LineLength(text);
    out.append(text.substr(0, end));
    return end;
}

template <typename Ch>
void RemoveFirstLine(std::basic_string<Ch>& text)
{
    // A lone CR leads to no next line, so "a\rb" is cleared whole.
    std::size_t next = NextLine(std::basic_string_view<Ch>(text));
    if (next == npos)
        text.clear();
    else
        text.erase(0, next);
}

// Line n of a text separated by CR or CR LF; none when missing.
std::optional<std::u16string_view> LineAt(std::u16string_view text, int n)
{
    std::size_t start = TextLinePtrW(text, n);
    if (start == npos)
        return std::nullopt;
    text.remove_prefix(start);
    return text.substr(0, LineLength(text));
}

} // namespace

std::size_t LineLengthA(std::string_view text)
{
    return LineLength(text);
}

std::size_t LineLengthW(std::u16string_view text)
{
    return LineLength(text);
}

std::size_t TextLineLengthW(std::u16string_view text, int n)
{
    std::optional<std::u16string_view> line = LineAt(text, n);
    return line ? line->size() : 0;
}

std::size_t NextLineA(std::string_view text)
{
    return NextLine(text);
}

std::size_t FindNextLineW(std::u16string_view text)
{
    return NextLine(text);
}

std::size_t NextLineW(std::u16string_view text)
{
    return NextLine(text);
}

std::size_t CopyLineA(std::string& out, std::string_view text)
{
    return CopyLine(out, text);
}

std::size_t CopyLineW(std::u16string& out, std::u16string_view text)
{
    return CopyLine(out, text);
}

std::size_t CopyToCharW(std::u16string& out, std::u16string_view text, char16_t stop)
{
    // find gives npos when `stop` is missing, and the minimum turns that into the text's length.
    std::size_t end = std::min(text.find(stop), text.size());
    out.append(text.substr(0, end));
    return end;
}

std::size_t TextLinePtrW(std::u16string_view text, int n)
{
    if (n < 0)
        return npos;
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        std::size_t cr = text.find(u'\r', pos);
        if (cr == npos)
            return npos;
        pos = cr + 1;
        if (pos < text.size() && text[pos] == u'\n')
            ++pos;
    }
    return pos;
}

std::u16string GetTextLineW(std::u16string_view text, int n)
{
    return std::u16string(LineAt(text, n).value_or(std::u16string_view()));
}

int CountTextLinesW(std::u16string_view text)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), u'\r'));
}

int CompareTextLinesW(std::u16string_view a, std::u16string_view b, int n)
{
    std::optional<std::u16string_view> lineA = LineAt(a, n);
    std::optional<std::u16string_view> lineB = LineAt(b, n);
    return lineA && lineB && *lineA == *lineB ? 0 : -1;
}

int TextLineEqualsW(std::u16string_view text, int n, std::u16string_view line)
{
    std::optional<std::u16string_view> own = LineAt(text, n);
    return own && *own == line ? 0 : -1;
}

void RemoveFirstLineA(std::string& text)
{
    RemoveFirstLine(text);
}

void RemoveFirstLineW(std::u16string& text)
{
    RemoveFirstLine(text);
}

std::u16string MapTextLinesW(std::u16string_view text,
                             const std::function<std::u16string(std::u16string_view)>& line)
{
    std::u16string mapped;
    // Runs at least once, even for an empty text; "a\r\n" passes "a" and then an empty line, so
    // the final break is kept. A lone CR or LF stays inside its line.
    for (std::size_t pos = 0;;) {
        const std::size_t end = text.find(u"\r\n", pos);
        mapped += line(text.substr(pos, end == std::u16string_view::npos ? std::u16string_view::npos : end - pos));
        if (end == std::u16string_view::npos)
            return mapped;
        mapped += u"\r\n";
        pos = end + 2;
    }
}

std::vector<std::string_view> SplitLines(std::string_view buffer)
{
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    // "\r\na\n\nb" gives an empty line, "a" and "b": the inner loop swallows a whole run of
    // breaks, so only one at the very start leaves an empty line.
    while (pos < buffer.size()) {
        std::size_t end = pos + LineLength(buffer.substr(pos));
        lines.push_back(buffer.substr(pos, end - pos));
        pos = end;
        while (pos < buffer.size() && IsLineEnd(buffer[pos]))
            ++pos;
    }
    return lines;
}

std::vector<std::string_view> SplitTabFields(std::string_view buffer)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    // "a\t\tb" gives "a", an empty field and "b". The text behind the last tab is added after the
    // loop, so an empty buffer gives one empty field.
    for (std::size_t tab; (tab = buffer.find('\t', pos)) != npos; pos = tab + 1)
        fields.push_back(buffer.substr(pos, tab - pos));
    fields.push_back(buffer.substr(pos));
    return fields;
}

void SemicolonsToTabs(std::string& text)
{
    std::replace(text.begin(), text.end(), ';', '\t');
}
