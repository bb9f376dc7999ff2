/*
 * Drives a disturbance record line by line, in and out, while its configuration and channel table
 * do the parsing and formatting. The caller keeps one state object across the calls; its flags
 * tell whether the next line belongs to the configuration or to the samples, and initPending makes
 * the first call start afresh. Locks on the channels can outlast a single call and are released
 * with the last sample.
 */
#include "records/DistRecord.h"

#include "common/Host.h"
#include "records/ComtradeParseState.h"
#include "records/RecordParseState.h"
#include "records/RecordWriteState.h"

bool CDistRecord::ParseFileLine(std::string_view line, ComtradeParseState& state)
{
    if (state.initPending) {
        const ComtradeParseState fresh;
        state.initPending = false;
        state.configState = fresh.configState;
        state.revision = fresh.revision;
        state.analogRemaining = state.digitalRemaining = state.rateLinesRead = state.samplesRead = 0;
        state.configDone = state.dataDone = state.error = false;
        state.rateFromStamps = false;
        state.firstStamp = 0;
    }
    // Once both parts are done, further lines are accepted and ignored, because ok stays true.
    bool ok = true;
    if (!state.configDone)
        ok = config.ParseConfigLine(line, state);
    else if (!state.dataDone)
        ok = ParseDataFileLine(line, state);
    if (!ok)
        state.error = true;
    return ok;
}

bool CDistRecord::ParseDataFileLine(std::string_view line, ComtradeParseState& state)
{
    return config.channels.ParseDataLine(line, state);
}

bool CDistRecord::WriteNextLine(std::string& out, RecordWriteState& state)
{
    if (state.initPending)
        state = RecordWriteState{.initPending = false};
    return config.WriteConfigLine(out, state);
}

bool CDistRecord::WriteNextDataLine(std::string& out, RecordWriteState& state)
{
    CChannelTable& channels = config.channels;
    const int count = config.sampling.SampleCount();
    // The locks are taken with the first sample and held between calls, so the caller has to go on
    // until dataDone for them to be released. With 2 samples the first call writes sample 0 and
    // the second writes sample 1 and unlocks; with none, one call locks, unlocks and finishes
    // without output.
    if (state.samplesWritten == 0 && !channels.LockAll()) {
        IHost::Current().ShowSystemMessage("Memory error!", "ERROR", SystemIcon::Error);
        return false;
    }
    if (state.samplesWritten < count)
        channels.WriteDataLine(out, state.samplesWritten++);
    if (state.samplesWritten >= count) {
        channels.UnlockAll();
        state.dataDone = true;
        state.allDone = true;
    }
    return true;
}

bool CDistRecord::ParseDeviceLine(std::string_view line, RecordParseState& state, CProgressLogDlg* progress)
{
    if (state.initPending) {
        state.Clear();
        // Samples of an earlier read are freed before the new ones arrive.
        for (int i = 0; i < CChannelTable::kMaxChannels; ++i) {
            if (CRecordChannel* channel = config.channels.Channel(i))
                channel->FreeSamples();
        }
    }
    bool ok = true;
    if (!state.infoDone)
        ok = config.ParseInfoLine(line, state, progress);
    else if (!state.samplesDone)
        ok = ParseDeviceSampleLine(line, state, progress);
    return ok && !state.error;
}

bool CDistRecord::ParseDeviceSampleLine(std::string_view line, RecordParseState& state, CProgressLogDlg* progress)
{
    CChannelTable& channels = config.channels;
    if (state.samplesParsed < state.sampleCount) {
        if (!channels.ParseDeviceSampleLine(line, state, progress))
            return false;
        ++state.samplesParsed;
    }
    // The last sample line also finishes the record: of 3 samples, the third call raises
    // samplesParsed to 3 and falls through to the preparation. A sampleCount of 0 gets here with
    // the first line, which is then not parsed.
    if (state.samplesParsed < state.sampleCount)
        return true;
    // Linearizing is skipped when the preparation fails. The unlock comes before the result is
    // tested, so both outcomes release the channels.
    const bool prepared = channels.PrepareChannels() && channels.LinearizeReciprocalChannels();
    channels.UnlockAll();
    if (!prepared) {
        state.error = true;
        return false;
    }
    state.samplesDone = true;
    return true;
}
