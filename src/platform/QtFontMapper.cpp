/*
 * Finds the Qt font and metrics for a font description and caches them together, so drawing and
 * measuring use the same font. Map does the work on the first request, and the public methods
 * return parts of its entry. The cache is neither locked nor trimmed, so a mapper should stay on
 * one thread.
 */
#include "platform/QtFontMapper.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr int kReferencePixels = 256;

QFont BaseFont(const Font& font)
{
    QFont q;
    if (!font.face.isEmpty())
        q.setFamily(font.face);
    // Zero or less means no particular weight; other values are held to 1 to 1000, the range Qt
    // accepts.
    q.setWeight(font.weight <= 0 ? QFont::Normal : static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    q.setItalic(font.italic);
    q.setUnderline(font.underline);
    switch (font.quality) {
    case FontQuality::NonAntialiased:
    case FontQuality::Draft: q.setStyleStrategy(QFont::NoAntialias); break;
    case FontQuality::Antialiased: q.setStyleStrategy(QFont::PreferAntialias); break;
    default: break;
    }
    return q;
}

// Takes the font by value, because trying a size must not change the caller's font.
bool FitsCell(QFont q, int pixels, int cell)
{
    q.setPixelSize(pixels);
    const QFontMetricsF fm(q);
    return std::lround(fm.ascent()) + static_cast<long>(std::ceil(fm.descent())) <= cell;
}

} // namespace

const CQtFontMapper::Mapped& CQtFontMapper::Map(const Font& font)
{
    for (const Mapped& m : m_mapped) {
        if (m.font == font)
            return m;
    }
    QFont q = BaseFont(font);
    const int cell = font.height == 0 ? kDefaultCellHeight : font.height;
    // A negative height is already a character size: -12 gives 12 pixels. Zero has become the
    // default cell above and takes the scaling branch.
    int pixels = -cell;
    if (cell > 0) {
        q.setPixelSize(kReferencePixels);
        const QFontMetricsF reference(q);
        // Measuring at a large size keeps rounding out of the ratio. If ascent plus descent were
        // 300 at 256 pixels, the ratio would be about 1.17, and a cell of 16 would give 13.65,
        // rounded to 14. Rounding up can overshoot the cell, hence the loop below.
        const double cellPerPixel = (reference.ascent() + reference.descent()) / kReferencePixels;
        pixels = static_cast<int>(std::lround(cell / cellPerPixel));
        // The nearest size whose rounded ascent and whole descent fit the cell, so that no
        // character reaches below it.
        while (pixels > 1 && !FitsCell(q, pixels, cell))
            --pixels;
    }
    // Qt needs a pixel size above zero, and a tiny cell can round to 0.
    q.setPixelSize(std::max(1, pixels));
    const QFontMetricsF fm(q);
    TextMetrics metrics;
    metrics.height = cell > 0 ? cell : static_cast<int>(std::lround(fm.ascent() + fm.descent()));
    // For a positive height the reported cell is exactly what was asked. Capping the ascent and
    // taking the descent as the remainder makes the two add up to the height without going
    // negative.
    metrics.ascent = std::min(metrics.height, static_cast<int>(std::lround(fm.ascent())));
    metrics.descent = metrics.height - metrics.ascent;
    metrics.averageCharWidth = static_cast<int>(std::lround(fm.averageCharWidth()));
    // Must remain a deque: push_back leaves references to earlier entries valid, while a vector
    // could move them.
    m_mapped.push_back({font, q, metrics});
    return m_mapped.back();
}

const QFont& CQtFontMapper::QtFont(const Font& font) { return Map(font).qfont; }

TextMetrics CQtFontMapper::Metrics(const Font& font) { return Map(font).metrics; }

int CQtFontMapper::TextWidth(const Font& font, std::u16string_view text)
{
    const QFontMetricsF fm(Map(font).qfont);
    // QChar and char16_t are both 16-bit UTF-16 units. The length is passed because a view need
    // not end in a NUL.
    const QString q(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
    return static_cast<int>(std::lround(fm.horizontalAdvance(q)));
}

} // namespace platform
