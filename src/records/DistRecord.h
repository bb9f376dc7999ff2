#pragma once
// One disturbance record: its configuration and samples, read and written line by line.

#include "records/RecordConfig.h"

#include <string>
#include <string_view>

class CComPort;
class CProgressLogDlg;
struct ComtradeParseState;
struct RecordParseState;
struct RecordWriteState;

class CDistRecord {
public:
    virtual ~CDistRecord() = default;

    // A line of a configuration or data file; false (and the state's error flag) after a message.
    bool ParseFileLine(std::string_view line, ComtradeParseState& state);
    bool ParseDataFileLine(std::string_view line, ComtradeParseState& state);
    // A line of a relay's info or data reply (or of a raw record pair); false ends the read.
    bool ParseDeviceLine(std::string_view line, RecordParseState& state, CProgressLogDlg* progress);
    bool ParseDeviceSampleLine(std::string_view line, RecordParseState& state, CProgressLogDlg* progress);
    // The next piece of the configuration file, or the next data line.
    bool WriteNextLine(std::string& out, RecordWriteState& state);
    bool WriteNextDataLine(std::string& out, RecordWriteState& state);

    // Allocates signal player slot `slot` for the record's length and writes its analog
    // channels; the caller holds the port lock. Without `alwaysSend` an allocation answered as the
    // last one was sends nothing. False on any failure, its reason in the progress log.
    bool SendToPlayer(CComPort& port, CProgressLogDlg* progress, int slot, bool alwaysSend);

    CRecordConfig config;
    std::string playerAllocationReply;
};
