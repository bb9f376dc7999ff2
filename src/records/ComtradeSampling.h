#pragma once
// How a record was sampled: line frequency, sampling rates and the time of every sample.

#include "records/ComtradeFieldCode.h"
#include "records/SampleBlock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ComtradeParseState;

class CComtradeSampling {
public:
    static constexpr int kMaxRates = 999;

    struct RateEntry {
        double rate = 0;      // Hz
        int firstSample = 0;
        int lastSample = 0;
        double interval = 0;  // microseconds
    };

    virtual ~CComtradeSampling() = default;

    bool SetRateCount(int count);
    int RateCount() const { return static_cast<int>(m_rates.size()); }
    const RateEntry* Entry(int k) const;
    // Entry k: rate and last sample; setting the last entry also sets the sample count.
    bool SetRateEntry(int k, double rate, int lastSample);
    bool SetSampleCount(int count);
    int SampleCount() const { return m_sampleCount; }

    void SetRate(int k, double rate);
    void SetInterval(int k, double interval);
    double GetInterval(int k) const;
    void ComputeInterval(int k);
    bool MergeRates();
    bool BuildTimeTable(bool recomputeIntervals);

    uint32_t* TimeTable() { return m_timeTable.Data(); }
    const uint32_t* TimeTable() const { return m_timeTable.Data(); }

    bool GetSampleTime(int k, int64_t& seconds, int64_t& microseconds) const;
    int64_t GetDuration() const;
    int64_t GetPreTriggerTime() const;
    void SetTriggerIndex(int index);
    int TriggerIndex() const { return m_triggerIndex; }
    void TriggerIndexFromTimes(int64_t seconds, int64_t microseconds);
    double GetLineFrequency() const;
    int GetSamplesPerCycle() const;

    // One comma-separated field per code; false after a message.
    bool ParseFields(std::string_view line, const int* codes);
    // Rate line k ("rate,last sample number"). A rate of 0 on the last line leaves the rate to
    // DeriveRateFromData, once the file type and the time multiplier are known.
    bool ParseRateLine(std::string_view line, int k, ComtradeParseState& state);
    // The rate of entry k from the sample numbers and stamps at the head of the data file (its
    // BINARY records of `binaryRecordSize` bytes, or ASCII lines for 0); the samples are then
    // timed by their stamps.
    bool DeriveRateFromData(int k, int lastSample, ComtradeParseState& state, std::size_t binaryRecordSize);
    bool TimesFromStamps() const { return m_timesFromStamps; }
    void WriteFields(std::string& out, const int* codes) const;

    double lineFrequency = -1.0;
    double timeMultiplier = 1.0;

private:
    int64_t SampleTimeMicroseconds(int k) const;

    std::vector<RateEntry> m_rates;
    int m_sampleCount = 0;
    int m_triggerIndex = 0;
    bool m_timesFromStamps = false;
    CSampleBlock<uint32_t> m_timeTable;
};
