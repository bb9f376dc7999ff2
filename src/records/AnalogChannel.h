#pragma once
// An analog channel: a x raw + b (or b + a / raw while reciprocal), with the COMTRADE fields that
// the configuration line carries.

#include "records/RecordChannel.h"

class CAnalogChannel : public CRecordChannel {
public:
    CAnalogChannel() { Reset(); }

    void Reset();
    double Scale(int32_t raw) const override;
    bool WriteConfigLine(std::string& out) const override;

    // A 1991 (10 fields) or 1999 (13 fields) analog channel line; false after the channel's own
    // message, if any (the caller then shows "Channel error!").
    bool ParseConfigLine(std::string_view line);

    // An analog channel line of a relay's info reply: "tag name kind a n offset decimals", and
    // anywhere "UNIT: " with the unit. A line too short or with n above 32 gives the channel the
    // linear scaling of its raw values (false); the read goes on either way.
    bool ParseDeviceLine(std::string_view line, bool convertNames);

    bool RescaleSamples(double oldA, double newA);
    bool RescaleReciprocal(double oldA, double newA);
    bool CheckScaling() const { return a != 0 && maxValue >= minValue; }

    double skew = 0;  // microseconds
    int32_t minValue = -2147483647 - 1;
    int32_t maxValue = 2147483647;
    uint32_t primary = 1;
    uint32_t secondary = 1;
    int psFlag = 0;  // 0 P, 1 S
};
