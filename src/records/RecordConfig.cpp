/*
 * Reads and writes a record's configuration text as a sequence of sections, with configState in
 * the caller's state object telling which one comes next. Reading hands lines to the header, the
 * channels, the sampling and the two times, and FinishConfig then builds the time table and sets
 * up the channels. A rate that has to come from the data stamps puts off the merging of rates and
 * the trigger index until DeriveRate. Writing numbers its sections differently, so the two kinds
 * of state cannot be exchanged.
 */
#include "records/RecordConfig.h"

#include "records/ComtradeBinaryRecord.h"
#include "records/ComtradeParseState.h"
#include "records/RecordErrors.h"
#include "records/RecordWriteState.h"

namespace {

constexpr int kHeaderCodes[] = {kFieldStationName, kFieldDeviceId, kFieldRevision, kFieldEnd};
constexpr int kFileTypeCodes[] = {kFieldFileType, kFieldEnd};
constexpr int kLineFrequencyCodes[] = {kFieldLineFrequency, kFieldEnd};
constexpr int kRateCountCodes[] = {kFieldRateCount, kFieldEnd};
constexpr int kRateLineCodes[] = {kFieldRateLines, kFieldEnd};
constexpr int kMultiplierCodes[] = {kFieldTimeMultiplier, kFieldEnd};

} // namespace

void CRecordConfig::ComputeStartTime()
{
    int64_t seconds = 0, microseconds = 0;
    // Starts from the trigger time and goes back by the time of the trigger sample. Without a
    // sample time the start stays equal to the trigger.
    startTime.Copy(triggerTime);
    if (sampling.GetSampleTime(sampling.TriggerIndex(), seconds, microseconds))
        startTime.SubtractSeconds(seconds, microseconds);
}

void CRecordConfig::TriggerIndexFromTimes()
{
    int64_t seconds = triggerTime.Seconds() - startTime.Seconds();
    int64_t microseconds = static_cast<int64_t>(triggerTime.Microseconds()) - startTime.Microseconds();
    // Borrows a second: trigger 10 s 100000 us and start 9 s 900000 us differ by 1 s and -800000
    // us, which becomes 0 s and 200000 us.
    if (microseconds < 0) {
        microseconds += 1000000;
        --seconds;
    }
    sampling.TriggerIndexFromTimes(seconds, microseconds);
}

bool CRecordConfig::ParseRateLine(std::string_view line, ComtradeParseState& state)
{
    if (!sampling.ParseRateLine(line, state.rateLinesRead, state))
        return false;
    // The count is compared after it is raised, so this section takes one line even when the rate
    // count is 0.
    if (++state.rateLinesRead < sampling.RateCount())
        return true;
    if (!state.rateFromStamps && !MergeRates())
        return false;
    state.configState = 6;
    return true;
}

bool CRecordConfig::MergeRates()
{
    if (sampling.MergeRates())
        return true;
    ShowRecordFileError("Multiple sampling rates not supported.");
    return false;
}

bool CRecordConfig::DeriveRate(ComtradeParseState& state)
{
    // A size is worked out only for the binary file type; the others pass 0.
    const std::size_t recordSize = header.GetFileType() == kComtradeBinary
        ? BinaryRecordSize(channels.AnalogCount(), channels.DigitalCount())
        : 0;
    if (!sampling.DeriveRateFromData(sampling.RateCount() - 1, state.stampedLastSample, state, recordSize)
        || !MergeRates())
        return false;
    // Comes last because the trigger index needs the derived and merged rate.
    TriggerIndexFromTimes();
    return true;
}

bool CRecordConfig::FinishConfig(ComtradeParseState& state)
{
    // A rate given by the stamps waited for the file type and the time multiplier; the trigger
    // index, which needs the rate, waited with it.
    if (state.rateFromStamps && !DeriveRate(state))
        return false;
    sampling.BuildTimeTable(true);
    if (!channels.InitChannels(sampling, -1, -1))
        return false;
    // configState stays at 8 or 9, so configDone is what tells the caller that the configuration
    // is complete.
    state.configDone = true;
    return true;
}

bool CRecordConfig::ParseConfigLine(std::string_view line, ComtradeParseState& state)
{
    switch (state.configState) {
    case 0:
        if (!header.ParseFields(line, kHeaderCodes))
            return false;
        // Kept for later lines: it goes into the parsing of the two times and decides whether a
        // multiplier line follows the file type.
        state.revision = header.revision;
        state.configState = 1;
        return true;
    case 1:
        if (!channels.ParseCountsLine(line, state))
            return false;
        state.configState = 2;
        return true;
    case 2:
        if (!channels.ParseChannelLine(line, state))
            return false;
        if (state.analogRemaining <= 0 && state.digitalRemaining <= 0)
            state.configState = 3;
        return true;
    case 3:
        // The result is not tested, so an unreadable line frequency does not reject the file. The
        // multiplier line in state 9 is treated the same way.
        sampling.ParseFields(line, kLineFrequencyCodes);
        state.configState = 4;
        return true;
    case 4:
        if (!sampling.ParseFields(line, kRateCountCodes))
            return false;
        state.rateLinesRead = 0;
        state.configState = 5;
        return true;
    case 5:
        return ParseRateLine(line, state);
    case 6:
    case 7: {
        CComtradeTime& time = state.configState == 6 ? startTime : triggerTime;
        if (!time.ParseConfigTime(line, state.revision)) {
            ShowRecordFileError("Time stamp error in .cfg file!");
            return false;
        }
        // Both times are known only after the second of the two lines. With a rate from the
        // stamps, DeriveRate does this later.
        if (state.configState == 7 && !state.rateFromStamps)
            TriggerIndexFromTimes();
        ++state.configState;
        return true;
    }
    case 8:
        if (!header.ParseFields(line, kFileTypeCodes))
            return false;
        // This revision has no multiplier line, so the file type is the last line and reading
        // finishes here with a multiplier of 1.
        if (state.revision == 1991) {
            sampling.timeMultiplier = 1.0;
            return FinishConfig(state);
        }
        state.configState = 9;
        return true;
    case 9:
        sampling.ParseFields(line, kMultiplierCodes);
        return FinishConfig(state);
    default:
        return false;
    }
}

// Appends one section per call, which can be several lines, and is called again until configDone
// is set. After a failure configState has not moved.
bool CRecordConfig::WriteConfigLine(std::string& out, RecordWriteState& state)
{
    switch (state.configState) {
    case 0:
        // Set in the header itself, whatever revision was read, to match the multiplier line
        // written in state 8.
        header.revision = 1999;
        header.WriteFields(out, kHeaderCodes);
        break;
    case 1:
        if (!channels.WriteChannelLines(out))
            return false;
        break;
    case 2:
        // A missing frequency is filled in and stays in sampling after the writing. The negated
        // test takes in NaN as well.
        if (!(sampling.lineFrequency > 0))
            sampling.lineFrequency = sampling.GetLineFrequency();
        sampling.WriteFields(out, kLineFrequencyCodes);
        break;
    case 3:
        sampling.WriteFields(out, kRateCountCodes);
        break;
    case 4:
        sampling.WriteFields(out, kRateLineCodes);
        break;
    case 5:
        startTime.WriteConfigTime(out);
        break;
    case 6:
        triggerTime.WriteConfigTime(out);
        break;
    case 7:
        // Written as a fixed text, so the file type held by the header has no influence here and
        // is left unchanged.
        out += "ASCII\r\n";
        break;
    case 8:
        sampling.WriteFields(out, kMultiplierCodes);
        state.configDone = true;
        break;
    default:
        return false;
    }
    ++state.configState;
    return true;
}
