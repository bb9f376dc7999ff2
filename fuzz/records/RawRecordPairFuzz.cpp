// Fuzzes the reader of raw record pairs: the info file and the data file, separated by a NUL byte
// in the input. A pair must end loaded with a whole record, or refused with the record that was
// there before left as it was.

#include "../FuzzSupport.h"

#include "records/Recorder.h"

#include <QBuffer>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view infoText = NextPart(input);
    const std::string_view dataText = input;
    QByteArray infoBytes(infoText.data(), static_cast<qsizetype>(infoText.size()));
    QByteArray dataBytes(dataText.data(), static_cast<qsizetype>(dataText.size()));
    QBuffer infoFile(&infoBytes);
    QBuffer dataFile(&dataBytes);
    infoFile.open(QIODevice::ReadOnly);
    dataFile.open(QIODevice::ReadOnly);

    CRecorder recorder;
    if (recorder.LoadRawFiles(infoFile, dataFile, nullptr)) {
        Check(recorder.IsLoaded() && !recorder.IsSaved() && recorder.Record() != nullptr);
        const CChannelTable& channels = recorder.Record()->config.channels;
        Check(channels.Total() >= 1 && channels.Total() <= 256);
        for (int i = 0; i < channels.Total(); ++i)
            Check(channels.Channel(i) != nullptr && channels.Channel(i)->ScaledSamples() != nullptr);
    } else {
        Check(!recorder.IsLoaded() && recorder.Record() == nullptr);
    }
    return 0;
}
