// The relay on a pseudo-terminal, opened by the client as a serial line.

#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"

#include <gtest/gtest.h>

namespace {

const std::string kAnswer = "v\r\nZOLT 812\r\n\r\n> ";

// The small relay at 9600 bit/s, answering a wrong rate as its "onMismatch" says.
std::string RelayAt9600(const char* onMismatch)
{
    std::string json = kSmallRelay;
    json.insert(json.find('{') + 1,
                std::string("\n  \"line\": {\"bitRate\": 9600, \"framing\": \"8N1\", \"onMismatch\": \"") + onMismatch +
                    "\"},");
    return json;
}

TEST(SimPtyThreads, AnswersAtItsOwnRateOnly)
{
    sim::CSimulator relay{TestDevice(RelayAt9600("garbage").c_str())};
    ASSERT_TRUE(relay.StartPty());
    ASSERT_EQ(relay.PtyPath().rfind("/dev/pts/", 0), 0u) << relay.PtyPath();

    auto client = CTestClient::Serial(relay.PtyPath(), 9600);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Ask("v\r\n"), kAnswer);

    struct Line {
        uint32_t bitRate;
        int stopBits;
    };
    for (const Line wrong : {Line{19200, 1}, Line{4800, 1}, Line{9600, 2}}) {
        client.reset(); // the line is for one client at a time
        client = CTestClient::Serial(relay.PtyPath(), wrong.bitRate, wrong.stopBits);
        ASSERT_NE(client, nullptr);
        const int commands = relay.Transcript().CommandCount();
        // Noise of the same length comes back; the relay hears no command and changes nothing.
        ASSERT_TRUE(client->Send("s Note=heard\r\n"));
        const std::string noise = client->ReadCount(14, 5000);
        EXPECT_EQ(noise.size(), 14u) << wrong.bitRate;
        EXPECT_NE(noise, "s Note=heard\r\n");
        EXPECT_EQ(relay.Transcript().CommandCount(), commands);
        EXPECT_EQ(relay.Value("Note"), "x");
    }
    EXPECT_NE(relay.Transcript().Received().find("s Note=heard\r\n"), std::string::npos);

    // The line outlives its clients; at the right rate again it answers.
    client.reset();
    client = CTestClient::Serial(relay.PtyPath(), 9600);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Ask("s Note=heard\r\n"), "s Note=heard\r\n\r\n> ");
    EXPECT_EQ(relay.Value("Note"), "heard");
}

// An answer was judged clean or garbled when the relay made it, before its pause: a client that
// changed its rate meanwhile read it as if its line had not changed.
TEST(SimPtyThreads, BytesAreJudgedAtTheRateInForceWhenTheyReachTheLine)
{
    struct Case {
        const char* what;
        const char* onMismatch;
        sim::Fault late;
        size_t fewest, most;  // bytes heard after the client moved
    } const cases[] = {
        {"all of the answer late", "garbage", {.kind = sim::FaultKind::DelayFirstByte, .ms = 600}, kAnswer.size(),
         kAnswer.size()},
        {"its last five bytes late", "garbage", {.kind = sim::FaultKind::Gap, .ms = 600, .at = -5}, 5, kAnswer.size()},
        {"a relay silent at another rate", "silence", {.kind = sim::FaultKind::DelayFirstByte, .ms = 600}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::CSimulator relay{TestDevice(RelayAt9600(c.onMismatch).c_str())};
        ASSERT_TRUE(relay.StartPty());
        auto client = CTestClient::Serial(relay.PtyPath(), 9600);
        ASSERT_NE(client, nullptr);
        relay.Faults().OnCommand(1, c.late);
        ASSERT_TRUE(client->Send("v\r\n"));
        ASSERT_TRUE(relay.Transcript().WaitForCommands(1, 5000));
        // The relay has taken the command and holds its answer back; the client moves away.
        ASSERT_TRUE(client->SwitchBitRate(19200));
        const std::string heard = client->ReadFor(1500);
        EXPECT_GE(heard.size(), c.fewest);
        EXPECT_LE(heard.size(), c.most);
        for (const char byte : heard)
            EXPECT_NE(byte & 0x80, 0) << "a byte of 7-bit text in \"" << heard << "\"";
    }
}

TEST(SimPtyThreads, SilentAtAWrongRateWhenTheFixtureSaysSo)
{
    sim::CSimulator relay{TestDevice(RelayAt9600("silence").c_str())};
    ASSERT_TRUE(relay.StartPty());
    auto client = CTestClient::Serial(relay.PtyPath(), 38400);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->Send("v\r\n"));
    ASSERT_TRUE(relay.Transcript().WaitForReceived(3, 5000));
    EXPECT_EQ(client->ReadFor(300), "");
    EXPECT_EQ(relay.Transcript().Sent(), "");
}

TEST(SimPtyThreads, CutConnectionOnASerialLineOnlyLosesTheRest)
{
    sim::CSimulator relay{TestDevice(kSmallRelay)};
    ASSERT_TRUE(relay.StartPty());
    auto client = CTestClient::Serial(relay.PtyPath(), 38400);
    ASSERT_NE(client, nullptr);
    relay.Faults().OnCommand(1, {.kind = sim::FaultKind::CutConnection, .at = 5});
    ASSERT_TRUE(client->Send("v\r\n"));
    ASSERT_TRUE(relay.Transcript().WaitForAnswers(1, 5000));
    EXPECT_EQ(client->ReadFor(200), "v\r\nZO");
    EXPECT_EQ(client->Ask("v\r\n"), kAnswer);
}

TEST(SimPtyThreads, ServesTcpAndThePtyTogether)
{
    sim::CSimulator relay{TestDevice(kSmallRelay)};
    ASSERT_TRUE(relay.StartPty());
    ASSERT_TRUE(relay.StartTcp(0));
    EXPECT_FALSE(relay.StartTcp(0));
    auto serial = CTestClient::Serial(relay.PtyPath(), 38400);
    auto tcp = CTestClient::Tcp(relay.TcpPort());
    ASSERT_NE(serial, nullptr);
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->Ask("s Note=tcp\r\n"), "s Note=tcp\r\n\r\n> ");
    EXPECT_EQ(serial->Ask("g Note\r\n"), "g Note\r\ntcp\r\n\r\n> ");
}

} // namespace
