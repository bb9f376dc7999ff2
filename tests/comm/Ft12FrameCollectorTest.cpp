// The collector of a device's answer on an IEC 60870-5-103 link, fed as the line gives bytes:
// whole frames, one byte at a time, and with the next answer already behind them.

#include "comm/Ft12FrameCollector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A respond-user-data frame of link address 5 with one type-135 ASDU carrying `payload`, laid out
// by hand: 0x68 L L 0x68, control 0x08, address, the 12-byte ASDU head, the payload, checksum, 0x16.
Bytes Answer(const std::string& payload)
{
    Bytes body = {0x08, 0x05, 0x87, 0x81, 0x01, 0x05, 0x87, 0xFF, 0xFF, 0x00, 0xFF, 0x01, 0x00,
                  static_cast<uint8_t>(payload.size())};
    body.insert(body.end(), payload.begin(), payload.end());
    uint8_t sum = 0;
    for (uint8_t b : body)
        sum = static_cast<uint8_t>(sum + b);
    const auto length = static_cast<uint8_t>(body.size());
    Bytes frame(4 + body.size() + 2);
    frame[0] = frame[3] = 0x68;
    frame[1] = frame[2] = length;
    std::copy(body.begin(), body.end(), frame.begin() + 4);
    frame[frame.size() - 2] = sum;
    frame[frame.size() - 1] = 0x16;
    return frame;
}

const Bytes kNoData = {0x10, 0x09, 0x05, 0x0E, 0x16};

struct FeedCase {
    const char* name;
    Bytes answer;
    CFt12FrameCollector::State state;
    size_t used;                         // bytes of the answer taken
    std::optional<std::string> payload;  // of a Frame
};

} // namespace

TEST(Ft12FrameCollector, TakesOneAnswerAndNotAByteMore)
{
    Bytes other = Answer("ok");
    other[0] = 0x87;
    Bytes otherAsdu = Answer("abc");
    otherAsdu[6] = 0x01;  // type identification 1
    Bytes longer = Answer("abc");
    longer[17] = 9;       // says 9 payload bytes, carries 3
    const FeedCase cases[] = {
        {"text", Answer("\r\nfirst "), CFt12FrameCollector::State::Frame, Answer("\r\nfirst ").size(), "\r\nfirst "},
        {"no data", kNoData, CFt12FrameCollector::State::NoFrame, 5, std::nullopt},
        {"wrong start", other, CFt12FrameCollector::State::NoFrame, 5, std::nullopt},
        {"unequal lengths", Bytes{0x68, 0x10, 0x11, 0x68, 0x08}, CFt12FrameCollector::State::NoFrame, 5, std::nullopt},
        // Too short to hold an ASDU, but taken whole, so that nothing of it is left on the line.
        {"too short", Bytes{0x68, 0x02, 0x02, 0x68, 0x08, 0x05, 0x0D, 0x16}, CFt12FrameCollector::State::NoFrame, 8,
         std::nullopt},
        {"another ASDU", otherAsdu, CFt12FrameCollector::State::Frame, otherAsdu.size(), std::nullopt},
        {"payload longer than its ASDU", longer, CFt12FrameCollector::State::Frame, longer.size(), "abc"},
    };
    for (const FeedCase& c : cases) {
        for (const bool byByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byByte ? ", byte by byte" : ", at once"));
            // The next answer is already on the line behind this one.
            Bytes line = c.answer;
            line.insert(line.end(), kNoData.begin(), kNoData.end());
            CFt12FrameCollector collector;
            size_t used = 0;
            while (used < line.size() && collector.GetState() == CFt12FrameCollector::State::Collecting) {
                const size_t offered = byByte ? 1 : line.size() - used;
                used += collector.Feed(std::span<const uint8_t>(line).subspan(used, offered));
            }
            EXPECT_EQ(collector.GetState(), c.state);
            EXPECT_EQ(used, c.used);
            EXPECT_EQ(collector.Wanted(), 0u);
            if (c.state == CFt12FrameCollector::State::Frame) {
                EXPECT_EQ(CFt12FrameCollector::Payload(collector.Asdu()), c.payload);
            }
        }
    }
}

TEST(Ft12FrameCollector, AsksForTheHeadFirstThenTheRestOfTheFrame)
{
    CFt12FrameCollector collector;
    const Bytes frame = Answer("xy");
    EXPECT_EQ(collector.Wanted(), 5u);
    EXPECT_EQ(collector.Feed(std::span<const uint8_t>(frame).first(3)), 3u);
    EXPECT_EQ(collector.Wanted(), 2u);
    EXPECT_EQ(collector.Feed(std::span<const uint8_t>(frame).subspan(3, 2)), 2u);
    EXPECT_EQ(collector.Wanted(), frame.size() - 5);
    collector.Reset();
    EXPECT_EQ(collector.Wanted(), 5u);
    EXPECT_TRUE(collector.Asdu().empty());
}
