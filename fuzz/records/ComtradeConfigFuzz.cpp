// Fuzzes the COMTRADE configuration reader and, once a configuration is complete, the data after
// it: line by line, or whole through the data reader as an ASCII text or BINARY records, as the
// first byte chooses. Any text must end in a record or in the reader's own refusal, never in a
// crash; a complete configuration must hold what it announced, with its names in UTF-8.

#include "common/Utf8Check.h"
#include "records/ComtradeDataReader.h"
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

void CheckConfiguration(const CDistRecord& record, const ComtradeParseState& state)
{
    const CChannelTable& channels = record.config.channels;
    Check(channels.Total() <= CChannelTable::kMaxChannels);
    Check(record.config.sampling.SampleCount() <= state.maxSamples);
    Check(IsValidUtf8(record.config.header.stationName) && IsValidUtf8(record.config.header.deviceId));
    for (int i = 0; i < channels.Total(); ++i) {
        const CRecordChannel* channel = channels.Channel(i);
        Check(channel != nullptr);
        Check(IsValidUtf8(channel->name) && IsValidUtf8(channel->phaseId) && IsValidUtf8(channel->circuit)
              && IsValidUtf8(channel->unit));
    }
}

// The data after the configuration in one piece, as the loader reads a data file.
void ReadWhole(CDistRecord& record, ComtradeParseState& state, std::string_view data)
{
    CComtradeDataReader reader(record.config.channels, state);
    const bool read = record.config.header.GetFileType() == kComtradeBinary ? reader.ReadBinaryData(data, nullptr)
                                                                          : reader.ReadAsciiText(data, nullptr);
    if (read)
        Check(record.config.channels.FinishData(state));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool whole = size > 0 && (data[0] & 1);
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
        pos = end + 1;
        if (!wasDone && state.configDone) {
            CheckConfiguration(record, state);
            if (whole) {
                ReadWhole(record, state, text.substr(std::min(pos, text.size())));
                break;
            }
        }
    }
    (void)CRecorder::ValidateAsciiData(text);
    (void)CRecorder::BinarySampleToText(text, static_cast<int>(size % 7), static_cast<int>(size % 33));
    return 0;
}
