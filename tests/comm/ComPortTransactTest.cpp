// Command transactions against the relay simulator on a pseudo-terminal, and the text filters
// of the transaction layer.

#include "PortTestSupport.h"

#include "RelayOnLine.h"

namespace {

using sim::Fault;
using sim::FaultKind;

// Builds the simulator's description. The items differ in access on purpose: Note can be written
// freely, while SerNo is read-only and serves as the target of a set command that must be refused.
// The prompt kind and the longest accepted command are the two settings that tests vary.
std::string Relay(const char* prompt, int maxCommandLength = 255)
{
    return std::string(R"({"identity": ["ZOLT 812"], "line": {"bitRate": 38400, "framing": "8N1"}, "prompt": ")") +
           prompt + R"(", "maxCommandLength": )" + std::to_string(maxCommandLength) + R"(,
      "items": [{"name": "Note", "access": "R W", "range": "STRING", "length": 200, "values": ["x"]},
                {"name": "Mode", "access": "R OpW", "range": "ENUM Off On", "values": ["On"]},
                {"name": "SerNo", "access": "R", "values": ["812-4711"]}]})";
}

class ComPortTransactThreads : public PortTest {
protected:
    // The relay on its own pseudo-terminal, reached as COM7, and the port opened to it.
    void Connect(const char* prompt = "plain", int maxCommandLength = 255)
    {
        relay = StartRelayOnCom(QByteArray::fromStdString(Relay(prompt, maxCommandLength)));
        ASSERT_NE(relay, nullptr);
        SetTimeouts(8000, kRelaySilenceMs, 5000);
        ASSERT_TRUE(port.Open(u"COM7", 38400));
    }

    // Sends a single attempt unless `retry` is given, and passes the fixture's window along even
    // in tests that have not created it.
    int Ask(std::string_view command, std::string& reply, bool retry = false)
    {
        return port.Transact(command, &reply, kStandardPrompt, retry, &dlg);
    }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    CProgressLogDlg dlg;
};

TEST_F(ComPortTransactThreads, AnswersComeBackWithoutEchoPromptOrInformationLines)
{
    Connect();
    dlg.Create();
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply), kTransactDone);
    EXPECT_EQ(reply, "On");
    // Queued so that it arrives mixed into the answer to the next command, whose reply must
    // nevertheless come back empty.
    relay->QueueInfoLine("**  Event 17");
    EXPECT_EQ(Ask("s Note=new", reply), kTransactDone);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(relay->Value("Note"), "new");
    EXPECT_EQ(Ask("v", reply), kTransactDone);
    EXPECT_EQ(reply, "ZOLT 812");
    EXPECT_TRUE(port.IsResponding());
    EXPECT_FALSE(port.HasError());
    EXPECT_FALSE(port.IsChecksumVerified());

    // The empty command: its prompt alone, and an empty reply.
    EXPECT_EQ(Ask("", reply), kTransactDone);
    EXPECT_EQ(reply, "");
    // Without a prompt the command is only sent.
    EXPECT_EQ(port.Transact("s Note=sent", nullptr, std::nullopt, false, &dlg), kTransactDone);
    // Nothing read the answer to the last command, so the test must wait for the relay to handle
    // it before looking at the value. It is the fifth: "g Mode", "s Note=new", "v", the empty
    // command and this one.
    EXPECT_TRUE(relay->Transcript().WaitForAnswers(5, 20000));
    EXPECT_EQ(relay->Value("Note"), "sent");
}

TEST_F(ComPortTransactThreads, PromptChecksumIsVerifiedAndAWrongOneIsNoPrompt)
{
    Connect("checksum");
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply), kTransactDone);
    EXPECT_EQ(reply, "On");
    EXPECT_TRUE(port.IsChecksumVerified());

    // No prompt for this command, though the relay still answers the empty line.
    relay->Faults().OnCommand(2, {.kind = FaultKind::WrongChecksum});
    EXPECT_EQ(Ask("g Mode", reply), kTransactRefused);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(relay->Transcript().Commands(), (std::vector<std::string>{"g Mode", "g Mode", ""}));
}

TEST_F(ComPortTransactThreads, UnverifiedPromptIsFoundWithoutVerification)
{
    Connect("unverified");
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply), kTransactDone);
    EXPECT_EQ(reply, "On");
    // The prompt is accepted and the reply is complete, so a successful transaction alone does not
    // mean that a checksum was checked.
    EXPECT_FALSE(port.IsChecksumVerified());
}

TEST_F(ComPortTransactThreads, RefusedCommandsAreRememberedAndNotSentAgain)
{
    Connect();
    dlg.Create();
    std::string reply;
    EXPECT_EQ(Ask("g Nothing", reply), kTransactRefused);
    EXPECT_EQ(relay->Transcript().CommandCount(), 1);
    EXPECT_TRUE(port.IsUnavailableItem("g Nothing"));
    EXPECT_EQ(Ask("g Nothing", reply), kTransactRefused);
    // The count is still 1: the second refusal came from the port's memory and nothing went out on
    // the line.
    EXPECT_EQ(relay->Transcript().CommandCount(), 1);
    EXPECT_TRUE(Contains(LogTexts(dlg), "\"g Nothing\" not available"));

    // A value the relay will not take is no unavailable item.
    EXPECT_EQ(Ask("s SerNo=1", reply), kTransactRefused);
    EXPECT_TRUE(Contains(LogTexts(dlg), "\"s SerNo=1\" FAILED!"));
    EXPECT_FALSE(port.IsUnavailableItem("s SerNo=1"));
    EXPECT_TRUE(port.HasFailed());

    // Closing forgets them.
    port.Close();
    ASSERT_TRUE(port.Open(u"COM7", 38400));
    EXPECT_FALSE(port.IsUnavailableItem("g Nothing"));
}

TEST_F(ComPortTransactThreads, TooLongLineIsRefused)
{
    Connect("plain", 16);
    dlg.Create();
    std::string reply;
    // The line has 7 + 40 = 47 characters against a limit of 16. The relay must drop it whole, so
    // Note keeps its initial "x".
    EXPECT_EQ(Ask("s Note=" + std::string(40, 'y'), reply), kTransactRefused);
    EXPECT_TRUE(Contains(LogTexts(dlg), "ERROR: Too long command line!!"));
    EXPECT_EQ(relay->Value("Note"), "x");
}

TEST_F(ComPortTransactThreads, EscapesAreUndoneBeforeSending)
{
    Connect();
    std::string reply;
    struct Case {
        const char* command;
        const char* sent;
    };
    // Only a dollar sign with two upper-case hex digits is turned into its byte, $41 into "A".
    // Zero, lower-case digits and a single digit go out as typed.
    const Case cases[] = {
        {"s Note=$41", "s Note=A"},
        {"s Note=$00", "s Note=$00"},
        {"s Note=$4a", "s Note=$4a"},
        {"s Note=$4", "s Note=$4"},
    };
    int n = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(c.command, reply), kTransactDone) << c.command;
        // The relay records commands on its own side, so the n-th must have arrived before the
        // last entry is read.
        ASSERT_TRUE(relay->Transcript().WaitForCommands(++n, 20000));
        EXPECT_EQ(relay->Transcript().Commands().back(), c.sent);
    }
}

TEST_F(ComPortTransactThreads, SilentRelayIsRetriedThreeTimesThenTheTransactionFails)
{
    Connect();
    dlg.Create();
    // The fault covers 100 commands, enough for the first attempt, the retries and the empty lines
    // of the liveness check. If one of them were answered, the result would no longer be a missing
    // response.
    relay->Faults().OnCommand(1, {.kind = FaultKind::Silence}, 100);
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply, true), kTransactNoResponse);
    const auto log = LogTexts(dlg);
    for (const char* line : {"NO RESPONSE FROM THE DEVICE -> RETRYING (1/3)", "NO RESPONSE FROM THE DEVICE -> RETRYING (2/3)",
                             "NO RESPONSE FROM THE DEVICE -> RETRYING (3/3)"})
        EXPECT_TRUE(Contains(log, line)) << line;
    // The first attempt is not counted as a retry, so three retries mean four attempts and the
    // numbering stops at 3.
    EXPECT_FALSE(Contains(log, "NO RESPONSE FROM THE DEVICE -> RETRYING (4/3)"));
    EXPECT_FALSE(port.IsResponding());
    EXPECT_TRUE(port.HasError());

    // The port now refuses at once, until the flags are reset.
    const int sent = relay->Transcript().CommandCount();
    // The error state is held in the port, not worked out anew: the call fails without sending
    // anything, so the command count stays the same. Even with the relay answering again,
    // ResetErrorFlags() is needed before the next command goes through.
    EXPECT_EQ(Ask("g Mode", reply), kTransactNoResponse);
    EXPECT_EQ(relay->Transcript().CommandCount(), sent);
    relay->Faults().Clear();
    port.ResetErrorFlags();
    EXPECT_EQ(Ask("g Mode", reply), kTransactDone);
}

// The liveness check that decides between no response and an answer to another command is part
// of the failed transaction: the communication error is told once.
TEST_F(ComPortTransactThreads, AFailedTransactionTellsOfTheCommunicationErrorOnce)
{
    struct Case {
        const char* name;
        Fault fault;
        int result;
    };
    const Case cases[] = {
        {"silent relay", {.kind = FaultKind::Silence}, kTransactNoResponse},
        {"relay answering the empty line only", {.kind = FaultKind::NoPrompt}, kTransactRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect();
        CProgressLogDlg window;
        window.Create();
        // Silence has to outlast the liveness check to count as no response. The missing prompt
        // hits the first command only, so the empty line after it is answered and the outcome is a
        // refusal.
        relay->Faults().OnCommand(1, c.fault, c.fault.kind == FaultKind::Silence ? 100 : 1);
        std::string reply;
        EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, false, &window), c.result);
        const auto log = LogTexts(window);
        EXPECT_EQ(std::count(log.begin(), log.end(), "COMMUNICATION  ERROR"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "Check the cables"), 1);
        // The port is closed before its relay goes away; the next row then connects to a new one
        // whose command count starts afresh, so that the fault hits the first command again.
        port.Close();
        relay.reset();
    }
}

TEST_F(ComPortTransactThreads, AFaultyAnswerIsRetriedAndTheRetryCounts)
{
    struct Case {
        const char* name;
        Fault fault;
        const char* retryLine;
    };
    const Case cases[] = {
        {"no prompt", {.kind = FaultKind::NoPrompt}, "RETRYING (1/3)"},
        {"no echo", {.kind = FaultKind::NoEcho}, "RETRYING (1/3)"},
        {"control byte", {.kind = FaultKind::ControlBytes}, "RETRYING (1/3)"},
        {"cut reply", {.kind = FaultKind::CutReply, .at = 5}, "RETRYING (1/3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect();
        CProgressLogDlg window;
        window.Create();
        relay->Faults().OnCommand(1, c.fault);
        std::string reply;
        // The fault applies to the first command alone, so the second attempt succeeds. The result
        // differs from kTransactDone to let the caller know that a retry was needed.
        EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, true, &window), kTransactRetried);
        EXPECT_EQ(reply, "On");
        const auto log = LogTexts(window);
        EXPECT_TRUE(Contains(log, c.retryLine));
        EXPECT_EQ(log.back(), "OK");
        port.Close();
        relay.reset();
    }
}

TEST_F(ComPortTransactThreads, TimeoutWithBytesShowsTheLastReceivedOnes)
{
    Connect();
    dlg.Create();
    relay->Faults().OnCommand(1, {.kind = FaultKind::NoPrompt});
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply), kTransactRefused);  // the relay still answers the empty line
    const auto log = LogTexts(dlg);
    EXPECT_TRUE(Contains(log, "TIMEOUT!"));
    EXPECT_TRUE(Contains(log, "LAST RECEIVED BYTES:"));
    // Line ends are spelled out in the window. The echo and the answer are both there, which shows
    // that only the prompt was missing.
    EXPECT_TRUE(Contains(log, "\"g Mode<CR><LF>On<CR><LF>\""));
    // The timed-out command does not mark the device as dead, because the empty line sent
    // afterwards was answered.
    EXPECT_TRUE(port.IsResponding());
}

TEST_F(ComPortTransactThreads, CancelInTheProgressWindowEndsTheTransaction)
{
    Connect();
    dlg.Create();
    relay->Faults().OnCommand(1, {.kind = FaultKind::Silence}, 100);
    std::thread stopper([this] {
        platform::SleepMs(2000);
        dlg.State()->cancelled.store(true);
    });
    const uint32_t start = platform::TickCount();
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply, true), kTransactCancelled);
    stopper.join();
    // The stop comes after 2000 ms. With retries allowed and a relay that stays silent, an end
    // below 8000, the first time-out set by Connect(), shows that the transaction did not run its
    // course.
    EXPECT_LT(platform::TicksSince(start), 8000u);
    EXPECT_TRUE(port.IsCancelled());
}

TEST_F(ComPortTransactThreads, LongRepliesComeBackWhole)
{
    Connect();
    const std::string value(40000, 'z');
    // Set directly in the relay, as a value of 40000 characters could not be sent in a command
    // line limited to 255.
    ASSERT_TRUE(relay->SetValue("Note", 0, value));
    std::u16string reply;
    EXPECT_EQ(port.Command("g Note", &reply, kStandardPrompt, false, nullptr), kTransactDone);
    EXPECT_EQ(reply.size(), value.size());
    // A caller's limit cuts the reply and counts as no response.
    std::string cut;
    EXPECT_EQ(port.Transact("g Note", &cut, kStandardPrompt, false, nullptr, 100), kTransactRefused);
    // The caller gets an empty reply and not the first 100 characters, so a cut answer cannot be
    // taken for a whole one.
    EXPECT_EQ(cut, "");
}

TEST_F(ComPortTransactThreads, CheckAliveTellsWhetherTheDeviceAnswers)
{
    Connect();
    EXPECT_TRUE(port.CheckAlive(true, nullptr));
    // Aims at the next command, whatever number the first check has brought the count to, and
    // keeps the relay silent for the checks that follow.
    relay->Faults().OnCommand(relay->Transcript().CommandCount() + 1, {.kind = FaultKind::Silence}, 100);
    EXPECT_FALSE(port.CheckAlive(true, nullptr));
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device is not responding");
    EXPECT_EQ(messages[0].caption, "Communication failure");
    EXPECT_FALSE(port.CheckAlive(false, nullptr));
    // With false as first argument the check fails without telling the user, so the count of
    // messages stays at one.
    EXPECT_EQ(host.Messages().size(), 1u);
    port.Settings().presumeAlive = true;
    // The relay is still silent here; the setting alone makes the check succeed.
    EXPECT_TRUE(port.CheckAlive(true, nullptr));
}

// A relay played by the test, for answers the simulator does not give.
class ComPortTransactPeer : public PortTest {
protected:
    platform::ScopedClockSpeed fast{10};
    ScriptedPeer peer{pty};
    CProgressLogDlg dlg;
};

TEST_F(ComPortTransactPeer, DeviceErrorLinesAreLoggedAndRetried)
{
    ASSERT_TRUE(OpenPort());
    dlg.Create();
    const std::string error = "g Mode\r\n!!  #Error: Busy\r\n\r\n> ";
    // Each entry pairs the bytes awaited with the answer given. Two device errors use up the first
    // attempt and the first retry, and the second retry gets the value, hence the "(2/3)" in the
    // log.
    peer.Run({{"g Mode\r\n", error}, {"g Mode\r\n", error}, {"g Mode\r\n", "g Mode\r\nOn\r\n\r\n> "}});
    std::string reply;
    EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, true, &dlg), kTransactRetried);
    EXPECT_EQ(reply, "On");
    const auto log = LogTexts(dlg);
    EXPECT_TRUE(Contains(log, "!!  #Error: Busy"));
    EXPECT_TRUE(Contains(log, "DEVICE ERROR -> RETRYING (2/3)"));

    // Used up: the command failed.
    peer.Stop();
    ScriptedPeer again{pty};
    again.Run({{"g Mode\r\n", error}});
    port.ResetErrorFlags();
    EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, false, &dlg), kTransactRefused);
    EXPECT_TRUE(Contains(LogTexts(dlg), "\"g Mode\" FAILED!"));
    EXPECT_TRUE(port.HasFailed());
}

TEST_F(ComPortTransactPeer, ChecksumPromptOfTheHandComputedExample)
{
    // From the echoed line end up to the prompt's CR: 0x0D + 0x0A + 3 * 'a' = 0x17 + 3 * 0x61
    // = 0x13A, so the checksum is 3A.
    ASSERT_TRUE(OpenPort());
    // The second answer is the same except for 3B, one more than the right sum, so its last line
    // does not count as a prompt. The script has no third entry for the empty line that follows,
    // which is why the result is no response here, whereas the simulator, which answers that line,
    // gives a refusal.
    peer.Run({{"g X\r\n", "g X\r\naaa\r\n3A> "}, {"g X\r\n", "g X\r\naaa\r\n3B> "}});
    std::string reply;
    EXPECT_EQ(port.Transact("g X", &reply, kStandardPrompt, false, nullptr), kTransactDone);
    EXPECT_EQ(reply, "aaa");
    EXPECT_TRUE(port.IsChecksumVerified());
    port.ResetErrorFlags();
    EXPECT_EQ(port.Transact("g X", &reply, kStandardPrompt, false, nullptr), kTransactNoResponse);
    EXPECT_FALSE(port.IsChecksumVerified());
}

TEST_F(ComPortTransactPeer, DeviceAlreadyTalkingIsAliveOnceQuiet)
{
    ASSERT_TRUE(OpenPort());
    // An empty expected text makes the peer speak first, without waiting for a command.
    peer.Run({{"", "**  Event 1\r\n", 0}});
    ASSERT_TRUE(port.WaitForData(2000));
    EXPECT_TRUE(port.CheckAlive(true, nullptr));
    EXPECT_EQ(port.BytesWaiting(), 0);
    // The port sent nothing: bytes coming in by themselves were proof enough of a living device.
    // They are also taken off the line, so that they cannot end up in the next reply.
    EXPECT_EQ(peer.Received(), "");
    EXPECT_TRUE(host.Messages().empty());
}

TEST(ComPortText, EscapesAndReplyFilters)
{
    struct Unescape {
        std::string in, out;
    };
    // In "$$41" the first dollar sign has no two hex digits after it and stays, while the second
    // starts a valid escape, which gives "$A".
    for (const Unescape& c : std::initializer_list<Unescape>{{"$41", "A"},
                                                             {"a$41$42b", "aABb"},
                                                             {"$00", "$00"},
                                                             {"$4a", "$4a"},
                                                             {"$4", "$4"},
                                                             {"$$41", "$A"},
                                                             {"$FF", "\xFF"}}) {
        std::string text = c.in;
        CComPort::UnescapeHex(text);
        EXPECT_EQ(text, c.out) << c.in;
    }

    CComPort port;
    // Outside SPA bus mode only the control byte, 0x7F and the bytes above it are escaped; the
    // markup characters and the slash pass through.
    std::string text = std::string("s X=<a&b/\x01\x7F\xC3\xA4>");
    port.EscapeSpecialChars(text);
    EXPECT_EQ(text, "s X=<a&b/$01$7F$C3$A4>");
    // This mode escapes < & / and > as well: 0x3C, 0x26, 0x2F and 0x3E. The method thus depends on
    // the port's state, though the port need not be open.
    port.SetSpaBusMode(true);
    text = std::string("s X=<a&b/\x01>");
    port.EscapeSpecialChars(text);
    EXPECT_EQ(text, "s X=$3Ca$26b$2F$01$3E");

    struct Strip {
        std::string in, out;
    };
    // Text is removed from the two stars up to the line end, but the line end stays. A line taken
    // out of the middle therefore leaves an empty one, while blanks and line ends at the edges of
    // the result are trimmed.
    for (const Strip& c : std::initializer_list<Strip>{{"On", "On"},
                                                       {"\r\n**  Event 1\r\nOn\r\n", "On"},
                                                       {"1.0\r\n** x\r\n2.0", "1.0\r\n\r\n2.0"},
                                                       {" \r\n** only\r\n", ""},
                                                       {"a ** b\r\nc", "a \r\nc"}}) {
        std::string s = c.in;
        CComPort::StripInfoLines(s);
        EXPECT_EQ(s, c.out) << c.in;
    }

    // Not every control byte spoils a reply: 0x05 passes, as do tab, line ends, 0x7F and bytes
    // above it, while 0x07 and 0x1B do not.
    std::string printable = "a\tb\r\n\x05\x7F\xC3\xA4";
    EXPECT_TRUE(CComPort::IsPrintableReply(printable, false));
    std::string bell = "a\x07z\x1B";
    EXPECT_FALSE(CComPort::IsPrintableReply(bell, false));
    // With true the same bytes are accepted, but each is overwritten with a question mark in the
    // caller's string.
    EXPECT_TRUE(CComPort::IsPrintableReply(bell, true));
    EXPECT_EQ(bell, "a?z?");
}

} // namespace
