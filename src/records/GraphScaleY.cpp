#include "records/GraphScaleY.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows further than this from the plot's centre are all the same to a drawing.
constexpr double kFarPixels = 1e6;

} // namespace

void CGraphScaleY::SetPixelRange(int top, int bottom)
{
    m_pixelTop = std::min(top, bottom);
    m_pixelBottom = std::max(top, bottom);
    m_pixelHeight = m_pixelBottom - m_pixelTop;
    m_pixelCentre = m_pixelTop + m_pixelHeight / 2;
    Recompute();
}

void CGraphScaleY::SetValueRange(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return;
    double top = std::max(a, b);
    double bottom = std::min(a, b);
    const double c = top - bottom;
    if (c < m_minSpan) {
        top += (m_minSpan - c) / 2;
        bottom -= (m_minSpan - c) / 2;
    } else if (m_maxSpan > 0 && c > m_maxSpan) {
        top -= (c - m_maxSpan) / 2;
        bottom += (c - m_maxSpan) / 2;
    }
    // Pixels per unit divide by the half span: an all-zero channel of a zero factor would give 0.
    if (!(top - bottom > 0)) {
        top = bottom + 0.5;
        bottom -= 0.5;
    }
    m_topValue = top;
    m_bottomValue = bottom;
    Recompute();
}

void CGraphScaleY::Recompute()
{
    m_centreValue = (m_topValue + m_bottomValue) / 2;
    const int h2 = m_pixelHeight / 2;
    const int k = h2 >= kMargin ? h2 - kMargin : h2;
    const double half = m_topValue - m_centreValue;
    m_pixelsPerUnit = half > 0 ? k / half : 0;
    ChooseGridStep();
}

void CGraphScaleY::ChooseGridStep()
{
    const double range = m_topValue - m_bottomValue;
    const int q = m_pixelHeight / 30;
    double e = q != 0 ? range / q : range;
    double f = 1;
    // A range too small for a double to grow past 50 ends the loop as well.
    for (int n = 0; e <= 50 && e != 0 && !(e < -50) && n < 400; ++n) {
        e *= 10;
        f *= 10;
    }
    if (!std::isfinite(e) || !std::isfinite(f) || std::fabs(e) > 9e18) {
        m_gridStep = 0;
        m_gridStart = 0;
        return;
    }
    auto i = static_cast<long long>(std::trunc(e));
    i -= i % 50;
    m_gridStep = static_cast<double>(i) / f;
    m_gridStart = m_gridStep != 0 ? m_gridStep * std::max(1.0, std::trunc(m_topValue / m_gridStep)) : 0;
}

int CGraphScaleY::ValueToPixel(double v) const
{
    double d = (v - m_centreValue) * m_pixelsPerUnit + 0.5;
    if (std::isnan(d))
        d = 0;
    d = std::clamp(std::trunc(d), -kFarPixels, kFarPixels);
    return m_pixelCentre - static_cast<int>(d) - Offset();
}

double CGraphScaleY::PixelToValue(int y) const
{
    const double d = m_pixelCentre - Offset() - y;
    return m_pixelsPerUnit != 0 ? d / m_pixelsPerUnit + m_centreValue : d + m_centreValue;
}

bool CGraphScaleY::ZoomToPixels(int y1, int y2)
{
    const double t = PixelToValue(y1);
    const double b = PixelToValue(y2);
    const double span = t - b;
    const bool withinLimits = span >= m_minSpan && (m_maxSpan <= 0 || span <= m_maxSpan);
    if (!(t < m_topValue || b > m_bottomValue || withinLimits))
        return false;
    SetValueRange(b, t);
    return true;
}

double CGraphScaleY::GetZeroRatio() const
{
    const double d = m_bottomValue - m_centreValue;
    return d != 0 ? m_centreValue / d : 0;
}

void CGraphScaleY::AlignZero(double ratio)
{
    const double q = GetZeroRatio();
    if (q == 0)
        return;
    // The end away from zero stays and the other one moves so that the ratio becomes the target
    // exactly; a step of (centre - bottom) x (q - ratio) would meet it only for a target of 0.
    double top = m_topValue;
    double bottom = m_bottomValue;
    if (q >= 0 && ratio != -1)
        top = bottom * (ratio - 1) / (ratio + 1);
    else if (q < 0 && ratio != 1)
        bottom = top * (1 + ratio) / (ratio - 1);
    SetValueRange(top, bottom);
}
