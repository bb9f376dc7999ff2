// CParamGroup: the painters of items laid out in columns rather than rows: the table block (the
// items after a header item as the columns of a ring-buffer table), the column block that opens
// the setting columns of the page, and the level bars that show one value per setting column.

#include "model/ParamGroup.h"

#include "common/Utf8.h"
#include "model/PagePrimitives.h"
#include "model/PageRow.h"
#include "model/PageText.h"
#include "model/ParamTypeCode.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <algorithm>
#include <string>

using platform::CCanvas;
using platform::CCanvasSelection;
using platform::Colour;
using platform::Rect;

namespace {

constexpr Colour kNotWritableGrey{88, 88, 88};
// The relay gives the table's row count and the setting columns as numbers; an item has no more
// elements than this, and no page more setting columns than this.
constexpr int kMaxTableRows = CParamFormat::kMaxElements;
constexpr int kMaxSettingColumns = 100;
constexpr int kColumnWidth = 130;
// Setting column c covers x from 340 + 130c to 470 + 130c, so column 2 runs from 600 to 730. The
// literal 470 in the functions below is the sum of these two constants and 65 is half the column
// width: change them together.
constexpr int kFirstColumnX = 340;
// Lies beyond any real cell edge: with the maximum of 100 columns the last one ends at 340 + 130 *
// 100 = 13340.
constexpr int32_t kLastCellEdge = 32767;

// The right edge is drawn one pixel inside the cell, so it falls beside the left edge of the next
// column and not on top of it.
void VerticalEdges(CCanvas& dc, const Rect& cell)
{
    dc.MoveTo({cell.left, cell.top});
    dc.LineTo({cell.left, cell.bottom});
    dc.MoveTo({cell.right - 1, cell.top});
    dc.LineTo({cell.right - 1, cell.bottom});
}

// Setting column c of a row at y, or the one cell over all n columns.
Rect SettingCell(int c, int y) { return {kFirstColumnX + kColumnWidth * c, y, 470 + kColumnWidth * c, y + kPageRowHeight}; }

// The value is right-aligned in its part and the unit left-aligned in its own, with ten pixels
// between them, so the numbers of a column line up whatever the unit.
struct LevelCell {
    Rect cell, value, unit;
};

LevelCell LevelBarCell(int c, int columns, bool spanning, int y)
{
    const int bottom = y + kPageRowHeight;
    if (spanning) {
        // The split between value and unit moves by half a column for each further column. Three
        // columns give a cell from 340 to 730 with the value up to 550 and the unit from 560; one
        // column gives the same split as an ordinary cell. The argument c plays no part here.
        const int n = columns - 1;
        return {{kFirstColumnX, y, 470 + kColumnWidth * n, bottom},
                {kFirstColumnX, y, 420 + 65 * n, bottom},
                {430 + 65 * n, y, 470 + kColumnWidth * n, bottom}};
    }
    const int left = kFirstColumnX + kColumnWidth * c;
    return {SettingCell(c, y), {left, y, left + 80, bottom}, {left + 90, y, left + 130, bottom}};
}

} // namespace

// The setting column the page's selector item names (from 1); 0, naming none, without one.
int CParamGroup::ActiveColumn() const
{
    return m_activeColumn != nullptr ? m_activeColumn->GetValueInt(0) : 0;
}

// Takes the items after the header as columns until a block end marker or the end of the group. On
// return, index stands on the last item taken, so the caller must step on from there, and the
// result is the number of page rows used. Element 1 of the header is the ring index shown in the
// first row, element 2 the row count.
int CParamGroup::DrawTableBlock(PageContext& page, int row, int& index, int& width)
{
    using namespace platform::TextFormat;
    CCanvas& dc = page.dc;
    const bool printing = page.Printing();
    const CParameter& header = *m_items[static_cast<std::size_t>(index)];
    const int newest = header.GetValueInt(1);
    const int rows = std::clamp(header.GetValueInt(2), 0, kMaxTableRows);
    const int y0 = PageRowTop(row);
    if (rows == 0) {
        // An empty table uses no page row but still takes every remaining item, even those behind
        // a block end marker.
        index = GetItemCount() - 1;
        return 0;
    }

    if (!printing)
        PagePrimitives::DrawRowBoxes(dc, {10, y0, 70, y0 + kPageRowHeight}, true, rows);
    for (int k = 0; k < rows; ++k)
        dc.TextOut({20, y0 + kPageRowHeight * (k + 1)}, u"[" + Utf8ToUtf16(std::to_string(k + 1)) + u"]");

    int textX = 60;
    int boxLeft = 70;
    int boxRight = 70;
    // The walk over the page goes on after the last item the table took.
    int last = index;
    for (int i = index + 1; i < GetItemCount(); ++i) {
        // Set before the tests below, so that a block end marker counts as taken too and the page
        // walk does not meet it again.
        last = i;
        const CParameter& column = *m_items[static_cast<std::size_t>(i)];
        const std::optional<int32_t> code = CParameter::MarkerCode(column.GetName());
        if (code == kCodeTableBlock || code == kCodeTableBlockEnd)
            continue;
        if (code == kCodeBlockEnd)
            break;
        const std::string& unit = column.GetUnit();
        // The extra character is the blank that unitText puts before the unit, which is there even
        // when the unit is empty.
        const int m = static_cast<int>(column.GetMaxValueLength() + Utf8CharCount(unit)) + 1;
        const int d = static_cast<int>(Utf8CharCount(column.GetDescription()));
        // Widths are counted at 8 pixels a character, 5 characters at least. A 12-character title
        // over values of m = 7 gives cw = 96, and the value rectangle moves left by 4 * (12 + 1 -
        // 7) = 24 pixels.
        const int cw = std::max({d, m, 5}) * 8;
        // Under a title wider than its values the right-aligned values sit centred.
        const int valueLeft = d > m ? textX - 4 * (d + 1 - m) : textX;
        boxRight += cw;
        if (!printing)
            PagePrimitives::DrawRowBoxes(dc, {boxLeft, y0, boxRight, y0 + kPageRowHeight}, true, rows);
        DrawUtf8TextRect(dc, column.GetDescription(), Rect{textX, y0, textX + cw, y0 + kPageRowHeight},
                         kCenter | kSingleLine);
        CCanvasSelection selection(dc);
        if (!printing)
            selection.SetTextColor(kNotWritableGrey);
        const std::u16string unitText = u" " + Utf8ToUtf16(unit);
        int e = newest;
        for (int k = 0; k < rows; ++k) {
            const int top = y0 + kPageRowHeight * (k + 1);
            Rect rect{valueLeft, top, valueLeft + cw, top + kPageRowHeight};
            dc.DrawText(column.GetValue(e) + unitText, rect, kRight | kSingleLine);
            // Steps back through the ring and wraps from element 0 to the last: with 4 rows and
            // newest = 1 the rows show elements 1, 0, 3, 2.
            e = e - 1 < 0 ? rows - 1 : e - 1;
        }
        // The 8 pixels between two columns go into the box of the next one, so neighbouring boxes
        // share an edge and leave no gap.
        boxLeft = boxRight;
        boxRight += 8;
        textX += cw + 8;
    }
    index = last;

    // Either the table widens the page, or an empty box on screen fills the rest of the rows up to
    // the width already reached.
    if (textX >= width)
        width = textX;
    else if (!printing)
        PagePrimitives::DrawRowBoxes(dc, {boxLeft, y0, width, y0 + kPageRowHeight}, true, rows);
    return rows + 1;
}

// Uses the column count that DrawColumnBlock stored, so the column block has to be painted first.
// The row top and the right edge of each cell are recorded along the way, when printing too.
int CParamGroup::DrawLevelBars(PageContext& page, int row, int index, int& width)
{
    using namespace platform::TextFormat;
    CCanvas& dc = page.dc;
    const bool printing = page.Printing();
    CParameter& item = *m_items[static_cast<std::size_t>(index)];
    const int y = PageRowTop(row);
    const int n = m_levelBarColumns;
    if (!printing)
        PagePrimitives::DrawBox(dc, {10, y, kColumnWidth * n + kFirstColumnX, y + kPageRowHeight}, 4);
    SetRowTop(index, y);
    item.DrawName(page, printing ? platform::kBlack : item.GetValueColor(-1), row);

    const bool spanning = item.TestFormatFlags(kTypeLevelVariant);
    // A spanning item shows element 0 alone, in one cell over all columns; otherwise element c
    // belongs to setting column c.
    const int cells = spanning ? 1 : n;
    const int active = ActiveColumn();
    const std::u16string unit = Utf8ToUtf16(item.GetUnit());
    CCanvasSelection selection(dc);
    for (int c = 0; c < cells; ++c) {
        const LevelCell cell = LevelBarCell(c, n, spanning, y);
        selection.SetTextColor(item.GetValueColor(c));
        SetCellEdge(index, c, cell.cell.right);
        width = std::max(width, cell.cell.right + 2);
        // ActiveColumn counts from 1 and c from 0; its 0 for "none" therefore matches no cell.
        if (cells > 1 && !printing && active == c + 1)
            PagePrimitives::DrawBox(dc, cell.cell, 5);
        if (!printing) {
            const int position = item.GetRangePosition(c);
            if (position > 0) {
                // The position counts thousandths of a column width: 500 gives 65 pixels, and
                // positions below 8 round down to an empty bar. The bar has to be filled before
                // the texts, which would otherwise be painted over.
                const Rect bar{cell.cell.left, y, cell.cell.left + position * kColumnWidth / 1000, y + 18};
                dc.FillRect(bar, SharedBrushes()[9]);
            }
        }
        Rect value = cell.value;
        dc.DrawText(item.GetValue(c), value, kRight | kSingleLine);
        Rect unitRect = cell.unit;
        dc.DrawText(unit, unitRect, kLeft | kSingleLine);
        VerticalEdges(dc, cell.cell);
    }
    // Closes the list of edges one place after the last cell; with no columns it is the sole
    // entry.
    SetCellEdge(index, cells, kLastCellEdge);
    return 1;
}

int CParamGroup::DrawColumnBlock(PageContext& page, int row, int index, int& width)
{
    using namespace platform::TextFormat;
    CCanvas& dc = page.dc;
    const bool printing = page.Printing();
    const CParameter& item = *m_items[static_cast<std::size_t>(index)];
    const int n = std::clamp(item.GetValueInt(0), 0, kMaxSettingColumns);
    // Kept for the level bars further down the page, which have no column count of their own.
    m_levelBarColumns = n;
    const bool twoRows = item.TestFormatFlags(kTypeLevelVariant);
    int headerRow = row;
    if (twoRows) {
        if (!printing)
            PagePrimitives::DrawValueBoxes(dc, row, 1, kColumnWidth * n + 320, 20);
        // The first row holds value boxes on screen and stays empty in print; the title moves down
        // one row in both, so the row count returned is the same.
        headerRow = row + 1;
    }
    const int y = PageRowTop(headerRow);
    const int right = kFirstColumnX + kColumnWidth * n;
    if (!printing) {
        PagePrimitives::DrawBox(dc, {10, y, right, y + kPageRowHeight}, 0);
    } else {
        dc.MoveTo({10, y + 18});
        dc.LineTo({right, y + 18});
    }

    const int cells = twoRows ? 1 : n;
    const int active = ActiveColumn();
    for (int c = 0; c < cells; ++c) {
        const Rect cell = twoRows ? Rect{kFirstColumnX, y, right, y + kPageRowHeight} : SettingCell(c, y);
        std::string title = item.GetDescription();
        // Numbers are added only when there are several cells: "Set" becomes "Set 1", "Set 2",
        // while a single or spanning title stays plain.
        if (cells > 1)
            title += " " + std::to_string(c + 1);
        width = std::max(width, cell.right);
        if (cells > 1 && !printing && active == c + 1)
            PagePrimitives::DrawBox(dc, cell, 1);
        DrawUtf8TextRect(dc, title, cell, kCenter | kSingleLine);
        VerticalEdges(dc, cell);
    }
    return twoRows ? 2 : 1;
}
