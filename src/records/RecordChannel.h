#pragma once
// One channel of a record: names, unit, scaling and its samples. The raw samples are handed out
// only while locked; the scaled copy, extremes, mean and RMS come from Prepare.

#include "records/SampleBlock.h"

#include <cstdint>
#include <string>
#include <string_view>

enum ChannelKind : int {
    kChannelDigital = 0,
    kChannelAnalog = 1,
    kChannelNotSet = 10,
};

class CRecordChannel {
public:
    static constexpr std::size_t kMaxName = 128;
    static constexpr std::size_t kMaxPhaseId = 2;
    static constexpr std::size_t kMaxDisplayName = 139;
    static constexpr std::size_t kMaxCircuit = 64;
    static constexpr std::size_t kMaxUnit = 32;

    CRecordChannel() = default;
    virtual ~CRecordChannel() = default;
    CRecordChannel(const CRecordChannel&) = delete;
    CRecordChannel& operator=(const CRecordChannel&) = delete;

    // The channel's configuration line; the base writes nothing.
    virtual bool WriteConfigLine(std::string& out) const;
    virtual bool GetValueAt(double timeMs, double& value);
    virtual double Scale(int32_t raw) const;
    virtual bool GetRawAt(double timeMs, int32_t& raw);

    void Reset();
    bool AllocSamples(int count);
    void FreeSamples();
    bool LockSamples();
    void UnlockSamples();
    bool IsLocked() const { return m_raw.IsLocked(); }
    // The raw samples while locked, else null.
    int32_t* RawSamples() { return m_raw.Locked(); }
    // The stored samples for reading, locked or not; null without memory.
    const int32_t* StoredSamples() const { return m_raw.Data(); }
    const double* ScaledSamples() const { return m_scaled.Data(); }
    const uint32_t* TimeTable() const { return m_timeTable; }

    void SetTiming(double intervalMs, int triggerOffset, const uint32_t* timeTable);

    bool Prepare();
    bool ScaleSamples();
    bool ComputeRawMinMax();
    bool ComputeScaledMinMax();
    double GetAverage(int first, int last);
    double GetRms(int first, int last);
    void UpdateAverage();
    void UpdateRms();

    int TimeToIndex(double timeMs) const;
    double SnapTime(double timeMs) const;
    double GetStartTime() const;
    bool GetScaledAt(double timeMs, double& value) const;
    std::string FormatValue(double value, bool withUnit) const;
    void ClearShown() { shown = false; }

    int kind = kChannelNotSet;
    int number = 0;
    std::string name;
    std::string phaseId;
    std::string displayName;
    std::string circuit;
    std::string unit;
    bool shown = false;
    int sampleCount = 0;
    double sampleInterval = 0;  // ms
    int triggerOffset = 0;
    int32_t rawMin = 0;
    int32_t rawMax = 0;
    double scaledMax = 0;
    double scaledMin = 0;
    double rms = 0;
    double mean = 0;
    double samplesPerCycle = -1.0;
    bool reciprocal = false;
    double a = 1.0;
    double b = 0;

protected:
    // The first and last index of a range, clamped into the record; false when it holds no sample.
    bool ClampRange(int& first, int& last) const;
    double SumScaled(int first, int last, bool squares) const;

private:
    CSampleBlock<int32_t> m_raw;
    CSampleBlock<double> m_scaled;
    const uint32_t* m_timeTable = nullptr;
};

// A double rounded as trunc(v + 0.5), held within the 32-bit sample range.
int32_t RoundToSample(double v);
