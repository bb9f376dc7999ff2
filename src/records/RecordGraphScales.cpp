// The value scales of a panel: one common range per unit, zero lines at one height, the vertical
// zoom and the rubber-band zoom.

#include "records/RecordChannel.h"
#include "records/RecordGraph.h"
#include "records/TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Zooming out stops at this many times the data range.
constexpr double kMaxSpanFactor = 40;

// The first non-zero span of `count` raw units around 0 among the channels, 1 unit when none
// has one (a factor of 0 scales every raw value alike).
double RawSpan(const std::vector<CRecordChannel*>& channels, int count)
{
    for (const CRecordChannel* c : channels) {
        // The span reaches from -count to +count, so a count of 25 covers 50 raw units. The
        // absolute value lets a channel with a negative factor count too.
        const double span = std::fabs(c->Scale(count) - c->Scale(-count));
        if (span != 0 && std::isfinite(span))
            return span;
    }
    return 1.0;
}

} // namespace

// Each unit is unified once, through the first slot that has it. The zero lines come last because
// AlignZeroLines reads the ratios that result from the ranges just set.
void CRecordGraph::UpdateScales()
{
    std::vector<bool> done(kMaxTraces, false);
    // The first slot without a channel ends the walk, so slots have to be filled from the front
    // without gaps.
    for (int i = 0; i < kMaxTraces && m_slots[i].channel; ++i) {
        if (IsAnalog(i) && !done[i]) {
            UnifyUnit(i);
            for (int j = i; j < kMaxTraces && m_slots[j].channel; ++j)
                if (IsAnalog(j) && m_slots[j].channel->unit == m_slots[i].channel->unit)
                    done[j] = true;
        }
    }
    AlignZeroLines();
}

void CRecordGraph::UnifyUnit(int first)
{
    const std::string& unit = m_slots[first].channel->unit;
    std::vector<int> slots;
    std::vector<CRecordChannel*> channels;
    for (int j = 0; j < kMaxTraces && m_slots[j].channel; ++j) {
        if (IsAnalog(j) && m_slots[j].channel->unit == unit) {
            slots.push_back(j);
            channels.push_back(m_slots[j].channel);
        }
    }
    // The limits start reversed, so any finite extreme replaces them; if no usable pair is found,
    // lo stays above hi and the range falls back to 0.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const CRecordChannel* c : channels) {
        if (std::isfinite(c->scaledMin))
            lo = std::min(lo, c->scaledMin);
        if (std::isfinite(c->scaledMax))
            hi = std::max(hi, c->scaledMax);
    }
    if (lo > hi)
        lo = hi = 0;
    // The range is stretched to take in 0: 10 to 50 becomes 0 to 50, and -50 to -10 becomes -50 to
    // 0. One that already spans 0 is kept.
    if (hi >= 0 && lo >= 0)
        lo = 0;
    else if (hi < 0)
        hi = 0;
    const double e = RawSpan(channels, 25);
    const double f = RawSpan(channels, 2);
    // A range narrower than 50 raw units is widened equally on both sides, so that a nearly flat
    // signal is not blown up: 0 to 2 with e = 10 grows by 4 each way to -4 to 6. It also keeps hi
    // - lo above 0 for the zoom limit below.
    if (hi - lo < e) {
        const double grow = (e - (hi - lo)) / 2;
        lo -= grow;
        hi += grow;
    }
    for (int j : slots) {
        CGraphScaleY& scale = m_slots[j].scale;
        scale.SetMaxSpan(kMaxSpanFactor * (hi - lo));
        scale.SetMinSpan(f);
        scale.SetValueRange(lo, hi);
    }
}

// Works in two passes: the common target depends on the ratios of all analog slots, so none may be
// moved before all are read.
void CRecordGraph::AlignZeroLines()
{
    bool zero = false;
    double smallestNonNegative = std::numeric_limits<double>::infinity();
    double largestNegative = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < kMaxTraces; ++i) {
        if (!IsAnalog(i))
            continue;
        const double q = m_slots[i].scale.GetZeroRatio();
        if (q == 0)
            zero = true;
        else if (q > 0)
            smallestNonNegative = std::min(smallestNonNegative, q);
        else
            largestNegative = std::max(largestNegative, q);
    }
    const bool positive = std::isfinite(smallestNonNegative);
    const bool negative = std::isfinite(largestNegative);
    // A ratio of 0 anywhere wins. Otherwise the ratio nearest 0 is taken, or the middle of the
    // nearest on each side: 0.2 and 0.5 give 0.2, while 0.2 and -0.4 give -0.1.
    double target = 0;
    if (!zero && positive && negative)
        target = (smallestNonNegative + largestNegative) / 2;
    else if (!zero && positive)
        target = smallestNonNegative;
    else if (!zero && negative)
        target = largestNegative;
    for (int i = 0; i < kMaxTraces; ++i)
        if (IsAnalog(i))
            m_slots[i].scale.AlignZero(target);
}

bool CRecordGraph::ZoomY(bool zoomIn, bool onlyShown)
{
    const int top = m_analogArea.top - Offset() + CGraphScaleY::kMargin;
    const int bottom = m_analogArea.bottom - Offset() - CGraphScaleY::kMargin;
    const int d = bottom - top;
    // Zooming in takes the middle half, zooming out twice the height: rows 100 to 300 become 150
    // to 250 or 0 to 400.
    const int y1 = zoomIn ? top + d / 4 : top - d / 2;
    const int y2 = zoomIn ? bottom - d / 4 : bottom + d / 2;
    bool zoomed = false;
    for (int i = 0; i < kMaxTraces; ++i) {
        if (!IsAnalog(i) || (onlyShown && !m_slots[i].channel->shown))
            continue;
        // The call stands left of the || so that it runs for every chosen slot, even after one has
        // already zoomed.
        zoomed = m_slots[i].scale.ZoomToPixels(y1, y2) || zoomed;
    }
    return zoomed;
}

bool CRecordGraph::IsBandOnPanel(int bandTop, int bandBottom) const
{
    const int top = m_rect.top - Offset();
    const int bottom = m_rect.bottom - Offset();
    // A band that overlaps the panel only partly is refused: for a panel from 100 to 300, 120 to
    // 250 and 50 to 350 pass, 50 to 200 does not.
    const bool inside = top < bandTop && bandBottom < bottom;
    const bool covers = bandTop <= top && bandBottom >= bottom;
    return inside || covers;
}

bool CRecordGraph::ZoomToBand(const platform::Rect& band)
{
    if (!IsBandOnPanel(band.top, band.bottom))
        return false;
    const int top = m_rect.top - Offset();
    const int bottom = m_rect.bottom - Offset();
    // Of the two accepted cases only a band inside the panel changes the value scales; one that
    // covers the panel zooms in time alone. The result is true in both, whether or not a scale
    // moved.
    if (top < band.top && band.bottom < bottom)
        for (int i = 0; i < kMaxTraces; ++i)
            if (IsAnalog(i))
                m_slots[i].scale.ZoomToPixels(band.top, band.bottom);
    // Without a time scale (one sample, no width) both edges give one time: nothing to zoom to.
    if (m_axis->GetMsPerPixel() > 0)
        m_axis->ZoomToTimes(m_axis->PixelToTime(band.left), m_axis->PixelToTime(band.right));
    return true;
}
