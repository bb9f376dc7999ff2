// The Hayes modem front end: command mode, dialling, data mode and the escape back.

#include "stages/ModemStage.h"
#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

struct ModemRelay {
    explicit ModemRelay(sim::ModemConfig config) : relay(TestDevice(kSmallRelay))
    {
        relay.AddFrontEnd(sim::MakeModemFrontEnd(std::move(config)));
        EXPECT_TRUE(relay.StartPty());
        client = CTestClient::Serial(relay.PtyPath(), 38400);
        EXPECT_NE(client, nullptr);
    }

    sim::CSimulator relay;
    std::unique_ptr<CTestClient> client;
};

} // namespace

TEST(SimModemThreads, EchoesAnswersDialsAndPassesDataOnceConnected)
{
    const platform::ScopedClockSpeed fast(20.0);
    ModemRelay m(sim::ModemConfig{});
    CTestClient& c = *m.client;

    // A line before the connection reaches the modem, not the relay.
    ASSERT_TRUE(c.Send("AT\r"));
    EXPECT_EQ(c.ReadUntil("OK\r\n"), "AT\r\r\nOK\r\n");
    ASSERT_TRUE(c.Send("ATE0\r"));
    EXPECT_EQ(c.ReadUntil("OK\r\n"), "ATE0\r\r\nOK\r\n");
    ASSERT_TRUE(c.Send("AT&F\r"));
    EXPECT_EQ(c.ReadUntil("OK\r\n"), "\r\nOK\r\n");  // echo is off now
    ASSERT_TRUE(c.Send("v\r\n"));
    EXPECT_EQ(c.ReadFor(200), "");
    EXPECT_EQ(m.relay.Transcript().CommandCount(), 0);

    const uint32_t dialled = platform::TickCount();
    ASSERT_TRUE(c.Send("ATDT0401234567\r"));
    EXPECT_EQ(c.ReadUntil("CONNECT 9600\r\n", 20000), "\r\nCONNECT 9600\r\n");
    EXPECT_GE(platform::TicksSince(dialled), 2000u);

    EXPECT_EQ(c.Ask("v\r\n"), "v\r\nZOLT 812\r\n\r\n> ");
    EXPECT_EQ(m.relay.Transcript().CommandCount(), 1);

    // The escape: a second of silence, "+++", another second; then the modem hangs up on ATH0.
    platform::SleepMs(sim::ModemConfig{}.guardMs + 100);
    ASSERT_TRUE(c.Send("+++"));
    EXPECT_EQ(c.ReadFor(500), "");  // the guard time runs first
    EXPECT_EQ(c.ReadUntil("OK\r\n", 20000), "\r\nOK\r\n");
    ASSERT_TRUE(c.Send("ATH0\r"));
    EXPECT_EQ(c.ReadUntil("OK\r\n"), "\r\nOK\r\n");
    ASSERT_TRUE(c.Send("v\r\n"));
    EXPECT_EQ(c.ReadFor(200), "");
    EXPECT_EQ(m.relay.Transcript().CommandCount(), 1);
}

TEST(SimModemThreads, DialResultsAndRefusedCommands)
{
    const platform::ScopedClockSpeed fast(20.0);
    for (const char* result : {"NO CARRIER", "BUSY", "NO DIALTONE"}) {
        ModemRelay m({.echo = false, .dialResult = result, .refused = {"&K3"}});
        CTestClient& c = *m.client;
        ASSERT_TRUE(c.Send("AT&K3\r"));
        EXPECT_EQ(c.ReadUntil("ERROR\r\n"), "\r\nERROR\r\n");
        ASSERT_TRUE(c.Send("ATD5\r"));
        EXPECT_EQ(c.ReadUntil(std::string(result) + "\r\n", 20000), "\r\n" + std::string(result) + "\r\n");
        // Still in command mode: the relay is not reached.
        ASSERT_TRUE(c.Send("v\r\n"));
        EXPECT_EQ(c.ReadFor(200), "");
        EXPECT_EQ(m.relay.Transcript().CommandCount(), 0);
    }
}

TEST(SimModemThreads, PlusSignsInsideDataAreData)
{
    const platform::ScopedClockSpeed fast(20.0);
    ModemRelay m({.echo = false, .dialDelayMs = 100, .refused = {}});
    CTestClient& c = *m.client;
    ASSERT_TRUE(c.Send("ATD1\r"));
    EXPECT_EQ(c.ReadUntil("CONNECT 9600\r\n", 20000), "\r\nCONNECT 9600\r\n");
    // No silence before them: the plus signs belong to the command line.
    EXPECT_EQ(c.Ask("s Note=+++\r\n"), "s Note=+++\r\n\r\n> ");
    EXPECT_EQ(m.relay.Value("Note"), "+++");
}
