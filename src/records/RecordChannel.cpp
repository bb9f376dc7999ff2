#include "records/RecordChannel.h"

#include "records/RecordErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

int32_t RoundToSample(double v)
{
    const double r = std::trunc(v + 0.5);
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
    return m_scaled.Alloc(static_cast<std::size_t>(count));
}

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

void CRecordChannel::SetTiming(double intervalMs, int offset, const uint32_t* timeTable)
{
    sampleInterval = intervalMs;
    triggerOffset = offset;
    m_timeTable = timeTable;
}

bool CRecordChannel::Prepare()
{
    if (!LockSamples()) {
        ShowRecordInitError("Cannot lock memory!");
        return false;
    }
    if (!ScaleSamples() || !ComputeRawMinMax() || !ComputeScaledMinMax())
        return false;
    UpdateAverage();
    UpdateRms();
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
    if (rawMin == std::numeric_limits<int32_t>::max() && rawMax == std::numeric_limits<int32_t>::min())
        return false;
    scaledMax = Scale(rawMax);
    scaledMin = Scale(rawMin);
    if (reciprocal)
        std::swap(scaledMax, scaledMin);
    return true;
}

bool CRecordChannel::ClampRange(int& first, int& last) const
{
    if (sampleCount <= 0 || !m_scaled.IsAllocated())
        return false;
    first = std::clamp(first, 0, sampleCount - 1);
    last = std::clamp(last, 0, sampleCount - 1);
    return first <= last;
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
    // A range that covers no sample has no mean: 0, not 0/0.
    if (!ClampRange(first, last))
        return mean = 0;
    return mean = SumScaled(first, last, false) / (last - first + 1);
}

double CRecordChannel::GetRms(int first, int last)
{
    if (!ClampRange(first, last))
        return rms = 0;
    return rms = std::sqrt(SumScaled(first, last, true) / (last - first + 1));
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
    const double x = std::trunc(2 * (timeMs / sampleInterval + triggerOffset));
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
        const char* format = m > 10000 ? "%.0f" : m > 1000 ? "%.1f" : m > 100 ? "%.2f" : m > 10 ? "%.3f" : m > 1 ? "%.4f" : "%.5f";
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, value);
        text = buffer;
    }
    if (withUnit)
        text += " " + unit;
    return text;
}
