/*
 * Plays a Hayes modem on the far side of the pty and checks how the port dials, reads the modem's
 * answers and hangs up. A test scripts the peer with steps of expected text, answer and delay, and
 * starts it before OpenPort, because with modem mode set the opening itself holds the dialogue.
 * The outcome is then read from three places: the port's state, the lines in the log dialog and
 * the bytes the peer received. Time limits are compared with the platform tick count, whose clock
 * the fixture speeds up.
 */
#include "PortTestSupport.h"

using Step = ScriptedPeer::Step;

namespace {

// A Hayes modem answers "\r\n" + result + "\r\n"; with echo on it first repeats what it was sent.
Step Answer(bool echo, const std::string& command, const std::string& result)
{
    // With echo, "AT" and "OK" give the answer "AT\r\r\nOK\r\n", so the first line is the repeated
    // command and is logged as "<ECHO>". Without echo the answer is "\r\nOK\r\n" and its first
    // line is empty, logged as "<EMPTY LINE>".
    return {command + "\r", (echo ? command + "\r" : std::string()) + "\r\n" + result + "\r\n", 0};
}

class ComPortModem : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        dlg.Create();
    }

    platform::ScopedClockSpeed fast{10};
    ScriptedPeer modem{pty};
    CProgressLogDlg dlg;
};

// An empty initString means that no init step is scripted, and initAnswer is then unused.
struct DialCase {
    const char* name;
    bool echo;
    const char* initString;
    const char* initAnswer;
    const char* dialAnswer;
    bool opens;
    std::vector<std::string> logged;  // in this order among the log lines
};

// The expected lines must occur in this order, but others may stand between them. An empty
// expectation matches any log.
bool LoggedInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    auto at = lines.begin();
    for (const std::string& e : expected) {
        at = std::find(at, lines.end(), e);
        if (at == lines.end())
            return false;
        // Step past the match, so that an entry expected twice, such as "<ECHO>", needs two log
        // lines.
        ++at;
    }
    return true;
}

} // namespace

TEST_F(ComPortModem, TheDialogueDecidesWhetherTheLineOpens)
{
    // CONNECT, with or without a rate, and a plain OK to the dial command open the line. In "init
    // refused" the dial answer would be CONNECT, so only a port that stops at the ERROR stays
    // closed.
    const DialCase cases[] = {
        {"echo off, connect", false, "", "", "CONNECT 9600", true,
         {"COM5", "AT", "<EMPTY LINE>", "<OK>", "ATDT123", "<EMPTY LINE>", "<CONNECT 9600>"}},
        {"echo on, connect", true, "", "", "CONNECT", true, {"AT", "<ECHO>", "<OK>", "ATDT123", "<ECHO>", "<CONNECT>"}},
        {"echo on, init, ok", true, "AT&F", "OK", "OK", true, {"AT", "<OK>", "AT&F", "<ECHO>", "<OK>", "ATDT123", "<OK>"}},
        {"init refused", false, "AT&F", "ERROR", "CONNECT", false, {"AT&F", "<ERROR>"}},
        {"no carrier", true, "", "", "NO CARRIER", false, {"ATDT123", "<ECHO>", "<NO CARRIER>"}},
        {"busy", false, "", "", "BUSY", false, {"ATDT123", "<BUSY>"}},
        {"no dial tone", false, "", "", "NO DIALTONE", false, {"ATDT123", "<NO DIALTONE>"}},
    };
    for (const DialCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(pty);
        std::vector<Step> script{Answer(c.echo, "AT", "OK")};
        if (*c.initString != '\0')
            script.push_back(Answer(c.echo, c.initString, c.initAnswer));
        script.push_back(Answer(c.echo, "ATDT123", c.dialAnswer));
        peer.Run(script);
        // The dialog is shared by the cases; lines of an earlier one could otherwise satisfy
        // LoggedInOrder.
        dlg.ClearLog();

        port.SetModem(true, c.initString, "ATDT", "123");
        EXPECT_EQ(OpenPort(9600, &dlg), c.opens);
        EXPECT_EQ(port.IsOpen(), c.opens);
        EXPECT_TRUE(LoggedInOrder(LogTexts(dlg), c.logged)) << ::testing::PrintToString(LogTexts(dlg));
        if (!c.opens) {
            // A failed dialogue hangs up like any close.
            EXPECT_TRUE(peer.WaitFor("+++ATH0\r"));
            EXPECT_TRUE(port.IsAborted());
        }
        EXPECT_FALSE(port.IsTraceOn());
        // Close comes while modem mode is still set and the peer still runs, so the hang-up
        // belongs to this case and not to the next.
        port.Close();
        peer.Stop();
        port.SetModem(false, "", "", "");
    }
}

TEST_F(ComPortModem, AfterOkTheCarrierIsAwaitedAndTheGreetingDiscarded)
{
    // The last step expects no text: the greeting goes out 1500 ms after the dial answer without
    // the port sending anything.
    modem.Run({Answer(false, "AT", "OK"), Answer(false, "ATDT123", "OK"), {"", "welcome\r\n", 1500}});
    port.SetModem(true, "", "ATDT", "123");
    const uint32_t start = platform::TickCount();
    ASSERT_TRUE(OpenPort(9600, &dlg));
    // The greeting came 1500 ms after the answer, then 2 s of quiet were needed.
    EXPECT_GE(platform::TicksSince(start), 1500u + 2000u);
    EXPECT_TRUE(modem.Finished());
    // Nothing of the greeting may remain, or it would be read as the start of the first reply.
    EXPECT_EQ(port.BytesWaiting(), 0);
}

TEST_F(ComPortModem, ASilentModemIsAskedTwiceThenGivenUp)
{
    // With an empty script the peer records what it gets and never answers. The limit below comes
    // to 2600 + 3000 + 5000 = 10600 ticks.
    modem.Run({});
    port.SetModem(true, "", "ATDT", "123");
    const uint32_t start = platform::TickCount();
    EXPECT_FALSE(OpenPort(9600, &dlg));
    // Two tries, then the hang-up's guard times; the rest is slack for a loaded machine.
    EXPECT_LT(platform::TicksSince(start), 2 * (300u + 1000u) + 3 * 1000u + 5000u);
    const auto log = LogTexts(dlg);
    EXPECT_EQ(std::count(log.begin(), log.end(), "<NO RESPONSE>"), 2);
    EXPECT_TRUE(modem.WaitFor("+++ATH0\r"));
    // The exact text shows that no dial command follows two unanswered "AT", and that the hang-up
    // is sent all the same.
    EXPECT_EQ(modem.Received(), "AT\rAT\r+++ATH0\r");
}

struct HangUpCase {
    const char* name;
    const char* escapeAnswer;  // what the modem says once its guard time after "+++" is over
    uint32_t escapeAnswerMs;
    uint32_t ath0AfterEscape;  // at least
};

TEST_F(ComPortModem, CloseHangsUpWithTheGuardTimes)
{
    // The port waits for the answer to "+++", but never less than the guard time: an answer after
    // 1050 ms gives 1050, one at once still 1000, and silence 2000.
    const HangUpCase cases[] = {
        {"modem answers the escape", "\r\nOK\r\n", 1050, 1050},
        {"modem answers at once", "\r\nOK\r\n", 0, 1000},
        {"silent modem", "", 0, 2000},
    };
    for (const HangUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(pty);
        // The escape is matched without a carriage return, since "+++" is sent bare. It is the
        // third step and "ATH0" the fourth, which gives the indexes 2 and 3 used below.
        peer.Run({Answer(true, "AT", "OK"), Answer(true, "ATDT123", "CONNECT"), {"+++", c.escapeAnswer, c.escapeAnswerMs},
                  Answer(true, "ATH0", "OK")});
        port.SetModem(true, "", "ATDT", "123");
        ASSERT_TRUE(OpenPort(9600, &dlg));
        const uint32_t start = platform::TickCount();
        port.Close();
        EXPECT_FALSE(port.IsOpen());
        EXPECT_TRUE(port.IsAborted());

        ASSERT_TRUE(peer.WaitUntilFinished());
        peer.Stop();
        const std::string received = peer.Received();
        EXPECT_EQ(received.substr(received.size() - 8), "+++ATH0\r");
        const auto ticks = peer.MatchTicks();
        ASSERT_EQ(ticks.size(), 4u);
        EXPECT_GE(ticks[2] - start, 1000u);  // a second of silence before "+++"
        // For the silent modem the gap must lie from 1600 up to, but not including, 3500 ticks.
        EXPECT_GE(ticks[3] - ticks[2], c.ath0AfterEscape - 400);  // the peer may see "+++" late
        EXPECT_LT(ticks[3] - ticks[2], c.ath0AfterEscape + 1500u);
    }
}

TEST_F(ComPortModem, ModemCommandReportsOtherAnswersWithTheirLengths)
{
    ASSERT_TRUE(OpenPort(9600));
    modem.Run({{"ATI\r", "ATI\r\r\nZ-Modem 1.0\r\n", 0}, {"ATI\r", "ATI\r\r\nZ-Modem 1.0\r\n", 0}});
    std::string answer;
    // The echo and line ends are not counted: "Z-Modem 1.0" has 11 characters, the rxlen in the
    // log.
    EXPECT_EQ(port.ModemCommand("ATI", answer, 254, &dlg), 11u);
    EXPECT_EQ(answer, "Z-Modem 1.0");
    EXPECT_EQ(LogTexts(dlg), (std::vector<std::string>{"ATI", "<ECHO>", "rxlen=11 txlen=3", "Z-Modem 1.0"}));
    // A limit of 4 cuts the answer, and the length returned is that of the cut text.
    EXPECT_EQ(port.ModemCommand("ATI", answer, 4, nullptr), 4u);
    EXPECT_EQ(answer, "Z-Mo");
}

TEST_F(ComPortModem, ModemCommandStopsOnCancelAndOnEmptyAnswers)
{
    ASSERT_TRUE(OpenPort(9600));
    dlg.State()->PressStop();
    std::string answer;
    EXPECT_EQ(port.ModemCommand("AT", answer, 254, &dlg), 0u);
    EXPECT_TRUE(port.IsCancelled());
    // Nothing arrives at the far side, so the cancel took effect before "AT" was written.
    EXPECT_EQ(ReadFromPort(1, 300), "");

    // Both the port's cancelled state and the dialog with its pressed stop button would end the
    // next command, hence the reset and a new dialog.
    port.ResetErrorFlags();
    CProgressLogDlg fresh;
    fresh.Create();
    modem.Run({{"AT\r", "\r\n", 0}});
    EXPECT_EQ(port.ModemCommand("AT", answer, 254, &fresh), 0u);
    EXPECT_EQ(LogTexts(fresh), (std::vector<std::string>{"AT", "<EMPTY LINE>", "<NO VALID RESPONSE>"}));
}
