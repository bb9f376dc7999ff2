#pragma once
// The configuration of a record: sampling, the two time stamps, header fields and channels.

#include "records/ChannelTable.h"
#include "records/ComtradeHeader.h"
#include "records/ComtradeSampling.h"
#include "records/ComtradeTime.h"

#include <string>
#include <string_view>

struct ComtradeParseState;
struct RecordWriteState;

class CRecordConfig {
public:
    virtual ~CRecordConfig() = default;

    // Start time = trigger time less the time of the trigger sample.
    void ComputeStartTime();
    // The next configuration line by the state's line state; false after a message.
    bool ParseConfigLine(std::string_view line, ComtradeParseState& state);
    // The next piece of the configuration file by the write state's line state.
    bool WriteConfigLine(std::string& out, RecordWriteState& state);

    CComtradeSampling sampling;
    CComtradeTime triggerTime;
    CComtradeTime startTime;
    CComtradeHeader header;
    CChannelTable channels;

private:
    bool ParseRateLine(std::string_view line, ComtradeParseState& state);
    void TriggerIndexFromTimes();
    bool MergeRates();
    bool DeriveRate(ComtradeParseState& state);
    bool FinishConfig(ComtradeParseState& state);
};
