// Fuzzes the parser of a relay's record replies line by line, as a device read feeds it: the info
// sections, the channel and status word lines, then the sample lines. Any text must end in a
// record or in the parser's own refusal, never in a crash; what it built must hold what it
// announced, with its names in UTF-8.

#include "../FuzzSupport.h"

#include "common/Utf8Check.h"
#include "records/DistRecord.h"
#include "records/RecordParseState.h"

#include <cstdint>
#include <string_view>

namespace {

void CheckRecord(const CDistRecord& record, const RecordParseState& state)
{
    const CChannelTable& channels = record.config.channels;
    Check(channels.Total() >= 1 && channels.Total() <= 256);
    Check(record.config.sampling.SampleCount() == state.sampleCount);
    Check(record.config.sampling.SampleCount() <= state.maxSamples);
    Check(record.config.sampling.TriggerIndex() >= 0 && record.config.sampling.TriggerIndex() < state.sampleCount);
    for (int i = 0; i < channels.Total(); ++i) {
        const CRecordChannel* channel = channels.Channel(i);
        Check(channel != nullptr);
        Check(IsValidUtf8(channel->name) && IsValidUtf8(channel->unit));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CDistRecord record;
    RecordParseState state;
    state.maxSamples = 4096;
    std::size_t pos = 0;
    while (pos < text.size() && !state.samplesDone) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const bool infoWasDone = state.infoDone;
        if (!line.empty() && !record.ParseDeviceLine(line, state, nullptr))
            break;
        if (!infoWasDone && state.infoDone)
            CheckRecord(record, state);
        Check(state.samplesParsed <= state.sampleCount);
    }
    return 0;
}
