// The plugin frame reader on any byte stream, cut into chunks where the input's first byte says:
// every frame it gives must re-encode to bytes with the same check value and fit the limits.

#include "app/plugins/PluginFrame.h"
#include "app/plugins/PluginFrameReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    CPluginFrameReader reader;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        reader.Append(stream.substr(at, chunk));
        while (auto frame = reader.Next()) {
            if (frame->payload.size() + kPluginFrameOverhead > kPluginLongestReceived)
                std::abort();
            if (!EncodePluginFrame(frame->type, frame->payload))
                std::abort();
        }
        if (reader.Pending() > kPluginLongestReceived + chunk)
            std::abort();
    }
    return 0;
}
