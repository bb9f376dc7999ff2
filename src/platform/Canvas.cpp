/*
 * Keeps a canvas's drawing state in the manner of GDI and passes drawing calls on to Paint
 * functions, whose versions here paint nothing. A public call that draws or changes state first
 * records itself with its arguments as given, then updates the state, then calls the Paint
 * function if there is something to paint. Shapes reach these functions in logical coordinates
 * with normalised rectangles, while the clip is kept as a region in device coordinates. State
 * setters return the old value, so a caller can put it back.
 */
#include "platform/Canvas.h"

#include "platform/CanvasTrace.h"
#include "platform/TextLayout.h"

#include <QRect>

#include <utility>

namespace platform {
namespace {

// These names, like those of the raster operations below, become part of the recorded drawing, so
// changing one changes the record. A value outside the enumeration is recorded as "?".
std::string_view MapModeName(MapMode mode)
{
    switch (mode) {
    case MapMode::Text: return "text";
    case MapMode::Isotropic: return "isotropic";
    case MapMode::Anisotropic: return "anisotropic";
    }
    return "?";
}

std::string_view RasterOpName(RasterOp op)
{
    switch (op) {
    case RasterOp::SrcCopy: return "srccopy";
    case RasterOp::SrcAnd: return "srcand";
    case RasterOp::SrcPaint: return "srcpaint";
    case RasterOp::SrcInvert: return "srcinvert";
    case RasterOp::PatCopy: return "patcopy";
    case RasterOp::PatInvert: return "patinvert";
    case RasterOp::DstInvert: return "dstinvert";
    case RasterOp::Blackness: return "blackness";
    case RasterOp::Whiteness: return "whiteness";
    }
    return "?";
}

// The right and bottom edges of a Rect lie just outside it: {10, 10, 20, 20} becomes a QRect of
// size 10 x 10 that covers the pixels 10 to 19.
QRect ToQRect(const Rect& r)
{
    const Rect n = r.Normalized();
    return QRect(n.left, n.top, n.Width(), n.Height());
}

Rect FromQRect(const QRect& r)
{
    // The far edges are computed from the size because QRect::right() and bottom() name the last
    // pixel inside: for left 10 and width 10, right() is 19 but the Rect needs 20.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

void CCanvas::Record(const CTraceLine&) {}

// --- objects, colours, modes --------------------------------------------------------------------

Pen CCanvas::SelectPen(const Pen& pen)
{
    // The line is built only while recording, so ordinary drawing does not pay for the formatting.
    // The same test opens the other recorded calls.
    if (Recording())
        Record(CTraceLine("SelectPen") << pen);
    return std::exchange(Mutable().pen, pen);
}

Brush CCanvas::SelectBrush(const Brush& brush)
{
    if (Recording())
        Record(CTraceLine("SelectBrush") << brush);
    return std::exchange(Mutable().brush, brush);
}

Font CCanvas::SelectFont(const Font& font)
{
    if (Recording())
        Record(CTraceLine("SelectFont") << font);
    return std::exchange(Mutable().font, font);
}

Colour CCanvas::SetTextColor(Colour colour)
{
    if (Recording())
        Record(CTraceLine("SetTextColor") << colour);
    return std::exchange(Mutable().textColour, colour);
}

Colour CCanvas::SetBkColor(Colour colour)
{
    if (Recording())
        Record(CTraceLine("SetBkColor") << colour);
    return std::exchange(Mutable().bkColour, colour);
}

BkMode CCanvas::SetBkMode(BkMode mode)
{
    if (Recording())
        Record(CTraceLine("SetBkMode") << (mode == BkMode::Opaque ? "opaque" : "transparent"));
    return std::exchange(Mutable().bkMode, mode);
}

FillMode CCanvas::SetPolyFillMode(FillMode mode)
{
    if (Recording())
        Record(CTraceLine("SetPolyFillMode") << (mode == FillMode::Winding ? "winding" : "alternate"));
    return std::exchange(Mutable().fillMode, mode);
}

int CCanvas::SaveDC()
{
    if (Recording())
        Record(CTraceLine("SaveDC"));
    return m_state.Save();
}

bool CCanvas::RestoreDC(int level)
{
    if (Recording())
        Record(CTraceLine("RestoreDC") << level);
    const bool restored = m_state.Restore(level);
    // The restored state can bring back another mapping and another clip, so what depends on them
    // must be told. A failed restore changes nothing and needs no notice.
    if (restored)
        MappingChanged();
    return restored;
}

// --- mapping -------------------------------------------------------------------------------------

MapMode CCanvas::SetMapMode(MapMode mode)
{
    if (Recording())
        Record(CTraceLine("SetMapMode") << MapModeName(mode));
    CanvasMapping& m = Mutable().mapping;
    const MapMode old = std::exchange(m.mode, mode);
    // In text mode one logical unit is one device unit, so the extents go back to 1:1; the origins
    // stay. As the extent setters ignore calls in this mode, a caller must set the mode before the
    // extents.
    if (mode == MapMode::Text) {
        m.windowExt = {1, 1};
        m.viewportExt = {1, 1};
    }
    // The isotropic mode uses one scale for both axes, which depends on the mode and on both
    // extents, so this follows a change to any of them.
    m.AdjustIsotropic();
    MappingChanged();
    return old;
}

Point CCanvas::SetWindowOrg(Point origin)
{
    if (Recording())
        Record(CTraceLine("SetWindowOrg") << origin);
    MappingChanged();
    return std::exchange(Mutable().mapping.windowOrg, origin);
}

Point CCanvas::SetViewportOrg(Point origin)
{
    if (Recording())
        Record(CTraceLine("SetViewportOrg") << origin);
    MappingChanged();
    return std::exchange(Mutable().mapping.viewportOrg, origin);
}

Point CCanvas::OffsetViewportOrg(int dx, int dy)
{
    if (Recording())
        Record(CTraceLine("OffsetViewportOrg") << dx << dy);
    Point& origin = Mutable().mapping.viewportOrg;
    // The reference points into the state, so the old origin must be copied before the next line
    // overwrites it.
    const Point old = origin;
    origin = {origin.x + dx, origin.y + dy};
    MappingChanged();
    return old;
}

// Extents matter only in the isotropic and anisotropic modes; the others ignore them.
Size CCanvas::SetWindowExt(Size extent)
{
    if (Recording())
        Record(CTraceLine("SetWindowExt") << extent);
    CanvasMapping& m = Mutable().mapping;
    const Size old = m.windowExt;
    // The window extent is a divisor in the mapping, so zero is refused here. The caller gets the
    // current extent back either way and can't tell a refused call from an accepted one by the
    // result.
    if (m.mode == MapMode::Text || extent.cx == 0 || extent.cy == 0)
        return old;
    m.windowExt = extent;
    m.AdjustIsotropic();
    MappingChanged();
    return old;
}

// The viewport extent is the device side of the scale: in anisotropic mode, a window extent of
// 1000 and a viewport extent of 500 map a logical length of 200 to 100 device units.
Size CCanvas::SetViewportExt(Size extent)
{
    if (Recording())
        Record(CTraceLine("SetViewportExt") << extent);
    CanvasMapping& m = Mutable().mapping;
    const Size old = m.viewportExt;
    if (m.mode == MapMode::Text || extent.cx == 0 || extent.cy == 0)
        return old;
    m.viewportExt = extent;
    m.AdjustIsotropic();
    MappingChanged();
    return old;
}

// --- clipping ------------------------------------------------------------------------------------

QRegion CCanvas::DeviceArea() const
{
    // Stands in for the clip when none is set, so that a rectangle can be intersected with or cut
    // out of a real region.
    const Size s = GetDeviceSize();
    return QRegion(0, 0, s.cx, s.cy);
}

// The region must already be in device coordinates. A new clip is announced through the same call
// as a new mapping.
void CCanvas::SetClip(QRegion region)
{
    Mutable().clip = std::move(region);
    MappingChanged();
}

void CCanvas::SelectClipRect(const std::optional<Rect>& rect)
{
    if (Recording()) {
        if (rect)
            Record(CTraceLine("SelectClipRect") << *rect);
        else
            Record(CTraceLine("SelectClipRect") << "none");
    }
    // No rectangle means no clip at all. An empty rectangle is different: it sets an empty region,
    // and that shuts out all drawing.
    if (!rect) {
        Mutable().clip.reset();
        MappingChanged();
        return;
    }
    // Converted with the mapping of this moment, so a later change of origin or extents does not
    // move the clip. Corners that swap under a mirrored axis are put in order by ToQRect.
    SetClip(QRegion(ToQRect(LPtoDP(*rect))));
}

void CCanvas::IntersectClipRect(const Rect& rect)
{
    if (Recording())
        Record(CTraceLine("IntersectClipRect") << rect);
    const QRegion current = State().clip.value_or(DeviceArea());
    SetClip(current.intersected(ToQRect(LPtoDP(rect))));
}

void CCanvas::ExcludeClipRect(const Rect& rect)
{
    if (Recording())
        Record(CTraceLine("ExcludeClipRect") << rect);
    const QRegion current = State().clip.value_or(DeviceArea());
    // On an unclipped 100 x 100 device in text mode, excluding {0, 0, 100, 20} leaves the rows 20
    // to 99.
    SetClip(current.subtracted(ToQRect(LPtoDP(rect))));
}

// Gives the bounding rectangle of the clip in logical units. A clip with holes or of several parts
// is smaller than this box, so a point inside the box can still be clipped away.
Rect CCanvas::GetClipBox() const
{
    const QRegion area = State().clip.value_or(DeviceArea());
    return DPtoLP(FromQRect(area.boundingRect()));
}

// --- lines and shapes ----------------------------------------------------------------------------

Point CCanvas::MoveTo(Point p)
{
    if (Recording())
        Record(CTraceLine("MoveTo") << p);
    return std::exchange(Mutable().position, p);
}

void CCanvas::LineTo(Point p)
{
    if (Recording())
        Record(CTraceLine("LineTo") << p);
    // The position moves even with a null pen, so that the next line starts at the right place.
    const Point from = std::exchange(Mutable().position, p);
    if (!State().pen.IsNull())
        PaintLine(from, p);
}

void CCanvas::PolylineTo(std::span<const Point> points)
{
    if (Recording())
        Record(CTraceLine("PolylineTo") << points);
    // back() of an empty span is undefined; without points the position stays where it is.
    if (points.empty())
        return;
    const Point from = std::exchange(Mutable().position, points.back());
    if (!State().pen.IsNull())
        PaintLines(from, points);
}

// Unlike PolylineTo this neither starts from the current position nor moves it, so a single point
// makes no line.
void CCanvas::Polyline(std::span<const Point> points)
{
    if (Recording())
        Record(CTraceLine("Polyline") << points);
    if (points.size() >= 2 && !State().pen.IsNull())
        PaintPolyline(points);
}

void CCanvas::Rectangle(const Rect& rect)
{
    if (Recording())
        Record(CTraceLine("Rectangle") << rect);
    // The pen is not tested here as it is for lines: a shape without an outline can still be
    // filled by the brush.
    PaintRectangle(rect.Normalized());
}

void CCanvas::RoundRect(const Rect& rect, Size corner)
{
    if (Recording())
        Record(CTraceLine("RoundRect") << rect << corner);
    PaintRoundRect(rect.Normalized(), corner);
}

void CCanvas::Ellipse(const Rect& rect)
{
    if (Recording())
        Record(CTraceLine("Ellipse") << rect);
    PaintEllipse(rect.Normalized());
}

void CCanvas::Arc(const Rect& rect, Point start, Point end)
{
    if (Recording())
        Record(CTraceLine("Arc") << rect << start << end);
    // An arc is an outline without an area, so a null pen leaves nothing to paint; chords and pies
    // enclose an area and are passed on regardless.
    if (!State().pen.IsNull())
        PaintArc(ArcKind::Arc, rect.Normalized(), start, end);
}

void CCanvas::Chord(const Rect& rect, Point start, Point end)
{
    if (Recording())
        Record(CTraceLine("Chord") << rect << start << end);
    PaintArc(ArcKind::Chord, rect.Normalized(), start, end);
}

void CCanvas::Pie(const Rect& rect, Point start, Point end)
{
    if (Recording())
        Record(CTraceLine("Pie") << rect << start << end);
    PaintArc(ArcKind::Pie, rect.Normalized(), start, end);
}

void CCanvas::Polygon(std::span<const Point> points)
{
    if (Recording())
        Record(CTraceLine("Polygon") << points);
    if (points.size() >= 2)
        PaintPolygon(points);
}

void CCanvas::FillPath(const CCanvasPath& path)
{
    if (Recording())
        Record(CTraceLine("FillPath") << path);
    // The two flags are stroke and fill, in that order.
    PaintPath(path, false, true);
}

void CCanvas::StrokePath(const CCanvasPath& path)
{
    if (Recording())
        Record(CTraceLine("StrokePath") << path);
    PaintPath(path, true, false);
}

void CCanvas::StrokeAndFillPath(const CCanvasPath& path)
{
    if (Recording())
        Record(CTraceLine("StrokeAndFillPath") << path);
    PaintPath(path, true, true);
}

// --- areas ---------------------------------------------------------------------------------------

void CCanvas::FillRect(const Rect& rect, const Brush& brush)
{
    // Fills with the brush passed in; the selected brush is neither used nor changed.
    if (Recording())
        Record(CTraceLine("FillRect") << rect << brush);
    PaintFill(rect.Normalized(), brush);
}

void CCanvas::FillSolidRect(const Rect& rect, Colour colour)
{
    if (Recording())
        Record(CTraceLine("FillSolidRect") << rect << colour);
    // The state's background colour stays as it was.
    PaintFill(rect.Normalized(), Brush::Solid(colour));
}

void CCanvas::PatBlt(const Rect& rect, RasterOp op)
{
    if (Recording())
        Record(CTraceLine("PatBlt") << rect << RasterOpName(op));
    // Copying the pattern is a plain fill with the selected brush, so it shares the path of
    // FillRect; the other operations go to PaintRaster.
    if (op == RasterOp::PatCopy)
        PaintFill(rect.Normalized(), State().brush);
    else
        PaintRaster(rect.Normalized(), op);
}

void CCanvas::InvertRect(const Rect& rect)
{
    if (Recording())
        Record(CTraceLine("InvertRect") << rect);
    PaintRaster(rect.Normalized(), RasterOp::DstInvert);
}

// Paints a ring one unit wide. The left and top strips stop one short, and the right and bottom
// strips own the shared corners: for {0, 0, 10, 10} the left strip covers rows 0 to 8, and (0, 9)
// takes the bottom colour. With the left side alone, row 9 therefore stays unpainted.
void CCanvas::PaintEdgeRing(const Rect& r, unsigned sides, Colour topLeft, Colour bottomRight)
{
    if (sides & Edge::kLeft)
        PaintFill({r.left, r.top, r.left + 1, r.bottom - 1}, Brush::Solid(topLeft));
    if (sides & Edge::kTop)
        PaintFill({r.left, r.top, r.right - 1, r.top + 1}, Brush::Solid(topLeft));
    if (sides & Edge::kRight)
        PaintFill({r.right - 1, r.top, r.right, r.bottom}, Brush::Solid(bottomRight));
    if (sides & Edge::kBottom)
        PaintFill({r.left, r.bottom - 1, r.right, r.bottom}, Brush::Solid(bottomRight));
}

// Draws up to two nested rings, the outer one first, since the inner one is placed in the
// rectangle left over. Where both the raised and the sunken bit of a ring are set, raised wins.
void CCanvas::DrawEdge(Rect& rect, unsigned edge, unsigned sides)
{
    if (Recording())
        Record((CTraceLine("DrawEdge") << rect).Hex(edge).Hex(sides));
    Rect r = rect.Normalized();
    if (edge & (Edge::kRaisedOuter | Edge::kSunkenOuter)) {
        if (edge & Edge::kRaisedOuter)
            PaintEdgeRing(r, sides, kEdgeLight, kEdgeDarkShadow);
        else
            PaintEdgeRing(r, sides, kEdgeShadow, kEdgeHighlight);
        // All four sides move in, even when `sides` names only some of them.
        r = r.Inflate(-1, -1);
    }
    if (edge & (Edge::kRaisedInner | Edge::kSunkenInner)) {
        if (edge & Edge::kRaisedInner)
            PaintEdgeRing(r, sides, kEdgeHighlight, kEdgeShadow);
        else
            PaintEdgeRing(r, sides, kEdgeDarkShadow, kEdgeLight);
        r = r.Inflate(-1, -1);
    }
    // The caller's rectangle changes only on request, to the space inside the rings: {0, 0, 20,
    // 20} with both rings becomes {2, 2, 18, 18}.
    if (sides & Edge::kAdjust)
        rect = r;
}

std::optional<Colour> CCanvas::SetPixel(Point p, Colour colour)
{
    if (Recording())
        Record(CTraceLine("SetPixel") << p << colour);
    return PaintPixel(p, colour);
}

// Reading draws nothing, so it is not recorded. A canvas that keeps the default ReadPixel gives no
// colour, so the caller must be ready for an empty result.
std::optional<Colour> CCanvas::GetPixel(Point p) const { return ReadPixel(p); }

// --- bitmaps -------------------------------------------------------------------------------------

void CCanvas::DrawIcon(Point topLeft, const CBitmap& icon)
{
    if (Recording())
        Record(CTraceLine("DrawIcon") << topLeft << icon);
    // Tested after the recording, so a null icon still appears in the record.
    if (icon.IsNull())
        return;
    // The destination measures as many logical units as the icon has pixels.
    PaintBitmap({topLeft.x, topLeft.y, topLeft.x + icon.Width(), topLeft.y + icon.Height()}, icon,
                {0, 0, icon.Width(), icon.Height()}, RasterOp::SrcCopy);
}

void CCanvas::BitBlt(const Rect& dest, const CBitmap& source, Point sourceTopLeft, RasterOp op)
{
    if (Recording())
        Record(CTraceLine("BitBlt") << dest << source << sourceTopLeft << RasterOpName(op));
    const Rect d = dest.Normalized();
    // The source area takes its size from the destination, so nothing is stretched: {10, 10, 30,
    // 20} with the source point (5, 0) reads {5, 0, 25, 10}.
    const Rect s{sourceTopLeft.x, sourceTopLeft.y, sourceTopLeft.x + d.Width(), sourceTopLeft.y + d.Height()};
    // The operations in this and the next branch need no source pixels, so they work with a null
    // bitmap too; the rest paint nothing without one.
    if (op == RasterOp::PatCopy)
        PaintFill(d, State().brush);
    else if (op == RasterOp::PatInvert || op == RasterOp::DstInvert || op == RasterOp::Blackness ||
             op == RasterOp::Whiteness)
        PaintRaster(d, op);
    else if (!source.IsNull())
        PaintBitmap(d, source, s, op);
}

void CCanvas::StretchBlt(const Rect& dest, const CBitmap& source, const Rect& sourceRect, RasterOp op)
{
    if (Recording())
        Record(CTraceLine("StretchBlt") << dest << source << sourceRect << RasterOpName(op));
    if (!source.IsNull())
        PaintBitmap(dest.Normalized(), source, sourceRect.Normalized(), op);
}

// --- text ----------------------------------------------------------------------------------------

TextMetrics CCanvas::GetTextMetrics() const { return MeasureFont(State().font); }

Size CCanvas::GetTextExtent(std::u16string_view text) const
{
    // The height is the font's line height whatever the text holds, so even an empty text has a
    // height.
    return {MeasureText(State().font, text), MeasureFont(State().font).height};
}

// Paints background, text and underline in that order; a later background would cover the text.
// `underline` is the index of a UTF-16 unit, and -1, or any index outside the text, draws no line.
void CCanvas::PaintTextLine(Point topLeft, std::u16string_view text, int underline,
                            const std::optional<Rect>& clip)
{
    const Font& font = State().font;
    const TextMetrics metrics = MeasureFont(font);
    // The background box is parallel to the axes and would not fit turned text, so text with an
    // escapement gets none.
    if (State().bkMode == BkMode::Opaque && font.escapement == 0 && !text.empty()) {
        Rect box{topLeft.x, topLeft.y, topLeft.x + MeasureText(font, text), topLeft.y + metrics.height};
        // PaintFill takes no clip rectangle, so the box is cut down here; when the two don't
        // overlap it ends up empty and is skipped below.
        if (clip)
            box = {std::max(box.left, clip->left), std::max(box.top, clip->top), std::min(box.right, clip->right),
                   std::min(box.bottom, clip->bottom)};
        if (!box.IsEmpty())
            PaintFill(box, Brush::Solid(State().bkColour));
    }
    PaintText(topLeft, text, clip);
    if (underline >= 0 && underline < static_cast<int>(text.size())) {
        // Both ends are widths of the text up to and including the marked character, which
        // accounts for everything before it. In "File" with index 0 the line runs from the start
        // of the text to the width of "F".
        const int x0 = topLeft.x + MeasureText(font, text.substr(0, static_cast<std::size_t>(underline)));
        const int x1 = topLeft.x + MeasureText(font, text.substr(0, static_cast<std::size_t>(underline) + 1));
        // Ascent leads from the top of the line to the baseline; the underline lies one unit below
        // that.
        const int y = topLeft.y + metrics.ascent + 1;
        PaintFill({x0, y, x1, y + 1}, Brush::Solid(State().textColour));
    }
}

void CCanvas::TextOut(Point topLeft, std::u16string_view text)
{
    if (Recording())
        Record((CTraceLine("TextOut") << topLeft).Text(text));
    PaintTextLine(topLeft, text, -1, std::nullopt);
}

int CCanvas::DrawText(std::u16string_view text, Rect& rect, unsigned format)
{
    if (Recording())
        Record((CTraceLine("DrawText") << rect).Hex(format).Text(text));
    const Font& font = State().font;
    // The layout measures through a callback with this canvas's own MeasureText, so line breaks
    // and alignment fit the font that is then painted. The callback holds a reference to the
    // selected font, which must not change before the layout is done.
    const CTextLayout layout(MeasureFont(font),
                             [this, &font](std::u16string_view t) { return MeasureText(font, t); });
    const TextLayoutResult result = layout.Lay(text, rect, format);
    // Only measures: the rectangle becomes the bounds of the text and nothing is painted.
    if (format & TextFormat::kCalcRect) {
        rect = result.bounds;
        return result.height;
    }
    std::optional<Rect> clip;
    // Without kNoClip, text that is larger than the rectangle is cut at its edges.
    if (!(format & TextFormat::kNoClip))
        clip = rect.Normalized();
    for (const TextLayoutLine& line : result.lines)
        PaintTextLine(line.origin, line.text, line.underline, clip);
    return result.height;
}

// --- default painting: nothing -------------------------------------------------------------------

void CCanvas::PaintLine(Point, Point) {}
// Splits the run into single lines, each starting where the last one ended, so a canvas that
// supplies only PaintLine gets connected lines as well.
void CCanvas::PaintLines(Point from, std::span<const Point> points)
{
    for (const Point& to : points) {
        PaintLine(from, to);
        from = to;
    }
}

// A canvas that leaves one of these empty versions in place still records the call and keeps its
// state up to date.
void CCanvas::PaintPolyline(std::span<const Point>) {}
void CCanvas::PaintPolygon(std::span<const Point>) {}
void CCanvas::PaintRectangle(const Rect&) {}
void CCanvas::PaintRoundRect(const Rect&, Size) {}
void CCanvas::PaintEllipse(const Rect&) {}
void CCanvas::PaintArc(ArcKind, const Rect&, Point, Point) {}
void CCanvas::PaintPath(const CCanvasPath&, bool, bool) {}
void CCanvas::PaintFill(const Rect&, const Brush&) {}
void CCanvas::PaintRaster(const Rect&, RasterOp) {}
void CCanvas::PaintBitmap(const Rect&, const CBitmap&, const Rect&, RasterOp) {}
void CCanvas::PaintText(Point, std::u16string_view, const std::optional<Rect>&) {}
// An empty result says that no pixel was set or read, which black could not express.
std::optional<Colour> CCanvas::PaintPixel(Point, Colour) { return std::nullopt; }
std::optional<Colour> CCanvas::ReadPixel(Point) const { return std::nullopt; }

} // namespace platform
