#pragma once
// The canvas that paints, through a QPainter: into a bitmap of its own (the off-screen page of a
// view, a test's image) or on a painter begun by someone else (a widget's paint event, a printer,
// a PDF writer). Shapes are drawn without antialiasing, so that edges fall on whole pixels as the
// pages expect; text keeps the device's smoothing.

#include "platform/Canvas.h"
#include "platform/QtFontMapper.h"

#include <QPainter>
#include <QTransform>

#include <memory>
#include <optional>

namespace platform {

class CPainterCanvas : public CCanvas {
public:
    // Paints into `bitmap`, which must outlive the canvas and keep its size meanwhile.
    explicit CPainterCanvas(CBitmap& bitmap);
    // Paints on an active painter; its transformation at this moment is the device's.
    explicit CPainterCanvas(QPainter& painter);
    ~CPainterCanvas() override;

    Size GetDeviceSize() const override;
    Size GetDeviceDpi() const override;

protected:
    void PaintLine(Point from, Point to) override;
    void PaintLines(Point from, std::span<const Point> points) override;
    void PaintPolyline(std::span<const Point> points) override;
    void PaintPolygon(std::span<const Point> points) override;
    void PaintRectangle(const Rect& rect) override;
    void PaintRoundRect(const Rect& rect, Size corner) override;
    void PaintEllipse(const Rect& rect) override;
    void PaintArc(ArcKind kind, const Rect& rect, Point start, Point end) override;
    void PaintPath(const CCanvasPath& path, bool stroke, bool fill) override;
    void PaintFill(const Rect& rect, const Brush& brush) override;
    void PaintRaster(const Rect& rect, RasterOp op) override;
    void PaintBitmap(const Rect& dest, const CBitmap& source, const Rect& sourceRect, RasterOp op) override;
    void PaintText(Point topLeft, std::u16string_view text, const std::optional<Rect>& clip) override;
    std::optional<Colour> PaintPixel(Point p, Colour colour) override;
    std::optional<Colour> ReadPixel(Point p) const override;
    TextMetrics MeasureFont(const Font& font) const override;
    int MeasureText(const Font& font, std::u16string_view text) const override;

private:
    // Brings the painter's transformation, clip, pen, brush and background to the state.
    void Prepare(bool withPen, bool withBrush);
    // A shape's box in logical units: the rectangle less `inset` device pixels on the right and
    // the bottom, so that the shape leaves out the rectangle's right and bottom edge.
    QRectF ShapeRect(const Rect& rect, double inset) const;
    QPen ToQPen(const Pen& pen) const;
    std::optional<Point> DevicePixel(Point logical) const;

    std::unique_ptr<QPainter> m_ownPainter;
    QPainter& m_painter;
    QImage* m_image = nullptr; // set when the device can be read back
    QTransform m_deviceTransform;
    unsigned m_appliedRevision = ~0u;
    // What Prepare last gave the painter; the painter is ours between calls (PaintText puts back
    // what it changes), so equal state needs no new Qt objects.
    struct Applied {
        std::optional<Pen> pen; // none: no pen
        std::optional<Brush> brush;
        BkMode bkMode;
        Colour bkColour;
    };
    std::optional<Applied> m_applied;

    mutable CQtFontMapper m_fonts;
};

} // namespace platform
