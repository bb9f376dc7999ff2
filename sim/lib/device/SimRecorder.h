#pragma once
// The relay's disturbance recorder: a store of synthetic records (sines of known scaling, status
// words with masks and labels) and the three texts the client reads of them: the record list, a
// record's info reply in its tagged sections and its data reply of numbered sample lines. The
// samples are computed, so a test reads the same values as its oracle. Faults change what the
// replies say, one kind at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct SimAnalogChannel {
    std::string name;
    std::string unit;
    int kind = 0;            // 0 linear, 1 reciprocal
    double a = 1.0;          // scaling factor before the exponent
    int exponent = 0;        // power of two applied to a
    int decimals = 0;        // 1, 2, 3: a x 0.1, 0.01, 0.001
    double amplitude = 1000; // raw units
    double cycles = 4;       // sine periods over the record
    double phaseDeg = 0;
    int32_t bias = 0;        // added to the raw sine (a reciprocal channel must never be 0)
};

struct SimStatusWord {
    std::string name;
    uint32_t mask = 0;
    uint32_t normal = 0;
    std::vector<std::string> labels;
    bool withLabels = true;  // false: the line carries no "LAB: " part
};

struct SimRecord {
    std::string title = "Trip";
    int rateHz = 1600;
    int samples = 400;
    int preTrigger = 100;    // 1-based index of the trigger sample
    std::string trigTime = "2020-12-15 12:34:56.789";
    std::vector<SimAnalogChannel> analog;
    std::vector<SimStatusWord> status;

    int32_t Analog(size_t channel, int sample) const;  // sample from 0
    uint32_t Status(size_t word, int sample) const;    // every bit, masked or not
};

enum class RecordFault {
    None,
    SkipSample,         // the line after `faultSample` is left out
    RepeatSample,       // line `faultSample` comes twice
    MissingStatusWord,  // line `faultSample` lacks its last status word
    NonNumericValue,    // line `faultSample` has a value that is no number
    ChnSizeZero,
    ChnSizeTooLarge,    // 256001
    ExtraAnalogLine,    // one "A" line more than AChnCnt says
    ExtraStatusLine,    // one "D" line more than DChnCnt says
    BadTrigTime,        // month 13
    PreTrigIndexZero,
    PreTrigIndexBeyond, // ChnSize + 1
    StatusBelow,        // "Status 0 1"
    SixDigitFraction,   // the trigger time's fraction in microseconds
};

class CSimRecorder {
public:
    static constexpr int kMaxPosition = 100;

    // The item names of the marker-24 items, in their order after the marker; a relay without an
    // info item has no recorder.
    std::string infoItem;
    std::string dataItem;
    std::string clearOldestItem;
    std::string clearAllItem;
    std::string listItem;
    std::string triggerItem = "RecManualTrig";

    std::vector<SimRecord> records;  // position 0 is the oldest
    RecordFault fault = RecordFault::None;
    int faultSample = 3;
    // Reads of the data item so far.
    int dataReads = 0;

    bool Enabled() const { return !infoItem.empty(); }
    // One line per record, the newest first.
    std::vector<std::string> ListLines() const;
    std::vector<std::string> InfoLines(int position) const;
    std::vector<std::string> DataLines(int position) const;
    // A manual trigger: a new record like the newest one (a default one when there is none).
    void Trigger();
    void ClearOldest();
    void ClearAll() { records.clear(); }
};

} // namespace sim
