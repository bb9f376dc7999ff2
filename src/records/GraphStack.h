#pragma once
// One window of the record view: a column of up to 40 chart panels with a scroll bar that scrolls
// the column panel by panel (right) and one that chooses how many panels share the window's
// height (left). The stack makes panels from the channels marked shown, builds the default layout
// of a newly shown record, forwards selection, zoom and statistics to its panels, and paints them
// into the view's panel bitmap or onto a printer.

#include "platform/Canvas.h"
#include "records/RecordCursor.h"
#include "records/RecordGraph.h"

#include <array>
#include <memory>
#include <string_view>

class CRecorder;
class CRecorderOptions;
class CRecordChannel;
class CTimeAxis;
class IStackScrollBar;

class CGraphStack {
public:
    static constexpr int kMaxPanels = 40;
    // Gap between panels and between the stack's edge and its panels.
    static constexpr int kGap = 4;
    // The colour the stack's background is filled with (a window border's).
    static constexpr platform::Colour kBackground{180, 180, 180};

    CGraphStack() = default;
    virtual ~CGraphStack() = default;
    CGraphStack(const CGraphStack&) = delete;
    CGraphStack& operator=(const CGraphStack&) = delete;

    struct Links {
        platform::CCanvas* panelCanvas = nullptr; // draws into panelBitmap
        const platform::CBitmap* panelBitmap = nullptr;
        const CRecorderOptions* options = nullptr;
        CRecorder* recorder = nullptr;
        CTimeAxis* axis = nullptr;
        IStackScrollBar* panelBar = nullptr;
        IStackScrollBar* countBar = nullptr;
        const RecordCursorSlots* cursors = nullptr;
    };
    void Attach(const Links& links) { m_links = links; }
    // The font every panel's texts are written in.
    void SetFont(const platform::Font& font);

    void SetRect(const platform::Rect& rect);
    const platform::Rect& GetRect() const { return m_rect; }
    bool AddPanel();
    bool DeleteSelected();
    void ClearAll();
    void Clear();
    void BuildDefaultLayout(bool analog);
    int SelectChannelsBySuffix(std::string_view suffix);

    bool ClickSelect(platform::Point p);
    bool FitSelected();
    bool FitAll();
    bool ZoomSelectedY(bool zoomIn, bool all);
    bool ZoomToBand(const platform::Rect& band);
    void OnCursorsChanged();
    CRecordChannel* GetReferenceChannel() const;

    void Paint();
    void Blit(platform::CCanvas& dc, const platform::Rect& update, bool printing);
    void PrintPanels(platform::CCanvas& dc);
    void Invalidate() { m_repaint = true; }
    bool NeedsRepaint() const { return m_repaint; }
    void ApplyScrollPos();
    void RefreshLayout();

    int GetPanelCount() const { return m_count; }
    int GetHeight() const { return m_count > 0 ? m_rect.Height() : 0; }
    int GetVisibleCount() const { return m_visible; }
    int GetPanelHeight() const { return m_template.Height(); }
    int GetScrollOffset() const { return m_scrollOffset; }
    int GetPageCount() const;
    void ScrollToPage(int page);
    CRecordGraph* Panel(int slot) const { return m_panels[static_cast<std::size_t>(slot)].get(); }

private:
    void UpdateVisibleCount();
    void Relayout();
    void Recount();
    void ScrollToSlot(int slot);
    // The channels of the attached record's table, in table order, or none.
    template <typename F>
    void ForEachChannel(F f) const;
    void ClearShownFlags() const;
    bool CanDraw(const CRecordGraph& panel) const;

    Links m_links;
    platform::Font m_font;
    std::array<std::unique_ptr<CRecordGraph>, kMaxPanels> m_panels;
    int m_count = 0;
    int m_visible = 0;
    int m_tallest = 1;
    int m_scrollOffset = 0;
    platform::Rect m_rect;
    platform::Rect m_template;
    bool m_repaint = false;
};
