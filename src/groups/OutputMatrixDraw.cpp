// COutputMatrixGroup: the three matrix pages, drawn by the type-4 group in page coordinates. Row
// labels and column heads are placed relative to the scroll position, so that they stay in view
// while the cells scroll under them. The drawing leaves behind the tables that the clicks read:
// the centre y of each drawn row (the base row table, by item position) and the column x.

#include "groups/OutputMatrixGroup.h"

#include "groups/MatrixCell.h"
#include "groups/MatrixIcons.h"

#include "common/LanguageTable.h"
#include "model/Device.h"
#include "model/DeviceText.h"
#include "model/PagePrimitives.h"
#include "model/PageText.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

using platform::CCanvas;
using platform::Point;
using platform::Rect;

namespace {

constexpr int32_t kRowsTop = 90;
constexpr int32_t kRowPitch = 23;
constexpr int32_t kRowHalf = 11;
constexpr int32_t kLabelLeft = 10;
constexpr int32_t kLabelRight = 170;
constexpr int32_t kMarkerX = 180;
constexpr int32_t kFirstColumnX = 200;
constexpr int32_t kHeadTextY = 20;
constexpr int32_t kHeadLineY = 70;
constexpr int32_t kColumnLineBase = 110;
// The type-4 page: 40 pixels a column, the rows 20 pixels past the last one.
constexpr int32_t kOutputPitch = 40;
constexpr int32_t kOutputEndBase = 220;
// The type-5 page: 43 pixels a column, at most 64 columns with cells.
constexpr int32_t kWidePitch = 43;
// Chosen so that the rows end 20 pixels past the last column: 200 - 43 + 20 = 177.
constexpr int32_t kWideEndBase = 177;
constexpr int kWideMaxColumns = 64;
constexpr int kHalfWordBits = 16;
// The type-16 page: five columns 80 apart, bits of one word.
constexpr int kFiveColumns = 5;
constexpr int32_t kFivePitch = 80;
// The fifth column stands at 200 + 4 * 80 = 520, and the rows end 20 pixels past it.
constexpr int32_t kFiveEndX = 540;
constexpr int kSixteenColumns = 16;
// The scroll size: past the end x and below the last row.
constexpr int32_t kPageRightMargin = 100;
constexpr int32_t kPageBottomMargin = 50;
constexpr int kActiveBoxStyle = 3;
constexpr std::size_t kActivePen = 9;
constexpr std::size_t kActiveBrush = 9;
constexpr std::size_t kGridPen = 1;
// A column item of this name is skipped on the type-5 and type-16 pages, but its place stays
// empty.
constexpr std::string_view kUnusedColumn = "1";
// A printed sheet has no screen bottom: it holds its own rows.
constexpr int32_t kNoBottom = 1 << 24;

constexpr std::array<std::string_view, 2> kLegendEnglish{"connected", "connected and latched"};

// The centres are not evenly spaced: rows 0 to 3 lie at 91, 111, 137 and 157, so the gaps
// alternate between 20 and 26 pixels. Clicks must use the row table that DrawRows fills, not a
// division by the pitch.
int32_t RowCentre(int k)
{
    return kRowsTop + kRowPitch * k + (k % 2 == 0 ? 1 : -2);
}

// The page font is already bold: active rows and outputs stand out in the special pages' larger one.
const platform::Font& HighlightFont()
{
    return SharedFonts().bold16;
}

void Line(CCanvas& dc, Point from, Point to)
{
    dc.MoveTo(from);
    dc.LineTo(to);
}

// The relay symbol (a switch in a square) or the LED symbol (a crossed circle) above a column.
void DrawKindSymbol(CCanvas& dc, int32_t x, int32_t y0, bool led)
{
    // The null brush keeps the square and the circle hollow, so that the strokes are all that
    // shows inside.
    platform::CCanvasSelection selection(dc);
    selection.SelectBrush(platform::Brush::Null());
    const Rect square{x - 11, y0 + 41, x + 11, y0 + 63};
    if (led) {
        dc.Ellipse(square);
        Line(dc, {x - 7, y0 + 59}, {x + 8, y0 + 44});
        Line(dc, {x - 8, y0 + 45}, {x + 7, y0 + 60});
    } else {
        dc.Rectangle(square);
        Line(dc, {x - 7, y0 + 62}, {x + 6, y0 + 41});
    }
}

// Takes a copy, because the unescaping works in place and the column's own text must stay as it
// is.
std::string Unescaped(std::string text)
{
    UnescapeHexPairs(text);
    return text;
}

} // namespace

// What one drawing pass shares between its steps. DrawMatrix fills the rows and the scroll values,
// the page's own method sets endX and adds the columns while it draws their heads, and DrawRows
// with its cell callback reads them all. Nothing in it outlives the pass.
struct COutputMatrixGroup::PageLayout {
    struct Column {
        int slot = 0;   // in the column table
        int32_t x = 0;
        int kind = 0;   // the type-4 page: the output's kind
        // Set on the type-4 page only; the other pages store 0 and work the bit out from the slot.
        uint32_t bit = 0;
    };

    int32_t pageType = kMatrixType;
    bool printing = false;
    // The scroll position, or zero on a printed sheet. Whatever has to stay in view is placed
    // relative to it.
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t bottom = kNoBottom; // rows are drawn above it
    std::vector<CParameter*> rows;
    // From a row to its item position in the group. The row tables are indexed by that position,
    // which differs from the index in rows once a filter or a sheet leaves rows out.
    std::unordered_map<const CParameter*, int> positions;
    std::vector<Column> columns;
    int32_t endX = 0;

    // Hides columns that have scrolled under the row labels. With x0 = 50 the limit is 250: the
    // column at 200 is hidden, the one at 240 still shown.
    bool ColumnShown(int32_t x) const { return x + 20 >= x0 + kFirstColumnX; }
    int32_t ColumnLineEnd() const
    {
        // The line ends below the last row, 340 for ten rows, or at the window's bottom if that
        // comes first.
        return std::min<int32_t>(static_cast<int32_t>(rows.size()) * kRowPitch + kColumnLineBase, y0 + bottom);
    }
};

// Only the low 16 bits count, as in the kind masks: 0x1000F gives 4.
int COutputMatrixGroup::CountBits(int32_t mask)
{
    return std::popcount(static_cast<uint32_t>(mask) & 0xFFFFu);
}

// Each of the three page types ends up here, but the type-4 group does the drawing, since it holds
// the rows and the lists; this group is handed on for its title and columns. A type-4 group
// without the matrix shape is drawn as an ordinary group, and a page without a matrix group draws
// nothing yet returns true.
bool COutputMatrixGroup::Draw(PageContext& page)
{
    if (!HasMatrixShape())
        return CParamGroup::Draw(page);
    page.view.pageKind = GetGroupType();
    COutputMatrixGroup* matrix = MatrixGroup();
    if (matrix == nullptr)
        return true;
    return matrix->DrawUnderPageLock([&] { matrix->DrawMatrix(page, GetGroupType(), *this); });
}

// Runs on the type-4 group. The order matters: output kinds, rows and emptied tables come first,
// then the page's own drawing, which fills the tables, and the page size last.
void COutputMatrixGroup::DrawMatrix(PageContext& page, int32_t pageType, COutputMatrixGroup& pageGroup)
{
    CCanvas& dc = page.dc;
    platform::CCanvasSelection selection(dc);
    selection.SelectFont(PageFonts().page);
    selection.SetTextColor(platform::kBlack);
    dc.SetBkMode(platform::BkMode::Transparent);
    // The masks may have changed since the last drawing. DrawOutputMatrix takes the in-use flags
    // from the items, so they are renewed here.
    AssignOutputKinds();
    const CDevice* device = GetDevice();
    PageLayout layout;
    layout.pageType = pageType;
    layout.printing = page.Printing();
    // Printing always leaves out unused rows, as GetPageCount does, so that the sheets and their
    // count agree.
    const bool filter = layout.printing || (device != nullptr && device->GetShowOnlyUsedSg());
    const std::vector<CParameter*>& rows = BuildRows(device, filter, pageType);
    if (layout.printing) {
        // A sheet of its own rows, from the page's top whatever the view's scroll.
        const auto first = static_cast<std::size_t>(std::max(0, page.view.printPage - 1) * kPrintRowsPerSheet);
        // Page 0 and page 1 both print the first sheet. A page past the last row has first at or
        // beyond end, and its row list stays empty.
        const std::size_t end = std::min(rows.size(), first + kPrintRowsPerSheet);
        if (first < end)
            layout.rows.assign(rows.begin() + static_cast<std::ptrdiff_t>(first),
                               rows.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
        layout.rows = rows;
        layout.x0 = page.view.scroll.x;
        layout.y0 = page.view.scroll.y;
        // The window's height, measured from the scroll position; the drawing compares with y0 +
        // bottom.
        layout.bottom = dc.GetDeviceSize().cy;
    }
    for (int i = 0; i < GetItemCount(); ++i)
        layout.positions.emplace(GetParam(i), i);
    // Emptied before each pass, because rows and columns out of view get no new entry and their
    // old positions no longer hold.
    ClearRowTables();
    m_columnX.clear();
    // -1 means that no row was drawn, which DrawWideMatrix tests. The y starts at the top of the
    // rows, so a page without rows still asks for a height of 90 + 50 = 140.
    m_lastDrawnRow = -1;
    m_lastDrawnY = kRowsTop;
    m_headTop = layout.y0;
    if (pageType == kMatrixType) {
        DrawTitle(page, {GetTitleX(), GetTitleY()});
        DrawOutputMatrix(page, layout);
        DrawLegend(page, layout);
    } else {
        // The title belongs to the page's group, while the fonts, rows and tables here are those
        // of the matrix group.
        pageGroup.DrawTitle(page, {pageGroup.GetTitleX(), pageGroup.GetTitleY()});
        if (pageType == kBitsPageType)
            DrawWideMatrix(page, layout, pageGroup);
        else
            DrawFiveColumnMatrix(page, layout, pageGroup);
    }
    // Must come last: endX is set by the page's method and the last y by DrawRows. A type-16 page
    // asks for a width of 540 + 100 = 640.
    page.view.GrowPage(layout.endX + kPageRightMargin, m_lastDrawnY + kPageBottomMargin);
}

// The row loop of all three pages. The caller must have set endX and filled the columns before,
// because the row lines and the cells callback use them. The callback gets the row and its centre
// y, for visible rows only.
void COutputMatrixGroup::DrawRows(PageContext& page, PageLayout& layout,
                                  const std::function<void(CParameter&, int32_t)>& cells)
{
    CCanvas& dc = page.dc;
    for (std::size_t k = 0; k < layout.rows.size(); ++k) {
        const int32_t y = RowCentre(static_cast<int>(k));
        // Rows that have scrolled up under the column heads are passed over. At y0 = 100 the limit
        // is 190: row 3 ends at 157 + 11 = 168 and is skipped, row 4 reaches 183 + 11 = 194 and is
        // drawn.
        if (y + kRowHalf < layout.y0 + kRowsTop)
            continue;
        // The centres only grow with k, so no later row can be visible either.
        if (y >= layout.y0 + layout.bottom)
            break;
        CParameter& row = *layout.rows[k];
        // The lookup throws for a row outside this group. That cannot happen here, because
        // CollectRows takes its rows from the same matrix group.
        const int position = layout.positions.at(&row);
        SetRowTop(position, y);
        // The row's one cell reaches the page's end, for the hit test by item.
        SetCellEdge(position, 0, layout.endX);
        m_lastDrawnRow = static_cast<int>(k);
        m_lastDrawnY = y;

        const bool active = row.Matrix().Has(MatrixItemState::kActive);
        const Rect label{layout.x0 + kLabelLeft, y - 10, layout.x0 + kLabelRight, y + 10};
        {
            platform::CCanvasSelection selection(dc);
            if (active) {
                // On paper an active row gets a box in place of the coloured shape, and keeps the
                // page font.
                if (layout.printing) {
                    DrawStyledBox(dc, label, kActiveBoxStyle);
                } else {
                    selection.SelectPen(SharedPens()[kActivePen]);
                    selection.SelectBrush(SharedBrushes()[kActiveBrush]);
                    // Corners as wide and as high as the label make both ends half circles.
                    dc.RoundRect(label, {label.Height(), label.Height()});
                }
                if (!layout.printing)
                    selection.SelectFont(HighlightFont());
            }
            using namespace platform::TextFormat;
            // kNoPrefix keeps an ampersand in a description from turning into an underline.
            DrawUtf8TextRect(dc, row.GetDescription(), label, kRight | kVCenter | kSingleLine | kNoPrefix);
        }
        DrawArrowRight(page, layout.x0 + kMarkerX, y, active);
        {
            platform::CCanvasSelection selection(dc);
            selection.SelectPen(SharedPens()[kGridPen]);
            Line(dc, {layout.x0 + kMarkerX, y}, {layout.endX, y});
        }
        // The cells come after the row line, so that their marks lie on top of it.
        cells(row, y);
    }
}

// Drawn before the rows, so that the cells later cover the column line. Text, arrow and the line's
// start follow the vertical scroll, while x is a page coordinate and scrolls sideways with the
// cells.
void COutputMatrixGroup::DrawColumnHead(PageContext& page, const PageLayout& layout, int32_t x,
                                        std::string_view text, bool highlight)
{
    CCanvas& dc = page.dc;
    {
        platform::CCanvasSelection selection(dc);
        if (highlight && !layout.printing)
            selection.SelectFont(HighlightFont());
        DrawUtf8Text(dc, x - 10, layout.y0 + kHeadTextY, text);
    }
    DrawArrowUp(page, x, layout.y0 + kHeadLineY, highlight);
    platform::CCanvasSelection selection(dc);
    selection.SelectPen(SharedPens()[kGridPen]);
    Line(dc, {x, layout.y0 + kHeadLineY}, {x, layout.ColumnLineEnd()});
}

void COutputMatrixGroup::DrawOutputMatrix(PageContext& page, PageLayout& layout)
{
    // Counts column places: one for each output in use and one gap for each later kind that has
    // any. Two relays and one output of the next kind make 2 + 1 + 1 = 4 places, so the rows end
    // at 220 + 160 = 380.
    int n = 0;
    for (int kind = 0; kind < kMatrixKindCount; ++kind)
        n += CountBits(KindMask(kind)) + (kind > 0 && KindMask(kind) != 0 ? 1 : 0);
    layout.endX = kOutputEndBase + kOutputPitch * n;
    // Gives the reference something to bind to when there is no output list; the loop below then
    // does not run.
    static const std::vector<std::unique_ptr<CParameter>> kNoOutputs;
    const auto& outputs = m_outputs ? m_outputs->Items() : kNoOutputs;
    // One entry for each list item, separators included, so that an index here is also an index in
    // the output list. An empty entry means that the column is not drawn.
    m_columnX.assign(outputs.size(), std::nullopt);
    int32_t x = kFirstColumnX;
    int kind = 0;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const CParameter& output = *outputs[i];
        if (output.GetName() == kKindSeparator) {
            // A kind's columns stand apart from the one before; a kind without outputs in use
            // takes no room, as the end x counts it.
            ++kind;
            if (kind < kMatrixKindCount && KindMask(kind) != 0)
                x += kOutputPitch;
            continue;
        }
        const MatrixItemState& state = output.Matrix();
        // An output not in use takes no room: x stays, and the next one in use moves up.
        if (!state.Has(MatrixItemState::kInUse) || kind >= kMatrixKindCount)
            continue;
        // A column hidden by the scroll is not drawn, but x still moves on below, so the columns
        // after it keep their places.
        if (layout.ColumnShown(x)) {
            m_columnX[i] = x;
            // The in-use flag is set only for indices below 16, which keeps the shift within the
            // mask.
            layout.columns.push_back({static_cast<int>(i), x, kind, 1u << state.kindIndex});
            DrawColumnHead(page, layout, x, output.GetLabel(), state.Has(MatrixItemState::kActive));
            DrawKindSymbol(page.dc, x, layout.y0, kMatrixKinds[static_cast<std::size_t>(kind)].ledSymbol);
        }
        x += kOutputPitch;
    }
    DrawRows(page, layout, [&](CParameter& row, int32_t y) {
        for (const PageLayout::Column& column : layout.columns) {
            // A shorter row lacks the elements of the later kinds. It gets no cell there, only its
            // line.
            if (!MatrixKindPresent(column.kind, row.GetLength()))
                continue;
            const MatrixKindInfo& info = kMatrixKinds[static_cast<std::size_t>(column.kind)];
            DrawMatrixCell(page.dc, column.x, y, ConnectionCellState(row, info.connected, info.latched, column.bit),
                           layout.printing);
        }
    });
}

// Built on the first call and kept in m_legend; while that is filled, the language table is not
// read again.
const std::array<std::string, 2>& COutputMatrixGroup::LegendTexts()
{
    if (m_legend)
        return *m_legend;
    std::array<std::string, 2> texts{std::string(kLegendEnglish[0]), std::string(kLegendEnglish[1])};
    // Without a language table the English texts stand.
    if (const CLanguageTable* table = CLanguageTable::Current()) {
        int line = table->FindViewSection("Matrix");
        std::string key;
        int index = 0;
        std::vector<std::string> lines;
        while (line > 0 && table->ReadItem(line, key, index, lines, 1) > 0) {
            for (std::size_t i = 0; i < texts.size(); ++i) {
                // The English text serves as the key. An entry without lines leaves the English in
                // place, and if a key comes twice the later entry wins.
                if (key == kLegendEnglish[i] && !lines.empty())
                    texts[i] = lines.front();
            }
        }
    }
    m_legend = texts;
    return *m_legend;
}

void COutputMatrixGroup::DrawLegend(PageContext& page, const PageLayout& layout)
{
    CCanvas& dc = page.dc;
    const std::array<std::string, 2>& texts = LegendTexts();
    const int32_t x0 = layout.x0;
    const int32_t y0 = layout.y0;
    DrawUtf8Text(dc, x0 + 35, y0 + 35, texts[0]);
    DrawUtf8Text(dc, x0 + 35, y0 + 50, texts[1]);
    // Paper gets marks drawn with lines and shapes, the screen gets the icons that belong to the
    // same two texts.
    if (layout.printing) {
        DrawConnectedMark(dc, x0 + 20, y0 + 41);
        DrawLatchedMark(dc, x0 + 20, y0 + 56);
    } else {
        dc.DrawIcon({x0 + 5, y0 + 26}, MatrixIcons().connected);
        dc.DrawIcon({x0 + 5, y0 + 41}, MatrixIcons().latched);
    }
}

// An item's index in the result is its bit number for PageBit, so unused columns must stay in the
// list. The type-5 page takes the matrix group's column list, empty if there is none; the other
// page takes at most the first 16 items of its own group.
std::vector<CParameter*> COutputMatrixGroup::PageColumns(int32_t pageType, COutputMatrixGroup& pageGroup) const
{
    std::vector<CParameter*> columns;
    if (pageType == kBitsPageType) {
        if (m_columns) {
            for (const auto& item : m_columns->Items())
                columns.push_back(item.get());
        }
        return columns;
    }
    for (int i = 0; i < std::min(pageGroup.GetItemCount(), kSixteenColumns); ++i)
        columns.push_back(pageGroup.GetParam(i));
    return columns;
}

// Reads one cell, from the device's value or from the edited one. On the type-5 page column 37 is
// bit 5 of the third element (37 / 16 = 2, 37 % 16 = 5). The caller must keep the column within
// the element table, as CountColumnConnections does with its limits.
bool COutputMatrixGroup::PageBit(const CParameter& row, int32_t pageType, int column, bool device)
{
    int element = kRowSixteenPage;
    int bit = column;
    if (pageType == kBitsPageType) {
        element = kBitsPageElements[static_cast<std::size_t>(column / kHalfWordBits)];
        bit = column % kHalfWordBits;
    }
    const int32_t word = device ? row.GetDeviceValueInt(element) : row.GetValueInt(element);
    return ((static_cast<uint32_t>(word) >> bit) & 1u) != 0;
}

// Counts over all connection rows, not just those filtered or drawn, so scrolling does not alter
// the numbers. Columns past the limit have no bit and get 0.
void COutputMatrixGroup::CountColumnConnections(int32_t pageType, COutputMatrixGroup& pageGroup)
{
    const std::vector<CParameter*> columns = PageColumns(pageType, pageGroup);
    const int limit = pageType == kBitsPageType ? kWideMaxColumns : kSixteenColumns;
    const std::vector<CParameter*> rows = ConnectionRows();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        int32_t count = 0;
        if (i < limit) {
            count = static_cast<int32_t>(std::count_if(rows.begin(), rows.end(), [&](const CParameter* row) {
                return PageBit(*row, pageType, i, false);
            }));
        }
        columns[static_cast<std::size_t>(i)]->Matrix().connectedRows = count;
    }
}

void COutputMatrixGroup::DrawWideMatrix(PageContext& page, PageLayout& layout, COutputMatrixGroup& pageGroup)
{
    const std::vector<CParameter*> columns = PageColumns(kBitsPageType, pageGroup);
    const auto count = static_cast<int>(columns.size());
    // With five columns the last one stands at 200 + 172 = 372 and the rows end at 177 + 215 =
    // 392.
    layout.endX = kWideEndBase + kWidePitch * count;
    m_columnX.assign(columns.size(), std::nullopt);
    for (int i = 0; i < count; ++i) {
        const CParameter& column = *columns[static_cast<std::size_t>(i)];
        // The place follows from the index, so a skipped column leaves a gap, unlike on the type-4
        // page.
        const int32_t x = kFirstColumnX + kWidePitch * i;
        if (column.GetName() == kUnusedColumn || !layout.ColumnShown(x))
            continue;
        m_columnX[static_cast<std::size_t>(i)] = x;
        layout.columns.push_back({i, x, 0, 0});
        DrawColumnHead(page, layout, x, Unescaped(column.GetLabel()), false);
    }
    // More than 64 columns would lead past the four 16-bit words. Such a page shows its heads and
    // row lines without cells.
    const bool cells = count >= 1 && count <= kWideMaxColumns;
    for (CParameter* column : columns)
        column->Matrix().connectedRows = 0;
    DrawRows(page, layout, [&](CParameter& row, int32_t y) {
        if (!cells)
            return;
        for (const PageLayout::Column& column : layout.columns) {
            // The same split into element and bit as in PageBit; the two must stay in step, or the
            // counts would not match the cells.
            const int element = kBitsPageElements[static_cast<std::size_t>(column.slot / kHalfWordBits)];
            DrawMatrixCell(page.dc, column.x, y,
                           SingleBitCellState(row, element, 1u << (column.slot % kHalfWordBits)), layout.printing);
        }
    });
    CountColumnConnections(kBitsPageType, pageGroup);
    // The in-use icons are for the screen only. They are also left out when no row is drawn, or
    // when the last one drawn lies no lower than the head line.
    if (layout.printing || m_lastDrawnRow < 0 || m_lastDrawnY <= layout.y0 + kHeadLineY)
        return;
    for (const PageLayout::Column& column : layout.columns) {
        if (columns[static_cast<std::size_t>(column.slot)]->Matrix().connectedRows > 0 &&
            column.x > layout.x0 + 175)
            page.dc.DrawIcon({column.x - 16, layout.y0 + 38}, MatrixIcons().columnInUse);
    }
}

void COutputMatrixGroup::DrawFiveColumnMatrix(PageContext& page, PageLayout& layout, COutputMatrixGroup& pageGroup)
{
    layout.endX = kFiveEndX;
    // Sized for all 16 possible columns although at most five are drawn; the other entries stay
    // empty.
    m_columnX.assign(kSixteenColumns, std::nullopt);
    for (int i = 0; i < std::min(kFiveColumns, pageGroup.GetItemCount()); ++i) {
        const CParameter& column = *pageGroup.GetParam(i);
        const int32_t x = kFirstColumnX + kFivePitch * i;
        if (column.GetName() == kUnusedColumn || !layout.ColumnShown(x))
            continue;
        m_columnX[static_cast<std::size_t>(i)] = x;
        layout.columns.push_back({i, x, 0, 0});
        // This page takes its head from the description, the type-5 page from the label.
        DrawColumnHead(page, layout, x, Unescaped(column.GetDescription()), false);
    }
    DrawRows(page, layout, [&](CParameter& row, int32_t y) {
        // The slot is the bit number itself: slot 3 tests mask 8.
        for (const PageLayout::Column& column : layout.columns)
            DrawMatrixCell(page.dc, column.x, y, SingleBitCellState(row, kRowSixteenPage, 1u << column.slot),
                           layout.printing);
    });
    CountColumnConnections(kSixteenPageType, pageGroup);
}
