// CParamGroup: the group drawn as a page. The title, then the items in order, each handed by its
// format flags to a painter or drawn as an ordinary row, grouped into sections under section bars
// and framed blocks; the row tables the hit test reads are filled on the way.

#include "model/ParamGroup.h"

#include "model/GroupType.h"
#include "model/PagePrimitives.h"
#include "model/PageRow.h"
#include "model/PageText.h"
#include "model/ParamTypeCode.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"
#include "platform/Clock.h"

#include <algorithm>
#include <climits>

using platform::CCanvas;
using platform::CCanvasSelection;
using platform::Colour;
using platform::Rect;

namespace {

constexpr Colour kTitleColour{15, 15, 15};
// Bars and frames are drawn 20 narrower than the page: 470 gives 450, the same as
// kSectionBarWidth.
constexpr int kPageWidth = 470;
constexpr int kTabbedWidth = 500;
constexpr int kSectionBarWidth = 450;
constexpr std::size_t kMaxSectionTitleBytes = 511;

// Markers that still get the empty bar above the first row.
bool OpensWithBar(const CParameter& first)
{
    // A first item that is no marker gets the bar as well.
    const std::optional<int32_t> code = CParameter::MarkerCode(first.GetName());
    return !code || *code == kCodeOpensWithBar || *code == kCodeIpAddress || *code == kCodeBarSection;
}

// The first two items, and items met while no row is used yet, open no section, so a page does not
// begin with an empty block.
bool IsNewSection(const CParameter& item, int i, int row)
{
    return item.TestFormatFlags(kTypeNewSection | kTypeBarChart) && i > 1 && !item.IsEmptyPhasor() && row > 0;
}

bool IsHarmonicsChart(const CParameter& item)
{
    const int32_t length = item.GetLength();
    return (length == 16 || length == 6 || length == 128) && item.IsHarmonics();
}

// A marker whose number the simple list page shows as the value of the items after it.
bool IsConstantCode(int32_t code)
{
    // Half-open range: kCodeConstantEnd itself is no constant.
    return code >= kCodeConstantFirst && code < kCodeConstantEnd;
}

// A printed sheet holds no more rows: the next item starts the next sheet.
bool IsSheetFull(const PageViewState& view, int row)
{
    // Rows count from 0, so a sheet of 40 rows holds rows 0 to 39 and row 40 is refused. A limit
    // of 0 means no limit.
    return view.printSheetRows > 0 && row >= view.printSheetRows;
}

// One pass over the items of a page, with the state the rules share.
class CPageWalk {
public:
    CPageWalk(CParamGroup& group, PageContext& page) : m_group(group), m_page(page) {}

    // Walks the items once, with Dispatch choosing the painter and moving m_row on by the rows
    // used. Dispatch may also move m_i past items that a painter has taken, so the loop's own step
    // lands on the next one still to draw.
    void Run()
    {
        PageViewState& view = m_page.view;
        // A continued sheet starts at the item the sheet before it stopped at; drawing on screen
        // starts at item 0 and clears the mark.
        int first = 0;
        if (m_page.Printing() && view.printContinuationRow != 0)
            first = view.printContinuationRow;
        else
            view.printContinuationRow = 0;
        const int count = m_group.GetItemCount();
        for (m_i = first; m_i < count && !m_stop; ++m_i) {
            CParameter& item = *m_group.GetParam(m_i);
            // Cleared before the page break test, so that a last item that itself moves to the
            // next sheet can set the mark again.
            if (m_i == count - 1)
                view.printContinuationRow = 0;
            // The first item of a sheet is exempt: it may carry the page break flag that ended the
            // sheet before, and without this test the new sheet would stop at once and print
            // nothing.
            if (m_page.Printing() && m_i != first &&
                (item.TestFormatFlags(kTypePrintPageBreak) || IsSheetFull(view, m_row))) {
                view.printContinuationRow = m_i;
                break;
            }
            // OpenSection must come first, as it fixes the last row of the ended block that
            // FrameSection then frames. With m_f1 at 1 and m_row at 5, m_f2 becomes 4, the new bar
            // takes row 5, rows 1 to 4 are framed and the new block starts at row 6.
            if (IsNewSection(item, m_i, m_row)) {
                OpenSection(item);
                FrameSection(item);
            } else if (m_i == 0) {
                FrameSection(item);
            }
            Dispatch(item);
        }
        Finish();
    }

private:
    void OpenSection(const CParameter& item)
    {
        m_title.clear();
        m_f2 = m_row - 1;
        // Headings, phasors, bar charts and characteristics get no empty bar here, but the row is
        // used up all the same.
        if (!item.TestFormatFlags(kTypeSectionHeading | kTypePhasor | kTypeBarChart | kTypeOneSlope | kTypeTwoSlopes))
            PagePrimitives::DrawSectionHeader(m_page.dc, m_row, kSectionBarWidth, "", m_page.Printing());
        ++m_row;
    }

    // For item 0 this draws the opening bar in row -1, above the first row. For a later section it
    // frames the block just ended, on screen and with edges switched on.
    void FrameSection(const CParameter& item)
    {
        if (!m_page.Printing()) {
            if (m_i == 0) {
                if (OpensWithBar(item))
                    PagePrimitives::DrawSectionHeader(m_page.dc, m_row - 1, m_width - 20, "", false);
            } else if (m_page.view.drawEdge) {
                PagePrimitives::DrawRowFrame(m_page.dc, m_f1, m_f2, m_width - 20);
                m_f1 = m_f2 = m_row;
            }
        }
        // Reset after the frame, which still needs the width the ended block had grown to.
        m_width = kPageWidth;
    }

    // The section bar over the block again, when a painter widened the page.
    void RedrawBarIfGrown(int widthBefore)
    {
        // The bar was drawn before the painter ran. If that took the width from 470 to 600, the
        // bar is drawn again 580 wide in the row above the block.
        if (m_width > widthBefore)
            PagePrimitives::DrawSectionHeader(m_page.dc, m_f1 - 1, m_width - 20, m_title, m_page.Printing());
    }

    // The first matching branch wins, so the order is a ranking: an item with several flags goes
    // to the earliest painter. Branches with an empty body use up the item without taking a row.
    void Dispatch(CParameter& item)
    {
        const bool printing = m_page.Printing();
        const int before = m_width;
        if (item.TestFormatFlags(kTypePageEndsBefore)) {
            // The item itself is not drawn, and Finish still closes the page after the loop.
            m_stop = true;
        } else if (item.TestFormatFlags(kTypeNotDrawn)) {
        } else if (item.TestFormatFlags(kTypeSectionHeading) && item.TestFormatFlags(kTypeTabbedRows)) {
            // Tested before the plain heading, which would otherwise catch these items too, since
            // both carry kTypeSectionHeading.
            TabbedHeading(item);
        } else if (item.TestFormatFlags(kTypeSectionHeading)) {
            // The block to be framed starts in the row below the bar.
            m_f1 = m_f2 = m_row + 1;
            m_title = item.GetDescription().substr(0, kMaxSectionTitleBytes);
            PagePrimitives::DrawSectionHeader(m_page.dc, m_row, m_width - 20, m_title, printing);
            ++m_row;
        } else if (CParamDisplayItem* display = item.GetDisplayItem()) {
            m_row += display->Draw(m_page.dc, m_page.view.scroll.x, m_page.view.scroll.y, m_row, m_width,
                                   PageFonts().header, SharedPens()[0], SharedBrushes()[0], printing);
            RedrawBarIfGrown(before);
            const int covered = display->GetParamCount();
            // Skips the items the picture covers: at item 5 with 3 covered, m_i becomes 8 and the
            // loop goes on with 9. Comparing with the items left, instead of adding first, keeps a
            // huge count from overflowing m_i.
            m_i = covered >= m_group.GetItemCount() - m_i ? m_group.GetItemCount() : m_i + covered;
        } else if (item.TestFormatFlags(kTypeTableBlock)) {
            m_row += m_group.DrawTableBlock(m_page, m_row, m_i, m_width);
            RedrawBarIfGrown(before);
        } else if (item.TestFormatFlags(kTypeTextList | kTypeBitList)) {
            // Set here for the hit test, because the list does not pass through DrawOrdinaryRow,
            // which records the tops of ordinary rows.
            m_group.SetRowTop(m_i, PageRowTop(m_row));
            m_row += m_group.DrawTextList(m_page, m_row, m_i, m_width);
            RedrawBarIfGrown(before);
            m_page.view.GrowPage(m_width + 50, 0);
        } else if (item.TestFormatFlags(kTypeColumnBlock)) {
            // The rows above the column block were drawn at the old width; if the block widens the
            // page, their edit column is drawn again down to this row.
            const int lastRowBefore = m_row - 1;
            m_row += m_group.DrawColumnBlock(m_page, m_row, m_i, m_width);
            RedrawBarIfGrown(before);
            if (m_width > before && !printing)
                PagePrimitives::DrawEditColumn(m_page.dc, m_f1, lastRowBefore, m_width);
        } else if (m_group.IsDelayItemHidden(item, m_i)) {
        } else if (item.TestFormatFlags(kTypeLevelBars)) {
            m_row += m_group.DrawLevelBars(m_page, m_row, m_i, m_width);
        } else if (item.TestFormatFlags(kTypePhasor)) {
            m_f1 = m_f2 = m_row + 1;
            m_row += m_group.DrawPhasorDiagram(m_page, m_row, m_i, m_width);
        } else if (item.TestFormatFlags(kTypeOneSlope | kTypeTwoSlopes)) {
            m_f1 = m_f2 = m_row + 1;
            const int slopes = item.TestFormatFlags(kTypeOneSlope) ? 1 : 2;
            m_row += m_group.DrawCharacteristic(m_page, m_row, m_i, m_width, slopes);
        } else if (item.TestFormatFlags(kTypeEventNotDrawn)) {
        } else if (item.TestFormatFlags(kTypeBarChart)) {
            BarChart(item);
        } else if (IsHarmonicsChart(item)) {
            m_group.DrawHarmonicsChart(m_page, m_row, m_i);
            // Ten rows are set aside even when the chart could not be loaded, as
            // DrawHarmonicsChart reports nothing back. The 1880 below is the right edge it gives
            // the wide chart.
            m_row += 10;
            if (item.GetLength() == 128)
                m_width = 1880;
        } else if (item.IsMarker()) {
        } else {
            m_row += m_group.DrawOrdinaryRow(m_page, m_row, m_i, m_width);
        }
    }

    // Takes no row for a bar: the bar goes into the row above, 480 wide to fit the 500 wide page.
    // In print the bar and box are left out, while the name and the tabbed rows are still drawn.
    void TabbedHeading(const CParameter& item)
    {
        m_f1 = m_f2 = m_row;
        m_width = kTabbedWidth;
        if (!m_page.Printing()) {
            PagePrimitives::DrawSectionHeader(m_page.dc, m_row - 1, 480, "", false);
            const int y = PageRowTop(m_row);
            PagePrimitives::DrawBox(m_page.dc, {10, y, 500, y + kPageRowHeight}, 0);
        }
        item.DrawName(m_page, platform::kBlack, m_row);
        m_row += item.DrawTabbedRows(m_page, platform::kBlack, m_row, m_group.TabWidths());
    }

    void BarChart(const CParameter& item)
    {
        // The item after the chart supplies its labels and is stepped over below, so it does not
        // show up as a row of its own. At the end of the list there is none, and the chart uses
        // its default labels.
        const CParameter* labels = m_group.GetParam(m_i + 1);
        const int count = item.GetElementCount();
        m_group.DrawBarChart(m_page, m_row, m_i, labels);
        if (labels != nullptr)
            ++m_i;
        m_row += 10;
        // Equals the right edge DrawBarChart uses: 16 bars give 810.
        m_width = count * 50 + 10;
    }

    // Frames the last block, which no later section would do, and reports the page size. It also
    // runs when a full sheet or an end-of-page item stopped the loop.
    void Finish()
    {
        PageViewState& view = m_page.view;
        const bool printing = m_page.Printing();
        if (view.drawEdge && !printing)
            PagePrimitives::DrawRowFrame(m_page.dc, m_f1, m_row - 1, m_width - 20);
        if (!printing && m_group.GetDevice() != nullptr) {
            // Beside the window's right edge, but never over the page. Unscrolled and 470 wide, a
            // client edge of 1000 gives 820, while one of 600 gives 486 instead of 420.
            const int x = std::max(view.scroll.x + view.client.right - 180, m_width + 16);
            if (m_group.DrawBasicMeasurements(m_page, x, 0))
                m_width += 200;
        }
        // Comes after the measurement list, whose extra 200 must count in the page width.
        view.GrowPage(m_width + 50, PageRowTop(m_row) + 50);
        if (!printing && !view.connected && m_group.GetDescription().starts_with("PROGRAMMABLE STAGE"))
            m_group.DrawNote(m_page, 0, kPageWidth, 390);
    }

    CParamGroup& m_group;
    PageContext& m_page;
    int m_i = 0;
    int m_row = 0;
    int m_width = kPageWidth;
    std::string m_title;
    // First and last row of the block still waiting for its frame; Finish uses m_row - 1 as the
    // last row instead of m_f2.
    int m_f1 = 0;
    int m_f2 = 0;
    bool m_stop = false;
};

} // namespace

// Tries once and does not wait. A refusal is noted in m_drawingRefused, where LetDrawingIn looks
// for it; a later success clears the note. The caller must test owns_lock before drawing.
CParamGroup::PageLock CParamGroup::LockPageForDrawing()
{
    PageLock lock = TryPageLock();
    m_drawingRefused.store(!lock.owns_lock());
    return lock;
}

bool CParamGroup::DrawUnderPageLock(const std::function<void()>& draw)
{
    const PageLock lock = LockPageForDrawing();
    if (!lock.owns_lock())
        return false;
    // The earlier state is put back rather than false, so a call made during a drawing does not
    // end that drawing's mark.
    const bool wasDrawing = IsDrawing();
    SetDrawing(true);
    draw();
    SetDrawing(wasDrawing);
    return true;
}

// For the holder of the page lock during long work; the lock must be held on entry and is held
// again on return. Without a refused drawing it returns at once.
void CParamGroup::LetDrawingIn(PageLock& lock)
{
    if (!m_drawingRefused.load())
        return;
    // Released before waiting, since a drawing's attempt would go on failing otherwise. The wait
    // ends when a drawing gets the lock, which clears the flag, or after kDrawingPauseMs.
    lock.unlock();
    const uint32_t start = platform::TickCount();
    while (m_drawingRefused.load() && !platform::TicksElapsed(start, kDrawingPauseMs))
        platform::SleepMs(1);
    // A view that gave up drawing costs the read this one pause only.
    m_drawingRefused.store(false);
    // The flag clears when the drawing starts, not when it ends, so this call may still wait for
    // the drawing to finish.
    lock.lock();
}

// The title is drawn even for a group not read yet, where DrawPage returns without drawing rows.
// False means the lock was taken and nothing was drawn.
bool CParamGroup::Draw(PageContext& page)
{
    return DrawUnderPageLock([&] {
        page.view.pageKind = kGroupTypePlain;
        DrawTitle(page, {m_titleX, m_titleY});
        DrawPage(page);
    });
}

void CParamGroup::DrawTitle(PageContext& page, platform::Point origin)
{
    CCanvas& dc = page.dc;
    dc.SetTextColor(kTitleColour);
    dc.SetBkMode(platform::BkMode::Transparent);
    {
        CCanvasSelection selection(dc);
        selection.SelectFont(PageFonts().title);
        std::string text = GetDescription();
        if (!m_titleSuffix.empty())
            text += "   " + m_titleSuffix;
        DrawUtf8Text(dc, origin.x + 10, origin.y + 5, text);
    }
    dc.SetTextColor(platform::kBlack);
}

void CParamGroup::DrawPage(PageContext& page)
{
    if (IsNotYetRead())
        return;
    CCanvas& dc = page.dc;
    CCanvasSelection selection(dc);
    selection.SelectFont(PageFonts().page);
    if (page.view.setEditorFont)
        page.view.setEditorFont(PageFonts().page);
    dc.SetTextColor(platform::kBlack);
    dc.SetBkMode(platform::BkMode::Transparent);
    // Must precede the walk, which looks for each item's display item and skips what that covers.
    // The row tables are emptied next, because the walk fills them again.
    CreateDisplayItems();
    ClearRowTables();
    if (m_items.empty()) {
        DrawUtf8Text(dc, 20, 60, "This ZOLTCFG version does not");
        DrawUtf8Text(dc, 20, 80, "support this feature.");
        return;
    }
    CPageWalk(*this, page).Run();
}

// Returns the rows used, as told by the tabbed rows or the unit. The width changes for tabbed rows
// alone.
int CParamGroup::DrawOrdinaryRow(PageContext& page, int row, int index, int& width)
{
    CParameter& item = *m_items[static_cast<std::size_t>(index)];
    if (item.TestFormatFlags(kTypeActiveColumn))
        m_activeColumn = &item;
    SetRowTop(index, PageRowTop(row));
    // Cell edges for the hit test: the first at 420, the second far to the right of an ordinary
    // page.
    SetCellEdge(index, 0, 420);
    SetCellEdge(index, 1, 32767);
    const bool printing = page.Printing();
    const Colour colour = printing ? platform::kBlack : item.GetValueColor(-1);
    // An item with neither description nor value text gets no boxes.
    if (!printing && (!item.GetDescription().empty() || !item.GetValueList().GetText().empty()))
        PagePrimitives::DrawValueBoxes(page.dc, row, item.GetElementCount(), width - 20, 20);
    item.DrawName(page, colour, row);
    if (item.TestFormatFlags(kTypeTabbedRows)) {
        width = kTabbedWidth;
        return item.DrawTabbedRows(page, colour, row, m_tabWidths);
    }
    item.DrawValues(page, colour, row);
    return item.DrawUnit(page, colour, row);
}

void CParamGroup::DrawNote(PageContext& page, int row, int x, int width)
{
    using namespace platform::TextFormat;
    static constexpr std::u16string_view kNote =
        u"Note: The units/reference values of pick-up limit are updated from the relay when on-line "
        u"connection to the relay is available.";
    CCanvas& dc = page.dc;
    CCanvasSelection selection(dc);
    selection.SelectFont(SharedFonts().bold16);
    selection.SelectPen(SharedPens()[23]);
    selection.SelectBrush(SharedBrushes()[16]);
    const int top = PageRowTop(row);
    Rect rect{x + 10, top, x + width + 4, top + 80};
    // This first call measures: kCalcRect fits the rectangle to the wrapped text without drawing.
    // The box is then drawn 2 larger on every side, and the text last, because the filled box
    // would cover it.
    dc.DrawText(kNote, rect, kCalcRect | kWordBreak);
    rect = rect.Inflate(2, 2);
    dc.Rectangle(rect);
    dc.MoveTo({rect.left + 1, rect.bottom - 1});
    dc.LineTo({rect.right - 1, rect.bottom - 1});
    rect = rect.Inflate(-2, -2);
    dc.DrawText(kNote, rect, kWordBreak);
}

// One row per item that is no marker: its description, the latest constant marker's name as the
// value, and its unit.
void CParamGroup::DrawSimpleListPage(PageContext& page)
{
    using namespace platform::TextFormat;
    CCanvas& dc = page.dc;
    PageViewState& view = page.view;
    CCanvasSelection selection(dc);
    selection.SelectFont(PageFonts().page);
    if (view.setEditorFont)
        view.setEditorFont(PageFonts().page);
    dc.SetTextColor(platform::kBlack);
    dc.SetBkMode(platform::BkMode::Transparent);
    ClearRowTables();
    int first = 0;
    if (page.Printing() && view.printContinuationRow != 0)
        first = view.printContinuationRow;
    else
        view.printContinuationRow = 0;
    // Starts at first, so that a continued sheet begins in row 0 again: item 30 gives 30 - 30.
    int skipped = first;
    int rows = 0;
    // A sheet that goes on from an earlier one shows the constant that its items come after.
    std::string constant;
    for (int i = 0; i < first; ++i) {
        const std::string& name = m_items[static_cast<std::size_t>(i)]->GetName();
        if (const std::optional<int32_t> code = CParameter::MarkerCode(name); code && IsConstantCode(*code))
            constant = name;
    }
    const int count = GetItemCount();
    for (int i = first; i < count; ++i) {
        const CParameter& item = *m_items[static_cast<std::size_t>(i)];
        if (i == count - 1)
            view.printContinuationRow = 0;
        if (const std::optional<int32_t> code = CParameter::MarkerCode(item.GetName())) {
            if (IsConstantCode(*code))
                constant = item.GetName();
            // Markers take no row. For marker, A, B, marker, C the rows are A 1 - 1 = 0, B 2 - 1 =
            // 1 and C 4 - 2 = 2.
            ++skipped;
            continue;
        }
        const int row = i - skipped;
        if (page.Printing() && i != first && IsSheetFull(view, row)) {
            view.printContinuationRow = i;
            break;
        }
        const int y = PageRowTop(row);
        if (!page.Printing())
            PagePrimitives::DrawValueBoxes(dc, row, 1, kSectionBarWidth, 20);
        DrawUtf8Text(dc, 20, y, item.GetDescription());
        DrawUtf8TextRect(dc, constant, Rect{180, y, 420, y + kPageRowHeight}, kRight | kSingleLine);
        DrawUtf8Text(dc, 430, y, item.GetUnit());
        rows = row + 1;
    }
    // The whole list is one block, so it is framed once its row count is known; an empty list gets
    // neither bar nor frame.
    if (rows > 0 && view.drawEdge && !page.Printing()) {
        PagePrimitives::DrawSectionHeader(dc, -1, kSectionBarWidth, "", false);
        PagePrimitives::DrawRowFrame(dc, 0, rows - 1, kSectionBarWidth);
    }
    view.GrowPage(520, PageRowTop(rows - 1) + kPageRowHeight + 50);
}

void CParamGroup::SetTabWidths(std::initializer_list<int32_t> widths)
{
    // Columns without a given width become 0, and widths beyond the table's size are dropped.
    m_tabWidths.fill(0);
    std::copy_n(widths.begin(), std::min(widths.size(), m_tabWidths.size()), m_tabWidths.begin());
}

void CParamGroup::DrawBox(CCanvas& dc, const Rect& rect, int style) { PagePrimitives::DrawBox(dc, rect, style); }

void CParamGroup::DrawRowBoxes(CCanvas& dc, const Rect& rect, bool header, int count)
{
    PagePrimitives::DrawRowBoxes(dc, rect, header, count);
}

void CParamGroup::DrawValueBoxes(CCanvas& dc, int row, int count, int a, int b)
{
    PagePrimitives::DrawValueBoxes(dc, row, count, a, b);
}

void CParamGroup::DrawEditColumn(CCanvas& dc, int first, int last, int width)
{
    PagePrimitives::DrawEditColumn(dc, first, last, width);
}

void CParamGroup::DrawRowFrame(CCanvas& dc, int first, int last, int width)
{
    PagePrimitives::DrawRowFrame(dc, first, last, width);
}

void CParamGroup::DrawSectionHeader(CCanvas& dc, int row, int width, std::string_view text, bool printing)
{
    PagePrimitives::DrawSectionHeader(dc, row, width, text, printing);
}

// The page supplies both the canvas and the printing state, so callers need not pass the latter as
// they do for DrawSectionHeader.
void CParamGroup::DrawArrowUp(PageContext& page, int x, int y, bool active)
{
    PagePrimitives::DrawArrowUp(page.dc, x, y, active, page.Printing());
}

void CParamGroup::DrawArrowRight(PageContext& page, int x, int y, bool active)
{
    PagePrimitives::DrawArrowRight(page.dc, x, y, active, page.Printing());
}
