#pragma once
// One chart panel of the record view: up to 20 traces on one time axis, analog traces as curves
// on a common plot with a value scale each, digital traces as rows of on/off bars below it, and
// the overlays the display options switch on. The panel links its channels, options, time axis,
// the stack's scroll offset and the view's cursors; it owns none of them.

#include "platform/Canvas.h"
#include "records/GraphScaleY.h"
#include "records/RecordCursor.h"

#include <array>
#include <cstdint>
#include <string>

class CRecordChannel;
class CRecorderOptions;
class CTimeAxis;

class CRecordGraph {
public:
    static constexpr int kMaxTraces = 20;
    static constexpr int kDigitalRowHeight = 20;

    CRecordGraph(const CRecorderOptions* options, CTimeAxis* axis, const platform::Rect& rect,
                 const int* scrollOffset, const RecordCursorSlots* cursors);
    virtual ~CRecordGraph() = default;
    CRecordGraph(const CRecordGraph&) = delete;
    CRecordGraph& operator=(const CRecordGraph&) = delete;

    // The chart font of the main window, which every text of the panel is written in.
    void SetFont(const platform::Font& font) { m_font = font; }

    bool AddTrace(CRecordChannel* channel);
    void RemoveTraces();
    void SetRect(const platform::Rect& rect);
    int MoveTo(int top);
    const platform::Rect& GetRect() const { return m_rect; }
    platform::Rect GetScreenRect() const;
    int GetPreferredHeight() const;
    bool IsInPlot(platform::Point p) const;

    // At the linked scroll offset; the reference channel (or none) gives the phasors' zero angle.
    void Draw(platform::CCanvas& dc, bool printing, CRecordChannel* reference);

    bool SelectTraceAt(int x, int y);
    CRecordChannel* GetSelectedChannel() const;
    int GetCurrentTrace() const;
    int GetSelectedTrace() const { return m_selected; }
    void SetPanelSelected(bool on) { m_panelSelected = on; }
    bool IsPanelSelected() const { return m_panelSelected; }

    void UpdateScales();
    bool ZoomY(bool zoomIn, bool onlyShown);
    bool IsBandOnPanel(int bandTop, int bandBottom) const;
    bool ZoomToBand(const platform::Rect& band);
    void UpdateStatistics();

    CRecordChannel* GetTrace(int slot) const { return m_slots[slot].channel; }
    const CGraphScaleY& GetScale(int slot) const { return m_slots[slot].scale; }
    platform::Colour GetColour(int slot) const { return m_slots[slot].colour; }
    int GetAnalogCount() const { return m_analogCount; }
    int GetDigitalCount() const { return m_digitalCount; }
    const platform::Rect& GetAnalogArea() const { return m_analogArea; }
    const platform::Rect& GetDigitalArea() const { return m_digitalArea; }
    int GetDigitalRowHeight() const { return m_rowHeight; }

    // A value with its unit in the precision its magnitude needs, and a non-zero phasor angle
    // (65536 units per turn) in tenths of degrees.
    static std::string FormatValueLabel(const CRecordChannel& channel, double value, int16_t angle);

private:
    struct TraceSlot {
        CRecordChannel* channel = nullptr;
        platform::Colour colour;
        CGraphScaleY scale;
        // The cursors' range held no sample: no overlay for this trace.
        bool noRangeSample = false;
    };
    // The panel's rectangles shifted by the scroll offset for one drawing.
    struct Frame {
        platform::CCanvas& dc;
        bool printing;
        platform::Rect panel;
        platform::Rect analog;
        platform::Rect digital;
        platform::Rect plot;
    };

    bool IsAnalog(int slot) const;
    void Layout();
    int Offset() const { return m_scrollOffset ? *m_scrollOffset : 0; }
    int LastOccupiedSlot() const;
    void UnifyUnit(int first);
    void AlignZeroLines();

    void DrawBackground(Frame& f) const;
    void DrawTimeGrid(Frame& f) const;
    void DrawValueAxis(Frame& f) const;
    void DrawOverlayLines(Frame& f) const;
    void DrawOverlayTexts(Frame& f) const;
    void DrawAnalogTraces(Frame& f) const;
    void DrawCurve(Frame& f, const TraceSlot& slot) const;
    void DrawDigitalTraces(Frame& f) const;
    void DrawPhasors(Frame& f, CRecordChannel* reference) const;
    void DrawPhasor(Frame& f, const TraceSlot& slot, int x, double timeMs, int16_t referenceAngle) const;
    void DrawCursorValues(Frame& f) const;

    const CRecorderOptions* m_options;
    CTimeAxis* m_axis;
    const int* m_scrollOffset;
    const RecordCursorSlots* m_cursors;
    std::array<TraceSlot, kMaxTraces> m_slots;
    platform::Font m_font;
    int m_selected = -1;
    bool m_panelSelected = false;
    int m_analogCount = 0;
    int m_digitalCount = 0;
    platform::Rect m_rect;
    platform::Rect m_givenRect;
    platform::Rect m_analogArea;
    platform::Rect m_digitalArea;
    int m_rowHeight = 0;
};
