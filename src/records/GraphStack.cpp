/*
 * Stacks chart panels in one window, sizes them to share its height and scrolls them by whole
 * panels. A layout change runs in a fixed order: the panel count is brought up to date,
 * UpdateVisibleCount derives the common height from it, Relayout places the panels, and
 * ApplyScrollPos turns the scroll bar's position into a pixel offset. Channels reach a new panel
 * through their shown flags, which are set just before AddPanel. Drawing is deferred: changes
 * raise m_repaint, and the next Blit to the screen repaints the bitmap before copying it.
 */
#include "records/GraphStack.h"

#include "records/ChannelTable.h"
#include "records/Recorder.h"
#include "records/StackScrollBar.h"

#include <algorithm>

using platform::Rect;

namespace {

// The name endings of the per-phase panels of a merged record, in the order they are made.
constexpr std::string_view kPhaseSuffixes[] = {"IL1", "IL2", "IL3", "U12", "U23", "U31", "UL1", "UL2", "UL3"};

// A channel whose extremes are both 0 counts as empty, while one that is constant at 5 has data.
bool HasData(const CRecordChannel& channel)
{
    return channel.rawMax != 0 || channel.rawMin != 0;
}

} // namespace

// Empty table slots are skipped and a missing record means no calls. The channels are passed as
// modifiable even from this const method, which is how the shown flags get changed.
template <typename F>
void CGraphStack::ForEachChannel(F f) const
{
    const CDistRecord* record = m_links.recorder ? m_links.recorder->Record() : nullptr;
    if (!record)
        return;
    const CChannelTable& table = record->config.channels;
    for (int i = 0; i < CChannelTable::kMaxChannels; ++i)
        if (CRecordChannel* channel = table.Channel(i))
            f(*channel);
}

void CGraphStack::ClearShownFlags() const
{
    ForEachChannel([](CRecordChannel& c) { c.ClearShown(); });
}

void CGraphStack::SetFont(const platform::Font& font)
{
    m_font = font;
    for (auto& panel : m_panels)
        if (panel)
            panel->SetFont(font);
}

void CGraphStack::SetRect(const Rect& rect)
{
    m_rect = rect;
    if (IStackScrollBar* bar = m_links.panelBar)
        bar->Place({rect.right + 1, rect.top, rect.right + 1 + bar->Width(), rect.bottom});
    if (IStackScrollBar* bar = m_links.countBar)
        bar->Place({rect.left - bar->Width() - 1, rect.top, rect.left - 1, rect.bottom});
    // The height has to be known before the panels are placed, and the panels have to be placed
    // before a scroll position can be turned into pixels.
    UpdateVisibleCount();
    Relayout();
    ApplyScrollPos();
}

void CGraphStack::UpdateVisibleCount()
{
    // Starting at 1 keeps the division below valid when there are no panels.
    m_tallest = 1;
    for (const auto& panel : m_panels)
        if (panel)
            m_tallest = std::max(m_tallest, panel->GetPreferredHeight());
    const int c = m_rect.Height() - 2 * kGap;
    // A window squeezed below its margins holds no panel; nothing to share.
    int visible = c > 0 ? std::min(m_count, c / m_tallest) : 0;
    if (IStackScrollBar* bar = m_links.countBar) {
        // Read before the range changes: a bar at its maximum means as many panels as fit, and it
        // should still mean that under the new limit. Any other position is kept as the user's
        // choice and only caps the count.
        const bool atMaximum = bar->Position() == bar->Maximum();
        bar->SetRange(1, visible);
        bar->SetPageStep(1);
        if (atMaximum)
            bar->SetPosition(bar->Maximum());
        visible = std::min(visible, bar->Position());
    }
    m_visible = visible;
    // There is one gap fewer than there are panels. With 600 usable pixels and 3 panels, (600 - 12
    // + 4) / 3 gives 197, and three of those with two gaps take 599.
    const int height = visible <= 1 ? c : (c - kGap * visible + kGap) / visible;
    m_template.left = m_rect.left + kGap;
    m_template.right = m_rect.right - kGap;
    m_template.bottom = m_template.top + std::max(height, 0);
}

void CGraphStack::Relayout()
{
    // Closes the holes left by deleted panels without changing their order, so slot numbers equal
    // positions in the column. The loop below and ScrollToSlot rely on this.
    std::stable_partition(m_panels.begin(), m_panels.end(), [](const auto& p) { return p != nullptr; });
    const int height = m_template.Height();
    int top = m_rect.top + kGap;
    for (auto& panel : m_panels) {
        if (!panel)
            break;
        panel->SetRect({m_template.left, top, m_template.right, top + height});
        top = panel->GetRect().bottom + kGap;
    }
    // The template is left just below the last panel, where the next one will go.
    m_template.top = top;
    m_template.bottom = top + height;
    if (IStackScrollBar* bar = m_links.panelBar) {
        // The last position still fills the window: 10 panels with 3 visible give 0 to 7, and
        // position 7 shows slots 7 to 9.
        bar->SetRange(0, m_count > 0 ? m_count - m_visible : 0);
        bar->SetPageStep(1);
    }
    m_repaint = true;
}

void CGraphStack::Recount()
{
    m_count = static_cast<int>(std::count_if(m_panels.begin(), m_panels.end(), [](const auto& p) { return p != nullptr; }));
}

// Makes a panel holding every channel currently marked shown, and returns false when all slots are
// taken. The panel gets the address of m_scrollOffset, so scrolling changes one number and needs
// no new layout.
bool CGraphStack::AddPanel()
{
    const auto free = std::find(m_panels.begin(), m_panels.end(), nullptr);
    if (free == m_panels.end())
        return false;
    *free = std::make_unique<CRecordGraph>(m_links.options, m_links.axis, m_template, &m_scrollOffset,
                                           m_links.cursors);
    (*free)->SetFont(m_font);
    ForEachChannel([&](CRecordChannel& c) {
        if (c.shown)
            (*free)->AddTrace(&c);
    });
    m_template = m_template.Offset(0, m_template.Height() + kGap);
    ++m_count;
    UpdateVisibleCount();
    Relayout();
    return true;
}

bool CGraphStack::DeleteSelected()
{
    bool any = false;
    for (auto& panel : m_panels) {
        if (panel && panel->IsPanelSelected()) {
            panel.reset();
            any = true;
        }
    }
    if (any) {
        Recount();
        UpdateVisibleCount();
        Relayout();
    }
    return any;
}

// Empties the column but keeps the window's rectangle and brings the scroll bars up to date.
// Clear, in contrast, forgets the rectangle too and leaves the bars alone, so SetRect is needed
// before the stack is used again.
void CGraphStack::ClearAll()
{
    for (auto& panel : m_panels)
        panel.reset();
    Recount();
    UpdateVisibleCount();
    Relayout();
}

void CGraphStack::Clear()
{
    for (auto& panel : m_panels)
        panel.reset();
    m_count = 0;
    m_visible = 0;
    m_tallest = 1;
    m_scrollOffset = 0;
    m_rect = {};
    m_template = {};
    m_repaint = false;
}

// Replaces the current marks instead of adding to them, and returns how many channels were marked.
int CGraphStack::SelectChannelsBySuffix(std::string_view suffix)
{
    ClearShownFlags();
    int marked = 0;
    ForEachChannel([&](CRecordChannel& c) {
        if (c.kind == kChannelAnalog && HasData(c) && c.name.ends_with(suffix)) {
            c.shown = true;
            ++marked;
        }
    });
    return marked;
}

// Adds one panel for each channel with data and, for analog channels, a merged panel for each name
// ending that several channels share. Panels already present stay, so a fresh layout needs an
// empty stack. Since the merged panels come last, they are the first to be left out when the slots
// run out.
void CGraphStack::BuildDefaultLayout(bool analog)
{
    ClearShownFlags();
    const CDistRecord* record = m_links.recorder ? m_links.recorder->Record() : nullptr;
    if (!record || (!analog && record->config.channels.DigitalCount() == 0))
        return;
    const int kind = analog ? kChannelAnalog : kChannelDigital;
    ForEachChannel([&](CRecordChannel& c) {
        if (c.kind != kind || !HasData(c))
            return;
        // The mark is set only around the call, so that the panel receives this one channel.
        c.shown = true;
        AddPanel();
        c.shown = false;
    });
    if (analog)
        for (std::string_view suffix : kPhaseSuffixes)
            if (SelectChannelsBySuffix(suffix) > 1)
                AddPanel();
    if (IStackScrollBar* bar = m_links.countBar) {
        const int c = m_rect.Height() - 2 * kGap;
        const int visible = c > 0 ? std::min(m_count, c / m_tallest) : 0;
        bar->SetRange(1, visible);
        // A new layout starts with as many panels as fit. The bar has to be set before
        // RefreshLayout, which reads its position.
        bar->SetPosition(visible);
    }
    RefreshLayout();
}

bool CGraphStack::ClickSelect(platform::Point p)
{
    if (!m_rect.Contains(p))
        return false;
    for (auto& panel : m_panels) {
        if (!panel || !panel->IsInPlot(p))
            continue;
        // A click on a selected panel deselects it; otherwise a trace under the pointer is tried
        // first, and the panel is selected only if there is none.
        if (panel->IsPanelSelected())
            panel->SetPanelSelected(false);
        else if (!panel->SelectTraceAt(p.x, p.y))
            panel->SetPanelSelected(true);
        m_repaint = true;
        return true;
    }
    return false;
}

// Leaves m_repaint alone, as do the other fit and zoom methods; until the caller invalidates the
// stack, Blit goes on copying the old picture.
bool CGraphStack::FitSelected()
{
    bool any = false;
    for (auto& panel : m_panels) {
        if (panel && panel->IsPanelSelected()) {
            panel->UpdateScales();
            any = true;
        }
    }
    return any;
}

bool CGraphStack::FitAll()
{
    for (auto& panel : m_panels)
        if (panel)
            panel->UpdateScales();
    return m_count > 0;
}

bool CGraphStack::ZoomSelectedY(bool zoomIn, bool all)
{
    bool zoomed = false;
    // ZoomY stands before the || so that it runs for every chosen panel, even after one has
    // already zoomed.
    for (auto& panel : m_panels)
        if (panel && (all || panel->IsPanelSelected()))
            zoomed = panel->ZoomY(zoomIn, false) || zoomed;
    return zoomed;
}

bool CGraphStack::ZoomToBand(const Rect& band)
{
    for (auto& panel : m_panels)
        if (panel && panel->IsBandOnPanel(band.top, band.bottom))
            return panel->ZoomToBand(band);
    return false;
}

void CGraphStack::OnCursorsChanged()
{
    for (auto& panel : m_panels)
        if (panel)
            panel->UpdateStatistics();
}

// The first panel in column order with a selected trace supplies the reference that is passed to
// all panels when drawing.
CRecordChannel* CGraphStack::GetReferenceChannel() const
{
    for (const auto& panel : m_panels)
        if (panel && panel->GetSelectedTrace() >= 0)
            return panel->GetSelectedChannel();
    return nullptr;
}

// Only panels that lie wholly inside the window are drawn; one cut by an edge is left out.
bool CGraphStack::CanDraw(const CRecordGraph& panel) const
{
    const Rect screen = panel.GetScreenRect();
    return screen.top >= m_rect.top && screen.bottom <= m_rect.bottom;
}

void CGraphStack::Paint()
{
    m_repaint = false;
    platform::CCanvas* dc = m_links.panelCanvas;
    if (!dc)
        return;
    dc->FillSolidRect(m_rect, kBackground);
    Rect edge = m_rect;
    dc->DrawEdge(edge, platform::Edge::kSunken, platform::Edge::kRect);
    CRecordChannel* reference = GetReferenceChannel();
    for (auto& panel : m_panels) {
        if (!panel)
            continue;
        // Panels are ordered from top to bottom, so everything after this one is below the window
        // as well.
        if (panel->GetScreenRect().top > m_rect.bottom)
            break;
        if (CanDraw(*panel))
            panel->Draw(*dc, false, reference);
    }
}

void CGraphStack::Blit(platform::CCanvas& dc, const Rect& update, bool printing)
{
    if (printing) {
        PrintPanels(dc);
        return;
    }
    if (!m_links.panelBitmap)
        return;
    Rect area = m_rect;
    if (m_repaint) {
        // Everything was redrawn, so the whole stack is copied and not just the update rectangle.
        Paint();
    } else {
        area = {std::max(m_rect.left, update.left), std::max(m_rect.top, update.top),
                std::min(m_rect.right, update.right), std::min(m_rect.bottom, update.bottom)};
        if (area.IsEmpty())
            return;
    }
    dc.BitBlt(area, *m_links.panelBitmap, {area.left, area.top});
}

void CGraphStack::PrintPanels(platform::CCanvas& dc)
{
    Rect edge = m_rect;
    dc.DrawEdge(edge, platform::Edge::kSunken, platform::Edge::kRect);
    CRecordChannel* reference = GetReferenceChannel();
    for (auto& panel : m_panels)
        if (panel && CanDraw(*panel))
            panel->Draw(dc, true, reference);
}

void CGraphStack::ScrollToSlot(int slot)
{
    if (slot < 0 || slot >= kMaxPanels || !m_panels[static_cast<std::size_t>(slot)])
        return;
    // Puts the chosen panel one gap below the window's top. With panels 197 high, slot 2 starts 4
    // + 2 x 201 pixels down, which gives an offset of 402; slot 0 gives 0.
    m_scrollOffset = m_panels[static_cast<std::size_t>(slot)]->GetRect().top - m_rect.top - kGap;
    m_repaint = true;
}

void CGraphStack::ApplyScrollPos()
{
    if (m_links.panelBar)
        ScrollToSlot(m_links.panelBar->Position());
}

void CGraphStack::RefreshLayout()
{
    UpdateVisibleCount();
    Relayout();
    ApplyScrollPos();
    m_repaint = true;
}

int CGraphStack::GetPageCount() const
{
    // Rounds up so that a partly filled last page counts: 10 panels with 3 visible make 4 pages.
    return m_visible > 0 ? (m_count + m_visible - 1) / m_visible : 0;
}

void CGraphStack::ScrollToPage(int page)
{
    // Pages count from 1, so page 4 of 3 panels each starts at slot 9. A page past the end finds
    // no panel and leaves the offset unchanged.
    ScrollToSlot((page - 1) * m_visible);
}
