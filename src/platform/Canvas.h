#pragma once
// The device context every page, chart and view draws through, in logical coordinates:
// - text is placed by the top left of its character cell;
// - rectangles, ellipses, chords and pies cover their rectangle less its right and bottom edge;
// - a line leaves out its end point, and a polyline its last point;
// - a positive font height is the height of the character cell;
// - a dashed or dotted pen wider than one unit draws solid;
// - text backgrounds, hatch gaps and pattern gaps are filled with the background colour only in
//   opaque mode (the default, as is a white background, black text, a black pen, a white brush);
// - selecting a pen, brush or font gives back the one selected before, for the caller to restore.
// The canvas keeps the state and the mapping; an implementation paints (CPainterCanvas) or lists
// the calls (CRecordingCanvas).

#include "platform/Bitmap.h"
#include "platform/CanvasPath.h"
#include "platform/CanvasState.h"
#include "platform/DrawingObjects.h"
#include "platform/TextFormat.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class CTraceLine;

// Raster operations of PatBlt and the bitmap copies.
enum class RasterOp {
    SrcCopy,   // the source
    SrcAnd,    // source AND destination
    SrcPaint,  // source OR destination
    SrcInvert, // source XOR destination
    PatCopy,   // the brush
    PatInvert, // brush XOR destination
    DstInvert, // NOT destination
    Blackness,
    Whiteness,
};

// The rings of a DrawEdge frame: an outer and an inner one, each one unit wide and raised or
// sunken, on the sides asked for.
namespace Edge {
inline constexpr unsigned kRaisedOuter = 0x1;
inline constexpr unsigned kSunkenOuter = 0x2;
inline constexpr unsigned kRaisedInner = 0x4;
inline constexpr unsigned kSunkenInner = 0x8;
inline constexpr unsigned kRaised = kRaisedOuter | kRaisedInner;
inline constexpr unsigned kSunken = kSunkenOuter | kSunkenInner;
inline constexpr unsigned kEtched = kSunkenOuter | kRaisedInner;
inline constexpr unsigned kBump = kRaisedOuter | kSunkenInner;

inline constexpr unsigned kLeft = 0x1;
inline constexpr unsigned kTop = 0x2;
inline constexpr unsigned kRight = 0x4;
inline constexpr unsigned kBottom = 0x8;
inline constexpr unsigned kRect = kLeft | kTop | kRight | kBottom;
inline constexpr unsigned kAdjust = 0x2000; // the rectangle shrinks to the inside of the frame
} // namespace Edge

// Colours DrawEdge draws with.
inline constexpr Colour kEdgeHighlight{255, 255, 255};
inline constexpr Colour kEdgeLight{227, 227, 227};
inline constexpr Colour kEdgeShadow{160, 160, 160};
inline constexpr Colour kEdgeDarkShadow{105, 105, 105};

enum class ArcKind { Arc, Chord, Pie };

class CCanvas {
public:
    CCanvas() = default;
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;
    virtual ~CCanvas() = default;

    // Objects, colours and modes. Each setter returns what was set before.
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);
    Font SelectFont(const Font& font);
    const Pen& GetPen() const { return State().pen; }
    const Brush& GetBrush() const { return State().brush; }
    const Font& GetFont() const { return State().font; }
    Colour SetTextColor(Colour colour);
    Colour GetTextColor() const { return State().textColour; }
    Colour SetBkColor(Colour colour);
    Colour GetBkColor() const { return State().bkColour; }
    BkMode SetBkMode(BkMode mode);
    BkMode GetBkMode() const { return State().bkMode; }
    FillMode SetPolyFillMode(FillMode mode);

    // The whole state (objects, colours, modes, position, mapping, clip).
    int SaveDC();
    bool RestoreDC(int level);

    // Mapping from logical to device units. In the isotropic mode set the window extent before
    // the viewport extent: the viewport extent is then fitted to one scale for both axes.
    MapMode SetMapMode(MapMode mode);
    MapMode GetMapMode() const { return State().mapping.mode; }
    Point SetWindowOrg(Point origin);
    Point SetViewportOrg(Point origin);
    Point OffsetViewportOrg(int dx, int dy);
    Size SetWindowExt(Size extent);
    Size SetViewportExt(Size extent);
    Point GetWindowOrg() const { return State().mapping.windowOrg; }
    Point GetViewportOrg() const { return State().mapping.viewportOrg; }
    Size GetWindowExt() const { return State().mapping.windowExt; }
    Size GetViewportExt() const { return State().mapping.viewportExt; }
    Point LPtoDP(Point logical) const { return State().mapping.ToDevice(logical); }
    Point DPtoLP(Point device) const { return State().mapping.ToLogical(device); }
    Rect LPtoDP(const Rect& logical) const { return State().mapping.ToDevice(logical); }
    Rect DPtoLP(const Rect& device) const { return State().mapping.ToLogical(device); }

    // Clipping, in logical units at the time of the call. SelectClipRect(none) removes the clip.
    void SelectClipRect(const std::optional<Rect>& rect);
    void IntersectClipRect(const Rect& rect);
    void ExcludeClipRect(const Rect& rect);
    // The smallest rectangle around what may be drawn.
    Rect GetClipBox() const;

    // Lines with the pen.
    Point MoveTo(Point p);
    Point GetCurrentPosition() const { return State().position; }
    void LineTo(Point p);
    void Polyline(std::span<const Point> points);
    // LineTo each point in turn, in one call: the same pixels, the position left at the last point.
    void PolylineTo(std::span<const Point> points);

    // Shapes: outlined with the pen, filled with the brush.
    void Rectangle(const Rect& rect);
    void RoundRect(const Rect& rect, Size corner);
    void Ellipse(const Rect& rect);
    // Counter-clockwise along the ellipse of `rect` from where the line from its centre to
    // `start` meets it to where the line to `end` does; a chord closes with a straight line, a
    // pie with two lines to the centre. An arc is not filled.
    void Arc(const Rect& rect, Point start, Point end);
    void Chord(const Rect& rect, Point start, Point end);
    void Pie(const Rect& rect, Point start, Point end);
    void Polygon(std::span<const Point> points);
    void FillPath(const CCanvasPath& path);
    void StrokePath(const CCanvasPath& path);
    void StrokeAndFillPath(const CCanvasPath& path);

    // Areas, without the pen.
    void FillRect(const Rect& rect, const Brush& brush);
    void FillSolidRect(const Rect& rect, Colour colour);
    void PatBlt(const Rect& rect, RasterOp op);
    void InvertRect(const Rect& rect);
    // A three-dimensional frame of the `edge` rings on `sides` (Edge::...); with Edge::kAdjust the
    // rectangle becomes its inside.
    void DrawEdge(Rect& rect, unsigned edge, unsigned sides);

    // Pixels: the colour before, or none outside the device (or on a device that cannot be read).
    std::optional<Colour> SetPixel(Point p, Colour colour);
    std::optional<Colour> GetPixel(Point p) const;

    // Bitmaps: an icon at its own size with its transparency; copies with a raster operation.
    void DrawIcon(Point topLeft, const CBitmap& icon);
    void BitBlt(const Rect& dest, const CBitmap& source, Point sourceTopLeft, RasterOp op = RasterOp::SrcCopy);
    void StretchBlt(const Rect& dest, const CBitmap& source, const Rect& sourceRect,
                    RasterOp op = RasterOp::SrcCopy);

    // Text in the font, the text colour and the background mode.
    void TextOut(Point topLeft, std::u16string_view text);
    // Text in a rectangle by TextFormat bits; returns the height of the text (with kVCenter or
    // kBottom, from the rectangle's top to the bottom of the text). With kCalcRect nothing is
    // drawn and `rect` is fitted to the text: its width to the widest line, its height to the lines.
    int DrawText(std::u16string_view text, Rect& rect, unsigned format);
    Size GetTextExtent(std::u16string_view text) const;
    TextMetrics GetTextMetrics() const;

    // The device: its size in device pixels and its resolution in pixels per inch.
    virtual Size GetDeviceSize() const = 0;
    virtual Size GetDeviceDpi() const = 0;

protected:
    const CanvasState& State() const { return m_state.Current(); }
    // Grows whenever the mapping or the clip changes, so that an implementation can follow.
    unsigned MappingRevision() const { return m_revision; }

    // Set by an implementation that lists calls; Record then receives each one.
    void SetRecording(bool on) { m_recording = on; }
    virtual void Record(const CTraceLine& line);

    // What an implementation paints, in logical units with the state's objects. The defaults
    // paint nothing.
    virtual void PaintLine(Point from, Point to);
    // Lines from `from` through `points`, each as PaintLine paints it; the default calls PaintLine.
    virtual void PaintLines(Point from, std::span<const Point> points);
    virtual void PaintPolyline(std::span<const Point> points);
    virtual void PaintPolygon(std::span<const Point> points);
    virtual void PaintRectangle(const Rect& rect);
    virtual void PaintRoundRect(const Rect& rect, Size corner);
    virtual void PaintEllipse(const Rect& rect);
    virtual void PaintArc(ArcKind kind, const Rect& rect, Point start, Point end);
    virtual void PaintPath(const CCanvasPath& path, bool stroke, bool fill);
    virtual void PaintFill(const Rect& rect, const Brush& brush);
    virtual void PaintRaster(const Rect& rect, RasterOp op);
    virtual void PaintBitmap(const Rect& dest, const CBitmap& source, const Rect& sourceRect, RasterOp op);
    // One line of text with its cell's top left at `topLeft`, clipped to `clip` as well when given.
    virtual void PaintText(Point topLeft, std::u16string_view text, const std::optional<Rect>& clip);
    virtual std::optional<Colour> PaintPixel(Point p, Colour colour);
    virtual std::optional<Colour> ReadPixel(Point p) const;

    // Measuring in logical units with the state's font.
    virtual TextMetrics MeasureFont(const Font& font) const = 0;
    virtual int MeasureText(const Font& font, std::u16string_view text) const = 0;

private:
    CanvasState& Mutable() { return m_state.Current(); }
    void MappingChanged() { ++m_revision; }
    bool Recording() const { return m_recording; }
    void PaintTextLine(Point topLeft, std::u16string_view text, int underline, const std::optional<Rect>& clip);
    void PaintEdgeRing(const Rect& rect, unsigned sides, Colour topLeft, Colour bottomRight);
    QRegion DeviceArea() const;
    void SetClip(QRegion region);

    CCanvasStateStack m_state;
    unsigned m_revision = 0;
    bool m_recording = false;
};

} // namespace platform
