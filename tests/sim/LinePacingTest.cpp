// A paced line takes as long as a real one: the relay hears a command only once its bytes have
// crossed the line and answers no faster than the bit rate and framing allow, after its reply
// delay, over TCP and over the pty alike.

#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"

#include "platform/Clock.h"
#include "stages/LinePacingStage.h"

#include <gtest/gtest.h>

namespace {

// A value of 400 characters makes a reply of about 420 bytes.
const std::string kLongValue(400, 'x');

sim::CSimDevice PacedRelay(uint32_t bitRate, platform::SerialParity parity, uint32_t replyDelayMs)
{
    sim::CSimDevice device = TestDevice(R"({"identity": ["x"],
        "items": [{"name": "Text", "range": "STRING", "length": 500, "values": ["-"]}]})");
    device.FindItem("Text")->values[0] = kLongValue;
    device.line = {bitRate, 8, parity, 1};
    device.pace = true;
    device.replyDelayMs = replyDelayMs;
    return device;
}

TEST(LinePacing, AByteTakesItsStartDataParityAndStopBits)
{
    struct Case {
        platform::SerialFraming line;
        double ms;
    } const cases[] = {
        {{9600, 8, platform::SerialParity::None, 1}, 10.0 / 9.6},
        {{9600, 8, platform::SerialParity::Even, 1}, 11.0 / 9.6},
        {{9600, 7, platform::SerialParity::Even, 1}, 10.0 / 9.6},
        {{115200, 8, platform::SerialParity::None, 2}, 11.0 / 115.2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(sim::CLinePacingStage::ByteMs(c.line), c.ms) << c.line.bitRate << " " << c.line.dataBits;
}

class SimPacingThreads : public ::testing::TestWithParam<bool> {
protected:
    // Connects over TCP, or over the pty at the relay's rate.
    void Start(sim::CSimDevice device)
    {
        const uint32_t rate = device.line.bitRate;
        m_sim = std::make_unique<sim::CSimulator>(std::move(device));
        if (GetParam()) {
            ASSERT_TRUE(m_sim->StartTcp(0));
            m_client = CTestClient::Tcp(m_sim->TcpPort());
        } else {
            ASSERT_TRUE(m_sim->StartPty());
            m_client = CTestClient::Serial(m_sim->PtyPath(), rate);
        }
        ASSERT_NE(m_client, nullptr);
    }

    platform::ScopedClockSpeed m_fast{4};
    std::unique_ptr<sim::CSimulator> m_sim;
    std::unique_ptr<CTestClient> m_client;
};

TEST_P(SimPacingThreads, AnAnswerTakesItsWireTimeAndTheReplyDelay)
{
    struct Case {
        uint32_t bitRate;
        platform::SerialParity parity;
        uint32_t delayMs;
    } const cases[] = {
        {9600, platform::SerialParity::None, 0},
        {38400, platform::SerialParity::Even, 0},
        {38400, platform::SerialParity::None, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bitRate) + (c.parity == platform::SerialParity::None ? " 8N1 " : " 8E1 ") +
                     std::to_string(c.delayMs) + " ms");
        Start(PacedRelay(c.bitRate, c.parity, c.delayMs));
        const std::string command = "g Text\r\n";
        const uint32_t start = platform::TickCount();
        const std::string answer = m_client->Ask(command, 20000);
        const uint32_t took = platform::TicksSince(start);
        ASSERT_EQ(answer, "g Text\r\n" + kLongValue + "\r\n\r\n> ");
        const double byteMs = sim::CLinePacingStage::ByteMs({c.bitRate, 8, c.parity, 1});
        const double wire = byteMs * static_cast<double>(command.size() + answer.size()) + c.delayMs;
        // Never faster than the line; slower only by what a busy machine adds.
        EXPECT_GE(took + 1, wire);
        EXPECT_LE(took, wire * 1.25 + 100);
        // Both ways the transcript keeps the rate the bytes crossed the line at.
        for (const sim::CTranscript::Chunk& chunk : m_sim->Transcript().Chunks())
            EXPECT_EQ(chunk.bitRate, c.bitRate);
    }
}

TEST_P(SimPacingThreads, TheRelayHearsACommandOnlyOnceItHasCrossedTheLine)
{
    Start(PacedRelay(9600, platform::SerialParity::None, 0));
    const std::string command = "g Text" + std::string(60, ' ') + "\r\n";
    const uint32_t start = platform::TickCount();
    ASSERT_TRUE(m_client->Send(command));
    ASSERT_FALSE(m_client->ReadCount(1, 10000).empty());
    EXPECT_GE(platform::TicksSince(start) + 1, sim::CLinePacingStage::ByteMs(m_sim->WithDevice([](auto& d) {
        return d.line;
    })) * static_cast<double>(command.size() + 1));
}

TEST_P(SimPacingThreads, AnUnpacedLineAnswersAtOnce)
{
    sim::CSimDevice device = PacedRelay(9600, platform::SerialParity::None, 0);
    device.pace = false;
    Start(std::move(device));
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(m_client->Ask("g Text\r\n"), "g Text\r\n" + kLongValue + "\r\n\r\n> ");
    // 428 bytes would take 446 ms at 9600 bit/s.
    EXPECT_LT(platform::TicksSince(start), 300u);
    for (const sim::CTranscript::Chunk& chunk : m_sim->Transcript().Chunks())
        EXPECT_EQ(chunk.bitRate, 0u);
}

INSTANTIATE_TEST_SUITE_P(Lines, SimPacingThreads, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Tcp" : "Pty"; });

} // namespace
