/*
 * Paints canvas calls through a QPainter, which is either made here for a bitmap or lent by a
 * caller. The paint methods first call Prepare, which carries the canvas state over to the painter
 * and skips what is already set, and then draw in logical units under the painter's
 * transformation. Anything a method changes beyond that must be put back, or the cached picture of
 * the painter no longer holds. Boxes of outlined shapes are shrunk by a fraction of a device pixel
 * so that the right and bottom edges stay free. Reading pixels back works only on a bitmap.
 */
#include "platform/PainterCanvas.h"

#include <QPaintDevice>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace platform {
namespace {

// Qt's unsmoothed curves of a box w pixels wide cover w + 1 pixels up to half a pixel short of
// that; a box half a pixel smaller than the rectangle makes them cover the rectangle less its edge.
constexpr double kCurveInset = 0.5;

QColor ToQColor(Colour c) { return QColor(c.r, c.g, c.b); }

Qt::BrushStyle ToQtHatch(HatchStyle hatch)
{
    switch (hatch) {
    case HatchStyle::Horizontal: return Qt::HorPattern;
    case HatchStyle::Vertical: return Qt::VerPattern;
    case HatchStyle::ForwardDiagonal: return Qt::FDiagPattern;
    case HatchStyle::BackwardDiagonal: return Qt::BDiagPattern;
    case HatchStyle::Cross: return Qt::CrossPattern;
    case HatchStyle::DiagonalCross: return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

QBrush ToQBrush(const Brush& brush)
{
    switch (brush.style) {
    case BrushStyle::Solid: return QBrush(ToQColor(brush.colour));
    case BrushStyle::Hatched: return QBrush(ToQColor(brush.colour), ToQtHatch(brush.hatch));
    case BrushStyle::Null: return QBrush(Qt::NoBrush);
    }
    return QBrush(Qt::NoBrush);
}

QPolygonF ToQPolygon(std::span<const Point> points)
{
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points)
        polygon << QPointF(p.x, p.y);
    return polygon;
}

QString ToQString(std::u16string_view text)
{
    // Both types hold 16-bit UTF-16 units, and the explicit length means the view needs no
    // terminating zero.
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

QPainter::CompositionMode ToComposition(RasterOp op)
{
    switch (op) {
    case RasterOp::SrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case RasterOp::SrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case RasterOp::SrcInvert:
    case RasterOp::PatInvert: return QPainter::RasterOp_SourceXorDestination;
    case RasterOp::DstInvert: return QPainter::RasterOp_NotDestination;
    // Operations without a case of their own simply paint the source over the destination.
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// Qt counts arc angles in sixteenths of a degree on the ellipse's own parameter; the point where
// the line from the centre to `p` meets the ellipse has this one.
int EllipseAngle16(const QRectF& box, Point p)
{
    const QPointF c = box.center();
    const double rx = box.width() / 2.0;
    const double ry = box.height() / 2.0;
    // A box without extent has no angle, and dividing by its radii must be avoided.
    if (rx <= 0 || ry <= 0)
        return 0;
    // Dividing by the radii turns the ellipse into a unit circle; y is negated because it grows
    // downwards while Qt counts angles counter-clockwise. For a box from 0,0 to 100,100 the point
    // 50,0 gives atan2(1, 0), that is 90 degrees or 1440.
    const double t = std::atan2(-(p.y - c.y()) / ry, (p.x - c.x()) / rx);
    return static_cast<int>(std::lround(t * 180.0 / std::numbers::pi * 16.0));
}

} // namespace

// The reference binds to the painter made just before it, so m_ownPainter must stay declared ahead
// of m_painter.
CPainterCanvas::CPainterCanvas(CBitmap& bitmap)
    : m_ownPainter(std::make_unique<QPainter>(&bitmap.Image()))
    , m_painter(*m_ownPainter)
    , m_image(&bitmap.Image())
{
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

CPainterCanvas::CPainterCanvas(QPainter& painter)
    : m_painter(painter)
    , m_deviceTransform(painter.worldTransform())
{
    // Paired with the restore in the destructor, so the lender gets back its transformation, clip,
    // pen and hints. The painter must therefore outlive the canvas, and saves made in between must
    // be balanced.
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

CPainterCanvas::~CPainterCanvas()
{
    if (m_ownPainter)
        m_ownPainter->end();
    else
        m_painter.restore();
}

Size CPainterCanvas::GetDeviceSize() const
{
    const QPaintDevice* device = m_painter.device();
    return device ? Size{device->width(), device->height()} : Size{};
}

Size CPainterCanvas::GetDeviceDpi() const
{
    const QPaintDevice* device = m_painter.device();
    // Without a device, 96 dpi stands in so that callers still get a usable resolution.
    return device ? Size{device->logicalDpiX(), device->logicalDpiY()} : Size{96, 96};
}

QPen CPainterCanvas::ToQPen(const Pen& pen) const
{
    Qt::PenStyle style = Qt::SolidLine;
    switch (pen.EffectiveStyle()) {
    case PenStyle::Solid: style = Qt::SolidLine; break;
    case PenStyle::Dash: style = Qt::DashLine; break;
    case PenStyle::Dot: style = Qt::DotLine; break;
    case PenStyle::DashDot: style = Qt::DashDotLine; break;
    case PenStyle::DashDotDot: style = Qt::DashDotDotLine; break;
    case PenStyle::Null: return QPen(Qt::NoPen);
    }
    QPen q(ToQColor(pen.colour));
    q.setStyle(style);
    // Width 0 is one device pixel whatever the mapping; thin pens leave out a line's end point,
    // wide ones have round ends and joins.
    q.setWidth(std::max(0, pen.width));
    // EffectiveStyle has already made wider pens solid, so dashes occur only in this thin group.
    if (pen.width <= 1) {
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    return q;
}

// A false flag sets no pen or no brush rather than leaving the last one, so a shape can't pick up
// an outline or a fill from the call before.
void CPainterCanvas::Prepare(bool withPen, bool withBrush)
{
    const CanvasState& s = State();
    // Clip and transformation are renewed together and only when the revision has moved, so a
    // change of either must move it.
    if (m_appliedRevision != MappingRevision()) {
        // Qt reads a clip region in the transformation current when it is set. The clip is kept in
        // device terms, so it has to go in before the logical mapping is applied.
        m_painter.setWorldTransform(m_deviceTransform);
        if (s.clip)
            m_painter.setClipRegion(*s.clip);
        else
            m_painter.setClipping(false);
        const CanvasMapping& m = s.mapping;
        const double sx = m.ScaleX();
        const double sy = m.ScaleY();
        // Computes (logical - windowOrg) * scale + viewportOrg. With window origin 100, viewport
        // origin 10 and scale 2, logical 130 becomes 260 + (10 - 200) = 70. In the product below
        // the mapping acts first and the device's transformation second.
        const QTransform mapping(sx, 0, 0, sy, m.viewportOrg.x - m.windowOrg.x * sx, m.viewportOrg.y - m.windowOrg.y * sy);
        m_painter.setWorldTransform(mapping * m_deviceTransform);
        m_appliedRevision = MappingRevision();
    }
    // A chart draws thousands of lines with one pen: building Qt's objects anew for each call
    // costs more than the lines, so they are set only when the state differs from the last call.
    const std::optional<Pen> pen = withPen ? std::optional<Pen>(s.pen) : std::nullopt;
    const std::optional<Brush> brush = withBrush ? std::optional<Brush>(s.brush) : std::nullopt;
    if (!m_applied || m_applied->pen != pen)
        m_painter.setPen(pen ? ToQPen(*pen) : QPen(Qt::NoPen));
    if (!m_applied || m_applied->brush != brush)
        m_painter.setBrush(brush ? ToQBrush(*brush) : QBrush(Qt::NoBrush));
    if (!m_applied || m_applied->bkMode != s.bkMode)
        m_painter.setBackgroundMode(s.bkMode == BkMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    if (!m_applied || m_applied->bkColour != s.bkColour)
        m_painter.setBackground(QBrush(ToQColor(s.bkColour)));
    // Must record exactly what was set above; any painter setting changed elsewhere without being
    // restored would make the next comparison skip a needed update.
    m_applied = Applied{pen, brush, s.bkMode, s.bkColour};
    // The composition mode isn't part of the cached state, so it is set on each call.
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QRectF CPainterCanvas::ShapeRect(const Rect& rect, double inset) const
{
    const CanvasMapping& m = State().mapping;
    // The inset is given in device pixels and divided by the scale to get logical units; the
    // absolute value keeps it a reduction when an axis is mirrored. For a rectangle from 10 to
    // 110, an inset of 1 gives width 99 at scale 1 and 99.5 at scale 2. A one-pixel outline at
    // scale 1 then covers pixels 10 to 109.
    const double px = inset / std::abs(m.ScaleX());
    const double py = inset / std::abs(m.ScaleY());
    return QRectF(rect.left, rect.top, rect.Width() - px, rect.Height() - py);
}

void CPainterCanvas::PaintLine(Point from, Point to)
{
    Prepare(true, false);
    m_painter.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
}

// One line call each, with the state prepared once: Qt joins the lines of one call (its polyline
// or its many-line call) and covers other pixels at the joins than the lines one by one.
void CPainterCanvas::PaintLines(Point from, std::span<const Point> points)
{
    Prepare(true, false);
    for (const Point& to : points) {
        m_painter.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
        from = to;
    }
}

void CPainterCanvas::PaintPolyline(std::span<const Point> points)
{
    Prepare(true, false);
    m_painter.drawPolyline(ToQPolygon(points));
}

void CPainterCanvas::PaintPolygon(std::span<const Point> points)
{
    Prepare(true, true);
    m_painter.drawPolygon(ToQPolygon(points),
                          State().fillMode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
}

void CPainterCanvas::PaintRectangle(const Rect& rect)
{
    Prepare(true, true);
    m_painter.drawRect(ShapeRect(rect, 1.0));
}

void CPainterCanvas::PaintRoundRect(const Rect& rect, Size corner)
{
    Prepare(true, true);
    // The corner is the full width and height of the rounding ellipse, while Qt wants radii: 10 x
    // 6 gives 5 and 3.
    m_painter.drawRoundedRect(ShapeRect(rect, 1.0), corner.cx / 2.0, corner.cy / 2.0);
}

void CPainterCanvas::PaintEllipse(const Rect& rect)
{
    Prepare(true, true);
    m_painter.drawEllipse(ShapeRect(rect, kCurveInset));
}

void CPainterCanvas::PaintArc(ArcKind kind, const Rect& rect, Point start, Point end)
{
    // The angles are taken on the same reduced box that is drawn, so that both refer to one
    // ellipse.
    const QRectF box = ShapeRect(rect, kCurveInset);
    const int from = EllipseAngle16(box, start);
    int span = EllipseAngle16(box, end) - from;
    // Arcs run counter-clockwise from start to end, which Qt expresses as a positive span. From
    // 1440 to 0 the difference is -1440, which becomes 4320, or 270 degrees. Equal angles give
    // 5760, the whole ellipse.
    while (span <= 0)
        span += 360 * 16;
    // An open arc encloses no area, so only chords and pies get the brush.
    Prepare(true, kind != ArcKind::Arc);
    switch (kind) {
    case ArcKind::Arc: m_painter.drawArc(box, from, span); break;
    case ArcKind::Chord: m_painter.drawChord(box, from, span); break;
    case ArcKind::Pie: m_painter.drawPie(box, from, span); break;
    }
}

void CPainterCanvas::PaintPath(const CCanvasPath& path, bool stroke, bool fill)
{
    QPainterPath q;
    q.setFillRule(State().fillMode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    for (const CCanvasPath::Figure& figure : path.Figures()) {
        // Each figure must hold at least one point, since front() on an empty list is undefined.
        q.moveTo(figure.points.front().x, figure.points.front().y);
        for (std::size_t i = 1; i < figure.points.size(); ++i)
            q.lineTo(figure.points[i].x, figure.points[i].y);
        // An open figure is still filled as if closed, but its outline lacks the closing line.
        if (figure.closed)
            q.closeSubpath();
    }
    Prepare(stroke, fill);
    m_painter.drawPath(q);
}

void CPainterCanvas::PaintFill(const Rect& rect, const Brush& brush)
{
    // A rectangle with swapped edges counts as empty here and paints nothing; it isn't normalized.
    if (brush.IsNull() || rect.IsEmpty())
        return;
    Prepare(false, false);
    // Uses the whole rectangle without an inset: a fill has no outline, so its right and bottom
    // edges are left out anyway.
    m_painter.fillRect(QRectF(rect.left, rect.top, rect.Width(), rect.Height()), ToQBrush(brush));
}

void CPainterCanvas::PaintRaster(const Rect& rect, RasterOp op)
{
    if (rect.IsEmpty())
        return;
    Prepare(false, false);
    const QRectF area(rect.left, rect.top, rect.Width(), rect.Height());
    switch (op) {
    case RasterOp::Blackness: m_painter.fillRect(area, Qt::black); return;
    case RasterOp::Whiteness: m_painter.fillRect(area, Qt::white); return;
    case RasterOp::DstInvert:
        // This mode inverts what is there and ignores the source, so the black below only marks
        // the area.
        m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        m_painter.fillRect(area, Qt::black);
        break;
    case RasterOp::PatInvert:
        m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        m_painter.fillRect(area, ToQBrush(State().brush));
        break;
    default: m_painter.fillRect(area, ToQBrush(State().brush)); break;
    }
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CPainterCanvas::PaintBitmap(const Rect& dest, const CBitmap& source, const Rect& sourceRect, RasterOp op)
{
    Prepare(false, false);
    m_painter.setCompositionMode(ToComposition(op));
    // When the two rectangles differ in size, Qt scales the image part to fit the destination.
    m_painter.drawImage(QRectF(dest.left, dest.top, dest.Width(), dest.Height()), source.Image(),
                        QRectF(sourceRect.left, sourceRect.top, sourceRect.Width(), sourceRect.Height()));
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CPainterCanvas::PaintText(Point topLeft, std::u16string_view text, const std::optional<Rect>& clip)
{
    if (text.empty())
        return;
    const Font& font = State().font;
    Prepare(false, false);
    // Pen, font, clip, transformation and background mode all change below. The matching restore
    // returns the painter to what Prepare recorded, so m_applied stays valid.
    m_painter.save();
    m_painter.setBackgroundMode(Qt::TransparentMode); // the canvas fills an opaque cell itself
    // Set before the translation and rotation, so the clip stays an upright rectangle in the
    // canvas's logical units, and intersected so that it can't widen the canvas's own clip.
    if (clip)
        m_painter.setClipRect(QRectF(clip->left, clip->top, clip->Width(), clip->Height()), Qt::IntersectClip);
    m_painter.setFont(m_fonts.QtFont(font));
    m_painter.setPen(ToQColor(State().textColour));
    const int ascent = m_fonts.Metrics(font).ascent;
    // Moving the origin first makes the text turn about its top left corner.
    m_painter.translate(topLeft.x, topLeft.y);
    // Tenths of a degree become degrees, and the sign flips because Qt rotates clockwise for
    // positive angles: 900 gives -90, text running upwards.
    if (font.escapement != 0)
        m_painter.rotate(-font.escapement / 10.0);
    // Qt places text by its baseline, so the ascent lowers it from the cell's top, along the
    // rotated axis if there is one.
    m_painter.drawText(QPointF(0, ascent), ToQString(text));
    m_painter.restore();
}

std::optional<Point> CPainterCanvas::DevicePixel(Point logical) const
{
    // A canvas on a lent painter has no image to read, so ReadPixel and PaintPixel yield nothing
    // there.
    if (!m_image)
        return std::nullopt;
    const Point d = LPtoDP(logical);
    if (!m_image->valid(d.x, d.y))
        return std::nullopt;
    return d;
}

std::optional<Colour> CPainterCanvas::ReadPixel(Point p) const
{
    const std::optional<Point> d = DevicePixel(p);
    if (!d)
        return std::nullopt;
    const QRgb rgb = static_cast<const QImage*>(m_image)->pixel(d->x, d->y);
    return Colour{static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)), static_cast<uint8_t>(qBlue(rgb))};
}

std::optional<Colour> CPainterCanvas::PaintPixel(Point p, Colour colour)
{
    // Read before painting, because the caller gets the former colour. If the pixel can't be read,
    // nothing is painted either.
    const std::optional<Colour> before = ReadPixel(p);
    if (!before)
        return std::nullopt;
    Prepare(false, false);
    const CanvasMapping& m = State().mapping;
    // One device pixel expressed in logical units: at scale 2 the square is 0.5 units wide.
    m_painter.fillRect(QRectF(p.x, p.y, 1.0 / std::abs(m.ScaleX()), 1.0 / std::abs(m.ScaleY())), ToQColor(colour));
    return before;
}

TextMetrics CPainterCanvas::MeasureFont(const Font& font) const { return m_fonts.Metrics(font); }

int CPainterCanvas::MeasureText(const Font& font, std::u16string_view text) const
{
    // Measuring and PaintText share one font mapper; keep it so, or layouts could disagree with
    // the text drawn.
    return m_fonts.TextWidth(font, text);
}

} // namespace platform
