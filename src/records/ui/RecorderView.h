#pragma once
// The record chart pane of the main window's record row: the current record of the device's
// holder as two windows of chart panels (upper analog, lower digital) over one time axis, with up
// to five cursors, the trigger line, a time scale, a cross-hair, cursor distances, a draggable
// split, rubber-band and wheel zoom, scrolling, and printing page by page. Painting is
// double-buffered: the stacks paint their panels into the panel bitmap, each paint is composed
// in the composition bitmap and copied to the screen.

#include "platform/Bitmap.h"
#include "platform/DrawingObjects.h"
#include "records/GraphStack.h"
#include "records/RecordCursor.h"
#include "records/RecordViewLayout.h"
#include "records/TimeAxis.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class CRecorder;
class CRecorderOptions;
class CStackScrollBarWidget;
class QPagedPaintDevice;
class QPainter;
class QScrollBar;

namespace platform {
class CCanvas;
class CPainterCanvas;
} // namespace platform

class CRecorderView : public QWidget {
    Q_OBJECT
public:
    // The largest off-screen bitmaps; a bigger client is drawn up to this size.
    static constexpr int kMaxBitmapWidth = 2100;
    static constexpr int kMaxBitmapHeight = 1500;
    // The scroll bars of the form, by their control ids.
    enum ScrollBarId { kTimeBar = 1073, kUpperPanels = 1072, kLowerPanels = 1074, kUpperCount = 1075, kLowerCount = 1076 };

    explicit CRecorderView(QWidget* parent = nullptr);
    ~CRecorderView() override;

    bool AttachRecord(CRecorder* recorder, const CRecorderOptions* options);
    void DetachRecord();
    void Refresh();
    void AddDisplay(bool upper);
    bool AddCursor();
    void DeleteCursors();
    void GotoTrigger();
    void ShowAll();
    void Spread(std::optional<int> pixel = std::nullopt);
    void Shrink(std::optional<int> pixel = std::nullopt);

    // The view's commands (the record toolbar's buttons).
    void OnDeleteSelected();
    void OnZoomSelected(bool zoomIn);
    void OnResetAll();
    void OnClearAll();
    void OnScaleToFit();
    void SetCursorsLocked(bool on) { m_locked = on; }
    bool AreCursorsLocked() const { return m_locked; }

    // Printing: to the default printer (its dialog only when there is none), or onto `device`.
    // The page count printed, 0 when nothing was.
    int OnFilePrint();
    int PrintTo(QPagedPaintDevice& device);
    // The pages as OnFilePrint prints them, in a preview window; the page count, 0 without a record.
    int OnFilePrintPreview();
    bool IsPrinting() const { return m_printing; }
    // The page header's caption; without it the record's own caption is drawn.
    void SetCaptionDrawing(std::function<void(QPainter&)> draw) { m_captionDrawing = std::move(draw); }
    // The pane that takes the keyboard focus after the time scroll bar is set (the channel list).
    void SetFocusPane(QWidget* pane) { m_focusPane = pane; }
    const platform::Font& ChartFont() const { return m_chartFont; }

    // For tests and the frame.
    bool IsAttached() const { return m_recorder != nullptr; }
    CGraphStack& UpperStack() { return m_upper; }
    CGraphStack& LowerStack() { return m_lower; }
    CTimeAxis& TimeAxis() { return m_axis; }
    const RecordCursorSlots& Cursors() const { return m_cursors; }
    const CRecordViewLayout& Layout() const { return m_layout; }
    QScrollBar* ScrollBar(ScrollBarId id) const;
    const platform::CBitmap& CompositionBitmap() const { return m_composition; }
    platform::Point MousePosition() const { return m_mouse; }

    // Draws the view into `dc` (the screen's composition or a printed page).
    void OnDraw(platform::CCanvas& dc, const platform::Rect& update);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool IsLoaded() const;
    platform::Rect ClientRect() const;
    void CreateBitmaps(QSize size);
    void LinkStacks();
    void LayoutWindows();
    void PlaceStacks();
    void FirstPaintLayout();
    void SetSplit(int y);
    void UpdateTimeBar();
    void OnTimeScroll(int position);
    void OnStackScroll();
    void SortCursors();
    void CursorsChanged();
    void RepaintStacks();

    // Mouse (RecorderViewMouse.cpp).
    void MouseMoved(platform::Point p, bool leftDown);
    void EndDrag();
    void UpdateChart();
    void DragCursors(platform::Point p);
    bool IsInsideChart(platform::Point p) const;

    // Drawing (RecorderViewDraw.cpp).
    void DrawTimeScale(platform::CCanvas& dc);
    void DrawTimeLabel(platform::CCanvas& dc, int x, double t);
    void DrawTriggerLine(platform::CCanvas& dc);
    void DrawCursorDistances(platform::CCanvas& dc);
    void DrawCursorDistance(platform::CCanvas& dc, const CRecordCursor& a, const CRecordCursor& b);
    void DrawCrossHair(platform::CCanvas& dc);
    void DrawBand(platform::CCanvas& dc);
    void DrawPageHeader(QPainter& painter, int width, int page, int pages);

    CRecorder* m_recorder = nullptr;
    const CRecorderOptions* m_options = nullptr;
    CGraphStack m_upper;
    CGraphStack m_lower;
    CTimeAxis m_axis;
    RecordCursorSlots m_cursors;
    CRecordViewLayout m_layout;
    platform::CBitmap m_panelBitmap;
    std::unique_ptr<platform::CPainterCanvas> m_panelCanvas;
    platform::CBitmap m_composition;
    platform::Font m_chartFont;
    QScrollBar* m_timeBar = nullptr;
    std::array<CStackScrollBarWidget*, 4> m_stackBars{}; // upper panels, upper count, lower panels, lower count
    std::function<void(QPainter&)> m_captionDrawing;
    QWidget* m_focusPane = nullptr;

    double m_duration = 0;
    double m_preTrigger = 0;
    bool m_layoutPending = false;
    bool m_printing = false;
    bool m_locked = false;
    bool m_splitGrabbed = false;
    bool m_splitHot = false;
    bool m_leftDown = false;
    bool m_cursorsDragged = false;
    platform::Point m_mouse{-1, -1};
    double m_mouseTime = 0;
    platform::Rect m_band;
    int m_timePosition = 0;
};
