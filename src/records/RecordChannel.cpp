/*
 * Keeps a channel's raw samples and a scaled copy in two blocks of equal count and measures on the
 * copy. After AllocSamples, with the raw samples, a and b set, Prepare fills the copy, the
 * extremes, the mean and the RMS. The range functions later overwrite those same members with the
 * result for the range last asked. Times become indexes through TimeToIndex. The cycle estimate is
 * made when GetCycleMean or GetPhasor first needs it, and once cached it also shifts the zero line
 * that FindRisingZeroCrossing uses.
 */
#include "records/RecordChannel.h"

#include "records/RecordErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

int32_t RoundToSample(double v)
{
    const double r = std::trunc(v + 0.5);
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, which
    // is undefined for it. Infinities end at the limits.
    if (std::isnan(r))
        return 0;
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

bool CRecordChannel::WriteConfigLine(std::string&) const
{
    return true;
}

double CRecordChannel::Scale(int32_t raw) const
{
    // A raw 0 is taken as 1 to avoid dividing by zero: with a = 100 and b = 0, raw 0 and raw 1
    // both give 100, and raw 4 gives 25.
    if (reciprocal)
        return b + a / (raw == 0 ? 1.0 : static_cast<double>(raw));
    return a * raw + b;
}

bool CRecordChannel::GetRawAt(double timeMs, int32_t& raw)
{
    // A read of one sample needs no lock of its own: the block does not move while it is held.
    const int32_t* samples = m_raw.Data();
    const int index = TimeToIndex(timeMs);
    if (!samples || index < 0 || index >= sampleCount)
        return false;
    raw = samples[index];
    return true;
}

bool CRecordChannel::GetValueAt(double timeMs, double& value)
{
    int32_t raw = 0;
    if (!GetRawAt(timeMs, raw))
        return false;
    value = Scale(raw);
    return true;
}

void CRecordChannel::Reset()
{
    FreeSamples();
    kind = kChannelNotSet;
    number = 0;
    name.clear();
    phaseId.clear();
    displayName.clear();
    circuit.clear();
    unit.clear();
    shown = false;
    sampleCount = 0;
    sampleInterval = 0;
    triggerOffset = 0;
    m_timeTable = nullptr;
    rawMin = rawMax = 0;
    scaledMax = scaledMin = rms = mean = 0;
    // Back to the mark for not estimated, so that the next samples get their own estimate.
    // AllocSamples and FreeSamples leave an old estimate in place.
    samplesPerCycle = -1.0;
    reciprocal = false;
    a = 1.0;
    b = 0;
}

bool CRecordChannel::AllocSamples(int count)
{
    FreeSamples();
    if (count <= 0 || !m_raw.Alloc(static_cast<std::size_t>(count))) {
        sampleCount = 0;
        return false;
    }
    sampleCount = count;
    // When this second allocation fails, the raw block and sampleCount stay set, so readers of the
    // scaled copy have to test that block itself.
    return m_scaled.Alloc(static_cast<std::size_t>(count));
}

// sampleCount keeps its value, so the count alone does not tell whether there are samples to read.
void CRecordChannel::FreeSamples()
{
    m_raw.Free();
    m_scaled.Free();
}

bool CRecordChannel::LockSamples()
{
    return m_raw.IsLocked() || m_raw.Lock();
}

void CRecordChannel::UnlockSamples()
{
    m_raw.Unlock();
}

// Only the pointer to the time table is kept and nothing here frees it, so the table has to
// outlive its use through this channel.
void CRecordChannel::SetTiming(double intervalMs, int offset, const uint32_t* timeTable)
{
    sampleInterval = intervalMs;
    triggerOffset = offset;
    m_timeTable = timeTable;
}

// The raw block stays locked on return, after a failure in the scaling too, and the caller unlocks
// it. ScaleAndSum has to come first, as it sets the raw extremes that ComputeScaledMinMax converts
// and refuses an empty channel, which keeps the divisions below from 0/0.
bool CRecordChannel::Prepare()
{
    if (!LockSamples()) {
        ShowRecordInitError("Cannot lock memory!");
        return false;
    }
    double sum = 0, squares = 0;
    if (!ScaleAndSum(sum, squares) || !ComputeScaledMinMax())
        return false;
    mean = sum / sampleCount;
    rms = std::sqrt(squares / sampleCount);
    return true;
}

bool CRecordChannel::ScaleAndSum(double& sum, double& squares)
{
    // The scaled copy, the raw extremes and the sums of the mean and the RMS in one pass over a
    // large record instead of four, each value added in the same order as they would be apart.
    const int32_t* raw = m_raw.Locked();
    double* scaled = m_scaled.Data();
    if (!raw || !scaled || sampleCount <= 0)
        return false;
    int32_t lo = std::numeric_limits<int32_t>::max();
    int32_t hi = std::numeric_limits<int32_t>::min();
    const double factor = a;
    const double offset = b;
    for (int i = 0; i < sampleCount; ++i) {
        const int32_t x = raw[i];
        // The linear case is worked out here without the virtual call, so an override of Scale is
        // asked only when reciprocal is set; ScaleSamples asks it for each sample.
        const double v = reciprocal ? Scale(x) : factor * x + offset;
        scaled[i] = v;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        sum += v;
        squares += v * v;
    }
    rawMin = lo;
    rawMax = hi;
    return true;
}

bool CRecordChannel::ScaleSamples()
{
    if (!LockSamples() || !m_scaled.IsAllocated())
        return false;
    const int32_t* raw = m_raw.Locked();
    double* scaled = m_scaled.Data();
    for (int i = 0; i < sampleCount; ++i)
        scaled[i] = Scale(raw[i]);
    return true;
}

bool CRecordChannel::ComputeRawMinMax()
{
    // Locked gives null without a lock, and then the old extremes stay as they are.
    const int32_t* raw = m_raw.Locked();
    if (!raw || sampleCount <= 0)
        return false;
    rawMin = std::numeric_limits<int32_t>::max();
    rawMax = std::numeric_limits<int32_t>::min();
    for (int i = 0; i < sampleCount; ++i) {
        rawMin = std::min(rawMin, raw[i]);
        rawMax = std::max(rawMax, raw[i]);
    }
    return true;
}

bool CRecordChannel::ComputeScaledMinMax()
{
    // These are the start values of the scan. One sample is enough to bring rawMin down to rawMax
    // or below, so the pair means that no sample was seen.
    if (rawMin == std::numeric_limits<int32_t>::max() && rawMax == std::numeric_limits<int32_t>::min())
        return false;
    scaledMax = Scale(rawMax);
    scaledMin = Scale(rawMin);
    // Dividing by the raw value turns the order round: with a = 100 and b = 0, raw 4 gives 25 and
    // raw 10 gives 10, so the maximum comes from rawMin.
    if (reciprocal)
        std::swap(scaledMax, scaledMin);
    return true;
}

bool CRecordChannel::ClampRange(int& first, int& last) const
{
    if (sampleCount <= 0 || !m_scaled.IsAllocated())
        return false;
    // A range wholly past the end shrinks to the last sample: 200 to 300 in a record of 100
    // becomes 99 to 99. A reversed range stays reversed, so callers that divide by its length test
    // for that.
    first = std::clamp(first, 0, sampleCount - 1);
    last = std::clamp(last, 0, sampleCount - 1);
    return true;
}

double CRecordChannel::SumScaled(int first, int last, bool squares) const
{
    const double* scaled = m_scaled.Data();
    double sum = 0;
    for (int i = first; i <= last; ++i)
        sum += squares ? scaled[i] * scaled[i] : scaled[i];
    return sum;
}

double CRecordChannel::GetAverage(int first, int last)
{
    // A range that covers no sample (both cursors on one sample) has no mean: 0, not 0/0.
    if (!ClampRange(first, last) || first > last)
        return mean = 0;
    return mean = SumScaled(first, last, false) / (last - first + 1);
}

double CRecordChannel::GetRms(int first, int last)
{
    if (!ClampRange(first, last) || first > last)
        return rms = 0;
    return rms = std::sqrt(SumScaled(first, last, true) / (last - first + 1));
}

template <typename Better>
double CRecordChannel::ScanRange(int first, int last, Better better) const
{
    const double* scaled = m_scaled.Data();
    // Starting from the first sample makes a reversed range return that sample, where GetAverage
    // and GetRms return 0. A NaN further on loses the comparison and is passed over.
    double result = scaled[first];
    for (int i = first + 1; i <= last; ++i)
        if (better(scaled[i], result))
            result = scaled[i];
    return result;
}

double CRecordChannel::GetMin(int first, int last)
{
    if (!ClampRange(first, last))
        return scaledMin = 0;
    return scaledMin = ScanRange(first, last, std::less<double>());
}

double CRecordChannel::GetMax(int first, int last)
{
    if (!ClampRange(first, last))
        return scaledMax = 0;
    return scaledMax = ScanRange(first, last, std::greater<double>());
}

void CRecordChannel::UpdateMinMax()
{
    GetMin(0, sampleCount - 1);
    GetMax(0, sampleCount - 1);
}

void CRecordChannel::UpdateAverage()
{
    GetAverage(0, sampleCount - 1);
}

void CRecordChannel::UpdateRms()
{
    GetRms(0, sampleCount - 1);
}

int CRecordChannel::TimeToIndex(double timeMs) const
{
    if (sampleInterval == 0)
        return 0;
    // Rounds to the nearest sample by way of half steps. With an interval of 1 and an offset of
    // 10, time 2.5 gives x = 25, which is odd and goes up to 26, index 13; time 2.4 gives 24,
    // index 12. A position between -1 and 0 also ends at index 0.
    const double x = std::trunc(2 * (timeMs / sampleInterval + triggerOffset));
    // Half of 4e9 still fits an int. A NaN fails this test as well and gives the lowest int, which
    // callers refuse as a negative index.
    if (!(std::fabs(x) < 4e9))
        return x > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    const int64_t k = static_cast<int64_t>(x);
    return static_cast<int>((k + (k & 1)) / 2);
}

double CRecordChannel::SnapTime(double timeMs) const
{
    if (sampleInterval == 0)
        return timeMs;
    const double r = sampleInterval * std::trunc(timeMs / sampleInterval);
    if (timeMs == r)
        return timeMs;
    // Exactly half an interval does not count as far and stays on the side of zero, while
    // TimeToIndex rounds a positive half up. With an interval of 2, time 3 snaps to 2 and 3.5 to
    // 4, and -3.5 to -4.
    const bool far = std::fabs(timeMs - r) > sampleInterval / 2;
    if (timeMs < 0 && far)
        return r - sampleInterval;
    if (timeMs > 0 && far)
        return r + sampleInterval;
    return r;
}

double CRecordChannel::GetStartTime() const
{
    if (sampleInterval == 0)
        return 0;
    // Time 0 lies at index triggerOffset, so sample 0 is that many intervals earlier: an offset of
    // 10 at 2 ms gives -20.
    return -(triggerOffset * sampleInterval);
}

bool CRecordChannel::GetScaledAt(double timeMs, double& value) const
{
    const double* scaled = m_scaled.Data();
    const int index = TimeToIndex(timeMs);
    if (!scaled || index < 0 || index >= sampleCount)
        return false;
    value = scaled[index];
    return true;
}

std::string CRecordChannel::FormatValue(double value, bool withUnit) const
{
    std::string text;
    if (value == 0) {
        text = "0";
    } else {
        const double m = std::fabs(value);
        // Fewer decimals as the value grows. The bounds are exclusive: 10 prints as "10.0000" and
        // 10.5 as "10.500". The buffer holds the longest double that "%.0f" can print, a little
        // over 300 digits.
        const char* format = m > 10000 ? "%.0f" : m > 1000 ? "%.1f" : m > 100 ? "%.2f" : m > 10 ? "%.3f" : m > 1 ? "%.4f" : "%.5f";
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, value);
        text = buffer;
    }
    if (withUnit)
        text += " " + unit;
    return text;
}

namespace {

constexpr double kNotEstimated = -1.0;
// Angle units of the phasor: 65536 per turn.
constexpr double kAngleUnitsPerRadian = 10430;

// Periods (in samples) between rising zero crossings, counted in bands with exclusive bounds
// around the usual sampling rates.
struct PeriodBand {
    double low;
    double high;
    int count = 0;
    double sum = 0;
    bool Add(double period)
    {
        if (period <= low || period >= high)
            return false;
        ++count;
        sum += period;
        return true;
    }
    double Mean() const { return sum / count; }
};

struct PeriodBands {
    PeriodBand b62{61, 63};
    PeriodBand b32{31, 33};
    PeriodBand b20{19, 21};
    PeriodBand b16{15, 17};
    PeriodBand b7{7, 8};
    PeriodBand wide{33, 100};

    void Add(double period)
    {
        // The wide band overlaps b62 and so has to come last: 62 is counted in b62, 50 in wide. A
        // period of 25 fits no band and is dropped.
        for (PeriodBand* band : {&b62, &b32, &b20, &b16, &b7, &wide})
            if (band->Add(period))
                return;
    }
    // The mean period of the band that the counts point to; a band chosen here is never empty.
    double Choose() const
    {
        // Two periods in this band decide at once, whatever the others hold. The next three bands
        // need four each and are asked in order.
        if (b62.count > 1)
            return b62.Mean();
        for (const PeriodBand* band : {&b32, &b20, &b16})
            if (band->count > 3)
                return band->Mean();
        if (b32.count == 0 && b16.count == 0) {
            if (b7.count > 0)
                return b7.Mean();
            return wide.count > 1 ? wide.Mean() : 0;
        }
        // At least one of b32 and b16 has a period here, and b7 replaces the larger only with as
        // many or more, so Mean does not divide by zero. Counts of 2, 1 and 2 for b32, b16 and b7
        // choose b7.
        if (b32.count > b16.count)
            return (b32.count > b7.count ? b32 : b7).Mean();
        return (b16.count > b7.count ? b16 : b7).Mean();
    }
};

// Phase of a sine referenced at the window start, from the cosine and sine sums, truncated.
int PhaseUnits(double c, double s)
{
    // A quarter turn either way, taken apart because the ratio below would divide by zero.
    if (s == 0)
        return c >= 0 ? 16384 : -16384;
    // atan covers half a turn, so the signs of both sums pick the quadrant. With c = s = 1 the
    // result is 8191, about 45 degrees; with c = 1 and s = -1 it is 32767 - 8191.7, cut to 24575,
    // about 135 degrees.
    double a;
    if (c > 0 && s > 0)
        a = kAngleUnitsPerRadian * std::atan(c / s);
    else if (c > 0)
        a = 32767 - kAngleUnitsPerRadian * std::atan(-c / s);
    else if (s > 0)
        a = -kAngleUnitsPerRadian * std::atan(-c / s);
    else
        a = kAngleUnitsPerRadian * std::atan(c / s) - 32768;
    return static_cast<int>(a);
}

} // namespace

void CRecordChannel::ClampWindow(int& start, int& length) const
{
    if (start < 0)
        start = 0;
    // The window is moved first and shortened only when the record is too short for it. In 100
    // samples, start 90 with length 20 becomes start 80; length 150 becomes the whole record. The
    // sum is 64-bit so that it cannot overflow.
    if (static_cast<int64_t>(start) + length > sampleCount) {
        start = sampleCount - length;
        if (start < 0) {
            start = 0;
            length = sampleCount;
        }
    }
}

double CRecordChannel::CachedSamplesPerCycle()
{
    // The field holds -1.0 until the estimate returns. FindRisingZeroCrossing relies on this, as
    // GetCycleMean would otherwise call back into here without end. An estimate of 0 is cached too
    // and not tried again.
    if (samplesPerCycle == kNotEstimated)
        samplesPerCycle = EstimateSamplesPerCycle();
    return samplesPerCycle;
}

double CRecordChannel::FindRisingZeroCrossing(int start)
{
    const double* x = m_scaled.Data();
    if (!x || start < 0 || start >= sampleCount)
        return -1.0;
    // Only a finished estimate centres the walk on the cycle mean; the estimate itself calls this.
    const double m = samplesPerCycle == kNotEstimated ? 0 : GetCycleMean(start, 1);
    double y = x[start] - m;
    for (int k = start; k < sampleCount; ++k) {
        // A light smoothing, seven eighths of the new sample and one eighth of the running value.
        // As y starts at the first sample, that sample itself cannot count as a crossing.
        const double next = (y + 7 * (x[k] - m)) / 8;
        if (y < 0 && next >= 0)
            return k - next / (next - y);
        y = next;
    }
    return -1.0;
}

// The result is returned, not stored. Called directly once an estimate is cached, it walks around
// the cycle mean instead of 0 and can come out differently.
double CRecordChannel::EstimateSamplesPerCycle()
{
    if (sampleInterval > 9)
        return 0;
    PeriodBands bands;
    double c = FindRisingZeroCrossing(0);
    while (c >= 0) {
        // The next search starts past c, so d is either -1.0 or beyond c.
        const double d = FindRisingZeroCrossing(static_cast<int>(c + 1));
        if (d > c)
            bands.Add(d - c);
        c = d;
    }
    return bands.Choose();
}

double CRecordChannel::GetCycleMean(int centre, int16_t cycles)
{
    const double s = CachedSamplesPerCycle();
    if (s == 0)
        return 0;
    // The cycle is rounded to whole samples before it is multiplied: 20.3 samples and 2 cycles
    // give 40. The test below also refuses NaN and a cycle count of 0 or less.
    const double window = std::trunc(s + 0.5) * cycles;
    if (!(window >= 1) || sampleCount <= 0 || !m_scaled.IsAllocated())
        return 0;
    // Any window of the record's length or more ends up as the whole record.
    int length = window < sampleCount ? static_cast<int>(window) : sampleCount;
    int start = centre - length / 2;
    // Near the ends the window moves inward at full length, so the mean still covers whole cycles
    // if the record is long enough.
    ClampWindow(start, length);
    return SumScaled(start, start + length - 1, false) / length;
}

bool CRecordChannel::GetPhasor(double timeMs, double& amplitude, int16_t& angle, int harmonic)
{
    // Only a corrupt cache can hold a negative or too large estimate.
    const double s = CachedSamplesPerCycle();
    if (!(s > 0 && s <= 256))
        return false;
    const int k = TimeToIndex(timeMs);
    const double* x = m_scaled.Data();
    if (!x || k < 0 || k >= sampleCount)
        return false;
    // Made even by dropping the last bit: an estimate of 20.6 rounds to 21 and gives 20. An
    // estimate below 1.5 gives 0, which is refused after the clamping.
    int length = static_cast<int>(std::trunc(s + 0.5)) & ~1;
    int start = k - length / 2;
    ClampWindow(start, length);
    if (length <= 0)
        return false;

    // Position of sample k in the window, in angle units.
    const int offset = static_cast<int>(std::round((k - start) * 65536.0 / length));
    // Folded into the signed half turns: sample 10 of a window of 20 gives 32768, which becomes
    // -32768.
    const int f = offset > 32767 ? offset - 65536 : offset;

    const double w = harmonic * 6.283185 / length;
    double c = 0;
    double sn = 0;
    for (int i = 0; i < length; ++i) {
        c += x[start + i] * std::cos(w * i);
        sn += x[start + i] * std::sin(w * i);
    }
    const double cn = c / length;
    const double snn = sn / length;
    // One infinite or NaN sample spoils the sums, and PhaseUnits would then cast a NaN to int.
    if (!std::isfinite(cn) || !std::isfinite(snn))
        return false;
    // A sine of peak 100 gives 50 here, as the sums carry half the peak, and 50 x 1.4142 is its
    // RMS of 70.71. Harmonic 0 has no such half and stays unscaled.
    amplitude = std::sqrt(cn * cn + snn * snn) * (harmonic >= 1 ? 1.4142 : 1.0);
    // The sum may leave 16 bits; the cast wraps it by 65536, a whole turn, so the angle stays the
    // same.
    angle = static_cast<int16_t>(PhaseUnits(c, sn) + f);
    return true;
}

bool CRecordChannel::InterpolateAt(double timeMs, double& value) const
{
    const double* x = m_scaled.Data();
    if (!x)
        return false;
    const double s = SnapTime(timeMs);
    // SnapTime also returns the time unchanged for an interval of 0, so the division further down
    // is not reached with it.
    if (timeMs == s)
        return GetScaledAt(timeMs, value);
    const int k = TimeToIndex(s);
    if (k < 0 || k >= sampleCount)
        return false;
    // The neighbour lies on the side of the time asked for. At an interval of 1, time 2.7 snaps to
    // 3 and goes 0.3 of the way back towards sample 2. Outside the first or last sample there is
    // no neighbour and the call fails.
    const int j = timeMs > s ? k + 1 : k - 1;
    if (j < 0 || j >= sampleCount)
        return false;
    value = x[k] + std::fabs(timeMs - s) * (x[j] - x[k]) / sampleInterval;
    return true;
}
