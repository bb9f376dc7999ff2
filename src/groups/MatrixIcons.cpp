#include "groups/MatrixIcons.h"

#include "platform/PainterCanvas.h"

using platform::CBitmap;
using platform::Colour;
using platform::Rect;

namespace {

constexpr int kIconSize = 32;
constexpr int kCentre = 15;

// Connections are green; a connection not yet written to the relay is amber; a removed one red.
constexpr Colour kConnectedFill{40, 170, 70};
constexpr Colour kConnectedLine{0, 95, 30};
constexpr Colour kChangedFill{245, 165, 20};
constexpr Colour kChangedLine{150, 80, 0};
constexpr Colour kRemovedLine{200, 30, 30};

// A picture drawn by `draw`, its painting over before it is handed on.
template <typename Draw>
CBitmap Picture(const QString& name, Draw draw)
{
    CBitmap icon = CBitmap::Transparent(kIconSize, kIconSize, name);
    {
        platform::CPainterCanvas dc(icon);
        draw(dc);
    }
    return icon;
}

Rect Around(int radius)
{
    return {kCentre - radius, kCentre - radius, kCentre + radius + 1, kCentre + radius + 1};
}

// A dot for a plain connection; a latched one has a ring around its dot, like the printed marks.
CBitmap Connection(Colour fill, Colour line, bool latched, const QString& name)
{
    return Picture(name, [&](platform::CCanvas& dc) {
        if (latched) {
            dc.SelectBrush(platform::Brush::Null());
            dc.SelectPen(platform::Pen::Solid(2, line));
            dc.Ellipse(Around(8));
        }
        dc.SelectPen(platform::Pen::Solid(1, line));
        dc.SelectBrush(platform::Brush::Solid(fill));
        dc.Ellipse(Around(latched ? 4 : 5));
    });
}

CBitmap Removed()
{
    return Picture("matrix removed", [](platform::CCanvas& dc) {
        dc.SelectPen(platform::Pen::Solid(2, kRemovedLine));
        dc.SelectBrush(platform::Brush::Null());
        dc.Ellipse(Around(5));
        dc.MoveTo({kCentre - 6, kCentre - 6});
        dc.LineTo({kCentre + 7, kCentre + 7});
    });
}

// A small green flag over the column's symbol: some row is connected to the column.
CBitmap ColumnInUse()
{
    return Picture("matrix column in use", [](platform::CCanvas& dc) {
        dc.SelectPen(platform::Pen::Solid(1, kConnectedLine));
        dc.SelectBrush(platform::Brush::Solid(kConnectedFill));
        dc.RoundRect({9, 1, 24, 7}, {4, 4});
    });
}

} // namespace

MatrixIconSet MakeMatrixIcons()
{
    MatrixIconSet set;
    set.connected = Connection(kConnectedFill, kConnectedLine, false, "matrix connected");
    set.latched = Connection(kConnectedFill, kConnectedLine, true, "matrix latched");
    set.connectedChanged = Connection(kChangedFill, kChangedLine, false, "matrix connected changed");
    set.latchedChanged = Connection(kChangedFill, kChangedLine, true, "matrix latched changed");
    set.removed = Removed();
    set.columnInUse = ColumnInUse();
    return set;
}

const MatrixIconSet& MatrixIcons()
{
    static const MatrixIconSet icons = MakeMatrixIcons();
    return icons;
}
