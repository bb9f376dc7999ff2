/*
 * Maps time to pixels linearly: m_centreTime sits at m_originPixel, and the span divided by the
 * width gives the ms per pixel. The zoom methods change the span and perhaps the centre, then call
 * UpdateScale() and ChooseGridStep() in that order, because the grid is chosen from the span that
 * UpdateScale() has cut to whole ms. SetGeometry() refreshes the scale alone.
 */
#include "records/TimeAxis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// Major step candidates: 5e9 ms times 0.2 to the k-th power, k = 0 to 15.
constexpr double kGridSeries[] = {5e9,   1e9,   2e8,   4e7,  8e6,   1.6e6,  320000, 64000,
                                  12800, 2560,  512,   102.4, 20.48, 4.096, 0.8192, 0.16384};

constexpr double kOneHourMs = 3600000;

// The grid step rounded down to whole hours, quarter hours, minutes, fifties or fives.
double RoundGridStep(double step)
{
    // The unit follows from the size of the step: 320000 becomes 300000 (whole minutes), 512
    // becomes 500, and 0.8192 is returned as it is.
    const auto i = static_cast<int64_t>(step);
    const auto down = [i](int64_t unit) { return static_cast<double>(i - i % unit); };
    if (i >= 3600000)
        return down(3600000);
    if (i >= 900000)
        return down(900000);
    if (i >= 60000)
        return down(60000);
    if (i > 50)
        return down(50);
    if (i > 5)
        return down(5);
    if (i > 1)
        return static_cast<double>(i);
    return step;
}

// Whole seconds of |t|, held within range.
long long WholeSeconds(double timeMs)
{
    const double seconds = std::trunc(std::fabs(timeMs) * 0.001);
    // Converting a double that long long cannot hold is undefined, so NaN, infinity and huge times
    // give 0.
    return std::isfinite(seconds) && seconds < 9.2e18 ? static_cast<long long>(seconds) : 0LL;
}

// "h:mm" or "h:mm:ss", with a minus before a negative time.
std::string FormatClock(long long s, bool negative, bool withSeconds)
{
    const char* sign = negative ? "-" : "";
    char text[64];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", sign, s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%s%lld:%02lld", sign, s / 3600, (s / 60) % 60);
    return text;
}

} // namespace

CTimeAxis::CTimeAxis()
{
    ShowAll();
}

void CTimeAxis::SetGeometry(double durationMs, double preTriggerMs, int originPixel, int pixelWidth)
{
    m_duration = durationMs;
    m_preTriggerTime = preTriggerMs;
    m_originPixel = originPixel;
    m_pixelWidth = pixelWidth;
    // Only an unset span follows the duration; one already zoomed survives a change of size.
    if (m_span == 0)
        m_span = m_duration;
    UpdateScale();
}

void CTimeAxis::UpdateScale()
{
    m_span = std::trunc(m_span);
    if (m_pixelWidth != 0)
        m_msPerPixel = m_span / m_pixelWidth;
}

double CTimeAxis::PixelToTime(int x, std::string* label) const
{
    const double t = (x - m_originPixel) * m_msPerPixel + m_centreTime;
    if (label)
        *label = FormatTime(t);
    return t;
}

int CTimeAxis::TimeToPixel(double timeMs) const
{
    // Without a scale (no width yet, or a span of 0) every time sits at the origin; times far
    // outside the view stay within the pixel range instead of overflowing it.
    if (m_msPerPixel == 0)
        return m_originPixel;
    const double p = std::round((timeMs - m_centreTime) / m_msPerPixel + m_originPixel);
    // Written as a negated comparison so that NaN is caught here too and never reaches the cast.
    if (!(p > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(p < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(p);
}

std::string CTimeAxis::FormatTime(double timeMs) const
{
    if (m_duration > kOneHourMs) {
        const long long s = WholeSeconds(timeMs);
        // Seconds are left out on a whole minute, or when more than 12 major steps share the view.
        // Otherwise -4530000 ms gives "-1:15:30".
        return FormatClock(s, timeMs < 0, !(s % 60 == 0 || m_span / m_majorStep > 12));
    }
    char text[512];
    // The unit follows the visible span, not the time itself, so the labels of one view share a
    // unit.
    if (m_span > 60000)
        std::snprintf(text, sizeof text, "%.3f min", timeMs * 0.000016666667);
    else if (m_span > 1000)
        std::snprintf(text, sizeof text, "%.3f s", timeMs * 0.001);
    else if (m_span > 1)
        std::snprintf(text, sizeof text, "%.1f ms", timeMs);
    else
        std::snprintf(text, sizeof text, "%.0f us", timeMs * 1000);
    return text;
}

void CTimeAxis::ShowAll()
{
    m_majorStep = 10.0;
    m_minorStep = 1.0;
    m_span = m_duration;
    UpdateScale();
    ChooseGridStep();
}

void CTimeAxis::Spread(std::optional<int> pixel)
{
    if (m_span > 1)
        m_span /= 2;
    if (m_span < 1)
        m_span = 1;
    else if (pixel)
        m_centreTime = (PixelToTime(*pixel) + m_centreTime) / 2;
    UpdateScale();
    ChooseGridStep();
}

void CTimeAxis::Shrink(std::optional<int> pixel)
{
    if (m_span < m_duration)
        m_span *= 2;
    if (m_span > m_duration)
        m_span = m_duration;
    else if (pixel)
        m_centreTime = 2 * m_centreTime - PixelToTime(*pixel);
    UpdateScale();
    ChooseGridStep();
}

void CTimeAxis::ZoomToTimes(double a, double b)
{
    m_span = b - a;
    if (m_span < 1)
        m_span = 1.0;
    m_centreTime = (a + b) / 2;
    UpdateScale();
    ChooseGridStep();
}

void CTimeAxis::SetSpan(double spanMs)
{
    m_span = spanMs;
    UpdateScale();
    ChooseGridStep();
}

void CTimeAxis::ChooseGridStep()
{
    // Takes the largest candidate below a quarter of the span. A span of 1000 gives f = 125, so
    // 102.4 is the first that fits; it is rounded to 100, with minor steps of 20. If none fits,
    // the previous step stays.
    const double f = m_span / 8;
    for (double v : kGridSeries) {
        if (v / 2 < f) {
            m_majorStep = v;
            break;
        }
    }
    m_majorStep = RoundGridStep(m_majorStep);
    m_minorStep = m_majorStep * 0.2;
}
