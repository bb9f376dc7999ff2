// Fuzzes the COMTRADE configuration reader and, once a configuration is complete, the ASCII data
// lines after it: any text must end in a record or in the reader's own refusal, never in a crash,
// and a complete configuration must hold what it announced.

#include "records/ComtradeParseState.h"
#include "records/DistRecord.h"
#include "records/Recorder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CDistRecord record;
    ComtradeParseState state;
    state.maxSamples = 4096;
    std::size_t pos = 0;
    while (pos < text.size() && !state.error && !state.dataDone) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const bool wasDone = state.configDone;
        record.ParseFileLine(text.substr(pos, end - pos), state);
        if (!wasDone && state.configDone) {
            const CChannelTable& channels = record.config.channels;
            Check(channels.Total() <= CChannelTable::kMaxChannels);
            Check(record.config.sampling.SampleCount() <= state.maxSamples);
            for (int i = 0; i < channels.Total(); ++i)
                Check(channels.Channel(i) != nullptr);
        }
        pos = end + 1;
    }
    (void)CRecorder::ValidateAsciiData(text);
    (void)CRecorder::BinarySampleToText(text, static_cast<int>(size % 7), static_cast<int>(size % 33));
    return 0;
}
