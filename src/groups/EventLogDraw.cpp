// CEventLogGroup: the page of numbered event rows, printing 40 lines a page, and the text export.

#include "groups/EventLogGroup.h"

#include "groups/EventLines.h"

#include "common/Utf8.h"
#include "model/PageRow.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"
#include "platform/TextFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// The row table's first entry that leaves the page without clickable rows.
constexpr int32_t kNoClickableRows = 16000;
constexpr int kNumberX = 20;
constexpr int kFieldsX = 76;
// Date, time, code and text: 10, 12, 8 and 45 characters of 8 pixels.
constexpr std::array<int, 4> kFieldWidths = {80, 96, 64, 360};
constexpr int kRowRight = 686;
constexpr int kFrameRight = 666;
// The page is at least this wide before the margin.
constexpr int kNarrowestEnd = 470;
constexpr int kPageMargin = 60;
constexpr int kBottomMargin = 50;

int VisibleRow(int y)
{
    return (y - kPageFirstRowY) / kPageRowHeight;
}

} // namespace

void CEventLogGroup::DrawBody(PageContext& page)
{
    platform::CCanvas& dc = page.dc;
    platform::CCanvasSelection selection(dc);
    selection.SelectFont(PageFonts().page);
    if (page.view.setEditorFont)
        page.view.setEditorFont(PageFonts().page);
    selection.SetTextColor(platform::kBlack);
    dc.SetBkMode(platform::BkMode::Transparent);
    SetRowTop(0, kNoClickableRows);
    if (GetItemCount() == 0)
        return;

    page.view.printContinuationRow = 0;
    const bool printing = page.Printing();
    const int firstLine = printing ? kLinesPerPrintedPage * (std::max(page.view.printPage, 1) - 1) : 0;
    const int budget = printing ? kLinesPerPrintedPage : kMaxDrawnLines;

    // A read holds the group: the copy of the last drawing is shown.
    platform::CSingleLock groupLock(&GetLock());
    if (groupLock.Lock(0)) {
        SyncList();
        m_drawLines = m_list.Lines();
        if (!m_drawLines.empty() && m_drawLines.front().empty())
            m_drawLines.erase(m_drawLines.begin());
        groupLock.Unlock();
    }
    const int lineCount = static_cast<int>(m_drawLines.size());
    const platform::Rect clip = dc.GetClipBox();
    const int firstVisible = VisibleRow(clip.top);
    const int lastVisible = VisibleRow(clip.bottom);
    if (!printing) {
        // The bands of the visible rows only, from an even row so that they alternate as on
        // the whole page.
        const int firstBand = std::max(firstVisible, 0) & ~1;
        const int bands = std::min(std::max(lineCount, 1) - 1, lastVisible) - firstBand + 1;
        if (bands > 0)
            DrawRowBoxes(dc, {10, PageRowTop(firstBand), kRowRight, PageRowTop(firstBand + 1)}, false, bands);
    }
    int row = 0;
    for (int line = firstLine; line < lineCount && row < budget; ++line) {
        const std::u16string& text = m_drawLines[static_cast<std::size_t>(line)];
        if (text.size() <= kShortestKeptLine)
            continue;
        if (row >= firstVisible && row <= lastVisible) {
            const int y = PageRowTop(row);
            char number[16];
            std::snprintf(number, sizeof number, "[%d]", row + firstLine + 1);
            dc.TextOut({kNumberX, y}, Utf8ToUtf16(number));
            const EventLines::Fields fields = EventLines::SplitFields(text);
            const std::u16string time = PadMilliseconds(fields.time);
            const std::array<std::u16string_view, 4> texts = {fields.date, time, fields.code, fields.text};
            int x = kFieldsX;
            for (std::size_t f = 0; f < texts.size(); ++f) {
                platform::Rect box{x, y, x + kFieldWidths[f], y + kPageRowHeight};
                dc.DrawText(texts[f], box, platform::TextFormat::kRight | platform::TextFormat::kSingleLine);
                x += kFieldWidths[f];
            }
        }
        ++row;
    }
    if (page.view.drawEdge && !printing) {
        DrawSectionHeader(dc, -1, kFrameRight, "", false);
        DrawRowFrame(dc, 0, std::max(lineCount - 1, 0), kFrameRight);
    }
    int fieldsEnd = kFieldsX;
    for (int w : kFieldWidths)
        fieldsEnd += w;
    const int widest = std::max(kNarrowestEnd, fieldsEnd);
    page.view.GrowPage(widest + kPageMargin, PageRowTop(row) + kBottomMargin);
}

int CEventLogGroup::GetPageCount() const
{
    return GetPrintPageCount();
}

int CEventLogGroup::GetPrintPageCount() const
{
    // Counting a list not counted yet (opened from a document) changes only the count's cache.
    const int lines = const_cast<CEventLogGroup*>(this)->GetEventCount();
    return lines == 0 ? 0 : lines / kLinesPerPrintedPage + 1;
}

int CEventLogGroup::ExportText(std::string& out)
{
    const CParameter* textItem = GetParam(kTextItem);
    if (textItem == nullptr || GetItemCount() < 2 || IsNotYetRead())
        return 0;
    out += "\r\n" + GetName() + ":\r\n\r\n";
    platform::CSingleLock groupLock(&GetLock());
    if (groupLock.Lock(kDirectLockMs)) {
        SyncList();
        out += Utf16ToUtf8(m_list.Text());
    } else {
        for (std::size_t i = 0; i < m_drawLines.size(); ++i)
            out += (i == 0 ? "" : "\r\n") + Utf16ToUtf8(m_drawLines[i]);
    }
    out += "\r\n";
    return 1;
}
