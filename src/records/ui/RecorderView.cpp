/*
 * Keeps the state of the record chart and rebuilds it in a fixed order: attaching a record sizes
 * the bitmaps, links both panel stacks to the shared axis, cursor slots and scroll bars, lays out
 * the windows and shows the whole record. The time axis holds the visible range; the time scroll
 * bar mirrors it, and a user's scroll is written back to it. Commands change the axis, the stacks
 * or the cursors and then ask for a repaint. Painting composes the damaged part in the composition
 * bitmap and copies it to the screen.
 */
#include "records/ui/RecorderView.h"

#include "common/Host.h"
#include "platform/PainterCanvas.h"
#include "records/Recorder.h"
#include "records/ui/StackScrollBarWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;

namespace {

constexpr char kViewError[] = "Record View error";
// The bitmaps before the first attach.
constexpr int kInitialBitmapSize = 256;
// The lower window of the first paint: at most this many rows of 26 pixels.
constexpr int kFirstPaintLowerPanels = 10;
// Five lower panels ask for 130 pixels at this height, see FirstPaintLayout.
constexpr int kFirstPaintRowHeight = 26;

void ShowViewError(const char* text)
{
    IHost::Current().ShowSystemMessage(text, kViewError, SystemIcon::Error);
}

} // namespace

CRecorderView::CRecorderView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recorderView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The scroll bars sit on white, as the chart does.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // paintEvent paints every pixel it is asked for (the composed bitmap, the window colour beyond
    // it), so a fill of the background by Qt first would only be painted over.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_chartFont = platform::Font{QStringLiteral("Arial Unicode"), 14, 400};
    m_upper.SetFont(m_chartFont);
    m_lower.SetFont(m_chartFont);

    m_timeBar = new QScrollBar(Qt::Horizontal, this);
    m_timeBar->setObjectName(QStringLiteral("timeScrollBar"));
    m_timeBar->hide();
    connect(m_timeBar, &QScrollBar::valueChanged, this, &CRecorderView::OnTimeScroll);
    const char* names[] = {"upperPanelBar", "upperCountBar", "lowerPanelBar", "lowerCountBar"};
    // The names follow the slot order of m_stackBars, the order ScrollBar and LinkStacks also
    // count on.
    for (std::size_t i = 0; i < m_stackBars.size(); ++i) {
        m_stackBars[i] = new CStackScrollBarWidget(this);
        m_stackBars[i]->setObjectName(QString::fromLatin1(names[i]));
        connect(m_stackBars[i], &QScrollBar::valueChanged, this, &CRecorderView::OnStackScroll);
    }
    // AttachRecord refuses to work without a panel canvas, so one is made here; the widget's real
    // size is taken at attach and at each resize while attached.
    CreateBitmaps({kInitialBitmapSize, kInitialBitmapSize});
}

// Defined here, where the canvas type is complete: the header only declares it, and the unique_ptr
// needs the full type to delete it.
CRecorderView::~CRecorderView() = default;

QScrollBar* CRecorderView::ScrollBar(ScrollBarId id) const
{
    switch (id) {
    case kTimeBar:
        return m_timeBar;
    case kUpperPanels:
        return m_stackBars[0];
    case kUpperCount:
        return m_stackBars[1];
    case kLowerPanels:
        return m_stackBars[2];
    case kLowerCount:
        return m_stackBars[3];
    }
    return nullptr;
}

// Stricter than IsAttached: a recorder may be attached and still report no loaded record. Drawing,
// stack scrolling and the mouse handlers test this one.
bool CRecorderView::IsLoaded() const
{
    return m_recorder && m_options && m_recorder->IsLoaded();
}

Rect CRecorderView::ClientRect() const
{
    return {0, 0, width(), height()};
}

// Each side is held between 1 and its maximum, so a client of 2500 by 0 gives bitmaps of 2100 by
// 1. When the size is unchanged, the bitmaps and the panels painted in them are kept.
void CRecorderView::CreateBitmaps(QSize size)
{
    const int w = std::clamp(size.width(), 1, kMaxBitmapWidth);
    const int h = std::clamp(size.height(), 1, kMaxBitmapHeight);
    if (m_panelCanvas && m_panelBitmap.Width() == w && m_panelBitmap.Height() == h)
        return;
    // The canvas paints into the panel bitmap, so it must go before that bitmap is replaced.
    m_panelCanvas.reset();
    m_panelBitmap = platform::CBitmap(w, h);
    m_panelCanvas = std::make_unique<platform::CPainterCanvas>(m_panelBitmap);
    m_composition = platform::CBitmap(w, h);
    // The stacks were given the address of the old canvas, so they are linked to the new one at
    // once. The fresh bitmap holds no panels, hence both are invalidated.
    LinkStacks();
    m_upper.Invalidate();
    m_lower.Invalidate();
}

// Both stacks share the canvas, bitmap, axis and cursors and differ only in their pair of scroll
// bars. Must run again after the canvas, the recorder or the options change; after a detach it
// hands them null for the last two.
void CRecorderView::LinkStacks()
{
    m_upper.Attach({m_panelCanvas.get(), &m_panelBitmap, m_options, m_recorder, &m_axis, m_stackBars[0],
                    m_stackBars[1], &m_cursors});
    m_lower.Attach({m_panelCanvas.get(), &m_panelBitmap, m_options, m_recorder, &m_axis, m_stackBars[2],
                    m_stackBars[3], &m_cursors});
}

// The checks come before any member is changed. After them the order matters: the bitmaps and
// links must stand before the layout, and the layout gives the axis its geometry before the
// default panels are built and the range is set.
bool CRecorderView::AttachRecord(CRecorder* recorder, const CRecorderOptions* options)
{
    // A failed attach keeps nothing: the view stays detached.
    if (!m_panelCanvas) {
        ShowViewError("Display init error!");
        return false;
    }
    if (!recorder) {
        ShowViewError("Recorder error!");
        return false;
    }
    if (!options) {
        ShowViewError("Recorder settings error!");
        return false;
    }
    // A record shown again over the one shown builds its layout afresh, not on top of the old.
    if (IsAttached())
        DetachRecord();
    // Both pointers are borrowed: the view never deletes them, and they must stay valid until
    // DetachRecord.
    m_recorder = recorder;
    m_options = options;
    // The recorder's times are scaled by a thousandth for the axis: a duration of 2500 becomes
    // 2.5.
    m_duration = static_cast<double>(recorder->GetDuration()) * 0.001;
    m_preTrigger = static_cast<double>(recorder->GetPreTriggerTime()) * 0.001;
    CreateBitmaps(size());
    // CreateBitmaps returns before linking when the size has not changed, so the new recorder and
    // options are passed on here in any case.
    LinkStacks();
    LayoutWindows();
    m_axis.ShowAll();
    UpdateTimeBar();
    m_upper.BuildDefaultLayout(true);
    m_lower.BuildDefaultLayout(false);
    ShowAll();
    // The split is fitted to the number of lower panels at the next paint, not here.
    m_layoutPending = true;
    return true;
}

// The stacks are cleared while they are still linked to the record; only then are the pointers
// dropped and the stacks linked again, so that they are handed null instead of the old record.
// Works on a detached view too. The focus pane and the caption drawing stay set.
void CRecorderView::DetachRecord()
{
    m_upper.Clear();
    m_lower.Clear();
    for (auto& cursor : m_cursors)
        cursor.reset();
    m_recorder = nullptr;
    m_options = nullptr;
    LinkStacks();
    m_duration = m_preTrigger = 0;
    m_layoutPending = m_printing = m_locked = false;
    m_splitGrabbed = m_splitHot = m_leftDown = m_cursorsDragged = false;
    m_mouse = {-1, -1};
    m_mouseTime = 0;
    m_band = {};
    m_timePosition = 0;
    m_layout.SetSplitPercent(CRecordViewLayout::kInitialPercent);
    update();
    m_timeBar->hide();
    for (CStackScrollBarWidget* bar : m_stackBars)
        bar->hide();
}

// When the layout turns the client area down, nothing is moved and the former geometry stays. The
// stacks, cursors, time bar and axis all take their places from one layout pass and so must be
// updated together.
void CRecorderView::LayoutWindows()
{
    if (!m_layout.Layout(ClientRect(), m_timeBar->sizeHint().height()))
        return;
    PlaceStacks();
    const Rect& bar = m_layout.TimeBar();
    m_timeBar->setGeometry(bar.left, bar.top, bar.Width(), bar.Height());
    m_timeBar->show();
    const Rect& inner = m_layout.Inner();
    // The axis gets the middle column of the inner rectangle and a width 10 pixels short of it: a
    // left of 20 and a width of 600 give 320 and 590.
    m_axis.SetGeometry(m_duration, m_preTrigger, inner.left + inner.Width() / 2, inner.Width() - 10);
    UpdateTimeBar();
    update();
}

void CRecorderView::PlaceStacks()
{
    m_upper.SetRect(m_layout.UpperStack());
    m_lower.SetRect(m_layout.LowerStack());
    // Existing cursors keep their own chart rectangle and need the new one; a cursor added later
    // gets it on construction.
    for (auto& cursor : m_cursors)
        if (cursor)
            cursor->SetRect(m_layout.Chart());
}

void CRecorderView::SetSplit(int y)
{
    if (m_layout.SetSplit(y))
        LayoutWindows();
}

// Runs once for each attach, as the flag is cleared before anything can return. With 5 lower
// panels and an inner height of 600, 130 is below 200, so the split goes 130 pixels above the
// inner bottom. With 10 panels, 260 is not below 200 and the split stays where it is.
void CRecorderView::FirstPaintLayout()
{
    m_layoutPending = false;
    if (!m_layout.IsValid())
        return;
    const int n = std::min(m_lower.GetPanelCount(), kFirstPaintLowerPanels);
    if (n == 0)
        SetSplit(m_layout.Client().bottom);
    else if (kFirstPaintRowHeight * n < m_layout.Inner().Height() / 3)
        SetSplit(m_layout.Inner().bottom - kFirstPaintRowHeight * n);
}

// The bar counts in minor steps of the axis. With a step of 0.25, a pre-trigger of 0.5, a duration
// of 2.5 and a span of 1, the range is -2 to 12 and the page is 4. A step that is zero, negative
// or not a number leaves the bar alone, which also avoids the division.
void CRecorderView::UpdateTimeBar()
{
    const double m = m_axis.GetMinorStep();
    if (!(m > 0))
        return;
    const double span = m_axis.GetSpan();
    {
        // Without the blocker, setting the bar would call OnTimeScroll, which would pull the
        // centre of the axis to a whole number of steps.
        const QSignalBlocker blocker(m_timeBar);
        m_timeBar->setRange(static_cast<int>(std::trunc(-m_preTrigger / m)),
                            static_cast<int>(std::trunc((m_duration - m_preTrigger + span) / m)));
        m_timeBar->setPageStep(static_cast<int>(std::trunc(span / m)));
        m_timeBar->setValue(static_cast<int>(std::trunc(m_axis.GetCentreTime() / m)));
    }
    // Read back from the bar, since it limits the value to its range; OnTimeScroll compares
    // against this.
    m_timePosition = m_timeBar->value();
    if (m_focusPane)
        m_focusPane->setFocus();
}

// Position 6 at a step of 0.25 centres the axis on 1.5. The bar already stands at the new place,
// so the stacks are repainted without UpdateTimeBar.
void CRecorderView::OnTimeScroll(int position)
{
    if (position == m_timePosition)
        return;
    m_timePosition = position;
    m_axis.SetCentreTime(m_axis.GetMinorStep() * position);
    RepaintStacks();
}

// All four stack bars end here and the sender is not looked at, so both stacks are laid out again.
void CRecorderView::OnStackScroll()
{
    if (!IsLoaded())
        return;
    m_upper.RefreshLayout();
    m_lower.RefreshLayout();
    update();
}

void CRecorderView::RepaintStacks()
{
    m_upper.Invalidate();
    m_lower.Invalidate();
    update();
}

// Use this after the axis has changed, as it also brings the time bar into line; RepaintStacks is
// enough when only the panels have.
void CRecorderView::Refresh()
{
    m_upper.Invalidate();
    m_lower.Invalidate();
    UpdateTimeBar();
    update();
}

void CRecorderView::AddDisplay(bool upper)
{
    (upper ? m_upper : m_lower).AddPanel();
    update();
}

// Moves the empty slots to the end and orders the rest by time: 5, empty, 2 becomes 2, 5, empty.
// The partition must come first, because the comparison dereferences both slots. The cursor
// distances are drawn between neighbouring slots and rely on this order.
void CRecorderView::SortCursors()
{
    std::stable_partition(m_cursors.begin(), m_cursors.end(), [](const auto& c) { return c != nullptr; });
    const auto end = std::find(m_cursors.begin(), m_cursors.end(), nullptr);
    std::stable_sort(m_cursors.begin(), end, [](const auto& a, const auto& b) { return a->GetTime() < b->GetTime(); });
}

void CRecorderView::CursorsChanged()
{
    m_upper.OnCursorsChanged();
    m_lower.OnCursorsChanged();
}

// Puts the new cursor at the time under the middle column of the inner rectangle. Returns false
// and changes nothing when no slot is free.
bool CRecorderView::AddCursor()
{
    const auto free = std::find(m_cursors.begin(), m_cursors.end(), nullptr);
    if (free == m_cursors.end())
        return false;
    const Rect& inner = m_layout.Inner();
    *free = std::make_unique<CRecordCursor>(&m_axis, m_axis.PixelToTime(inner.left + inner.Width() / 2),
                                            m_layout.Chart());
    SortCursors();
    Refresh();
    CursorsChanged();
    return true;
}

void CRecorderView::DeleteCursors()
{
    bool any = false;
    for (auto& cursor : m_cursors) {
        any = any || cursor != nullptr;
        cursor.reset();
    }
    if (!any)
        return;
    SortCursors();
    Refresh();
    CursorsChanged();
}

void CRecorderView::GotoTrigger()
{
    m_axis.SetCentreTime(0);
    Refresh();
}

// The trigger is time zero, so the record runs from minus the pre-trigger time to the duration
// less that time. For 2.5 and 0.5 this is -0.5 to 2, with its centre at 0.75.
void CRecorderView::ShowAll()
{
    m_axis.SetSpan(m_duration);
    m_axis.SetCentreTime((m_duration - 2 * m_preTrigger) / 2);
    Refresh();
}

void CRecorderView::Spread(std::optional<int> pixel)
{
    m_axis.Spread(pixel);
    Refresh();
}

void CRecorderView::Shrink(std::optional<int> pixel)
{
    m_axis.Shrink(pixel);
    Refresh();
}

void CRecorderView::OnDeleteSelected()
{
    m_upper.DeleteSelected();
    m_lower.DeleteSelected();
    // With no lower panels left, the split drops to kSplitEdge pixels above the inner bottom,
    // which gives the room to the upper stack.
    if (m_lower.GetPanelCount() == 0)
        SetSplit(m_layout.Inner().bottom - CRecordViewLayout::kSplitEdge);
    RepaintStacks();
}

void CRecorderView::OnZoomSelected(bool zoomIn)
{
    // The lower stack is asked only when the upper one returns false. Both are called again with
    // true only when neither took the zoom.
    if (!m_upper.ZoomSelectedY(zoomIn, false) && !m_lower.ZoomSelectedY(zoomIn, false)) {
        m_upper.ZoomSelectedY(zoomIn, true);
        m_lower.ZoomSelectedY(zoomIn, true);
    }
    RepaintStacks();
}

void CRecorderView::OnResetAll()
{
    // DetachRecord sets both members to null, so they are copied first.
    CRecorder* recorder = m_recorder;
    const CRecorderOptions* options = m_options;
    DetachRecord();
    if (!recorder)
        return;
    recorder->ShowRecord();
    // Without panes wired to the holder (a view on its own) the view attaches itself.
    if (!IsAttached())
        AttachRecord(recorder, options);
}

void CRecorderView::OnClearAll()
{
    m_upper.ClearAll();
    m_lower.ClearAll();
    RepaintStacks();
}

void CRecorderView::OnScaleToFit()
{
    if (!m_upper.FitSelected() && !m_lower.FitSelected()) {
        m_upper.FitAll();
        m_lower.FitAll();
    }
    Refresh();
}

// A detached view skips this, since AttachRecord takes the current size itself.
void CRecorderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!IsAttached())
        return;
    CreateBitmaps(size());
    LayoutWindows();
}

void CRecorderView::paintEvent(QPaintEvent* event)
{
    if (m_layoutPending && IsAttached())
        FirstPaintLayout();
    const QRect r = event->rect().intersected(QRect(0, 0, m_composition.Width(), m_composition.Height()));
    // QRect::right and bottom name the last pixel inside, while Rect ends one past it: a left of
    // 10 and a width of 5 give 14 here and 15 there.
    const Rect update{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    {
        // The canvas lives only in this block, so it has let go of the bitmap before the image is
        // copied to the screen.
        platform::CPainterCanvas canvas(m_composition);
        canvas.FillSolidRect(update, platform::kWhite);
        OnDraw(canvas, update);
    }
    QPainter painter(this);
    painter.drawImage(r, m_composition.Image(), r);
    for (const QRect& rest : QRegion(event->rect()) - QRegion(r))
        painter.fillRect(rest, palette().window());
}
