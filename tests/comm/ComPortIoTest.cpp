/*
 * Checks the port's raw writes, reads and waits against a pseudo-terminal whose far end the tests
 * play themselves. A test either puts bytes on the line through `pty` or gives a ScriptedPeer
 * steps of expected text, answer and delay, then calls the port and looks at the result, the
 * statistics and the error flags. The fixture keeps one port and one line for the whole test, so
 * what one step leaves there meets the next unless it is read, purged or reset.
 */
#include "PortTestSupport.h"

#include <cstring>

using Step = ScriptedPeer::Step;

namespace {

// The real waits keep their values; the clock runs 10 times faster.
class ComPortIo : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        ASSERT_TRUE(OpenPort());
    }

    // A wait that ended by its time-out: not before it, and not much after it.
    static void ExpectEndedAtLimit(uint32_t elapsed, uint32_t limit)
    {
        // Giving up early fails however small the difference, while lateness has room: a limit of
        // 1000 passes up to 2499, one of 5000 up to 8499.
        EXPECT_GE(elapsed, limit);
        // Slack for a loaded machine: the clock runs ten times faster than real time here.
        EXPECT_LT(elapsed, limit + limit / 2 + 1000);
    }

    // Runs `read` while a peer of its own plays `steps`; the ticks it took.
    template <class Read>
    uint32_t TimeWithPeer(const std::vector<ScriptedPeer::Step>& steps, Read read)
    {
        // The cases run in a loop on one port; bytes, counts and error flags of the case before
        // would be taken for results of this one.
        port.Purge();
        port.ResetErrorFlags();
        ScriptedPeer far(pty);
        far.Run(steps);
        const uint32_t start = platform::TickCount();
        read();
        // Taken before the peer is stopped, so the time Stop needs is not counted. Stop keeps a
        // long trickle from reaching into the next case.
        const uint32_t elapsed = platform::TicksSince(start);
        far.Stop();
        return elapsed;
    }

    platform::ScopedClockSpeed fast{10};
    ScriptedPeer peer{pty};
};

// A peer that sends `text` one byte every `intervalMs`.
std::vector<Step> Trickle(const std::string& text, uint32_t intervalMs)
{
    // An empty expected text makes a step wait for its delay alone. "chatter" at 300 ms becomes
    // seven steps, the last byte leaving after about 2100 ms.
    std::vector<Step> steps;
    for (char c : text)
        steps.push_back({"", std::string(1, c), intervalMs});
    return steps;
}

} // namespace

TEST_F(ComPortIo, WriteRawSendsTheBytesAndRecordsTheTransmission)
{
    EXPECT_GT(port.GetIdleTime(), 0u);
    // The length is given because the first byte is zero, which would end a C string at once.
    const std::string bytes("\x00\x01 raw\xFF", 7);
    ASSERT_TRUE(port.WriteRaw(bytes.data(), bytes.size()));
    EXPECT_EQ(ReadFromPort(bytes.size()), bytes);
    EXPECT_LT(port.GetIdleTime(), 500u);

    const std::string full(CComPort::kTxBufferSize, 'y');
    ASSERT_TRUE(port.WriteRaw(full.data(), full.size()));
    EXPECT_EQ(ReadFromPort(full.size(), 5000), full);
    EXPECT_EQ(port.TxText(), full);

    // A block larger than the transmit buffer is refused whole.
    const std::string tooLong(CComPort::kTxBufferSize + 1, 'z');
    // The refusal shows in the result alone: the error flag stays clear, unlike after the write on
    // a closed port below.
    EXPECT_FALSE(port.WriteRaw(tooLong.data(), tooLong.size()));
    EXPECT_EQ(ReadFromPort(1, 200), "");
    EXPECT_FALSE(port.HasError());

    port.Close();
    EXPECT_FALSE(port.WriteRaw("x", 1));
    EXPECT_TRUE(port.HasError());
    EXPECT_FALSE(port.IsResponding());
}

struct CommandCase {
    const char* command;
    const char* sent;
};

TEST_F(ComPortIo, CommandLinesAreFramedOneLineEach)
{
    // In "s a=1\r\nv" the text is cut at the CR LF and the "v" is dropped. Upper-case "ATZ" gets
    // CR alone, lower-case "at" is framed like an ordinary command.
    const CommandCase cases[] = {
        {"g Iabc", "g Iabc\r\n"},
        {"ATZ", "ATZ\r"},            // modem commands end in CR alone
        {"ATDT123", "ATDT123\r"},
        {"at", "at\r\n"},
        {"s a=1\r\nv", "s a=1\r\n"},  // a command is one line
        {"a\nb\rc", "a\nb\rc\r\n"},   // only CR LF ends it
        {"", "\r\n"},
    };
    for (const CommandCase& c : cases) {
        ASSERT_TRUE(port.WriteCommand(c.command)) << c.command;
        EXPECT_EQ(ReadFromPort(std::strlen(c.sent)), c.sent) << c.command;
        EXPECT_EQ(port.TxText(), c.sent);
    }

    // Ä goes out as "[" and ö as "|", one byte each instead of two in UTF-8, so the line has 7 + 2
    // + 2 = 11 bytes.
    port.SetLegacyCharset(true);
    ASSERT_TRUE(port.WriteCommand("s Name=Äö"));
    EXPECT_EQ(ReadFromPort(11), "s Name=[|\r\n");
    port.SetLegacyCharset(false);

    port.DisableLineTerminator();
    ASSERT_TRUE(port.WriteCommand("v"));
    // Three bytes are asked for though one is expected, so that a CR LF sent after all would show
    // up.
    EXPECT_EQ(ReadFromPort(3, 200), "v");
}

TEST_F(ComPortIo, ACommandLineHasAtMostTenThousandBytes)
{
    const std::string longest(CComPort::kMaxCommandLength, 'c');
    ASSERT_TRUE(port.WriteCommand(longest));
    EXPECT_EQ(ReadFromPort(longest.size() + 2, 5000), longest + "\r\n");
    EXPECT_FALSE(port.WriteCommand(longest + "c"));
    EXPECT_EQ(ReadFromPort(1, 200), "");
    port.Close();
    EXPECT_FALSE(port.WriteCommand("v"));
    EXPECT_TRUE(port.HasError());
}

TEST_F(ComPortIo, ReadBytesReadsExactlyTheCountAndKeepsTheStatistics)
{
    // Real time: the peer's own scheduling must not blur the gap.
    platform::ScopedClockSpeed real(1);
    peer.Run({{"?", "abc", 0}, {"", "defgh", 300}});
    ASSERT_TRUE(port.WriteRaw("?", 1));
    char buffer[16] = {};
    EXPECT_EQ(port.ReadBytes(buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
    EXPECT_EQ(port.BytesRead(), 8u);
    // The 300 ms gap counts as silence but not as response time, which ends at the first byte. The
    // message time spans the gap, so it cannot be the shorter one.
    EXPECT_GE(port.LongestSilence(), 250u);
    EXPECT_LT(port.LongestResponse(), 200u);
    EXPECT_GE(port.LongestMessage(), port.LongestSilence());
    EXPECT_FALSE(port.HasError());
}

struct ShortReadCase {
    const char* name;
    std::vector<Step> peer;
    uint32_t count;
    uint32_t minTimeout;
    uint32_t limit;      // when the read must give up
    uint32_t arrived;    // 0: whatever came
    std::string lastReceived;
};

TEST_F(ComPortIo, ReadBytesGivesUpAtItsTimeOutsAndTellsWhatArrived)
{
    // Silence 1000 ms, message 5000 ms.
    const std::string sixty(60, 'k');
    // The silence limit restarts with each byte, the message limit does not. At 400 ms a byte the
    // trickle never reaches 1000 ms of silence, so the message limit ends it at 5000 ms, after
    // about 12 bytes (12 * 400 = 4800).
    const ShortReadCase cases[] = {
        {"silent peer", {}, 4, 0, 1000, 0, ""},
        {"silent peer, longer minimum", {}, 4, 3000, 3000, 0, ""},
        {"cut short", {{"", "12345", 0}}, 8, 0, 1000, 5, "12345"},
        {"first 47 kept", {{"", sixty, 0}}, 100, 0, 1000, 60, sixty.substr(0, 47)},
        {"garbling trickle", Trickle(std::string(40, '#'), 400), 100, 0, 5000, 0, std::string(12, '#')},
    };
    for (const ShortReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[128];
        const uint32_t elapsed = TimeWithPeer(c.peer, [&] { EXPECT_EQ(port.ReadBytes(buffer, c.count, c.minTimeout), 0); });
        ExpectEndedAtLimit(elapsed, c.limit);
        EXPECT_TRUE(port.HasError());
        if (c.arrived != 0) {
            EXPECT_EQ(port.BytesRead(), c.arrived);
        } else {
            EXPECT_LT(port.BytesRead(), c.count);
        }
        std::string last;
        port.GetLastReceivedBytes(last);
        // A silent peer also has `arrived` 0, yet its text is known to be empty. How much of the
        // trickle came depends on timing, so there the first character has to do.
        if (c.arrived != 0 || c.peer.empty()) {
            EXPECT_EQ(last, c.lastReceived);
        } else {
            EXPECT_EQ(last.substr(0, 1), "#");
        }
    }
}

struct LineCase {
    const char* input;
    size_t size;
    int result;
    const char* line;
};

TEST_F(ComPortIo, ReadLineRawEndsAtLineFeedAndStripsTheLineEnd)
{
    // LF ends the line and one CR before it is dropped; other CRs are text, so "abc\r\r\n" gives 4
    // characters. With a size of 8, seven characters and the terminating zero just fit.
    const LineCase cases[] = {
        {"abc\n", 32, 3, "abc"},
        {"abc\r\n", 32, 3, "abc"},
        {"\r\n", 32, 0, ""},
        {"\n", 32, 0, ""},
        {"a\rb\n", 32, 3, "a\rb"},
        {"abc\r\r\n", 32, 4, "abc\r"},
        {"1234567\n", 8, 7, "1234567"},  // fills the buffer exactly
    };
    for (const LineCase& c : cases) {
        pty.Write(c.input);
        char buffer[32];
        EXPECT_EQ(port.ReadLineRaw(buffer, c.size), c.result) << c.input;
        EXPECT_STREQ(buffer, c.line);
    }
    EXPECT_FALSE(port.HasError());
    EXPECT_TRUE(host.Messages().empty());

    // One line at a time: the next stays in the line.
    pty.Write("one\r\ntwo\r\n");
    char buffer[32];
    EXPECT_EQ(port.ReadLineRaw(buffer, sizeof buffer), 3);
    EXPECT_EQ(port.ReadLineRaw(buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "two");
}

TEST_F(ComPortIo, ALineLongerThanTheBufferIsAnOverflow)
{
    pty.Write("12345678\n");
    // Eight characters and the terminating zero need 9 bytes. The first seven are kept and
    // terminated, and a message is shown, which a time-out does not cause.
    char buffer[8];
    EXPECT_EQ(port.ReadLineRaw(buffer, sizeof buffer), -1);
    EXPECT_EQ(std::strlen(buffer), 7u);
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Buffer overflow!");
    EXPECT_EQ(messages[0].caption, "Serial error");
    EXPECT_EQ(messages[0].icon, SystemIcon::Error);
}

TEST_F(ComPortIo, ALineThatNeverEndsTimesOut)
{
    struct Case {
        const char* name;
        std::vector<Step> peer;
        uint32_t limit;
        const char* lastReceived;
    } cases[] = {
        {"silent", {}, 1000, ""},
        {"unfinished", {{"", "partial", 0}}, 1000, "partial"},
        {"trickle without line end", Trickle(std::string(30, '.'), 300), 5000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        const uint32_t elapsed = TimeWithPeer(c.peer, [&] { EXPECT_EQ(port.ReadLineRaw(buffer, sizeof buffer), -1); });
        ExpectEndedAtLimit(elapsed, c.limit);
        EXPECT_TRUE(port.HasError());
        std::string last;
        port.GetLastReceivedBytes(last);
        if (c.lastReceived != nullptr) {
            EXPECT_EQ(last, c.lastReceived);
        }
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(ComPortIo, ReadUntilQuietCollectsABurstUntilTheGap)
{
    peer.Run({{"", "abc", 0}, {"", "def", 100}, {"", "ghi", 100}, {"", "late", 3000}});
    char buffer[64];
    // 2000 is the wait for the first byte, 1000 the quiet that ends a burst. The call ends about
    // 1000 ms after "ghi", leaving some 2000 ms until "late", which the second call's 3000 covers.
    ASSERT_TRUE(port.ReadUntilQuiet(buffer, sizeof buffer, 2000, 1000));
    EXPECT_STREQ(buffer, "abcdefghi");
    EXPECT_EQ(port.BytesRead(), 9u);
    ASSERT_TRUE(port.ReadUntilQuiet(buffer, sizeof buffer, 3000, 1000));
    EXPECT_STREQ(buffer, "late");
}

TEST_F(ComPortIo, ReadUntilQuietWaitsForTheFirstByteAndKeepsToTheBuffer)
{
    char buffer[64] = "old";
    uint32_t start = platform::TickCount();
    ASSERT_TRUE(port.ReadUntilQuiet(buffer, sizeof buffer, 1500, 100));
    ExpectEndedAtLimit(platform::TicksSince(start), 1500);
    EXPECT_STREQ(buffer, "");

    // Defaults: the response time-out for the first byte (8000 ms), the silence time-out after.
    pty.Write("0123456789");
    start = platform::TickCount();
    // A full buffer ends the call without waiting for quiet. The six bytes that did not fit stay
    // for the next call.
    ASSERT_TRUE(port.ReadUntilQuiet(buffer, 5));
    EXPECT_STREQ(buffer, "0123");
    EXPECT_LT(platform::TicksSince(start), 1000u);
    ASSERT_TRUE(port.ReadUntilQuiet(buffer, sizeof buffer, {}, 300));
    EXPECT_STREQ(buffer, "456789");
}

TEST_F(ComPortIo, ReadUntilQuietConvertsTheLegacyCharacterSet)
{
    port.SetLegacyCharset(true);
    pty.Write("[\\]{|}");
    char buffer[64];
    ASSERT_TRUE(port.ReadUntilQuiet(buffer, sizeof buffer, 1000, 200));
    EXPECT_STREQ(buffer, "ÄÖÅäöå");

    // The larger UTF-8 text is cut to the buffer, never inside a character.
    pty.Write("[[[");
    // Three received bytes become six in UTF-8. Beside the terminating zero there is room for
    // three, so the second Ä no longer fits and one byte stays unused.
    ASSERT_TRUE(port.ReadUntilQuiet(buffer, 4, 1000, 200));
    EXPECT_STREQ(buffer, "Ä");
}

TEST_F(ComPortIo, WaitForDataEndsWhenBytesComeOrAtTheLimit)
{
    peer.Run({{"?", "x", 300}});
    // The clock starts before the write: the peer's delay may begin before this thread runs on.
    uint32_t start = platform::TickCount();
    ASSERT_TRUE(port.WriteRaw("?", 1));
    EXPECT_TRUE(port.WaitForData(5000));
    EXPECT_GE(platform::TicksSince(start), 300u);
    EXPECT_LT(platform::TicksSince(start), 2000u);
    EXPECT_EQ(port.BytesWaiting(), 1);
    port.Purge();

    start = platform::TickCount();
    EXPECT_FALSE(port.WaitForData(2500));
    ExpectEndedAtLimit(platform::TicksSince(start), 2500);
    const uint32_t silence = port.SilenceTimeout();  // 1000, or more after a slow first byte
    start = platform::TickCount();
    EXPECT_FALSE(port.WaitForData());
    ExpectEndedAtLimit(platform::TicksSince(start), silence);
}

TEST_F(ComPortIo, WaitForQuietDiscardsUntilTheLineIsQuiet)
{
    peer.Run(Trickle("chatter", 300));
    const uint32_t start = platform::TickCount();
    // The arguments are seconds: at most 5 in total, and 1 of quiet. The last byte comes after 7 *
    // 300 = 2100 ms, so quiet is reached at about 3100.
    EXPECT_TRUE(port.WaitForQuiet(5, 1));
    EXPECT_GE(platform::TicksSince(start), 7 * 300u + 1000u - 100u);
    EXPECT_LT(platform::TicksSince(start), 5000u);
    EXPECT_TRUE(peer.Finished());
    EXPECT_EQ(port.BytesWaiting(), 0);
}

TEST_F(ComPortIo, WaitForQuietGivesUpOnALineThatNeverRests)
{
    peer.Run(Trickle(std::string(40, '~'), 300));
    const uint32_t start = platform::TickCount();
    EXPECT_FALSE(port.WaitForQuiet(3, 1));
    ExpectEndedAtLimit(platform::TicksSince(start), 3000);
    EXPECT_FALSE(port.IsCancelled());
}

struct AdaptCase {
    const char* command;
    uint32_t firstByteMs;
    uint32_t silence;
    uint32_t response;
    const char* logged;
};

TEST_F(ComPortIo, ASlowFirstByteRaisesTheTimeOuts)
{
    // The limits follow the first byte's delay: ten times for "g" and "?", twice for "s" and "v".
    // 850 ms give 8500, which raises the response limit of 8000 but not the silence limit of
    // 10000.
    const AdaptCase cases[] = {
        {"g Iabc", 1200, 12000, 12000, "Timeout changed to 12.0s"},
        {"g Iabc", 2000, 15000, 15000, "Timeout changed to 15.0s"},  // the cap
        {"s Iabc=1", 1200, 10000, 8000, nullptr},                   // 2400 raises neither
        {"? Iabc", 850, 10000, 8500, "Timeout changed to 8.5s"},
        {"v", 4600, 10000, 9200, "Timeout changed to 9.2s"},
    };
    for (const AdaptCase& c : cases) {
        SCOPED_TRACE(c.command);
        port.Close();
        SetTimeouts(8000, 10000, 30000);
        ASSERT_TRUE(OpenPort());
        ASSERT_TRUE(port.WriteCommand(c.command));
        CProgressLogDlg dlg;
        dlg.Create();
        {
            // With the clock all but stopped, AdaptTimeouts sees exactly the delay of the case; at
            // tenfold speed a few ticks of drift would be multiplied into the expected limits.
            platform::ScopedClockSpeed stopped(1e-9);
            port.AdaptTimeouts(platform::TickCount() - c.firstByteMs, &dlg);
        }
        EXPECT_EQ(port.SilenceTimeout(), c.silence);
        EXPECT_EQ(port.ResponseTimeout(), c.response);
        EXPECT_EQ(LogTexts(dlg), c.logged == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
    }
}

TEST_F(ComPortIo, PurgeDiscardsWhatTheLineHolds)
{
    pty.Write("junk");
    ASSERT_TRUE(port.WaitForData(2000));
    char buffer[4];
    port.ReadBytes(buffer, 1);
    EXPECT_EQ(port.BytesRead(), 1u);
    port.Purge();
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_EQ(port.BytesRead(), 0u);

    port.Close();
    // Closing leaves flags of its own; they are cleared so that the error seen below comes from
    // Purge on a closed port.
    port.ResetErrorFlags();
    port.Purge();
    EXPECT_TRUE(port.HasError());
    EXPECT_FALSE(port.IsResponding());
}
