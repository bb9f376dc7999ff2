#pragma once
// A digital (status) channel; from the relay, one bit of a 32-bit status word.

#include "records/RecordChannel.h"

class CDigitalChannel : public CRecordChannel {
public:
    CDigitalChannel() { Reset(); }

    void Reset();
    bool WriteConfigLine(std::string& out) const override;

    // A status channel line of five fields; false after the channel's own message, if any.
    bool ParseConfigLine(std::string_view line, int revision);

    int normalState = 0;
    int bitIndex = 0;
};
