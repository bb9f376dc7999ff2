// The relay as a SPA-bus slave: requests and replies, the text channel through M1 and M2, the
// device type in F1, and the faults of the bus. Every checksum below is worked out by hand from
// the rule (exclusive-or of the characters, CR, LF and "&" left out, 7 bits).

#include "Simulator.h"
#include "stages/SpaStage.h"
#include "TestClient.h"
#include "TestDevice.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sim::Fault;
using sim::FaultKind;

// Requests of the master and the replies of slave 1 to them, as they travel.
const std::string kReadM1 = ">1R0M1:2B\r";
const std::string kReadM2 = ">1R0M2:28\r";
const std::string kWriteV = ">1W0M1:v:62\r";
const std::string kEmpty = "\n<1D::49\r\n";
const std::string kType = "\n<1D:ZOLT 812:5F\r\n";
const std::string kEnd = "\n<1D:[END]:00\r\n";
const std::string kAck = "\n<1A:76\r\n";

class SimSpaThreads : public ::testing::Test {
protected:
    void Start(sim::SpaConfig config = {})
    {
        m_sim.AddFrontEnd(sim::MakeSpaFrontEnd(std::move(config)));
        ASSERT_TRUE(m_sim.StartTcp(0));
        m_client = CTestClient::Tcp(m_sim.TcpPort());
        ASSERT_NE(m_client, nullptr);
    }

    // Sends a request and reads the reply line (all that arrived until a CR LF).
    std::string Ask(const std::string& request)
    {
        EXPECT_TRUE(m_client->Send(request));
        return m_client->ReadUntil("\r\n", 20000);
    }

    // Reads M1 until it gives data, for at most `timeoutMs`; the last reply.
    std::string ReadM1UntilData(uint32_t timeoutMs)
    {
        const uint32_t start = platform::TickCount();
        std::string reply;
        do {
            reply = Ask(kReadM1);
        } while (reply == kEmpty && !platform::TicksElapsed(start, timeoutMs));
        return reply;
    }

    sim::CSimulator m_sim{TestDevice(kSmallRelay)};
    std::unique_ptr<CTestClient> m_client;
};

TEST_F(SimSpaThreads, AWriteToM1RunsTheCommandAndReadsOfM1FetchItsReplyLines)
{
    Start();
    EXPECT_EQ(Ask(kReadM1), kEmpty);  // nothing written yet
    EXPECT_EQ(Ask(kReadM2), kEmpty);
    EXPECT_EQ(Ask(kWriteV), kAck);
    EXPECT_EQ(Ask(kReadM1), kType);
    EXPECT_EQ(Ask(kReadM2), kType);   // the same line once more
    EXPECT_EQ(Ask(kReadM1), kEnd);
    EXPECT_EQ(Ask(kReadM2), kEnd);
    EXPECT_EQ(Ask(kReadM1), kEmpty);  // all read
    EXPECT_EQ(Ask(kReadM2), kEmpty);

    EXPECT_EQ(m_sim.Transcript().Commands(), std::vector<std::string>{"v"});
    // Neither echo nor prompt went on the line: only the replies.
    const std::string replies = kEmpty + kEmpty + kAck + kType + kType + kEnd + kEnd + kEmpty + kEmpty;
    EXPECT_TRUE(m_sim.Transcript().WaitForSent(replies, 20000));
    EXPECT_EQ(m_sim.Transcript().Sent(), replies);
}

TEST_F(SimSpaThreads, DataAreEscapedBothWays)
{
    Start();
    // "<>&/", a UTF-8 "ä" and a ":" (data run to the last ":"); "$00" and a cut "$4" are no
    // escapes.
    EXPECT_EQ(Ask(">1W0M1:s Note=$3C$3E$26$2F$C3$A4:$00$4:37\r"), kAck);
    EXPECT_EQ(m_sim.Value("Note"), "<>&/\xC3\xA4:$00$4");
    EXPECT_EQ(Ask(kReadM1), kEnd);  // "s" answers no line

    EXPECT_EQ(Ask(">1W0M1:g Note:63\r"), kAck);
    EXPECT_EQ(Ask(kReadM1), "\n<1D:$3C$3E$26$2F$C3$A4:$00$4:34\r\n");
    EXPECT_EQ(Ask(kReadM1), kEnd);
}

TEST_F(SimSpaThreads, RequestsThatAreNotForThisRelayOrNotWholeGetNoAnswer)
{
    Start();
    const char* ignored[] = {
        ">1R0M1:2C\r",       // wrong checksum
        ">1W0M1:v:63\r",     // a write with a wrong checksum is not carried out
        ">5R0M1:2F\r",       // another slave
        ">1R0M3:29\r",       // no such data item
        ">1W0F1:x:67\r",     // F cannot be written
        ">1R1M1:2A\r",       // another channel
        ">1R0M1:v:67\r",     // a read with data
        ">1W0M1:2E\r",       // a write without
        "1R0M1:2B\r",        // no start character
    };
    for (const char* request : ignored)
        EXPECT_EQ(Ask(request + kReadM1), kEmpty) << request;
    EXPECT_EQ(m_sim.Transcript().CommandCount(), 0);
    std::string replies;
    for (size_t i = 0; i < std::size(ignored); ++i)
        replies += kEmpty;
    EXPECT_TRUE(m_sim.Transcript().WaitForSent(replies, 20000));
    EXPECT_EQ(m_sim.Transcript().Sent(), replies);
}

TEST_F(SimSpaThreads, EachAddressHasItsOwnTextChannelAndAllGiveTheDeviceType)
{
    Start({.addresses = {1, 12}});
    EXPECT_EQ(Ask(">12W0M1:v:50\r"), "\n<12A:44\r\n");
    EXPECT_EQ(Ask(kReadM1), kEmpty);
    EXPECT_EQ(Ask(">12R0M1:19\r"), "\n<12D:ZOLT 812:6D\r\n");
    // The device search's probe: no channel, no number, "XX" for the checksum, sent as a line.
    EXPECT_EQ(Ask(">1RF:XX\r\n"), kType);
    EXPECT_EQ(Ask(">12R0F1:12\r"), "\n<12D:ZOLT 812:6D\r\n");
    EXPECT_EQ(Ask(">12R0M1:19\r"), "\n<12D:[END]:32\r\n");
}

TEST_F(SimSpaThreads, BusFaultsShapeTheReply)
{
    Start();
    struct Step {
        std::string request;
        std::optional<FaultKind> fault;
        std::string reply; // "": none
    };
    const Step steps[] = {
        {kWriteV, FaultKind::Silence, ""},
        {kReadM1, std::nullopt, kEmpty},                    // the silent write was not carried out
        {kWriteV, FaultKind::NoAcknowledge, "\n<1N:79\r\n"}, // nor the refused one
        {kWriteV, FaultKind::ForeignAddress, "\n<2A:75\r\n"},
        {kReadM1, FaultKind::WrongChecksum, "\n<1D:ZOLT 812:60\r\n"},
        {kReadM2, std::nullopt, kType},                      // the garbled line once more
        {kReadM1, std::nullopt, kEnd},
    };
    int number = 0;
    for (const Step& step : steps) {
        ++number;
        if (step.fault.has_value())
            m_sim.SpaFaults().OnCommand(number, {.kind = *step.fault});
        if (step.reply.empty())
            EXPECT_TRUE(m_client->Send(step.request));
        else
            EXPECT_EQ(Ask(step.request), step.reply) << "step " << number;
    }
    EXPECT_EQ(m_sim.Transcript().Commands(), std::vector<std::string>{"v"});
}

TEST_F(SimSpaThreads, TheCommandAnswerShapesTheText)
{
    Start();
    // An answer without its prompt has no end; a silent relay has no text at all.
    m_sim.Faults().OnCommand(1, {.kind = FaultKind::NoPrompt});
    m_sim.Faults().OnCommand(2, {.kind = FaultKind::Silence});
    EXPECT_EQ(Ask(kWriteV), kAck);
    EXPECT_EQ(Ask(kReadM1), kType);
    EXPECT_EQ(Ask(kReadM1), kEmpty);
    EXPECT_EQ(Ask(kWriteV), kAck);
    EXPECT_EQ(Ask(kReadM1), kEmpty);

    // Information lines are lines of the text, also those the relay sends between commands.
    m_sim.QueueInfoLine("Trip");
    m_sim.Faults().OnCommand(3, {.kind = FaultKind::KeepTalking, .ms = 300, .count = 2});
    EXPECT_EQ(Ask(kWriteV), kAck);
    EXPECT_EQ(Ask(kReadM1), "\n<1D:**  Trip:76\r\n");
    EXPECT_EQ(Ask(kReadM1), kType);
    EXPECT_EQ(Ask(kReadM1), kEnd);
    EXPECT_EQ(ReadM1UntilData(60000), "\n<1D:**  Event 1:14\r\n");
    EXPECT_EQ(ReadM1UntilData(60000), "\n<1D:**  Event 2:17\r\n");
}

TEST_F(SimSpaThreads, RepliesAreNotReadyBeforeTheirDelay)
{
    Start({.addresses = {1}, .replyDelayMs = 1500});
    const uint32_t sent = platform::TickCount();
    EXPECT_EQ(Ask(kWriteV), kAck);
    EXPECT_EQ(Ask(kReadM1), kEmpty);
    EXPECT_EQ(ReadM1UntilData(20000), kType);
    EXPECT_GE(platform::TicksSince(sent), 1500u);
}

TEST(SimSpaPtyThreads, TheShippedBusRelayAnswersAtItsBitRateOnly)
{
    std::optional<sim::CSimDevice> device = ShippedRelayDevice("bay-spa-9600.json");
    ASSERT_TRUE(device.has_value());
    sim::CSimulator relay(std::move(*device));
    relay.AddFrontEnd(sim::MakeSpaFrontEnd({.addresses = {3}}));
    ASSERT_TRUE(relay.StartPty());

    auto line = CTestClient::Serial(relay.PtyPath(), 9600);
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->Send(">3RF:XX\r"));
    EXPECT_EQ(line->ReadUntil("\r\n", 20000), "\n<3D:ZOLT 812 Feeder protection relay:28\r\n");
    ASSERT_TRUE(line->Send(">3W0M1:g SubLocation:28\r"));
    EXPECT_EQ(line->ReadUntil("\r\n", 20000), "\n<3A:74\r\n");
    ASSERT_TRUE(line->Send(">3R0M1:29\r"));
    EXPECT_EQ(line->ReadUntil("\r\n", 20000), "\n<3D:Bay $3C7$3E$2FB:12\r\n");
    line.reset();

    auto wrongRate = CTestClient::Serial(relay.PtyPath(), 19200);
    ASSERT_NE(wrongRate, nullptr);
    ASSERT_TRUE(wrongRate->Send(">3RF:23\r"));
    EXPECT_EQ(wrongRate->ReadFor(500), "");
}

} // namespace
