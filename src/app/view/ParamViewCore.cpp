/*
 * Draws, hit-tests and prints the group that the document names as current, looking it up again
 * for each event. Mouse points arrive in window pixels and are matched to the page through
 * m_view.scroll. The same view state carries the page extent a drawing leaves, which Paint
 * compares and PrintScale turns into a scale. Some presses leave state for later calls: the mimic
 * group being edited for EndMimicEdit, and the note that a dialog ran for LogicButtonUp. Printing
 * measures each sheet before drawing it, because the scale comes from the measured extent.
 */
#include "app/view/ParamViewCore.h"

#include "groups/ArcUnitGroup.h"
#include "groups/Iec103Group.h"
#include "groups/LogicGroup.h"
#include "groups/MimicGroup.h"
#include "groups/OutputMatrixGroup.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/Pump.h"
#include "platform/RecordingCanvas.h"

#include <algorithm>
#include <utility>

using platform::CCanvas;
using platform::Point;
using platform::Rect;

namespace {

constexpr int kManualColumn = 180;
constexpr int kValueRight = 420;
constexpr int kPageRight = 470;
constexpr int kRowHeight = 20;
// An editor whose top would come this close to the window's top is not opened.
constexpr int kLowestEditorTop = 9;
// A printed page waits this long at the most for a read of its group to end.
constexpr uint32_t kPrintWaitMs = 5000;

// Edges are drawn unless the setting is 0; a missing profile counts as on.
bool DrawEdgeSetting()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile == nullptr || profile->GetInt("Settings", "DrawEdge", 1) != 0;
}

// The silent write has to be asked for: without a profile or an entry it stays off.
bool WriteAutomSetting()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile != nullptr && profile->GetInt("Settings", "WriteAutom", 0) != 0;
}

// The catalogue entries of a bit list, "L0001:" and the like, are no values to edit.
bool IsBitListHeader(const std::u16string& text)
{
    // The length is tested first because the characters up to index 5 are read below.
    if (text.size() < 6 || text[0] != u'L' || text[5] != u':')
        return false;
    return std::all_of(text.begin() + 1, text.begin() + 5, [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// Null stands for no document, no device or an index outside the device's groups. The device keeps
// ownership of the group returned.
CParamGroup* CParamViewCore::GetCurrentGroup() const
{
    if (m_document == nullptr || m_document->GetDevice() == nullptr)
        return nullptr;
    const int index = m_document->GetCurrentGroupIndex();
    const auto& groups = m_document->GetDevice()->Groups();
    if (index < 0 || index >= static_cast<int>(groups.size()))
        return nullptr;
    return groups[static_cast<std::size_t>(index)].get();
}

bool CParamViewCore::OnDraw(CCanvas& dc)
{
    // True means that no repeat is needed, so having nothing to draw counts as done; a false here
    // would keep DrawForPrinter waiting until its time runs out.
    if (m_document == nullptr || m_document->GetDevice() == nullptr)
        return true;
    const int index = m_document->GetCurrentGroupIndex();
    if (index < 0 || index > kLastGroupIndex)
        return true;
    m_view.drawEdge = DrawEdgeSetting();
    m_drawing.store(true);
    PageContext page{dc, m_view};
    const bool drawn = m_document->GetDevice()->DrawGroup(index, page);
    m_drawing.store(false);
    return drawn;
}

CParamViewCore::PaintResult CParamViewCore::Paint(CCanvas& memory, const Rect& clip)
{
    // A group that is being read keeps the last picture; the caller paints again shortly.
    CParamGroup* group = GetCurrentGroup();
    // Declared outside the block so that the lock lasts until Paint returns and covers the whole
    // drawing.
    CParamGroup::PageLock lock;
    if (group != nullptr) {
        lock = group->LockPageForDrawing();
        if (!lock.owns_lock())
            return {false, true};
    }
    const int32_t width = m_view.pageWidth;
    const int32_t height = m_view.pageHeight;
    // Zeroed so that the extent afterwards comes from this drawing alone; the old values are kept
    // for the comparison at the end.
    m_view.pageWidth = 0;
    m_view.pageHeight = 0;
    const int saved = memory.SaveDC();
    // The bitmap holds the visible part of the page in client coordinates.
    memory.SetViewportOrg({0, 0});
    memory.SetWindowOrg(m_view.scroll);
    memory.SelectClipRect(std::nullopt);
    // The clip arrives in client pixels while the canvas now counts in page pixels: with a scroll
    // of 300 down, a clip top of 10 becomes 310.
    const Rect logical = clip.Offset(m_view.scroll.x, m_view.scroll.y);
    memory.IntersectClipRect(logical);
    memory.FillRect(logical, platform::Brush::Solid(platform::kWhite));
    const bool drawn = OnDraw(memory);
    memory.RestoreDC(saved);
    return {m_view.pageWidth != width || m_view.pageHeight != height, !drawn};
}

// Tries three targets in turn: the manual left of the values, a display item, then a value cell or
// a line below a row. A click that finds none returns Kind::Nothing.
PageClick CParamViewCore::PlainClick(Point window)
{
    PageClick click;
    m_busy.store(false);
    CParamGroup* group = GetCurrentGroup();
    if (group == nullptr)
        return click;
    click.group = group;
    const int x = window.x;
    const int y = window.y;
    const int sx = m_view.scroll.x;
    const int sy = m_view.scroll.y;

    // Left of the values: the item's manual.
    if (x < kManualColumn - sx) {
        int element = 0;
        if (CParameter* item = group->ParamFromPoint(x + sx, y + sy, element)) {
            click.kind = PageClick::Kind::OpenManual;
            click.item = item;
            return click;
        }
    }

    m_displayItem = nullptr;
    // The smaller count keeps the index within both the items and the row table.
    const int rows = std::min(group->GetItemCount(), group->GetRowTableSize());
    for (int i = 0; i < rows; ++i) {
        CParamDisplayItem* display = group->GetParam(i)->GetDisplayItem();
        if (display != nullptr && display->OnClick(x + sx, y + sy)) {
            m_displayItem = display;
            click.kind = PageClick::Kind::DisplayItem;
            click.displayItem = display;
            click.item = group->GetParam(i);
            click.writeChangedSilently = WriteAutomSetting();
            return click;
        }
    }

    int editorTop = 0;
    int editorRight = kValueRight - sx;
    int element = 0;
    bool hit = false;
    for (int row = 0; row < group->GetRowTableSize() && !hit; ++row) {
        const int32_t top = group->GetRowTop(row);
        // A top of 0 cannot be hit, and both borders are excluded: unscrolled, a row at 100 takes
        // y from 101 to 119.
        if (!(top > 0 && top - sy < y && y < top - sy + kRowHeight))
            continue;
        m_previousRow = m_currentRow;
        m_currentRow = row;
        editorTop = top - sy - 5;
        element = 0;
        const CParameter* item = group->GetParam(row);
        const int cells = std::min(item != nullptr ? item->GetElementCount() : 0, CParamGroup::kCellsPerRow);
        // Stops at the first cell whose right edge is not left of x, or at the last cell. With
        // edges at 300, 360 and 420, x = 330 gives element 1.
        while (group->GetCellEdge(row, element) - sx < x && element < cells - 1)
            ++element;
        if (x < group->GetCellEdge(row, element) - sx) {
            editorRight = group->GetCellEdge(row, element) - sx;
            hit = true;
        } else {
            // Right of the last cell, or exactly on an edge, the row does not count. The zero top
            // makes the kLowestEditorTop test below drop the click unless a further line of a row
            // claims it.
            editorTop = editorRight = element = 0;
        }
    }

    // Below a row of several lines: the element of the line clicked.
    if (!hit) {
        if (x > kPageRight - sx)
            return click;
        // Going from the bottom up, the first row that starts above the click is the one whose
        // lines may reach it; the break at the end keeps rows further up out of it.
        for (int row = group->GetRowTableSize() - 1; row >= 0; --row) {
            const int32_t top = group->GetRowTop(row);
            if (top == 0 || !(top - sy < y))
                continue;
            CParameter* item = group->GetParam(row);
            if (item == nullptr)
                break;
            const int lines = item->GetValueList().CountLines();
            if (lines >= 2 && !item->TestFormatFlags(kTypeLevelBars)) {
                for (int r = 1; r < lines; ++r) {
                    const int lineTop = top + kRowHeight * r - sy;
                    if (lineTop < y && y < lineTop + kRowHeight) {
                        element = r;
                        editorTop = lineTop - 5;
                        m_previousRow = m_currentRow;
                        m_currentRow = row;
                    }
                }
            }
            break;
        }
    }

    // m_currentRow may still be that of an earlier click, but then editorTop is 0 and the click
    // ends here. Both places that set a usable top set the row as well.
    CParameter* item = group->GetParam(m_currentRow);
    if (editorTop <= kLowestEditorTop || item == nullptr)
        return click;
    if (item->TestFormatFlags(kTypeBitList)) {
        element += 2;
        const std::u16string value = item->GetValue(element);
        const std::u16string first = item->GetValue(0);
        // The test for an empty first value is needed because any string starts with an empty one,
        // which would refuse every entry.
        if (IsBitListHeader(value) || (!first.empty() && value.starts_with(first)))
            return click;
    }
    if (!group->IsItemEnabled(*item))
        return click;
    click.kind = PageClick::Kind::BeginEdit;
    click.item = item;
    click.element = element;
    click.editorRightX = editorRight;
    click.editorTopY = editorTop;
    return click;
}

bool CParamViewCore::MatrixPageClick(Point window)
{
    m_busy.store(false);
    auto* page = dynamic_cast<COutputMatrixGroup*>(GetCurrentGroup());
    if (page == nullptr)
        return false;
    // The page works in page coordinates, hence the added scroll offset.
    const MatrixClick click = page->OnMatrixClick({window.x + m_view.scroll.x, window.y + m_view.scroll.y});
    if (click.changed && m_document != nullptr)
        m_document->SetModified();
    return click.changed;
}

// The cast doubles as the check that the current group is still of the expected type; if it is
// not, the click is ignored and the document stays unmodified.
template <class Group>
bool CParamViewCore::GroupClick(Point window)
{
    auto* group = dynamic_cast<Group*>(GetCurrentGroup());
    if (group == nullptr || !group->OnClick(window.x + m_view.scroll.x, window.y + m_view.scroll.y))
        return false;
    if (m_document != nullptr)
        m_document->SetModified();
    return true;
}

bool CParamViewCore::Iec103Click(Point window)
{
    return GroupClick<CIec103Group>(window);
}

bool CParamViewCore::ArcUnitClick(Point window)
{
    return GroupClick<CArcUnitGroup>(window);
}

PageClick CParamViewCore::MimicButtonDown(Point window)
{
    PageClick click;
    auto* mimic = dynamic_cast<CMimicGroup*>(GetCurrentGroup());
    if (mimic == nullptr)
        return click;
    const Point page{window.x + m_view.scroll.x, window.y + m_view.scroll.y};
    int editorX = 0;
    int editorY = 0;
    int line = 0;
    if (CParameter* item = mimic->HitTestEditableItem(page.x, page.y, editorX, editorY, line)) {
        // The group is told which item is being edited, and m_mimicEditing remembers the group so
        // that EndMimicEdit can undo this.
        mimic->SetEditedItem(item);
        m_mimicEditing = mimic;
        click.kind = PageClick::Kind::BeginEdit;
        click.group = mimic;
        click.item = item;
        click.element = line;
        // The hit test answers in page coordinates, but the editor is placed in the window, so the
        // scroll is taken off again.
        click.editorRightX = editorX - m_view.scroll.x;
        click.editorTopY = editorY - m_view.scroll.y;
        return click;
    }
    // The editor gets the press only when no value lies under it; the answer stays Kind::Nothing
    // even when the editor takes it.
    if (mimic->OnLButtonDown(page.x, page.y) && m_document != nullptr)
        m_document->SetModified();
    return click;
}

bool CParamViewCore::MimicMouseMove(Point window)
{
    auto* mimic = dynamic_cast<CMimicGroup*>(GetCurrentGroup());
    return mimic != nullptr && mimic->OnMouseMove(window.x + m_view.scroll.x, window.y + m_view.scroll.y);
}

bool CParamViewCore::MimicButtonUp(Point window)
{
    m_busy.store(false);
    auto* mimic = dynamic_cast<CMimicGroup*>(GetCurrentGroup());
    if (mimic == nullptr || !mimic->OnLButtonUp(window.x + m_view.scroll.x, window.y + m_view.scroll.y))
        return false;
    if (m_document != nullptr)
        m_document->SetModified();
    return true;
}

// The static_cast holds because MimicButtonDown, the only place that stores a group in
// m_mimicEditing, stores a CMimicGroup.
void CParamViewCore::EndMimicEdit()
{
    // Compared first: a group of a document closed meanwhile is gone.
    if (m_mimicEditing != nullptr && m_mimicEditing == GetCurrentGroup())
        static_cast<CMimicGroup*>(m_mimicEditing)->ClearEditedItem();
    m_mimicEditing = nullptr;
}

void CParamViewCore::LogicButtonDown(Point window)
{
    auto* logic = dynamic_cast<CLogicGroup*>(GetCurrentGroup());
    if (logic == nullptr)
        return;
    const CLogicGroup::PressResult press = logic->OnLButtonDown(window.x + m_view.scroll.x, window.y + m_view.scroll.y);
    // Kept for the next LogicButtonUp; a press without a dialog sets it back to false.
    m_logicReleaseTaken = press.dialogRan;
    if (press.modified && m_document != nullptr)
        m_document->SetModified();
}

bool CParamViewCore::LogicMouseMove(Point window)
{
    auto* logic = dynamic_cast<CLogicGroup*>(GetCurrentGroup());
    if (logic == nullptr)
        return false;
    // Only the drag point moves here, so the document is not marked modified.
    logic->SetDragPoint(window.x + m_view.scroll.x, window.y + m_view.scroll.y);
    return true;
}

bool CParamViewCore::LogicButtonUp(Point window)
{
    m_busy.store(false);
    auto* logic = dynamic_cast<CLogicGroup*>(GetCurrentGroup());
    if (logic == nullptr)
        return false;
    // The exchange clears the note as it reads it, so just one release is swallowed. That release
    // ends the connect mode instead of acting as a click.
    if (std::exchange(m_logicReleaseTaken, false)) {
        logic->connectMode = false;
        return true;
    }
    if (logic->OnClick(window.x + m_view.scroll.x, window.y + m_view.scroll.y) && m_document != nullptr)
        m_document->SetModified();
    return true;
}

// The smaller ratio wins so that the page fits both ways: a 1000 x 1200 page on a 3000 x 2600
// sheet gives 2600 / 1300 = 2 down and 3 across, hence 2.
double CParamViewCore::PrintScale(platform::Size resolution, int pageWidth, int pageHeight)
{
    const double down = static_cast<double>(resolution.cy) / (std::max(pageHeight, 1200) + 100);
    const double across = static_cast<double>(resolution.cx) / std::max(pageWidth, 1000);
    return std::min(down, across);
}

void CParamViewCore::OnPrint(CCanvas& dc, platform::Size resolution, int page,
                             const std::function<void(CCanvas&)>& drawCaption)
{
    const double scale = PrintScale(resolution, m_view.pageWidth, m_view.pageHeight);
    // 1000 page units cover this many device pixels, in both directions: a scale of 2 gives 2000.
    const int extent = static_cast<int>(scale * 1000);
    m_view.printing = true;
    m_view.printPage = page;
    dc.SetMapMode(platform::MapMode::Isotropic);
    dc.SetWindowExt({1000, 1000});
    dc.SetViewportExt({extent, extent});
    if (drawCaption)
        drawCaption(dc);
    // Set again in case drawCaption changed the mapping.
    dc.SetWindowExt({1000, 1000});
    dc.SetViewportExt({extent, extent});
    // Moved only after the caption is drawn, which leaves the band above the group to it: at a
    // scale of 2 the group starts 250 pixels down.
    dc.SetViewportOrg({175, static_cast<int>(50 + scale * 100)});
    DrawForPrinter(dc);
    m_view.printing = false;
}

bool CParamViewCore::DrawForPrinter(CCanvas& dc)
{
    // A read of the group on the worker holds its page for a moment: the sheet waits for it.
    const uint32_t start = platform::TickCount();
    // The drawing is tried at least once, and the time is looked at only after a failure. Messages
    // are pumped between the tries, one per round.
    while (!OnDraw(dc)) {
        if (platform::TicksElapsed(start, kPrintWaitMs))
            return false;
        platform::PumpOneMessage();
        platform::SleepMs(10);
    }
    return true;
}

void CParamViewCore::MeasureSheet(int page, int32_t screenWidth)
{
    // The trial drawing may move the continuation row. It is put back below so that the real
    // drawing starts at the same row and prints what was measured.
    const int32_t continuation = m_view.printContinuationRow;
    const int32_t width = m_view.pageWidth;
    const int32_t height = m_view.pageHeight;
    m_view.pageWidth = 0;
    m_view.pageHeight = 0;
    m_view.printing = true;
    m_view.printPage = page;
    platform::CRecordingCanvas scratch;
    const bool drawn = DrawForPrinter(scratch);
    m_view.printing = false;
    m_view.printContinuationRow = continuation;
    if (drawn) {
        // A sheet narrower than the screen page keeps the screen width, so it is not enlarged
        // beyond the others.
        m_view.pageWidth = std::max(m_view.pageWidth, screenWidth);
    } else {
        m_view.pageWidth = width;
        m_view.pageHeight = height;
    }
}

int CParamViewCore::PrintCurrentGroup(IPrintTarget& target, const std::function<void(CCanvas&)>& drawCaption)
{
    CParamGroup* group = GetCurrentGroup();
    if (group == nullptr)
        return 0;
    // Measuring overwrites the extent for each sheet, so the screen's values are kept and restored
    // at the end.
    const int32_t screenWidth = m_view.pageWidth;
    const int32_t screenHeight = m_view.pageHeight;
    // 0 means start at the top; after a run, 0 means that nothing is left to print.
    m_view.printContinuationRow = 0;
    m_view.printSheetRows = kPrintSheetRows;
    int sheets = 0;
    bool refused = false;  // the job cannot go on
    // Each run goes on from where the last stopped, so there are never more runs than items.
    for (int run = 0; run <= group->GetItemCount() && !refused; ++run) {
        // A matrix page also sets the extent of one sheet, which the scale of each sheet takes.
        auto* matrix = dynamic_cast<COutputMatrixGroup*>(group);
        const int pages = std::max(1, matrix != nullptr ? matrix->GetPrintPageCount(m_view) : group->GetPageCount());
        for (int page = 1; page <= pages; ++page) {
            // The first sheet uses the page the target already has; a new one is asked for only
            // before the later sheets. A refusal ends both loops, and the sheets printed so far
            // are still returned.
            if (sheets > 0 && !target.NewPage()) {
                refused = true;
                break;
            }
            // Has to come before OnPrint, which takes its scale from the extent measured here.
            MeasureSheet(page, screenWidth);
            CCanvas& dc = target.Canvas();
            // OnPrint changes the mapping and the origin; saving and restoring keeps them from
            // reaching the next sheet.
            const int saved = dc.SaveDC();
            OnPrint(dc, target.Resolution(), page, drawCaption);
            dc.RestoreDC(saved);
            ++sheets;
        }
        if (m_view.printContinuationRow == 0)
            break;
    }
    m_view.printContinuationRow = 0;
    m_view.printSheetRows = 0;
    m_view.pageWidth = screenWidth;
    m_view.pageHeight = screenHeight;
    return sheets;
}

void CParamViewCore::ResetState()
{
    PageViewState fresh;
    // Both hooks are moved out before m_view is replaced, or the assignment would lose them. The
    // document pointer is left as it is.
    fresh.requestFlaggedGroupsRead = std::move(m_view.requestFlaggedGroupsRead);
    fresh.setEditorFont = std::move(m_view.setEditorFont);
    m_view = std::move(fresh);
    m_drawing.store(false);
    m_busy.store(false);
    m_previousRow = m_currentRow = 0;
    m_mimicEditing = nullptr;
    m_displayItem = nullptr;
}
