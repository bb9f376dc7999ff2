// Each fault the relay can be told to make, seen from the client's end of the line.

#include "stages/Answer.h"
#include "stages/FaultPlan.h"
#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using sim::Fault;
using sim::FaultKind;

// The small relay's answer to "v" without faults: 3 bytes of echo, 10 of reply, 4 of prompt.
const std::string kAnswer = "v\r\nZOLT 812\r\n\r\n> ";

// Schedules faults on a small simulated relay and compares the bytes a TCP client then receives
// with the expected ones. Each fixture test gets its own relay and client, so command numbers
// start at 1 again, and a fault has to be scheduled before the line it should hit is sent.
// Exchange waits until the transcript counts the answer and then takes as many bytes as were
// recorded for it, so an answer without a prompt needs no timeout. The timed tests speed up the
// platform clock and read in time windows instead. The SimFaultPlan tests further down query the
// schedule without a relay.
class SimFaultThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 leaves the choice of a free port to the system, hence TcpPort() below. A fatal
        // failure in SetUp keeps the test body from running with a null client.
        ASSERT_TRUE(m_sim.StartTcp(0));
        m_client = CTestClient::Tcp(m_sim.TcpPort());
        ASSERT_NE(m_client, nullptr);
    }

    // Sends a line and reads all the relay sent for it, however faulty.
    std::string Exchange(const std::string& line, int number)
    {
        // Taken before the line goes out, since the relay may answer at once. If 17 bytes were
        // sent before and NoEcho makes this answer 14, the total is 31 and 31 - 17 = 14 bytes are
        // read; a silent relay gives 0 and an empty string.
        const size_t before = m_sim.Transcript().Sent().size();
        EXPECT_TRUE(m_client->Send(line));
        // The number counts the relay's commands from its start. One too low would be met by an
        // earlier answer, and the size below would be taken too soon.
        EXPECT_TRUE(m_sim.Transcript().WaitForAnswers(number, 60000));
        return m_client->ReadCount(m_sim.Transcript().Sent().size() - before);
    }

    sim::CSimulator m_sim{TestDevice(kSmallRelay)};
    // Declared after the simulator and so destroyed before it: the client goes while the relay
    // still exists.
    std::unique_ptr<CTestClient> m_client;
};

TEST_F(SimFaultThreads, FaultsShapeTheAnswer)
{
    // Positions count from 0 over the whole answer, echo included, so 3 is the Z of the reply; -1
    // is the last byte, the blank of the prompt. Garbling flips bits: Z (0x5A) becomes [ (0x5B) by
    // default, and \r (0x0D) becomes 0x8D with the mask 0x80.
    struct Case {
        Fault fault;
        std::string answer;
    };
    const Case cases[] = {
        {{.kind = FaultKind::NoEcho}, "ZOLT 812\r\n\r\n> "},
        {{.kind = FaultKind::NoPrompt}, "v\r\nZOLT 812\r\n"},
        {{.kind = FaultKind::BrokenPrompt}, "v\r\nZOLT 812\r\n\r\n>"},
        // The true sum of "\r\nZOLT 812\r\n" is 0x32 (see the protocol tests); one above it.
        {{.kind = FaultKind::WrongChecksum}, "v\r\nZOLT 812\r\n\r\n33> "},
        {{.kind = FaultKind::ControlBytes}, "v\r\n\x07ZOLT 812\r\n\r\n> "},
        {{.kind = FaultKind::ControlBytes, .control = 0x01}, "v\r\n\x01ZOLT 812\r\n\r\n> "},
        {{.kind = FaultKind::DropByte, .at = 3}, "v\r\nOLT 812\r\n\r\n> "},
        {{.kind = FaultKind::DropByte, .at = -1}, "v\r\nZOLT 812\r\n\r\n>"},
        {{.kind = FaultKind::AddByte, .at = 3}, "v\r\n#ZOLT 812\r\n\r\n> "},
        {{.kind = FaultKind::AddByte, .at = 0, .added = '\n'}, "\nv\r\nZOLT 812\r\n\r\n> "},
        {{.kind = FaultKind::GarbleByte, .at = 3}, "v\r\n[OLT 812\r\n\r\n> "},
        {{.kind = FaultKind::GarbleByte, .at = 1, .mask = 0x80}, "v\x8D\nZOLT 812\r\n\r\n> "},
        {{.kind = FaultKind::CutReply}, "v\r\nZOLT "}, // the middle of 17 bytes
        {{.kind = FaultKind::CutReply, .at = 11}, "v\r\nZOLT 812"},
        {{.kind = FaultKind::Gap, .ms = 1}, kAnswer},
        {{.kind = FaultKind::Silence}, ""},
    };
    int number = 0;
    for (const Case& c : cases) {
        // Each fault is bound to one command number, so it is used up before the next case. The 16
        // cases take numbers 1 to 16, and the plain question after the loop is number 17.
        m_sim.Faults().OnCommand(++number, c.fault);
        EXPECT_EQ(Exchange("v\r\n", number), c.answer) << "case " << number;
    }
    // The relay waits for the next line after each of them.
    EXPECT_EQ(m_client->Ask("v\r\n"), kAnswer);
}

// Needs a relay of its own because the prompt of the fixture's relay carries no checksum.
TEST_F(SimFaultThreads, FaultsCombineInTheOrderALineWouldMakeThem)
{
    // The relay's checksum covers its own bad byte; noise on the line comes after it.
    sim::CSimulator checksumRelay{TestDevice(SmallRelayWithPrompt("checksum").c_str())};
    ASSERT_TRUE(checksumRelay.StartTcp(0));
    auto client = CTestClient::Tcp(checksumRelay.TcpPort());
    ASSERT_NE(client, nullptr);
    // 0x32 of the plain reply + 0x07 = 0x39.
    checksumRelay.Faults().OnCommand(1, {.kind = FaultKind::ControlBytes});
    checksumRelay.Faults().OnCommand(1, {.kind = FaultKind::NoEcho});
    // A negative position counts from the end: -2 takes off "> " and leaves the two checksum
    // digits as the last bytes.
    checksumRelay.Faults().OnCommand(1, {.kind = FaultKind::CutReply, .at = -2});
    ASSERT_TRUE(client->Send("v\r\n"));
    ASSERT_TRUE(checksumRelay.Transcript().WaitForAnswers(1, 5000));
    // The cut removed the prompt, so there is no end mark to read up to; a short time window
    // collects what came.
    EXPECT_EQ(client->ReadFor(100), "\x07ZOLT 812\r\n\r\n39");
}

TEST_F(SimFaultThreads, ASilentRelayDoesNotCarryOutTheCommand)
{
    m_sim.Faults().OnCommand(1, {.kind = FaultKind::Silence});
    EXPECT_EQ(Exchange("s Note=lost\r\n", 1), "");
    EXPECT_EQ(m_sim.Value("Note"), "x");
    // The line is recorded although it was not carried out, and without its line end.
    EXPECT_EQ(m_sim.Transcript().Commands(), (std::vector<std::string>{"s Note=lost"}));
    // A lost prompt is no lost command.
    m_sim.Faults().OnCommand(2, {.kind = FaultKind::NoPrompt});
    // Only the last four bytes, "\r\n> ", are missing; the echo is the rest of the answer to a
    // successful set.
    EXPECT_EQ(Exchange("s Note=kept\r\n", 2), "s Note=kept\r\n");
    EXPECT_EQ(m_sim.Value("Note"), "kept");
}

TEST_F(SimFaultThreads, AFaultOnALineTextHitsEveryCommandOfThatTextOnly)
{
    m_sim.Faults().OnCommandText("s Note=lost", {.kind = FaultKind::Silence});
    EXPECT_EQ(Exchange("s Note=lost\r\n", 1), "");
    EXPECT_EQ(Exchange("s Note=kept\r\n", 2), "s Note=kept\r\n\r\n> ");
    EXPECT_EQ(Exchange("s Note=lost\r\n", 3), "");
    EXPECT_EQ(m_sim.Value("Note"), "kept");
}

TEST_F(SimFaultThreads, FirstByteComesLate)
{
    // At speed 100 the 60000 ms below pass in about 0.6 s of real time; the waits and tick counts
    // here are meant in the sped-up time.
    platform::ScopedClockSpeed fast(100);
    // Wide margins: the run may be slowed by other tests and the sanitizers.
    m_sim.Faults().OnCommand(1, {.kind = FaultKind::DelayFirstByte, .ms = 60000});
    // Started before sending, so the measured time cannot come out shorter than the delay itself.
    const uint32_t start = platform::TickCount();
    ASSERT_TRUE(m_client->Send("v\r\n"));
    EXPECT_EQ(m_client->ReadFor(8000), "");
    // One byte alone marks the end of the delay; the rest is read after the time check and joined
    // to it.
    const std::string first = m_client->ReadCount(1, 120000);
    EXPECT_GE(platform::TicksSince(start), 60000u);
    EXPECT_EQ(first + m_client->ReadUntil("> ", 30000), kAnswer);
}

TEST_F(SimFaultThreads, GapBetweenBytes)
{
    platform::ScopedClockSpeed fast(100);
    // Five bytes, "v\r\nZO", go out before the pause, the other twelve after it.
    m_sim.Faults().OnCommand(1, {.kind = FaultKind::Gap, .ms = 60000, .at = 5});
    ASSERT_TRUE(m_client->Send("v\r\n"));
    EXPECT_EQ(m_client->ReadFor(10000), "v\r\nZO");
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(m_client->ReadUntil("> ", 120000), "LT 812\r\n\r\n> ");
    // The clock was started inside the gap, after a read window of 10000 ms, so about 50000 ms
    // should be left. The low bound allows for a slowed run.
    EXPECT_GE(platform::TicksSince(start), 10000u);
}

TEST_F(SimFaultThreads, CutConnectionEndsTheSessionAndTheNextClientIsServed)
{
    m_sim.Faults().OnCommand(1, {.kind = FaultKind::CutConnection, .at = 8});
    ASSERT_TRUE(m_client->Send("v\r\n"));
    EXPECT_EQ(m_client->ReadFor(2000), "v\r\nZOLT ");
    EXPECT_TRUE(m_client->PeerClosed());

    auto next = CTestClient::Tcp(m_sim.TcpPort());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Ask("v\r\n"), kAnswer);

    // Command numbers go on across connections: 1 came from the first client, 2 from this one's
    // question, so its next line is 3. Position 0 closes the line before even the echo.
    m_sim.Faults().OnCommand(3, {.kind = FaultKind::CutConnection, .at = 0});
    ASSERT_TRUE(next->Send("v\r\n"));
    EXPECT_EQ(next->ReadFor(2000), "");
    EXPECT_TRUE(next->PeerClosed());
}

TEST_F(SimFaultThreads, RelayKeepsTalkingAndStillAnswers)
{
    platform::ScopedClockSpeed fast(20);
    // Lines far enough apart that a slowed reader still takes the answer alone.
    m_sim.Faults().OnCommand(1, {.kind = FaultKind::KeepTalking, .ms = 2000, .count = 3});
    EXPECT_EQ(m_client->Ask("v\r\n"), kAnswer);
    const std::string chatter = "**  Event 1\r\n**  Event 2\r\n**  Event 3\r\n";
    EXPECT_EQ(m_client->ReadCount(chatter.size(), 60000), chatter);
    EXPECT_EQ(m_client->ReadFor(1000), "");

    // A count of 0 sets no end to the talking, and the event numbers go on from the 3 of the first
    // fault.
    m_sim.Faults().OnCommand(2, {.kind = FaultKind::KeepTalking, .ms = 2000, .count = 0});
    EXPECT_EQ(m_client->Ask("v\r\n"), kAnswer);
    EXPECT_EQ(m_client->ReadUntil("**  Event 4\r\n**  Event 5\r\n", 60000), "**  Event 4\r\n**  Event 5\r\n");
    // An answer goes whole between two of its lines.
    ASSERT_TRUE(m_client->Send("v\r\n"));
    std::string mixed;
    const uint32_t start = platform::TickCount();
    // The order of answer and event is left open, so the loop collects until both are there or 60
    // s are over. Finding the answer as one piece shows that no event line split it.
    while ((mixed.find(kAnswer) == std::string::npos || mixed.find("**  Event 7\r\n") == std::string::npos)
           && !platform::TicksElapsed(start, 60000))
        mixed += m_client->ReadFor(500);
    EXPECT_NE(mixed.find(kAnswer), std::string::npos) << mixed;
    EXPECT_NE(mixed.find("**  Event 7\r\n"), std::string::npos) << mixed;
}

TEST_F(SimFaultThreads, FaultsFollowTheTranscriptsCommandNumbers)
{
    // The last argument is the number of commands hit, here 2 and 3.
    m_sim.Faults().OnCommand(2, {.kind = FaultKind::NoEcho}, 2);
    const std::string echoless = "ZOLT 812\r\n\r\n> ";
    EXPECT_EQ(Exchange("v\r\n", 1), kAnswer);
    EXPECT_EQ(Exchange("v\r\n", 2), echoless);
    EXPECT_EQ(Exchange("v\r\n", 3), echoless);
    EXPECT_EQ(Exchange("v\r\n", 4), kAnswer);
}

// The plan alone: which command gets which fault.
TEST(SimFaultPlan, SchedulesFaultsOnCommandsAndByChance)
{
    sim::CFaultPlan plan;
    plan.OnCommand(3, {.kind = FaultKind::NoEcho});
    // A count of 0 means from this command on without end, so it also hits 6, while the Gap
    // without a count hits 5 alone. Faults on the same command come out in the order they were
    // scheduled.
    plan.OnCommand(5, {.kind = FaultKind::NoPrompt}, 0);
    plan.OnCommand(5, {.kind = FaultKind::Gap});
    std::vector<std::vector<FaultKind>> kinds;
    for (int n = 1; n <= 6; ++n) {
        std::vector<FaultKind> k;
        for (const Fault& f : plan.For(n))
            k.push_back(f.kind);
        kinds.push_back(k);
    }
    const std::vector<std::vector<FaultKind>> expected = {
        {}, {}, {FaultKind::NoEcho}, {}, {FaultKind::NoPrompt, FaultKind::Gap}, {FaultKind::NoPrompt}};
    EXPECT_EQ(kinds, expected);
    plan.Clear();
    // Command 7 would still have the endless NoPrompt if Clear had left it.
    EXPECT_TRUE(plan.For(7).empty());

    auto pattern = [](double probability, uint32_t seed) {
        sim::CFaultPlan chance;
        chance.ByChance(probability, seed, {.kind = FaultKind::Silence});
        std::string hits;
        for (int n = 1; n <= 40; ++n)
            hits += chance.For(n).empty() ? '.' : 'x';
        return hits;
    };
    EXPECT_EQ(pattern(0.5, 7), pattern(0.5, 7));
    EXPECT_NE(pattern(0.5, 7), pattern(0.5, 8));
    EXPECT_NE(pattern(0.5, 7).find('x'), std::string::npos);
    EXPECT_NE(pattern(0.5, 7).find('.'), std::string::npos);
    // The two ends are exact: probability 0 hits none of the 40 commands and 1 hits all of them,
    // whatever the seed draws.
    EXPECT_EQ(pattern(0.0, 7), std::string(40, '.'));
    EXPECT_EQ(pattern(1.0, 7), std::string(40, 'x'));
}

TEST(SimFaultPlan, LineNoiseDamagesBytesAtItsRatesTheSameWayForTheSameSeed)
{
    const std::string bytes(200000, 'a');
    const auto noisy = [&bytes](uint32_t seed, int command) {
        sim::CFaultPlan plan;
        // The first rate is for garbled bytes, the second for lost ones: 200000 * 0.01 = 2000 and
        // 200000 * 0.005 = 1000.
        plan.LineNoise(0.01, 0.005, seed);
        std::vector<Fault> faults;
        // The plan is asked for each number in turn and only the last answer's faults are kept, so
        // command 2 is shaped by the second draw.
        for (int n = 1; n <= command; ++n)
            faults = plan.For(n);
        std::string out;
        for (const sim::CTimedBytes& step : sim::ShapeBytes(bytes, faults).steps)
            out += step.bytes;
        return out;
    };
    const std::string once = noisy(3, 1);
    EXPECT_EQ(once, noisy(3, 1));
    EXPECT_NE(once, noisy(4, 1));
    EXPECT_NE(once, noisy(3, 2)); // each answer draws anew
    // About 1000 bytes lost and 2000 garbled (never into themselves).
    EXPECT_NEAR(static_cast<double>(bytes.size() - once.size()), 1000.0, 150.0);
    EXPECT_NEAR(static_cast<double>(std::count_if(once.begin(), once.end(), [](char c) { return c != 'a'; })), 2000.0,
                200.0);
}

} // namespace
