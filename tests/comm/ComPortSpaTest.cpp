// SPA-bus framing of the device port, against a slave played by the test. Checksums are worked
// out by hand: the XOR of the message's characters but CR, LF and '&', 7 bits; for example
// ">5R0M1:" is 3E^35^52^30^4D^31^3A = 2F.

#include "PortTestSupport.h"

namespace {

// Slave 5's answers.
const std::string kAck = "\n<5A:72\r\n";
// The text channel M1 hands out one reply line for each read, and this message marks the end of
// the reply.
const std::string kEnd = "\n<5D:[END]:04\r\n";
// The request for slave 5 to read 0M1, as SpaRead builds it from the arguments 0, "M" and 1.
// Reading M2 instead changes one character, and the checksum from 2F to 2F^31^32 = 2C.
const std::string kReadM1 = ">5R0M1:2F\r";
const std::string kReadM2 = ">5R0M2:2C\r";

class ComPortSpa : public PortTest {
protected:
    // Bus mode and address are set before the port opens. No script runs yet, so opening in this
    // mode must not depend on an answer from the slave.
    void SetUp() override
    {
        PortTest::SetUp();
        port.SetSpaBusMode(true);
        port.SetSpaAddress(5);
        ASSERT_TRUE(OpenPort(9600));
    }

    platform::ScopedClockSpeed fast{10};
    ScriptedPeer peer{pty};
    CProgressLogDlg dlg;
};

// A transaction is one acknowledged write to M1, then reads of M1 until "[END]". The lines are
// joined with "\r\n" and none follows the last, so "On" and "x" give "On\r\nx".
TEST_F(ComPortSpa, CommandGoesIntoM1AndTheReplyComesBackLineByLine)
{
    dlg.Create();
    peer.Run({{">5W0M1:g Mode:74\r", kAck},
              {kReadM1, "\n<5D:On:6C\r\n"},
              {kReadM1, "\n<5D:x:35\r\n"},
              {kReadM1, kEnd}});
    std::string reply;
    EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, true, &dlg), kTransactDone);
    EXPECT_EQ(reply, "On\r\nx");
    EXPECT_TRUE(peer.WaitUntilFinished());
    EXPECT_EQ(peer.Received(), ">5W0M1:g Mode:74\r" + kReadM1 + kReadM1 + kReadM1);
}

TEST_F(ComPortSpa, DeviceAnsweringOnlyEndGivesAnEmptyReply)
{
    // An empty command leaves nothing between the two colons. The closing colon counts in the
    // checksum: ">5W0M1:" gives 2A, and 2A^3A = 10.
    peer.Run({{">5W0M1::10\r", kAck}, {kReadM1, kEnd}});
    // The old text shows that an empty reply clears the caller's string.
    std::string reply = "old";
    EXPECT_EQ(port.Transact("", &reply, kStandardPrompt, false, nullptr), kTransactDone);
    EXPECT_EQ(reply, "");
}

TEST_F(ComPortSpa, SetCommandsTravelEscaped)
{
    // "<" and "&" are escaped, and so is a byte above 127; the checksum covers the escaped text.
    peer.Run({{">5W0M1:s Note=$3Ca$26b:39\r", kAck}, {kReadM1, kEnd}});
    std::string reply;
    EXPECT_EQ(port.Transact("s Note=<a&b", &reply, kStandardPrompt, false, nullptr), kTransactDone);
    std::string high = "s X=\xC3\xA4/>";
    // Works in place and byte by byte: the two bytes of the UTF-8 letter become "$C3$A4", and "/"
    // and ">" are replaced too, while the space and "=" stay.
    port.EscapeSpecialChars(high);
    EXPECT_EQ(high, "s X=$C3$A4$2F$3E");
}

TEST_F(ComPortSpa, RepliesAreUnescaped)
{
    std::string data;
    // The checksum 1A is that of the text as sent, with "$3C" still in it, so it has to be checked
    // before unescaping.
    peer.Run({{kReadM1, "\n<5D:a$3Cb:1A\r\n"}});
    ASSERT_TRUE(port.SpaRead(data, nullptr, 0, "M", 1));
    EXPECT_EQ(data, "a<b");
}

TEST_F(ComPortSpa, UnacknowledgedWriteIsRetriedAfterTheTextIsFlushed)
{
    dlg.Create();
    // The write is answered without "A:"; the flush reads the text channel up to "[END]".
    peer.Run({{">5W0M1:g Mode:74\r", "\n<5N:7C\r\n"},
              {kReadM1, kEnd},
              {">5W0M1:g Mode:74\r", kAck},
              {kReadM1, "\n<5D:On:6C\r\n"},
              {kReadM1, kEnd}});
    std::string reply;
    // Success after a repeat has its own result, different from kTransactDone. The tests that
    // expect a retry pass true as the fourth argument.
    EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, true, &dlg), kTransactRetried);
    EXPECT_EQ(reply, "On");
    EXPECT_TRUE(Contains(LogTexts(dlg), "NACK -> RETRYING (1/3)"));
}

TEST_F(ComPortSpa, ForeignOrBrokenRepliesAreRefused)
{
    struct Case {
        const char* name;
        std::string answer;
        bool crcError;
    };
    // The first two answers carry correct checksums (5A and 72) and are refused for their address
    // and type. The third differs from the right value 6C by one, and it alone may be reported as
    // a CRC error.
    const Case cases[] = {
        {"another slave", "\n<12D:On:5A\r\n", false},
        {"no D:", "\n<5A:72\r\n", false},
        {"bad checksum", "\n<5D:On:6D\r\n", true},
        {"no closing colon", "\n<5D:On6C\r\n", false},
        {"no line feed first", "<5D:On:6C\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgressLogDlg window;
        window.Create();
        ScriptedPeer slave{pty};
        slave.Run({{kReadM1, c.answer}});
        std::string data;
        // Error flags stay on the port from one case to the next, so they are cleared before each
        // read.
        port.ResetErrorFlags();
        EXPECT_FALSE(port.SpaRead(data, &window, 0, "M", 1));
        EXPECT_TRUE(port.HasError());
        // The summary is what writes the "ERROR [1]" line, so it has to be added before the log is
        // searched.
        window.AddErrorSummary();
        EXPECT_EQ(Contains(LogTexts(window), "ERROR [1] = CRC ERROR"), c.crcError);
        slave.Stop();
        // Bytes left from a refused answer would otherwise stand in front of the next one.
        port.Purge();
    }
}

TEST_F(ComPortSpa, SlaveTwelveIsNotSlaveTwo)
{
    port.SetSpaAddress(2);
    // "<12D:" ends in the same "2D:" as slave 2's own answer, so the address must be compared from
    // the "<" on. The checksum 5A is right and cannot be the reason for the refusal.
    peer.Run({{">2R0M1:28\r", "\n<12D:On:5A\r\n"}, {">2R0M1:28\r", "\n<2D:On:6B\r\n"}});
    std::string data;
    EXPECT_FALSE(port.SpaRead(data, nullptr, 0, "M", 1));
    port.ResetErrorFlags();
    EXPECT_TRUE(port.SpaRead(data, nullptr, 0, "M", 1));
    EXPECT_EQ(data, "On");
}

TEST_F(ComPortSpa, EchoOfTheRequestOnTheBusIsSkipped)
{
    // The request comes back ahead of the answer, as on a bus where the sender hears itself; the
    // port must look past it for the slave's message.
    peer.Run({{kReadM1, kReadM1 + "\n<5D:On:6C\r\n"}});
    std::string data;
    ASSERT_TRUE(port.SpaRead(data, nullptr, 0, "M", 1));
    EXPECT_EQ(data, "On");
}

TEST_F(ComPortSpa, FailedTextReadTriesM2Once)
{
    // The checksum 00 should be 6C, so the read of M1 fails and the same text is asked for through
    // M2.
    peer.Run({{kReadM1, "\n<5D:On:00\r\n"}, {kReadM2, "\n<5D:On:6C\r\n"}});
    std::string line;
    ASSERT_TRUE(port.SpaReadText(line, nullptr));
    EXPECT_EQ(line, "On");
    // The error of the first read must not outlast the successful second one.
    EXPECT_FALSE(port.HasError());
}

TEST_F(ComPortSpa, ReadLineSkipsEmptyLinesAndStopsAtEnd)
{
    // The first ReadLine takes two reads, one empty and one with "On"; the second meets "[END]"
    // and returns 0.
    peer.Run({{kReadM1, "\n<5D::4D\r\n"}, {kReadM1, "\n<5D:On:6C\r\n"}, {kReadM1, kEnd}});
    char buffer[32];
    EXPECT_EQ(port.ReadLine(buffer, sizeof buffer, nullptr), 2);
    EXPECT_STREQ(buffer, "On");
    EXPECT_EQ(port.ReadLine(buffer, sizeof buffer, nullptr), 0);
    // A line too long for the buffer fails.
    port.ResetErrorFlags();
    ScriptedPeer more{pty};
    peer.Stop();
    more.Run({{kReadM1, "\n<5D:On:6C\r\n"}});
    // "On" and its terminating zero need 3 bytes. The result is 0 as at the end of the text, so
    // HasFailed is checked as well.
    EXPECT_EQ(port.ReadLine(buffer, 2, nullptr), 0);
    EXPECT_TRUE(port.HasFailed());
}

TEST_F(ComPortSpa, LivenessAsksForTheDeviceType)
{
    // The device counts as alive when it answers a read of 0F1, here with its type. The text
    // channel is not touched.
    peer.Run({{">5R0F1:24\r", "\n<5D:ZOLT 812:5B\r\n"}});
    EXPECT_TRUE(port.CheckAlive(false, nullptr));
}

// The slave's answers to `count` reads of M1 that find no text.
std::vector<ScriptedPeer::Step> EmptyReads(int count)
{
    // Round brackets make this `count` copies of one step. The answer is a valid data message with
    // nothing between its colons.
    return std::vector<ScriptedPeer::Step>(static_cast<size_t>(count), {kReadM1, "\n<5D::4D\r\n"});
}

// The parts are copied in the order given, so one constant can serve in several scripts.
std::vector<ScriptedPeer::Step> Joined(std::initializer_list<std::vector<ScriptedPeer::Step>> parts)
{
    std::vector<ScriptedPeer::Step> steps;
    for (const auto& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// These scripts copy the message strings while the program starts, so they must stay below them:
// objects in one source file are initialised in order of definition.
const std::vector<ScriptedPeer::Step> kWriteMode = {{">5W0M1:g Mode:74\r", kAck}};
const std::vector<ScriptedPeer::Step> kLineOn = {{kReadM1, "\n<5D:On:6C\r\n"}};
const std::vector<ScriptedPeer::Step> kLineEnd = {{kReadM1, kEnd}};

// The empty reads a reply may take: 200 before its first line, 40 after each line. A slave that
// stays silent beyond that has answered, but not to this command: the transaction fails with the
// device error result and the port stays usable.
TEST_F(ComPortSpa, EmptyReadsAreCountedDownFrom200ThenFrom40)
{
    struct Case {
        const char* name;
        std::vector<ScriptedPeer::Step> slave;
        int result;
    };
    // After 199 empty reads "On" arrives with the 200th, the last one allowed; a 200th empty read
    // ends the attempt. After a line the allowance is 40, so "[END]" may still come as the 40th
    // read.
    const Case cases[] = {
        {"199 empty reads first", Joined({kWriteMode, EmptyReads(199), kLineOn, kLineEnd}), kTransactDone},
        {"200 empty reads first", Joined({kWriteMode, EmptyReads(200)}), kTransactRefused},
        {"39 empty reads after a line", Joined({kWriteMode, kLineOn, EmptyReads(39), kLineEnd}), kTransactDone},
        {"40 empty reads after a line", Joined({kWriteMode, kLineOn, EmptyReads(40)}), kTransactRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgressLogDlg window;
        window.Create();
        ScriptedPeer slave{pty};
        slave.Run(c.slave);
        port.ResetErrorFlags();
        std::string reply;
        EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, false, &window), c.result);
        // A finished script proves that the port made all the reads it may, and did not give up
        // one too early.
        EXPECT_TRUE(slave.WaitUntilFinished());
        EXPECT_TRUE(port.IsResponding());
        if (c.result == kTransactDone) {
            EXPECT_EQ(reply, "On");
        } else {
            EXPECT_TRUE(port.HasFailed());
            EXPECT_TRUE(Contains(LogTexts(window), "TIMEOUT!"));
        }
        slave.Stop();
        port.Purge();
    }
}

TEST_F(ComPortSpa, ASlaveThatRefusesEveryWriteAnsweredButNotToTheCommand)
{
    dlg.Create();
    std::vector<ScriptedPeer::Step> slave;
    // Four attempts are the first write and three retries, which is why the last log entry counts
    // (3/3).
    for (int attempt = 0; attempt < 4; ++attempt) {
        slave.push_back({">5W0M1:g Mode:74\r", "\n<5N:7C\r\n"});
        slave.push_back({kReadM1, kEnd});  // the flush after the refusal
    }
    peer.Run(slave);
    std::string reply;
    EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, true, &dlg), kTransactRefused);
    // Refusals are answers too: the command has failed, but the device is not taken for dead.
    EXPECT_TRUE(port.IsResponding());
    EXPECT_TRUE(port.HasFailed());
    const auto log = LogTexts(dlg);
    EXPECT_TRUE(Contains(log, "NACK -> RETRYING (3/3)"));
    EXPECT_TRUE(Contains(log, "\"g Mode\" FAILED!"));
}

TEST_F(ComPortSpa, AReplyTooLongForTheCallerLeavesThePortUsable)
{
    dlg.Create();
    // Both rounds are scripted through "[END]": the reply that is too long is read to its end as
    // well, so the second command does not meet its remains.
    peer.Run(Joined({kWriteMode, kLineOn, kLineEnd, kWriteMode, kLineOn, kLineEnd}));
    std::string reply;
    // "On" does not fit a limit of 2: the attempt gives code 6, the transaction the device error.
    EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, false, &dlg, 2), kTransactRefused);
    EXPECT_TRUE(port.HasFailed());
    EXPECT_TRUE(Contains(LogTexts(dlg), "\"g Mode\" FAILED!"));
    // The device did answer: the next command goes out and is answered.
    EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, false, &dlg), kTransactDone);
    // No ResetErrorFlags stands between the two calls, so the failure of the first must not block
    // the second.
    EXPECT_EQ(reply, "On");
    EXPECT_TRUE(peer.WaitUntilFinished());
}

TEST_F(ComPortSpa, ReadLineGivesUpAfterFortyEmptyReads)
{
    struct Case {
        const char* name;
        std::vector<ScriptedPeer::Step> slave;
        int length;
    };
    // Called directly, ReadLine starts with the allowance of 40, not the 200 a transaction has
    // before its first line. "On" as the 40th read still counts.
    const Case cases[] = {
        {"39 empty reads", Joined({EmptyReads(39), kLineOn}), 2},
        {"40 empty reads", EmptyReads(40), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer slave{pty};
        slave.Run(c.slave);
        port.ResetErrorFlags();
        char buffer[32];
        EXPECT_EQ(port.ReadLine(buffer, sizeof buffer, nullptr), c.length);
        EXPECT_TRUE(slave.WaitUntilFinished());
        // A length of 0 marks the case that gives up, which must show as a failure and as a
        // timeout.
        EXPECT_EQ(port.HasFailed(), c.length == 0);
        EXPECT_EQ(port.IsTimeoutAborted(), c.length == 0);
        slave.Stop();
        port.Purge();
    }
}

TEST(ComPortSpaMessages, ChecksumAndSearchMode)
{
    // Worked out by hand, and the characters the checksum leaves out.
    EXPECT_EQ(CComPort::SpaChecksum(">5R0M1:"), 0x2F);
    // Were the three characters counted, the result would be 2F^0D^0A^26 = 0E.
    EXPECT_EQ(CComPort::SpaChecksum(">5R0M1:\r\n&"), 0x2F);
    // Only the low 7 bits are kept, so FF becomes 7F.
    EXPECT_EQ(CComPort::SpaChecksum("\xFF"), 0x7F);
    EXPECT_EQ(CComPort::SpaChecksum(""), 0);

    CComPort port;
    // Set before bus mode is switched on, to show that the switch leaves the response timeout
    // alone while it sets address and silence timeout from its arguments.
    port.Settings().responseTimeoutMs = 700;
    port.SetSpaBusMode(12, 300);
    EXPECT_TRUE(port.IsSpaBusMode());
    EXPECT_EQ(port.SpaAddress(), 12);
    EXPECT_EQ(port.SilenceTimeout(), 300u);
    EXPECT_EQ(port.MessageTimeout(), 15000u);
    EXPECT_EQ(port.ResponseTimeout(), 700u);
}

} // namespace

#include "RelayOnLine.h"
#include "Simulator.h"
#include "stages/SpaStage.h"

namespace {

// The port against the simulator's SPA-bus slave at address 5.
class ComPortSpaSimThreads : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        // The relay must be running before the port opens. The limits of 400 for "Note" and 1000
        // for a command leave room for the long value written in one of the tests.
        relay = StartRelayOnCom(R"({"identity": ["ZOLT 812"],
            "line": {"bitRate": 9600, "framing": "7E1"}, "maxCommandLength": 1000,
            "login": true, "passwords": {"8531": 0, "2222": 2},
            "items": [{"name": "Note", "access": "R W", "range": "STRING", "length": 400, "values": ["x"]},
                      {"name": "Mode", "access": "R OpW", "range": "ENUM Off On", "values": ["On"]}]})",
                                kRelayComNumber, FrontEnds({sim::MakeSpaFrontEnd({.addresses = {5}})}));
        // A fatal failure in SetUp skips the test body, which uses the relay pointer without
        // checking it.
        ASSERT_NE(relay, nullptr);
        port.SetSpaBusMode(true);
        port.SetSpaAddress(5);
        SetTimeouts(8000, kRelaySilenceMs, 5000);
        ASSERT_TRUE(port.Open(u"COM7", 9600));
    }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
};

TEST_F(ComPortSpaSimThreads, CommandsRunThroughTheTextChannel)
{
    std::string reply;
    EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, true, nullptr), kTransactDone);
    EXPECT_EQ(reply, "On");
    // Characters that cannot travel in SPA-bus data arrive as they were.
    EXPECT_EQ(port.Transact("s Note=<a&b/c>", &reply, kStandardPrompt, true, nullptr), kTransactDone);
    // Read from the relay itself, not through the port, so that escaping and unescaping faults on
    // the port's side cannot cancel out.
    EXPECT_EQ(relay->Value("Note"), "<a&b/c>");
    EXPECT_EQ(port.Transact("g Note", &reply, kStandardPrompt, true, nullptr), kTransactDone);
    EXPECT_EQ(reply, "<a&b/c>");
    EXPECT_EQ(port.Transact("g Nothing", &reply, kStandardPrompt, true, nullptr), kTransactRefused);
    // The port remembers the item the relay refused.
    EXPECT_TRUE(port.IsUnavailableItem("g Nothing"));
    EXPECT_TRUE(port.CheckAlive(false, nullptr));
    // A data line longer than the write answers.
    const std::string value(300, 'v');
    // The command has 7 + 300 = 307 characters and the reply 300, and both must pass the bus
    // whole.
    EXPECT_EQ(port.Transact("s Note=" + value, &reply, kStandardPrompt, true, nullptr), kTransactDone);
    EXPECT_EQ(port.Transact("g Note", &reply, kStandardPrompt, true, nullptr), kTransactDone);
    EXPECT_EQ(reply, value);
}

TEST_F(ComPortSpaSimThreads, LoginIsWrittenIntoTheTextChannel)
{
    EXPECT_TRUE(port.Login("2222", nullptr));
    EXPECT_FALSE(port.Login("9999", nullptr));
    // Login has no message of its own here: its commands arrive in the relay's transcript like any
    // others. The whole list is searched, so their position does not matter.
    const auto commands = relay->Transcript().Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "Zolt"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "Zoltcfg 2.2.213"), commands.end());
}

TEST_F(ComPortSpaSimThreads, RefusedWriteIsRetried)
{
    CProgressLogDlg dlg;
    dlg.Create();
    // The fault is set before the first command, whose write then lacks its acknowledgement. The
    // retry must leave the value set and report kTransactRetried.
    relay->SpaFaults().OnCommand(1, {.kind = sim::FaultKind::NoAcknowledge});
    std::string reply;
    EXPECT_EQ(port.Transact("s Note=again", &reply, kStandardPrompt, true, &dlg), kTransactRetried);
    EXPECT_EQ(relay->Value("Note"), "again");
    EXPECT_TRUE(Contains(LogTexts(dlg), "NACK -> RETRYING (1/3)"));
}

} // namespace
