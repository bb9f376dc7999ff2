#pragma once
// The configuration of a record: sampling, the two time stamps, header fields and channels.

#include "records/ChannelTable.h"
#include "records/ComtradeHeader.h"
#include "records/ComtradeSampling.h"
#include "records/ComtradeTime.h"

#include <cstdint>
#include <string>
#include <string_view>

class CProgressLogDlg;
struct ComtradeParseState;
struct RecordParseState;
struct RecordWriteState;
enum class RecordInfoSection : uint8_t;

class CRecordConfig {
public:
    virtual ~CRecordConfig() = default;

    // Start time = trigger time less the time of the trigger sample.
    void ComputeStartTime();
    // The next configuration line by the state's line state; false after a message.
    bool ParseConfigLine(std::string_view line, ComtradeParseState& state);
    // The next piece of the configuration file by the write state's line state.
    bool WriteConfigLine(std::string& out, RecordWriteState& state);

    // One line of a relay's info reply; false ends the read (a message was given).
    bool ParseInfoLine(std::string_view line, RecordParseState& state, CProgressLogDlg* progress);
    // The index of the key of `section` that begins the line (keys in table order), or -1.
    static int FindInfoKey(std::string_view line, RecordInfoSection section);
    // The number after the line's first blank ("%lG"); false without one.
    static bool GetInfoValue(std::string_view line, double& value);
    // The text after the line's first blank.
    static std::string_view SkipInfoKey(std::string_view line);

    CComtradeSampling sampling;
    CComtradeTime triggerTime;
    CComtradeTime startTime;
    CComtradeHeader header;
    CChannelTable channels;

private:
    bool ParseSettingKey(int key, std::string_view line, RecordParseState& state);
    bool ParseTriggerKey(int key, std::string_view line, RecordParseState& state);
    bool ParseStatusLine(std::string_view line, CProgressLogDlg* progress);
    bool ParseChannelInfoLine(std::string_view line, RecordParseState& state, CProgressLogDlg* progress);
    bool ParseDigitalInfoLine(std::string_view line, RecordParseState& state);
    bool FinishInfo(RecordParseState& state, CProgressLogDlg* progress);

    bool ParseRateLine(std::string_view line, ComtradeParseState& state);
    void TriggerIndexFromTimes();
    bool MergeRates();
    bool DeriveRate(ComtradeParseState& state);
    bool FinishConfig(ComtradeParseState& state);
};
