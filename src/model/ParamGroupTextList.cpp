// CParamGroup: the text list painter. A multi-line value (a numbered list, or the entries of a
// bit list drawn as a log) becomes a table: a title row from its "T:" line, then one row per data
// line split at the separator of its line 0, with the units of its "U:" line.

#include "model/ParamGroup.h"

#include "common/FormatText.h"
#include "common/LineTools.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "model/PagePrimitives.h"
#include "model/PageRow.h"
#include "model/PageText.h"
#include "model/TextListColumns.h"
#include "platform/CanvasSelection.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using platform::CCanvas;
using platform::Rect;

namespace {

constexpr platform::Colour kNotWritableGrey{88, 88, 88};
// The list is drawn from one buffer of this many bytes; a value this long is refused.
constexpr std::size_t kTextListBufferSize = 122880;
constexpr int kNumberedListLimit = 3000;
constexpr int kLogLimit = 130;

// Bit-list elements "L" + up to four digits + ":" are the label headers at the end of the list.
bool IsBitListHeader(std::u16string_view element)
{
    if (element.size() < 3 || element[0] != u'L')
        return false;
    std::size_t digits = 0;
    while (digits < 4 && 1 + digits < element.size() && element[1 + digits] >= u'0' && element[1 + digits] <= u'9')
        ++digits;
    return digits > 0 && 1 + digits < element.size() && element[1 + digits] == u':';
}

// The last entry of a bit list that is not cleared: the entries run from element 3 up to the
// trailing run of label headers. (Kept here until the bit-list operations of the model give it.)
int LastUsedBitEntry(const CParameter& item)
{
    CTextLines list = item.GetValueList();
    const int count = list.CountLines();
    int firstHeader = count;
    while (firstHeader > 0 && IsBitListHeader(list.GetLine(firstHeader - 1)))
        --firstHeader;
    const auto cleared = [&list](int i) {
        const std::u16string text = list.GetLine(i);
        return !IsBitListHeader(text) && text.starts_with(u'-');
    };
    int entry = firstHeader - 1;
    while (entry > 2 && cleared(entry))
        --entry;
    return std::max(entry, 2);
}

// A log shows its used entries, in lists of 18, 34, 66 or at most 130 lines.
int LogLineLimit(const CParameter& item)
{
    int last = LastUsedBitEntry(item);
    for (const int step : {18, 34, 66}) {
        if (last <= step) {
            last = step;
            break;
        }
    }
    return std::min(last + 1, kLogLimit);
}

// "L", one to three digits and ":" ends the data of a list.
bool EndsList(std::string_view line)
{
    if (!line.starts_with('L'))
        return false;
    std::size_t digits = 0;
    while (digits < 3 && 1 + digits < line.size() && std::isdigit(static_cast<unsigned char>(line[1 + digits])))
        ++digits;
    return digits > 0 && 1 + digits < line.size() && line[1 + digits] == ':';
}

struct ListColumn {
    int left;
    int right;
    int titleWidth; // characters: the larger of the title's and the data's
    int dataWidth;
};

std::vector<std::string_view> Fields(std::string_view line, std::string_view separator)
{
    return SplitTextListFields(line, separator).value_or(std::vector<std::string_view>{});
}

std::string Unquoted(std::string_view text)
{
    std::string copy(text);
    UnquoteA(copy);
    return copy;
}

} // namespace

int CParamGroup::DrawTextList(PageContext& page, int row, int index, int& width)
{
    using namespace platform::TextFormat;
    CCanvas& dc = page.dc;
    const bool printing = page.Printing();
    const CParameter& item = *m_items[static_cast<std::size_t>(index)];
    const bool numbered = item.TestFormatFlags(kTypeTextList);
    const int limit = numbered ? kNumberedListLimit : LogLineLimit(item);
    const int y = PageRowTop(row);

    const std::u16string& value = item.GetValueList().GetText();
    if (value.size() >= kTextListBufferSize) {
        // Shown once the paint is over: a box opened here would paint the page again.
        page.view.ReportAfterPaint(FormatText("Internal error (%dk)", static_cast<int>(value.size() / 1024)));
        return 1;
    }
    const std::string text = StringToUtf8Bounded(value, kTextListBufferSize);
    const std::vector<std::string_view> lines = SplitLines(text);
    const std::string_view separator = lines.empty() ? std::string_view{} : lines[0];
    std::string_view titles;
    std::string_view units;
    std::size_t first = 1;
    for (; first < lines.size(); ++first) {
        if (lines[first].starts_with("T:"))
            titles = lines[first].substr(2);
        else if (lines[first].starts_with("U:"))
            units = lines[first].substr(2);
        else
            break;
    }
    if (titles.empty() || units.empty()) {
        DrawUtf8Text(dc, 20, y, "LOG ERROR");
        return 1;
    }

    TextListWidths widths{};
    const int count = ComputeColumnWidths(lines, limit, widths, false);
    const std::vector<std::string_view> titleFields = Fields(titles, separator);
    const std::vector<std::string_view> unitFields = Fields(units, separator);
    std::vector<ListColumn> columns;
    int x = numbered ? 60 : 20;
    for (int j = 0; j < count; ++j) {
        const std::size_t k = static_cast<std::size_t>(j);
        const int titleChars = k < titleFields.size() ? static_cast<int>(Utf8CharCount(titleFields[k])) : 0;
        const int cw = std::max(titleChars, widths[k]);
        const int span = cw < 16 ? cw * 8 : cw * 6;
        columns.push_back({x, x + span, cw, widths[k]});
        x += span + 8;
    }
    const int right = std::max(columns.empty() ? 0 : columns.back().right + 10, 470);
    if (!printing)
        PagePrimitives::DrawRowBoxes(dc, {10, y, right, y + kPageRowHeight}, true, 1);
    for (std::size_t j = 0; j < columns.size() && j < titleFields.size(); ++j) {
        if (!titleFields[j].empty())
            DrawUtf8TextRect(dc, titleFields[j], Rect{columns[j].left, y, columns[j].right, y + kPageRowHeight},
                             kCenter | kSingleLine);
    }
    width = std::max(width, right);

    int drawn = 0;
    int style = 7;
    int rowY = y;
    for (std::size_t n = first; n < lines.size() && !lines[n].empty() && static_cast<int>(n) < limit; ++n) {
        const std::string_view line = lines[n];
        if (EndsList(line))
            break;
        rowY += kPageRowHeight;
        // A line that begins with the separator goes on with the entry above it.
        if (!line.starts_with(separator))
            style = style == 7 ? 6 : 7;
        PagePrimitives::DrawBox(dc, {10, rowY, right, rowY + kPageRowHeight}, style);
        ++drawn;
        if (numbered)
            DrawUtf8Text(dc, 20, rowY, "[" + std::to_string(drawn) + "]");
        platform::CCanvasSelection selection(dc);
        if (!printing)
            selection.SetTextColor(kNotWritableGrey);
        const std::vector<std::string_view> fields = Fields(line, separator);
        for (std::size_t j = 0; j < fields.size() && j < columns.size(); ++j) {
            const std::string field = Unquoted(fields[j]);
            if (field.empty())
                continue;
            const ListColumn& column = columns[j];
            const std::string unit = j < unitFields.size() ? Unquoted(unitFields[j]) : std::string();
            Rect cell{column.left, rowY, column.right, rowY + kPageRowHeight};
            if (!unit.empty()) {
                cell.right -= 4 * (column.titleWidth - column.dataWidth);
                DrawUtf8TextRect(dc, field + " " + unit, cell, kRight | kSingleLine);
            } else {
                DrawUtf8TextRect(dc, field, cell, (field.back() == ' ' ? kLeft : kCenter) | kSingleLine);
            }
        }
    }
    return drawn + 1;
}
