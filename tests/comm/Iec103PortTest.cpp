// The IEC 60870-5-103 tunnel port against a link played by the test.

#include "comm/Iec103Port.h"

#include "PortTestSupport.h"

namespace {

// Takes ints so that values above 0x7F can be listed without a cast each, and appends them one at
// a time, so a zero byte stays in the string instead of ending it.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int b : bytes)
        text += static_cast<char>(b);
    return text;
}

// What the device sends: a class 1 answer holding one type-135 ASDU, written out field by field.
std::string Answer(uint8_t address, const std::string& payload)
{
    // These 11 bytes and the payload's size byte form the 12-byte ASDU head. With control and
    // address the body is payload + 14 bytes, so "ok" gives a length of 16, and more than 241
    // payload bytes would overflow the length byte.
    std::string asdu = Bytes({0x87, 0x81, 0x01, address, 0x87, 0xFF, 0xFF, 0x00, 0xFF, 0x01, 0x00});
    asdu += static_cast<char>(payload.size());
    asdu += payload;
    std::string body = Bytes({0x08, address}) + asdu;  // control: respond user data
    // The sum runs over control, address and ASDU; the start bytes and lengths stay out of it.
    unsigned sum = 0;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    const auto length = static_cast<char>(body.size());
    return Bytes({0x68}) + length + length + Bytes({0x68}) + body + static_cast<char>(sum & 0xFF) + Bytes({0x16});
}

// Link replies of address 5: acknowledgement, and "no data" to a poll.
const std::string kAck = Bytes({0x10, 0x00, 0x05, 0x05, 0x16});
const std::string kNoData = Bytes({0x10, 0x09, 0x05, 0x0E, 0x16});
// What the port sends to address 5. The fourth byte is control plus address, 0x40 + 0x05 = 0x45
// for the reset and 0x4A + 0x05 = 0x4F for the poll, so another address needs other checksums too.
const std::string kReset = Bytes({0x10, 0x40, 0x05, 0x45, 0x16});
const std::string kPoll = Bytes({0x10, 0x4A, 0x05, 0x4F, 0x16});

// The tunnel port with a scripted far end. Each pair given to Run is the text awaited and the
// answer to it; Run comes before Open because opening already sends the link reset.
class Iec103Port : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        iec.Settings() = port.Settings();
        // Set before Open, which resets the link of this address; the link frames above are made
        // for 5.
        iec.SetSpaAddress(5);
    }
    void TearDown() override
    {
        iec.Close();
        PortTest::TearDown();
    }

    platform::ScopedClockSpeed fast{10};
    CIec103Port iec;
    ScriptedPeer peer{pty};
};

TEST(Iec103Frames, FramesAreLaidOutByteForByte)
{
    CIec103Port port;
    // A 7-byte SPA-bus request to link address 1: 27 bytes, L = 7 + 14 = 0x15.
    const std::vector<uint8_t> frame = port.UserDataFrame(">1RF:XX");
    // 4 start bytes + 2 for control and address + 12 of ASDU head + 7 of payload + 2 at the end =
    // 27. The check is fatal because the iterators and indexes below would run past a shorter
    // frame.
    ASSERT_EQ(frame.size(), 27u);
    const std::vector<uint8_t> head(frame.begin(), frame.begin() + 18);
    EXPECT_EQ(head, (std::vector<uint8_t>{0x68, 0x15, 0x15, 0x68, 0x43, 0x01, 0x87, 0x03, 0xFE, 0x01, 0x87, 0xFF,
                                          0xFF, 0x00, 0xFF, 0x01, 0x00, 0x07}));
    EXPECT_EQ(std::string(frame.begin() + 18, frame.begin() + 25), ">1RF:XX");
    // 0x43 + 0x01 + the ASDU head (0x87+0x03+0xFE+0x01+0x87+0xFF+0xFF+0x00+0xFF+0x01+0x00+0x07 = 0x515)
    // + ">1RF:XX" (0x3E+0x31+0x52+0x46+0x3A+0x58+0x58 = 0x1F1): 0x74A, so 0x4A.
    EXPECT_EQ(frame[25], 0x4A);
    EXPECT_EQ(frame[26], 0x16);

    const uint8_t reset[] = {0x40, 0x01};
    EXPECT_EQ(CIec103Port::FrameChecksum(reset, 2), 0x41);
    // 0xFF + 0x02 = 0x101, of which the low byte is kept.
    const uint8_t wraps[] = {0xFF, 0x02};
    EXPECT_EQ(CIec103Port::FrameChecksum(wraps, 2), 0x01);
}

TEST_F(Iec103Port, OpeningResetsTheLinkOfTheSpaAddress)
{
    peer.Run({{kReset, kAck}});
    ASSERT_TRUE(iec.Open(kComName, 19200));
    EXPECT_TRUE(peer.WaitUntilFinished());
    EXPECT_EQ(peer.Received(), kReset);
    EXPECT_TRUE(iec.IsSpaBusMode());
    EXPECT_EQ(iec.LinkAddress(), 5);
    EXPECT_EQ(iec.LineSettings().dataBits, 8);
    EXPECT_EQ(iec.LineSettings().parity, platform::SerialParity::Even);
    EXPECT_EQ(iec.GetBaudRate(), 19200);
}

TEST_F(Iec103Port, AnswerInSeveralAsdusComesBackAsOneText)
{
    // The port polls until it hears "no data" and joins the payloads. The line breaks before
    // "first" and after "third" are dropped, which leaves 5 + 1 + 6 + 1 + 5 = 18 characters.
    peer.Run({{kReset, kAck},
              {kPoll, Answer(5, "\r\nfirst ")},
              {kPoll, Answer(5, "second ")},
              {kPoll, Answer(5, "third\r\n")},
              {kPoll, kNoData}});
    ASSERT_TRUE(iec.Open(kComName, 19200));
    char buffer[64];
    EXPECT_EQ(iec.ReadLineRaw(buffer, sizeof buffer), 18);
    EXPECT_STREQ(buffer, "first second third");
}

TEST_F(Iec103Port, PayloadThatDoesNotFitIsSkipped)
{
    peer.Run({{kReset, kAck}, {kPoll, Answer(5, "abc")}, {kPoll, Answer(5, "defghij")}, {kPoll, Answer(5, "k")},
              {kPoll, kNoData}});
    ASSERT_TRUE(iec.Open(kComName, 19200));
    // After "abc" the 7 characters of "defghij" would make 10, too many for 8, so that payload is
    // dropped whole. Polling goes on, and "k" still fits: 3 + 1 = 4.
    char buffer[8];
    EXPECT_EQ(iec.ReadLineRaw(buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "abck");
}

// A broken answer frame ends the collection; each case on a line of its own, since the rest of a
// broken frame stays on the line.
struct BrokenFrame {
    const char* name;
    std::string frame;
};

std::string UnequalLengths()
{
    // Both length bytes start as 2 + 14 = 0x10; the second becomes 0x11.
    std::string frame = Answer(5, "zz");
    frame[2] = static_cast<char>(frame[2] + 1);
    return frame;
}

class Iec103BrokenFrame : public Iec103Port, public ::testing::WithParamInterface<BrokenFrame> {};

TEST_P(Iec103BrokenFrame, EndsTheCollection)
{
    // A good answer goes first, to show that text collected before the broken frame is kept.
    peer.Run({{kReset, kAck}, {kPoll, Answer(5, "ok")}, {kPoll, GetParam().frame}});
    ASSERT_TRUE(iec.Open(kComName, 19200));
    char buffer[32];
    EXPECT_EQ(iec.ReadLineRaw(buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "ok");
}

// Each frame has one defect. The checksum of TooShort is right, 0x08 + 0x05 = 0x0D, but its length
// of 2 leaves no room for an ASDU.
INSTANTIATE_TEST_SUITE_P(Frames, Iec103BrokenFrame,
                         ::testing::Values(BrokenFrame{"UnequalLengths", UnequalLengths()},
                                           BrokenFrame{"WrongStart", "\x69" + Answer(5, "zz").substr(1)},
                                           BrokenFrame{"TooShort", Bytes({0x68, 0x02, 0x02, 0x68, 0x08, 0x05, 0x0D, 0x16})}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Iec103Port, LongBlocksGoInSeveralFrames)
{
    // One frame's length byte holds payload + 14: at most 241 payload bytes each.
    const std::string block(300, 'q');
    peer.Run({{kReset, kAck}, {std::string(241, 'q'), kAck}, {std::string(59, 'q'), kAck}});
    ASSERT_TRUE(iec.Open(kComName, 19200));
    ASSERT_TRUE(iec.WriteRaw(block.data(), block.size()));
    ASSERT_TRUE(peer.WaitUntilFinished());
    const std::string sent = peer.Received().substr(kReset.size());
    ASSERT_EQ(sent.size(), 300u + 2 * CIec103Port::kFrameOverhead);
    // The cast matters where char is signed: 255 would otherwise read as -1. The second frame
    // starts at 241 + 20 = 261, so its length byte is at 262.
    EXPECT_EQ(static_cast<uint8_t>(sent[1]), 241 + 14);
    EXPECT_EQ(static_cast<uint8_t>(sent[241 + 20 + 1]), 59 + 14);
}

TEST_F(Iec103Port, SpaBusTransactionTravelsThroughTheTunnel)
{
    // The SPA-bus messages of slave 5 (checksums as in the SPA-bus tests).
    const std::string write = ">5W0M1:g Mode:74\r";
    const std::string read = ">5R0M1:2F\r";
    // The link acknowledges each request, and the port then polls until "no data". The write
    // carries the command; reads repeat until [END], which does not become part of the reply.
    peer.Run({{kReset, kAck},
              {write, kAck},
              {kPoll, Answer(5, "\n<5A:72\r\n")},
              {kPoll, kNoData},
              {read, kAck},
              {kPoll, Answer(5, "\n<5D:On:6C\r\n")},
              {kPoll, kNoData},
              {read, kAck},
              {kPoll, Answer(5, "\n<5D:[END]:04\r\n")},
              {kPoll, kNoData}});
    ASSERT_TRUE(iec.Open(kComName, 19200));
    std::string reply;
    EXPECT_EQ(iec.Transact("g Mode", &reply, kStandardPrompt, false, nullptr), kTransactDone);
    EXPECT_EQ(reply, "On");
    EXPECT_TRUE(peer.WaitUntilFinished());
}

} // namespace

#include "RelayOnLine.h"
#include "stages/Iec103Stage.h"
#include "Simulator.h"
#include "stages/SpaStage.h"

namespace {

// The tunnel port against the simulator: an IEC-103 link in front of a SPA-bus slave, address 5.
class Iec103PortSimThreads : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        relay = StartRelayOnCom(R"({"identity": ["ZOLT 812"],
            "line": {"bitRate": 19200, "framing": "8N1"}, "maxCommandLength": 1000,
            "items": [{"name": "Note", "access": "R W", "range": "STRING", "length": 400, "values": ["x"]},
                      {"name": "Mode", "access": "R OpW", "range": "ENUM Off On", "values": ["On"]}]})",
                                kRelayComNumber,
                                FrontEnds({sim::MakeIec103FrontEnd({.linkAddress = 5}),
                                           sim::MakeSpaFrontEnd({.addresses = {5}})}));
        // A failure here skips the test body, which uses the relay unchecked; TearDown still runs.
        ASSERT_NE(relay, nullptr);
        SetTimeouts(8000, kRelaySilenceMs, 5000);
        iec.Settings() = port.Settings();
        // Has to match both linkAddress and the SPA-bus address given to the front ends.
        iec.SetSpaAddress(5);
        ASSERT_TRUE(iec.Open(u"COM7", 19200));
    }
    void TearDown() override
    {
        iec.Close();
        PortTest::TearDown();
    }

    platform::ScopedClockSpeed fast{10};
    // Declared before iec and so destroyed after it.
    std::unique_ptr<sim::CSimulator> relay;
    CIec103Port iec;
};

TEST_F(Iec103PortSimThreads, CommandsTravelThroughTheTunnel)
{
    std::string reply;
    EXPECT_EQ(iec.Transact("g Mode", &reply, kStandardPrompt, true, nullptr), kTransactDone);
    EXPECT_EQ(reply, "On");
    // A set command longer than one frame holds.
    const std::string value(300, 'v');
    // 7 + 300 = 307 characters, within maxCommandLength and the 400 of Note. The value is first
    // looked up in the simulator itself, which checks the way out apart from the way back.
    EXPECT_EQ(iec.Transact("s Note=" + value, &reply, kStandardPrompt, true, nullptr), kTransactDone);
    EXPECT_EQ(relay->Value("Note"), value);
    EXPECT_EQ(iec.Transact("g Note", &reply, kStandardPrompt, true, nullptr), kTransactDone);
    EXPECT_EQ(reply, value);
    EXPECT_TRUE(iec.CheckAlive(false, nullptr));
}

} // namespace
