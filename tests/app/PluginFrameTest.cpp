// Frames of the plugin protocol against bytes worked out by hand from the rule, and the reader
// that takes them from the stream whatever the chunks it arrives in.

#include "app/plugins/PluginFrame.h"
#include "app/plugins/PluginFrameReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (const int v : values)
        s += static_cast<char>(v);
    return s;
}

std::vector<PluginFrame> Drain(CPluginFrameReader& reader)
{
    std::vector<PluginFrame> frames;
    while (auto frame = reader.Next())
        frames.push_back(*frame);
    return frames;
}

} // namespace

TEST(PluginFrame, EncodesTypeLengthPayloadAndCheckValue)
{
    struct Case {
        uint8_t type;
        std::string payload;
        std::string bytes;
    };
    const Case cases[] = {
        // An empty payload: 7 bytes, the check value is the NOT of the type byte alone.
        {0, "", Bytes({0x00, 0, 0, 0, 0, 0xFF, 0xFF})},
        {12, "", Bytes({0x0C, 0, 0, 0, 0, 0xFF, 0xF3})},
        // 5 + 2 + 0x41 + 0x42 = 0x8A.
        {5, "AB", Bytes({0x05, 0, 0, 0, 2, 0x41, 0x42, 0xFF, 0x75})},
        // 10 + 1 + 0xFF = 0x10A: the sum carries past 8 bits.
        {10, std::string(1, '\xFF'), Bytes({0x0A, 0, 0, 0, 1, 0xFF, 0xFE, 0xF5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(EncodePluginFrame(c.type, c.payload), c.bytes);
    }

    // 600 bytes of 0xFF: the length's second byte and a sum past 16 bits both count.
    const std::string big(600, '\xFF');
    const std::string frame = *EncodePluginFrame(6, big);
    ASSERT_EQ(frame.size(), 607u);
    EXPECT_EQ(frame.substr(0, 5), Bytes({0x06, 0, 0, 0x02, 0x58}));
    // 6 + 2 + 0x58 + 600 x 255 = 153096 = 0x25608; NOT, low half: 0xA9F7.
    EXPECT_EQ(frame.substr(605), Bytes({0xA9, 0xF7}));
}

TEST(PluginFrame, TheHostSendsPayloadsBelowItsLimitOnly)
{
    EXPECT_TRUE(EncodePluginFrame(6, std::string(kPluginSendLimit - 1, 'x')).has_value());
    EXPECT_FALSE(EncodePluginFrame(6, std::string(kPluginSendLimit, 'x')).has_value());
}

TEST(PluginFrameReader, PutsTogetherFramesSplitAnywhere)
{
    const std::string stream = *EncodePluginFrame(5, "Iset") + *EncodePluginFrame(0, "") + *EncodePluginFrame(6, "a=b");
    for (const std::size_t chunk : {1u, 2u, 3u, 5u, 8u}) {
        SCOPED_TRACE(chunk);
        CPluginFrameReader reader;
        std::vector<PluginFrame> frames;
        for (std::size_t i = 0; i < stream.size(); i += chunk) {
            reader.Append(std::string_view(stream).substr(i, chunk));
            for (auto& f : Drain(reader))
                frames.push_back(f);
        }
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0].type, 5);
        EXPECT_EQ(frames[0].payload, "Iset");
        EXPECT_EQ(frames[1].type, 0);
        EXPECT_EQ(frames[1].payload, "");
        EXPECT_EQ(frames[2].payload, "a=b");
        EXPECT_EQ(reader.Pending(), 0u);
    }
}

TEST(PluginFrameReader, DropsBadFramesWholeAndKeepsTheOnesAfter)
{
    std::string bad = *EncodePluginFrame(5, "Iset");
    bad.back() = static_cast<char>(bad.back() ^ 0x01);

    // Longer than the host takes: 127962 payload bytes make a frame of 127969.
    std::string tooLong = Bytes({5, 0x00, 0x01, 0xF3, 0xDA}) + std::string(127962 + 2, 'z');
    // The longest frame taken: 127961 payload bytes.
    const std::string longest = *EncodePluginFrame(6, std::string(127961, 'y'));

    CPluginFrameReader reader;
    reader.Append(bad + *EncodePluginFrame(5, "Mode"));
    auto frames = Drain(reader);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, "Mode");
    EXPECT_EQ(reader.Dropped(), 1u);

    // The over-long frame arrives in chunks; its bytes are passed over as they come.
    reader.Append(tooLong.substr(0, 1000));
    EXPECT_TRUE(Drain(reader).empty());
    reader.Append(tooLong.substr(1000, 100000));
    reader.Append(tooLong.substr(101000) + longest + *EncodePluginFrame(10, "\x01"));
    frames = Drain(reader);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].payload.size(), 127961u);
    EXPECT_EQ(frames[1].type, 10);
    EXPECT_EQ(reader.Dropped(), 2u);
}

TEST(PluginFrameReader, WaitsForTheRestOfAFrame)
{
    const std::string frame = *EncodePluginFrame(5, "Iset");
    CPluginFrameReader reader;
    reader.Append(frame.substr(0, frame.size() - 1));
    EXPECT_FALSE(reader.Next().has_value());
    EXPECT_EQ(reader.Pending(), frame.size() - 1);
    reader.Append(frame.substr(frame.size() - 1));
    EXPECT_TRUE(reader.Next().has_value());
    reader.Append(frame.substr(0, 3));
    reader.Clear();
    reader.Append(*EncodePluginFrame(0, ""));
    EXPECT_EQ(reader.Next()->type, 0);
}
