// Fuzzes the collector of a device's answers on an IEC 60870-5-103 link. The input is a chunk-size
// byte and then what the line gives, answer after answer: each is collected as the link does
// (never more bytes than it wants), its type-135 payload joined to the text while it fits.

#include "../FuzzCheck.h"
#include "comm/Ft12FrameCollector.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace {

constexpr size_t kRoom = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = static_cast<size_t>(data[0] % 16) + 1;
    std::span<const uint8_t> line(data + 1, size - 1);
    std::string answer;
    CFt12FrameCollector collector;
    while (!line.empty()) {
        collector.Reset();
        while (!line.empty() && collector.GetState() == CFt12FrameCollector::State::Collecting) {
            const size_t wanted = collector.Wanted();
            Check(wanted > 0);
            const std::span<const uint8_t> offered = line.first(std::min({chunk, wanted, line.size()}));
            const size_t taken = collector.Feed(offered);
            Check(taken == offered.size());
            line = line.subspan(taken);
        }
        if (collector.GetState() == CFt12FrameCollector::State::Collecting)
            break;  // the line ended inside an answer
        Check(collector.Wanted() == 0);
        if (collector.GetState() == CFt12FrameCollector::State::NoFrame) {
            Check(collector.Asdu().empty());
            break;  // the device has nothing more to say
        }
        const std::span<const uint8_t> asdu = collector.Asdu();
        Check(!asdu.empty() && asdu.size() <= 255);
        if (const auto payload = CFt12FrameCollector::Payload(asdu)) {
            Check(payload->size() + CFt12FrameCollector::kAsduHeadSize <= asdu.size());
            if (answer.size() + payload->size() < kRoom)
                answer += *payload;
        }
    }
    Check(answer.size() < kRoom);
    return 0;
}
