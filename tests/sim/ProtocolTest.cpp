// The text command protocol as the client expects the relay to speak it, checked byte for byte
// over a raw TCP connection.

#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class SimProtocolThreads : public ::testing::Test {
protected:
    void Start(const std::string& json)
    {
        m_sim = std::make_unique<sim::CSimulator>(TestDevice(json.c_str()));
        ASSERT_TRUE(m_sim->StartTcp(0));
        m_client = CTestClient::Tcp(m_sim->TcpPort());
        ASSERT_NE(m_client, nullptr);
    }
    void SetUp() override { Start(kSmallRelay); }

    std::unique_ptr<sim::CSimulator> m_sim;
    std::unique_ptr<CTestClient> m_client;
};

struct Exchange {
    const char* line;
    const char* answer;
};

TEST_F(SimProtocolThreads, AnswersWithEchoReplyLinesAndPrompt)
{
    const Exchange exchanges[] = {
        {"v\r\n", "v\r\nZOLT 812\r\n\r\n> "},
        {"v\n", "v\n" "ZOLT 812\r\n\r\n> "}, // the echo keeps the terminator as it came
        {"\r\n", "\r\n\r\n> "},             // an empty line: the prompt alone
        {"   \r\n", "   \r\n\r\n> "},
        {"g Mode\r\n", "g Mode\r\nOn\r\n\r\n> "},
        {"g Iset\r\n", "g Iset\r\n1.20\r\n\r\n> "}, // without index: element 0
        {"g Iset[2]\r\n", "g Iset[2]\r\n10.00\r\n\r\n> "},
        {"s Note=y\r\n", "s Note=y\r\n\r\n> "},
        {"? Mode\r\n",
         "? Mode\r\nDESCRIPTION: Operating mode\r\nUNIT:\r\nLABEL: Mode\r\nLENGTH: 1\r\nACCESS: R OpW\r\n"
         "RANGE: ENUM Off On Test\r\nVALUE: On\r\n\r\n> "},
        {"? Iset\r\n",
         "? Iset\r\nDESCRIPTION:\r\nUNIT: xIn\r\nLABEL:\r\nLENGTH: 3\r\nACCESS: R OpW\r\nRANGE: RANGE 0.05 40.00\r\n"
         "VALUE: 1.20\r\n4.00\r\n10.00\r\n\r\n> "},
        {"? Reset\r\n", // a command item: an empty RANGE line
         "? Reset\r\nDESCRIPTION: Reset latches\r\nUNIT:\r\nLABEL:\r\nLENGTH: 1\r\nACCESS: R C\r\nRANGE:\r\n"
         "VALUE: -\r\n\r\n> "},
        {"? Note\r\n", // no format text: no RANGE line at all
         "? Note\r\nDESCRIPTION:\r\nUNIT:\r\nLABEL:\r\nLENGTH: 1\r\nACCESS: R W\r\nVALUE: y\r\n\r\n> "},
    };
    for (const Exchange& e : exchanges)
        EXPECT_EQ(m_client->Ask(e.line), e.answer) << e.line;
}

TEST_F(SimProtocolThreads, ErrorLinesCarryTheExactTexts)
{
    const std::string illegal = "!!  #Error: Illegal parameter\r\n\r\n> ";
    const std::string cannotWrite = "!!  #Error: Cannot write value to parameter\r\n\r\n> ";
    const Exchange exchanges[] = {
        {"g Nothing\r\n", "g Nothing\r\n"},   {"g Iset[3]\r\n", "g Iset[3]\r\n"},
        {"g Iset[x]\r\n", "g Iset[x]\r\n"},   {"g Iset[1\r\n", "g Iset[1\r\n"},
        {"g\r\n", "g\r\n"},                   {"s Nothing=1\r\n", "s Nothing=1\r\n"},
        {"s Mode\r\n", "s Mode\r\n"},         {"s Iset[3]=1\r\n", "s Iset[3]=1\r\n"},
        {"? Nothing\r\n", "? Nothing\r\n"},   {"? Iset[1]\r\n", "? Iset[1]\r\n"},
    };
    for (const Exchange& e : exchanges)
        EXPECT_EQ(m_client->Ask(e.line), e.answer + illegal) << e.line;
    EXPECT_EQ(m_client->Ask("s SerNo=1\r\n"), "s SerNo=1\r\n" + cannotWrite);
    EXPECT_EQ(m_client->Ask("frobnicate 3\r\n"), "frobnicate 3\r\n!!  #Error: Unknown command\r\n\r\n> ");
    EXPECT_EQ(m_sim->Value("SerNo"), "4711");
}

TEST_F(SimProtocolThreads, TooLongLineIsRefusedAfterWhatFitted)
{
    // The small relay takes 20 bytes a line: 13 for "s DeviceName=" and 7 of value.
    EXPECT_EQ(m_client->Ask("s DeviceName=abcdefg\r\n"), "s DeviceName=abcdefg\r\n\r\n> ");
    EXPECT_EQ(m_client->Ask("s DeviceName=abcdefgh\r\n"),
              "s DeviceName=abcdefg\r\n!! Too long command line\r\n\r\n> ");
    EXPECT_EQ(m_sim->Value("DeviceName"), "abcdefg");
    EXPECT_EQ(m_client->Ask(std::string(5000, 'x') + "\r\n"),
              std::string(20, 'x') + "\r\n!! Too long command line\r\n\r\n> ");
}

TEST_F(SimProtocolThreads, ValuesTravelBothWays)
{
    EXPECT_EQ(m_client->Ask("s Note=\"2 50\"\r\n"), "s Note=\"2 50\"\r\n\r\n> ");
    EXPECT_EQ(m_sim->Value("Note"), "2 50");
    EXPECT_EQ(m_client->Ask("s DeviceName=\" \"\r\n"), "s DeviceName=\" \"\r\n\r\n> ");
    EXPECT_EQ(m_sim->Value("DeviceName"), " ");

    ASSERT_TRUE(m_sim->SetValue("Iset", 2, "12.50"));
    EXPECT_FALSE(m_sim->SetValue("Iset", 3, "1"));
    EXPECT_EQ(m_client->Ask("g Iset[2]\r\n"), "g Iset[2]\r\n12.50\r\n\r\n> ");
    // A byte that cannot travel in a reply goes as "$" and two hex digits.
    ASSERT_TRUE(m_sim->SetValue("Note", 0, "a\x01" "b\x7F"));
    EXPECT_EQ(m_client->Ask("g Note\r\n"), "g Note\r\na$01b$7F\r\n\r\n> ");
}

TEST_F(SimProtocolThreads, SystemErrorsAreListedUntilCleared)
{
    std::string json = kSmallRelay;
    json.insert(json.find('{') + 1, "\n  \"systemErrors\": [\"E2PROM write timeout\", \"Watchdog reset\"],");
    Start(json);
    EXPECT_EQ(m_client->Ask("errors\r\n"), "errors\r\nE2PROM write timeout\r\nWatchdog reset\r\n\r\n> ");
    EXPECT_EQ(m_client->Ask("cse\r\n"), "cse\r\n\r\n> ");
    EXPECT_EQ(m_client->Ask("errors\r\n"), "errors\r\n\r\n> ");
}

TEST_F(SimProtocolThreads, TheCardFormatsTellWhenTheyAreDone)
{
    const Exchange exchanges[] = {
        {"s FormatDeviceB=8\r\n", "s FormatDeviceB=8\r\nCPU card E2PROM formatted successfully\r\n\r\n> "},
        {"s FormatDeviceB=9\r\n", "s FormatDeviceB=9\r\nTrafo card E2PROM formatted successfully\r\n\r\n> "},
        {"s FormatDeviceB=7\r\n", "s FormatDeviceB=7\r\n!!  #Error: Illegal parameter\r\n\r\n> "},
        {"s Note=z\r\n", "s Note=z\r\n\r\n> "}, // other items are set as before
    };
    for (const Exchange& e : exchanges)
        EXPECT_EQ(m_client->Ask(e.line), e.answer) << e.line;
    EXPECT_EQ(m_sim->Value("Note"), "z");
}

TEST_F(SimProtocolThreads, ARestartPrintsTheFixturesStartupLines)
{
    std::string json = kSmallRelay;
    json.insert(json.find('{') + 1,
                "\n  \"restartMs\": 50, \"startupLines\": [\"!! E2PROM read failure. Block=4\", \"**  Ready\"],");
    Start(json);
    ASSERT_TRUE(m_client->Send("reset\r\n"));
    EXPECT_EQ(m_client->ReadUntil("**  Ready\r\n"), "reset\r\n!! E2PROM read failure. Block=4\r\n**  Ready\r\n");
}

TEST_F(SimProtocolThreads, StartupLinesComeAtTheFixturesPace)
{
    std::string json = kSmallRelay;
    json.insert(json.find('{') + 1, "\n  \"restartMs\": 50, \"startupLineMs\": 300,"
                                    " \"startupLines\": [\"**  WARM START\", \"**  Initializing ...\", \"**  Ready\"],");
    Start(json);
    ASSERT_TRUE(m_client->Send("reset\r\n"));
    EXPECT_EQ(m_client->ReadUntil("**  WARM START\r\n"), "reset\r\n**  WARM START\r\n");
    const auto first = std::chrono::steady_clock::now();
    EXPECT_EQ(m_client->ReadUntil("**  Ready\r\n"), "**  Initializing ...\r\n**  Ready\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - first, std::chrono::milliseconds(590));
}

TEST_F(SimProtocolThreads, InformationLinesComeOnceWithTheNextAnswer)
{
    m_sim->QueueInfoLine("Setting group 2 active");
    EXPECT_EQ(m_client->Ask("g Mode\r\n"), "g Mode\r\n**  Setting group 2 active\r\nOn\r\n\r\n> ");
    EXPECT_EQ(m_client->Ask("g Mode\r\n"), "g Mode\r\nOn\r\n\r\n> ");
}

TEST_F(SimProtocolThreads, RelayThatAnswersEveryElementAndAddsPointers)
{
    Start(R"({"identity": ["ZOLT 8XX"], "getWithoutIndex": "allElements", "items": [
        {"name": "Tset", "range": "RANGE 1 600", "values": ["20", "45", "120"],
         "valuePointer": "0x20004A10", "dbItemPointer": "0x0803C2F4"}]})");
    EXPECT_EQ(m_client->Ask("g Tset\r\n"), "g Tset\r\n20\r\n45\r\n120\r\n\r\n> ");
    EXPECT_EQ(m_client->Ask("g Tset[1]\r\n"), "g Tset[1]\r\n45\r\n\r\n> ");
    m_sim->WithDevice([](sim::CSimDevice& d) { d.getIndexAnswersRest = true; });
    EXPECT_EQ(m_client->Ask("g Tset[1]\r\n"), "g Tset[1]\r\n45\r\n120\r\n\r\n> ");
    EXPECT_EQ(m_client->Ask("g Tset[2]\r\n"), "g Tset[2]\r\n120\r\n\r\n> ");
    EXPECT_EQ(m_client->Ask("? Tset\r\n"),
              "? Tset\r\nDESCRIPTION:\r\nUNIT:\r\nLABEL:\r\nLENGTH: 3\r\nACCESS: R\r\nRANGE: RANGE 1 600\r\n"
              "VALUE: 20\r\n45\r\n120\r\nVALUE PNTR: 0x20004A10\r\nDBITEM PNTR: 0x0803C2F4\r\n\r\n> ");
}

TEST_F(SimProtocolThreads, LongFormatTextGoesOnNumberedRangeLines)
{
    std::string choices = "ENUM";
    for (int i = 0; i < 80; ++i)
        choices += " Choice" + std::to_string(i);
    Start(R"({"identity": ["ZOLT 812"], "items": [{"name": "Pick", "range": ")" + choices +
          R"(", "values": ["Choice0"]}]})");
    const std::string answer = m_client->Ask("? Pick\r\n");

    // The client joins the RANGE lines, numbered from 0 in order, with one blank each.
    std::string joined;
    int expected = 0;
    for (size_t at = 0, end = 0; (end = answer.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = answer.substr(at, end - at);
        if (!line.starts_with("RANGE"))
            continue;
        const size_t colon = line.find(':');
        EXPECT_EQ(line.substr(5, colon - 5), expected == 0 ? "" : std::to_string(expected));
        EXPECT_LE(line.size(), 210u);
        joined += (expected++ == 0 ? "" : " ") + line.substr(colon + 2);
    }
    EXPECT_GE(expected, 3);
    EXPECT_EQ(joined, choices);
}

TEST_F(SimProtocolThreads, PromptCarriesTheReplyChecksum)
{
    // The two digits are the 8-bit sum of the reply from the echoed CR LF up to the prompt's CR.
    Start(SmallRelayWithPrompt("checksum"));
    // "\r\nZOLT 812\r\n": CR + LF = 0x17, twice 0x2E; Z 5A + O 4F + L 4C + T 54 + blank 20
    // + '8' 38 + '1' 31 + '2' 32 = 0x204; 0x204 + 0x2E = 0x232, low byte 0x32.
    EXPECT_EQ(m_client->Ask("v\r\n"), "v\r\nZOLT 812\r\n\r\n32> ");
    // "\r\n" alone: 0x0D + 0x0A = 0x17.
    EXPECT_EQ(m_client->Ask("\r\n"), "\r\n\r\n17> ");
    // "\r\nOn\r\n": 0x2E + O 4F + n 6E = 0xEB.
    EXPECT_EQ(m_client->Ask("g Mode\r\n"), "g Mode\r\nOn\r\n\r\nEB> ");
    // An over-long line has no echoed line end; the sum starts at the "!! ":
    // "!! " 21 + 21 + 20 = 0x62; "Too" 54 + 6F + 6F = 0x132; " long" 20 + 6C + 6F + 6E + 67 = 0x1D0;
    // " command" 20 + 63 + 6F + 6D + 6D + 61 + 6E + 64 = 0x2FF; " line" 20 + 6C + 69 + 6E + 65
    // = 0x1C8; CR LF 0x17. 0x62 + 0x132 + 0x1D0 + 0x2FF + 0x1C8 + 0x17 = 0x842, low byte 0x42.
    EXPECT_EQ(m_client->Ask(std::string(21, 'a') + "\r\n"),
              std::string(20, 'a') + "\r\n!! Too long command line\r\n\r\n42> ");
}

TEST_F(SimProtocolThreads, UnverifiedPromptHasTwoNonzeroDigitsAfterABareCr)
{
    Start(SmallRelayWithPrompt("unverified"));
    EXPECT_EQ(m_client->Ask("v\r\n"), "v\r\nZOLT 812\r\n\r11> ");
    EXPECT_EQ(m_client->Ask("v\r\n"), "v\r\nZOLT 812\r\n\r12> ");
    std::string digits;
    for (int i = 0; i < 20; ++i) {
        const std::string answer = m_client->Ask("\r\n");
        digits += answer.substr(answer.size() - 4, 2);
    }
    EXPECT_EQ(digits.find('0'), std::string::npos) << digits; // "1F" is followed by "21"
}

TEST_F(SimProtocolThreads, TranscriptHoldsEveryByteAndCommand)
{
    // Two commands in one write are still two lines.
    ASSERT_TRUE(m_client->Send("v\r\ng Mode\r\n"));
    const std::string expected = "v\r\nZOLT 812\r\n\r\n> g Mode\r\nOn\r\n\r\n> ";
    EXPECT_EQ(m_client->ReadCount(expected.size()), expected);
    sim::CTranscript& transcript = m_sim->Transcript();
    ASSERT_TRUE(transcript.WaitForAnswers(2, 5000));
    EXPECT_EQ(transcript.Commands(), (std::vector<std::string>{"v", "g Mode"}));
    EXPECT_EQ(transcript.Received(), "v\r\ng Mode\r\n");
    EXPECT_EQ(transcript.Sent(), expected);
    const auto chunks = transcript.Chunks();
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front().direction, sim::CTranscript::Direction::Received);

    transcript.Clear();
    EXPECT_EQ(m_client->Ask("v\r\n"), "v\r\nZOLT 812\r\n\r\n> ");
    EXPECT_TRUE(transcript.WaitForCommands(1, 5000));
    EXPECT_EQ(transcript.Commands(), (std::vector<std::string>{"v"}));
    EXPECT_TRUE(transcript.WaitForSent("ZOLT 812\r\n\r\n> ", 5000));
    EXPECT_FALSE(transcript.WaitForCommands(2, 50));

    // A relay that serves for hours keeps the counts only.
    transcript.KeepTexts(false);
    EXPECT_EQ(m_client->Ask("g Mode\r\n"), "g Mode\r\nOn\r\n\r\n> ");
    EXPECT_TRUE(transcript.WaitForAnswers(2, 5000));
    EXPECT_EQ(transcript.CommandCount(), 2);
    EXPECT_EQ(transcript.Commands(), (std::vector<std::string>{"v"}));
    EXPECT_EQ(transcript.Sent(), "v\r\nZOLT 812\r\n\r\n> ");
}

TEST_F(SimProtocolThreads, ServesClientsOneAfterAnother)
{
    auto second = CTestClient::Tcp(m_sim->TcpPort());
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->Send("v\r\n"));
    EXPECT_EQ(second->ReadFor(300), ""); // the first client still holds the relay
    EXPECT_EQ(m_client->Ask("g Mode\r\n"), "g Mode\r\nOn\r\n\r\n> ");
    m_client.reset();
    EXPECT_EQ(second->ReadUntil("> "), "v\r\nZOLT 812\r\n\r\n> ");
}

} // namespace
