/*
 * Wraps a QImage that the constructors bring to opaque RGB32 or premultiplied ARGB32, and reads
 * its pixels with a range check.
 */
#include "platform/Bitmap.h"

namespace platform {

CBitmap::CBitmap(int width, int height, Colour fill)
    : m_image(width, height, QImage::Format_RGB32)
{
    m_image.fill(QColor(fill.r, fill.g, fill.b));
}

CBitmap::CBitmap(const QImage& image, const QString& name)
    : m_image(image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                            : QImage::Format_RGB32))
    , m_name(name)
{
}

CBitmap CBitmap::Transparent(int width, int height, const QString& name)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be filled before use.
    image.fill(Qt::transparent);
    return CBitmap(image, name);
}

// pixelColor undoes the premultiplication, so a half transparent pure red still reads as (255, 0,
// 0); its opacity comes from AlphaAt.
Colour CBitmap::ColourAt(int x, int y) const
{
    if (!m_image.valid(x, y))
        return kBlack;
    const QColor c = m_image.pixelColor(x, y);
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
}

int CBitmap::AlphaAt(int x, int y) const
{
    return m_image.valid(x, y) ? qAlpha(m_image.pixel(x, y)) : 0;
}

} // namespace platform
