/*
 * Turns the sampling lines of a configuration into a list of rates, a sample count and a table of
 * sample times, and writes them back. ParseFields sizes the rate list, and ParseRateLine then
 * fills it in order from entry 0, since each entry starts where the one before it ends. Setting
 * the last entry fixes the sample count and allocates the table, which BuildTimeTable fills from
 * the first entry's interval. A last rate of 0 is put off until DeriveRateFromData can work it out
 * from the data file's stamps. Table values become times when multiplied by timeMultiplier, so the
 * two must change together.
 */
#include "records/ComtradeSampling.h"

#include "common/LineTools.h"
#include "records/ComtradeBinaryRecord.h"
#include "records/ComtradeParseState.h"
#include "records/RecordErrors.h"

#include <QFile>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

std::string Text(std::string_view field)
{
    // sscanf needs a terminating null, which a view into a longer line does not have.
    return std::string(field);
}

// Text after the number is ignored, and on failure `value` keeps what it held, so the caller has
// to put its own default there.
bool ReadDouble(std::string_view field, double& value)
{
    return std::sscanf(Text(field).c_str(), "%lG", &value) == 1;
}

// A double as an unsigned 32-bit time table value, saturating instead of overflowing.
uint32_t ToTableValue(double v)
{
    // Written as a negation so that NaN also ends up as 0; converting NaN to an integer is
    // undefined.
    if (!(v > 0))
        return 0;
    if (v >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

std::string FormatG(double value)
{
    char text[64];
    // %G gives up to six significant digits and drops trailing zeros, so 50.0 is written as 50.
    std::snprintf(text, sizeof text, "%G", value);
    return text;
}

} // namespace

bool CComtradeSampling::SetRateCount(int count)
{
    // Cleared before the check, so a refused count leaves no rates behind. An accepted count
    // starts with default entries, and nothing of an earlier list survives.
    m_rates.clear();
    if (count > kMaxRates || count < 0)
        return false;
    m_rates.resize(static_cast<std::size_t>(count));
    return true;
}

// Null for an index out of range. The pointer goes into m_rates, so it must not be kept across
// SetRateCount or MergeRates.
const CComtradeSampling::RateEntry* CComtradeSampling::Entry(int k) const
{
    return k >= 0 && k < RateCount() ? &m_rates[static_cast<std::size_t>(k)] : nullptr;
}

// Entries must be set in ascending order, because the first sample comes from the entry before:
// with last samples 99 and 299, entry 1 covers 100 to 299. As the last entry it also makes the
// count 300 and allocates the time table, so false can mean a bad index, a count of 0 or less, or
// a failed allocation.
bool CComtradeSampling::SetRateEntry(int k, double rate, int lastSample)
{
    if (k < 0 || k >= RateCount())
        return false;
    RateEntry& entry = m_rates[static_cast<std::size_t>(k)];
    entry.rate = rate;
    entry.firstSample = k == 0 ? 0 : m_rates[static_cast<std::size_t>(k) - 1].lastSample + 1;
    entry.lastSample = lastSample;
    if (k == RateCount() - 1)
        return SetSampleCount(lastSample + 1);
    return true;
}

bool CComtradeSampling::SetSampleCount(int count)
{
    // The count is stored even when the allocation then fails, which is why the users of the table
    // test its pointer as well as the count.
    m_sampleCount = count;
    if (count <= 0) {
        m_timeTable.Free();
        return false;
    }
    return m_timeTable.Alloc(static_cast<std::size_t>(count));
}

void CComtradeSampling::SetRate(int k, double rate)
{
    if (k >= 0 && k < RateCount())
        m_rates[static_cast<std::size_t>(k)].rate = rate;
}

void CComtradeSampling::SetInterval(int k, double interval)
{
    if (k >= 0 && k < RateCount())
        m_rates[static_cast<std::size_t>(k)].interval = interval;
}

double CComtradeSampling::GetInterval(int k) const
{
    const RateEntry* entry = Entry(k);
    return entry ? entry->interval : 0;
}

// 1000 Hz gives 1000 microseconds. The rate must not be 0 here: ParseRateLine calls this for
// positive rates, and BuildTimeTable passes over entries of rate 0.
void CComtradeSampling::ComputeInterval(int k)
{
    if (k >= 0 && k < RateCount())
        m_rates[static_cast<std::size_t>(k)].interval = 1000000.0 / m_rates[static_cast<std::size_t>(k)].rate;
}

bool CComtradeSampling::MergeRates()
{
    // Comparing neighbours is enough to know that all rates are equal. The comparison is exact,
    // and one difference leaves the list untouched.
    for (std::size_t k = 1; k < m_rates.size(); ++k) {
        if (m_rates[k].rate != m_rates[k - 1].rate)
            return false;
    }
    if (m_rates.size() > 1) {
        // The merged entry keeps the first one's start, rate and interval and takes the last one's
        // end, so it spans the same samples. An empty list or a single entry counts as merged
        // already.
        RateEntry merged = m_rates.front();
        merged.lastSample = m_rates.back().lastSample;
        m_rates.assign(1, merged);
    }
    return true;
}

// Needs the table allocated by SetSampleCount and at least one rate. It may change timeMultiplier,
// so a multiplier read before this call can be out of date after it.
bool CComtradeSampling::BuildTimeTable(bool recomputeIntervals)
{
    uint32_t* table = m_timeTable.Data();
    if (!table || m_rates.empty() || m_sampleCount <= 0)
        return false;
    // First samples are laid out again from the last ones. An entry of rate 0 is passed over: it
    // has no interval to compute and does not move the start of the next.
    int first = 0;
    for (std::size_t k = 0; k < m_rates.size(); ++k) {
        RateEntry& entry = m_rates[k];
        if (entry.rate == 0)
            continue;
        entry.firstSample = first;
        first = entry.lastSample + 1;
        if (recomputeIntervals)
            entry.interval = 1000000.0 / entry.rate;
    }
    // A single interval, the first entry's, steps the whole table. When the record would reach
    // 2147483647 microseconds, about 36 minutes, at steps of a second or more, a coarser unit is
    // chosen so that the values stay small.
    const double interval = m_rates.front().interval;
    // Stamps in the file's own unit fill a stamped table: its multiplier stays.
    if (!m_timesFromStamps && timeMultiplier == 1.0 && m_sampleCount * interval >= 2147483647.0 && interval >= 1000000.0) {
        // With an interval of 60e6 and 100 samples the multiplier becomes 1000000 and the table
        // reads 0, 60, 120 in seconds. An interval of 2e6 gets 1000 and reads 0, 2000, 4000 in
        // milliseconds.
        const bool wholeStep = interval == 1e6 || interval == 5e6 || interval == 15e6 || interval == 30e6
            || interval == 60e6;
        timeMultiplier = wholeStep ? 1000000.0 : 1000.0;
    }
    // The sum keeps its fraction and each value is rounded on its own, so rounding errors do not
    // add up: at 3000 Hz the interval is 333.33 and the table reads 0, 333, 667, 1000.
    double sum = 0;
    for (int j = 0; j < m_sampleCount; ++j) {
        table[j] = ToTableValue(std::trunc(sum / timeMultiplier + 0.5));
        sum += interval;
    }
    return true;
}

bool CComtradeSampling::GetSampleTime(int k, int64_t& seconds, int64_t& microseconds) const
{
    // The table has one value per sample: k equal to the count is past its end.
    const uint32_t* table = m_timeTable.Data();
    if (!table || k < 0 || k >= m_sampleCount)
        return false;
    const uint32_t v = table[k];
    // With the multiplier 1 the split is done in integers and is exact; other multipliers go
    // through doubles.
    if (timeMultiplier == 1.0) {
        seconds = v / 1000000u;
        microseconds = v % 1000000u;
        return true;
    }
    // With the multiplier 1000 a table value of 2500 is 2500000 microseconds, which gives 2
    // seconds and 500000 microseconds. A multiplier of 1000000 or more leaves no microsecond part,
    // and a product of 9e18 or more is not converted, as it could exceed 64 bits.
    const double scaled = timeMultiplier * v;
    microseconds = timeMultiplier >= 1000000.0 || !(scaled < 9e18)
        ? 0
        : static_cast<int64_t>(std::trunc(scaled)) % 1000000;
    const double s = std::trunc(timeMultiplier * 0.000001 * v);
    seconds = s < 9e18 ? static_cast<int64_t>(s) : std::numeric_limits<int64_t>::max() / 2000000;
    return true;
}

// Gives -1 when the sample has no time, that is, when there is no table or the index lies outside
// the record.
int64_t CComtradeSampling::SampleTimeMicroseconds(int k) const
{
    int64_t s = 0, us = 0;
    if (!GetSampleTime(k, s, us))
        return -1;
    return s * 1000000 + us;
}

// The time of the last sample, not the count times the interval: 100 samples 1000 microseconds
// apart last 99000. A record without samples asks for index -1 and gets -1.
int64_t CComtradeSampling::GetDuration() const
{
    return SampleTimeMicroseconds(m_sampleCount - 1);
}

int64_t CComtradeSampling::GetPreTriggerTime() const
{
    return SampleTimeMicroseconds(m_triggerIndex);
}

void CComtradeSampling::SetTriggerIndex(int index)
{
    if (index < 0) {
        ShowRecordFileWarning("Trig index error, using 0!");
        index = 0;
    }
    // The index is not compared with the sample count. One past the end makes GetPreTriggerTime
    // return -1.
    m_triggerIndex = index;
}

// Turns a time offset from the first sample into the nearest sample index: 50400 microseconds at
// an interval of 1000 give 50. With several rates, or no interval yet, the trigger index stays as
// it was.
void CComtradeSampling::TriggerIndexFromTimes(int64_t seconds, int64_t microseconds)
{
    if (RateCount() != 1 || m_rates.front().interval == 0)
        return;
    const double index = std::trunc((static_cast<double>(seconds) * 1000000.0 + static_cast<double>(microseconds))
                                        / m_rates.front().interval
                                    + 0.5);
    // Limited before the cast, because converting a double outside the range of int is undefined.
    // A far negative index becomes -1, which SetTriggerIndex reports and replaces by 0.
    const double limit = std::numeric_limits<int>::max();
    SetTriggerIndex(index > limit ? std::numeric_limits<int>::max()
                                  : index < -limit ? -1 : static_cast<int>(index));
}

double CComtradeSampling::GetLineFrequency() const
{
    if (lineFrequency > 0)
        return lineFrequency;
    // The bound keeps the cast below within a 32-bit long, and the negated comparisons also turn
    // NaN away.
    if (m_rates.empty() || !(m_rates.front().rate < 2147483647.0) || !(m_rates.front().rate > 0))
        return -1.0;
    const long r = static_cast<long>(m_rates.front().rate);
    // Guesses by assuming 32, 16 or 8 samples per cycle: 1600 Hz is 50 at 32, and 960 Hz is 60 at
    // 16. Halving the divisor doubles the quotient, so no rate can fit two of them.
    for (long n : {32L, 16L, 8L}) {
        const long q = r / n;
        if (q >= 45 && q <= 54)
            return 50.0;
        if (q >= 55 && q <= 65)
            return 60.0;
    }
    return -1.0;
}

int CComtradeSampling::GetSamplesPerCycle() const
{
    // Without a line frequency (the guess gives -1) there is no cycle to count samples in.
    const double frequency = GetLineFrequency();
    if (m_rates.empty() || !(frequency > 0))
        return 0;
    // 1600 Hz at 50 Hz gives 32. An infinite or oversized quotient gives 0, the same answer as for
    // an unknown frequency.
    const double spc = std::trunc(m_rates.front().rate / frequency);
    return std::isfinite(spc) && std::fabs(spc) < 2147483647.0 ? static_cast<int>(spc) : 0;
}

// Code i takes field i, and `codes` must end with kFieldEnd. Fields the line lacks are read as
// empty and get their defaults; a code not handled here still uses up its field.
bool CComtradeSampling::ParseFields(std::string_view line, const int* codes)
{
    const std::vector<std::string_view> fields = SplitCommaFields(line);
    for (std::size_t i = 0; codes[i] != kFieldEnd; ++i) {
        const std::string_view field = i < fields.size() ? fields[i] : std::string_view();
        switch (codes[i]) {
        case kFieldLineFrequency:
            // A blank or unreadable frequency becomes -1, which sends GetLineFrequency to its
            // guess.
            if (!ReadDouble(field, lineFrequency))
                lineFrequency = -1.0;
            break;
        case kFieldTimeMultiplier:
            if (!ReadDouble(field, timeMultiplier))
                timeMultiplier = 1.0;
            break;
        // A blank or unreadable count goes on as one rate after its message, and 0 silently
        // becomes 1. Only a count SetRateCount refuses, such as 1000, ends the parse.
        case kFieldRateCount: {
            unsigned short count = 0;
            if (field.empty()) {
                ShowRecordFileWarning("Sampling rate count missing!\n(trying 1)");
                count = 1;
            } else if (std::sscanf(Text(field).c_str(), "%5hu", &count) != 1) {
                ShowRecordFileError("Sampling rate count missing!");
                count = 1;
            }
            if (count == 0)
                count = 1;
            if (!SetRateCount(count)) {
                ShowRecordFileError("Sampling info error");
                return false;
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

bool CComtradeSampling::ParseRateLine(std::string_view line, int k, ComtradeParseState& state)
{
    double rate = 0;
    unsigned long last = 0;
    // The file numbers samples from 1, so "1200,2400" makes the last index 2399 and a number of 0
    // is an error. The comparison with maxSamples has to come first, since SetRateEntry allocates
    // for that many samples.
    if (std::sscanf(Text(line).c_str(), "%lG,%10lu", &rate, &last) != 2 || last == 0
        || static_cast<int64_t>(last) > state.maxSamples) {
        ShowRecordFileError("Sampling info error");
        return false;
    }
    const int lastIndex = static_cast<int>(last) - 1;
    if (rate <= 0 && k != RateCount() - 1)
        return true;  // only the last rate line derives
    // Memory is allocated for the last entry alone, so a failure counts only there. A negative
    // rate is stored as 0, like a rate to be derived.
    if (!SetRateEntry(k, rate > 0 ? rate : 0, lastIndex) && k == RateCount() - 1) {
        ShowRecordInitError("Couldn't allocatate data buffer!");
        return false;
    }
    if (rate > 0) {
        ComputeInterval(k);
    } else {
        // The last sample is kept in the state as well, ready to be handed to DeriveRateFromData.
        state.rateFromStamps = true;
        state.stampedLastSample = lastIndex;
    }
    return true;
}

namespace {

// Sample numbers and stamps of the whole lines or records at the head of a data file, each stamp
// taken from the first one's.
using StampList = std::vector<std::pair<int64_t, int64_t>>;

StampList AsciiStamps(std::string_view head, bool cut)
{
    std::vector<std::string_view> lines = SplitLines(head);
    // A line cut by the end of the head would give a stamp cut short.
    if (cut && !lines.empty() && !head.ends_with('\r') && !head.ends_with('\n'))
        lines.pop_back();
    StampList stamps;
    long origin = 0;
    for (std::string_view line : lines) {
        long n = 0, t = 0;
        // Lines that do not begin with two integers, such as one with a blank stamp, are skipped;
        // the first line that does sets the origin.
        if (std::sscanf(Text(line).c_str(), "%18ld,%18ld", &n, &t) != 2)
            continue;
        if (stamps.empty())
            origin = t;
        stamps.emplace_back(n, static_cast<int64_t>(t) - origin);
    }
    return stamps;
}

// A record starts with its sample number and, four bytes on, its stamp. `recordSize` must be at
// least 8: the reads need those bytes, and a size of 0 would never advance the loop. An incomplete
// record at the end is left out.
StampList BinaryStamps(std::string_view head, std::size_t recordSize)
{
    StampList stamps;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    for (std::size_t at = 0; at + recordSize <= head.size(); at += recordSize) {
        // Unsigned stamps: an origin above a later stamp means the counter wrapped round.
        const uint32_t offset = ReadLe32(p + at + 4) - ReadLe32(p + 4);
        // Unsigned subtraction carries over the wrap: an origin of 4294967290 and a stamp of 4
        // give an offset of 10.
        stamps.emplace_back(ReadLe32(p + at), offset);
    }
    return stamps;
}

} // namespace

bool CComtradeSampling::DeriveRateFromData(int k, int lastSample, ComtradeParseState& state,
                                           std::size_t binaryRecordSize)
{
    constexpr qint64 kHead = 9994;
    // A file that cannot be opened leaves `head` empty, which yields no stamps and ends in the
    // error below.
    QFile file(state.dataPath);
    QByteArray head;
    if (!state.dataPath.isEmpty() && file.open(QIODevice::ReadOnly))
        head = file.read(kHead);
    const std::string_view bytes(head.constData(), static_cast<std::size_t>(head.size()));
    // A head read to its full size is taken as cut, since the file may go on past it.
    const StampList stamps = binaryRecordSize ? BinaryStamps(bytes, binaryRecordSize)
                                              : AsciiStamps(bytes, head.size() == kHead);
    // Every later sample gives the mean interval since the first; the last one decides.
    double interval = 0;
    // Fewer than five stamps are not enough to derive a rate. Otherwise, if sample 11 is 10000
    // after sample 1 and the multiplier is 1, the mean is 1000 microseconds and the rate 1000 Hz.
    // Sample numbers not above the first are ignored, which also rules out a division by 0.
    if (stamps.size() > 4) {
        const int64_t first = stamps.front().first;
        for (const auto& [n, offset] : stamps) {
            const double mean = n > first && offset != 0
                ? std::trunc(static_cast<double>(offset) * timeMultiplier / static_cast<double>(n - first))
                : 0;
            if (mean > 0)
                interval = mean;
        }
    }
    if (!(interval > 0)) {
        ShowRecordFileError("Sampling info error");
        return false;
    }
    const double rate = 1000000.0 / interval;
    if (!SetRateEntry(k, rate, lastSample)) {
        ShowRecordInitError("Couldn't allocatate data buffer!");
        return false;
    }
    // Set after SetRateEntry, which leaves the interval alone. The measured mean is stored
    // directly, not recomputed from the rate.
    SetInterval(k, interval);
    // From here on BuildTimeTable keeps the file's multiplier and WriteFields writes the rate as
    // 0.
    m_timesFromStamps = true;
    ShowRecordFileWarning("Sample timestamps not supported.\nForcing to fixed samplerate:"
                          + std::to_string(static_cast<long>(rate)) + "Hz");
    return true;
}

void CComtradeSampling::WriteFields(std::string& out, const int* codes) const
{
    for (std::size_t i = 0; codes[i] != kFieldEnd; ++i) {
        switch (codes[i]) {
        case kFieldLineFrequency:
            // An unknown frequency still gets its line, left blank, which ParseFields reads back
            // as -1.
            if (lineFrequency > 0)
                out += FormatG(lineFrequency);
            out += "\r\n";
            break;
        case kFieldTimeMultiplier:
            out += FormatG(timeMultiplier) + "\r\n";
            break;
        case kFieldRateCount:
            out += std::to_string(static_cast<unsigned short>(m_rates.size())) + "\r\n";
            break;
        // Last samples go back to numbering from 1, the reverse of ParseRateLine: index 2399 is
        // written as 2400.
        case kFieldRateLines:
            // A record timed by its stamps is written as one again, with the rate 0, so that its
            // times read the same in any reader, this one included.
            for (const RateEntry& entry : m_rates)
                out += FormatG(m_timesFromStamps ? 0 : entry.rate) + ","
                    + std::to_string(static_cast<unsigned long>(entry.lastSample) + 1) + "\r\n";
            break;
        default:
            break;
        }
    }
}
