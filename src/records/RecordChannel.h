#pragma once
// One channel of a record: names, unit, scaling and its samples. The raw samples are handed out
// only while locked; the scaled copy, extremes, mean and RMS come from Prepare. The signal
// analysis of the viewer (cycle estimate, zero crossings, phasors, range statistics,
// interpolation) works on the scaled copy only.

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
    // Extremes of an inclusive index range, also stored as the channel's scaled minimum or maximum.
    double GetMin(int first, int last);
    double GetMax(int first, int last);
    void UpdateMinMax();
    // Both indexes clamped into the record separately; false when the channel has no samples.
    bool ClampRange(int& first, int& last) const;
    // A window of `length` samples moved and shortened into the record.
    void ClampWindow(int& start, int& length) const;

    // Samples per power-system cycle from the rising zero crossings; 0 when none can be told.
    double EstimateSamplesPerCycle();
    // Fractional index of the next rising zero crossing at or after `start`, or -1.0.
    double FindRisingZeroCrossing(int start);
    // Mean over `cycles` whole cycles centred on `centre`; 0 without an estimate or samples.
    double GetCycleMean(int centre, int16_t cycles);
    // One-cycle DFT at `harmonic` (0 = DC) about the sample at the time: RMS amplitude (the mean
    // for DC) and the angle in 65536 units per turn of the sine referenced at that sample.
    bool GetPhasor(double timeMs, double& amplitude, int16_t& angle, int harmonic);
    // The value at a time between two samples, linear between the nearest one and its neighbour.
    bool InterpolateAt(double timeMs, double& value) const;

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
    double samplesPerCycle = -1.0;  // -1.0 exactly: not yet estimated; any other value stays
    bool reciprocal = false;
    double a = 1.0;
    double b = 0;

protected:
    double SumScaled(int first, int last, bool squares) const;
    bool ScaleAndSum(double& sum, double& squares);

private:
    // The cached estimate, made and stored on first use.
    double CachedSamplesPerCycle();
    // x[first] and then the scan of x[first + 1 .. last] with `better`.
    template <typename Better>
    double ScanRange(int first, int last, Better better) const;

    CSampleBlock<int32_t> m_raw;
    CSampleBlock<double> m_scaled;
    const uint32_t* m_timeTable = nullptr;
};

// A double rounded as trunc(v + 0.5), held within the 32-bit sample range.
int32_t RoundToSample(double v);
