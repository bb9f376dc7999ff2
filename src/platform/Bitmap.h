#pragma once
// An image that a canvas draws into or copies from: the off-screen page of a view, an icon, a
// picture loaded from a file. A name, when given, identifies it in recorded drawings.

#include "platform/CanvasTypes.h"

#include <QImage>
#include <QString>

namespace platform {

class CBitmap {
public:
    CBitmap() = default;
    // An opaque bitmap filled with `fill`.
    CBitmap(int width, int height, Colour fill = kWhite);
    // A copy of `image`, with an alpha channel when it has one.
    explicit CBitmap(const QImage& image, const QString& name = {});
    // A bitmap whose every pixel is transparent, for pictures drawn with their own outline.
    static CBitmap Transparent(int width, int height, const QString& name = {});

    bool IsNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    Size GetSize() const { return {Width(), Height()}; }
    bool HasAlpha() const { return m_image.hasAlphaChannel(); }

    // Colour and opacity of one pixel; black and transparent outside the bitmap.
    Colour ColourAt(int x, int y) const;
    int AlphaAt(int x, int y) const;

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    const QImage& Image() const { return m_image; }
    QImage& Image() { return m_image; }

private:
    QImage m_image;
    QString m_name;
};

} // namespace platform
