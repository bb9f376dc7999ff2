// The command transaction alone on a scripted line, reading its replies with the real reply
// reader: retries and their log lines, the device's error replies, the liveness check that tells
// a device that does not answer this command from one that answers nothing, and what goes out,
// over the text protocol and through the SPA-bus framing.

#include "ScriptedLine.h"

#include "comm/CommandTransaction.h"
#include "comm/SpaBus.h"
#include "comm/TransactionResult.h"
#include "common/Host.h"
#include "common/ProgressLogDlg.h"
#include "platform/Clock.h"

#include "FakeHost.h"

#include <gtest/gtest.h>

namespace {

// A table's cases name their tests by their names.
struct ByName {
    // A template, so one namer serves both case tables; it needs only a name member. GoogleTest
    // builds the test name from the result, so the names must be unique within a table and hold no
    // blanks or punctuation.
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

// The members stand in the order they must be built: the SPA-bus object is given the line, and the
// transaction is given both. Moving the line below them would hand out an object not yet
// constructed.
class CommandTransaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        IHost::SetCurrent(&host);
        dlg.Create();
    }
    // The host is a member and dies with the fixture, so the global pointer to it is cleared
    // first.
    void TearDown() override { IHost::SetCurrent(nullptr); }

    int Run(std::string_view command, std::string* reply = nullptr, bool retry = true)
    {
        return transaction.Run(command, reply, kStandardPrompt, retry, &dlg, 0);
    }
    // Looks for a part of a line, so whatever the log puts before or after the message does not
    // matter.
    bool Logged(std::string_view text) const
    {
        for (const auto& entry : dlg.State()->LogLines(0)) {
            if (entry.text.contains(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))))
                return true;
        }
        return false;
    }
    // Both flags count: an error alone can also come from a device that did answer.
    bool NotResponding() { return line.Flags().error.load() && !line.Flags().responding.load(); }

    FakeHost host;
    CProgressLogDlg dlg;
    ScriptedLine line;
    CSpaBus spaBus{line};
    CCommandTransaction transaction{line, spaBus};
};

TEST_F(CommandTransaction, TheReplyComesWithoutItsInformationLines)
{
    line.Answer(ScriptedLine::Echoed("g Mode", "** Event 17\r\nOn"));
    std::string reply;
    EXPECT_EQ(Run("g Mode", &reply), kTransactDone);
    EXPECT_EQ(reply, "On");
    EXPECT_EQ(line.Written(), std::vector<std::string>{"g Mode\r\n"});
    // The trace keeps the information line that the caller's reply has lost, so the filtering must
    // come after the tracing.
    EXPECT_EQ(line.Trace(), (std::vector<std::string>{"TX:g Mode", "RX:** Event 17\r\nOn"}));
}

TEST_F(CommandTransaction, ASilentAttemptIsRetriedAndLogged)
{
    // An empty answer stands for a silent attempt. The second attempt succeeds, and the result is
    // kTransactRetried, not kTransactDone, so a caller can tell that the first one failed.
    line.Answer("");
    line.Answer(ScriptedLine::Echoed("g Mode", "On"));
    std::string reply;
    EXPECT_EQ(Run("g Mode", &reply), kTransactRetried);
    EXPECT_EQ(reply, "On");
    EXPECT_EQ(line.Written().size(), 2u);
    EXPECT_TRUE(Logged("NO RESPONSE FROM THE DEVICE -> RETRYING (1/3)"));
}

TEST_F(CommandTransaction, WithoutRetryOneAttemptIsAll)
{
    line.Answer("");
    EXPECT_EQ(Run("g Mode", nullptr, false), kTransactNoResponse);
    // The command goes out once, but the liveness check still follows with its empty line;
    // switching retries off does not switch that off.
    EXPECT_EQ(line.Written(), (std::vector<std::string>{"g Mode\r\n", "\r\n"}));
}

struct DeviceErrorCase {
    const char* name;
    std::string error;
    int writes;           // of the command
    bool remembered;      // the command is refused unsent from then on
};

// GoogleTest finds this overload by the argument's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const DeviceErrorCase& c, std::ostream* out) { *out << c.name; }

// The base is already a ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class CommandTransactionErrors : public CommandTransaction,
                                 public ::testing::WithParamInterface<DeviceErrorCase> {};

TEST_P(CommandTransactionErrors, DeviceErrorsRefuseTheCommand)
{
    const DeviceErrorCase& c = GetParam();
    // Enough answers for the first attempt and three retries. The cases that stop after one write
    // simply leave the rest unused.
    for (int i = 0; i < 4; ++i)
        line.Answer(ScriptedLine::Echoed("s Mode=On", c.error));
    EXPECT_EQ(Run("s Mode=On"), kTransactRefused);
    EXPECT_EQ(line.Written().size(), static_cast<size_t>(c.writes));
    EXPECT_TRUE(line.Flags().failure.load());

    EXPECT_EQ(transaction.RefusedCommands().Contains("s Mode=On"), c.remembered);
    if (c.remembered) {
        EXPECT_EQ(Run("s Mode=On"), kTransactRefused);
        // The count covers both runs: it is still the 1 of the first run, so the second was
        // refused from memory.
        EXPECT_EQ(line.Written().size(), 1u) << "a remembered refusal is not sent again";
    }
}

// An error with no rule of its own is retried to the end, 1 + 3 = 4 writes, while the other three
// end at the first reply. Of those only the illegal parameter is remembered; a value that cannot
// be written or a line too long may be sent again.
INSTANTIATE_TEST_SUITE_P(
    Errors, CommandTransactionErrors,
    ::testing::Values(DeviceErrorCase{"IllegalParameter", "!!  #Error: Illegal parameter", 1, true},
                      DeviceErrorCase{"CannotWrite", "!!  #Error: Cannot write value to parameter", 1, false},
                      DeviceErrorCase{"TooLongLine", "!! Too long command line", 1, false},
                      DeviceErrorCase{"OtherErrorRetried", "!!  #Error: Busy", 4, false}),
    ByName{});

TEST_F(CommandTransaction, ADeviceThatAnswersNothingIsLeftNotResponding)
{
    EXPECT_EQ(Run("g Mode"), kTransactNoResponse);
    // Four attempts, then the empty line of the liveness check.
    EXPECT_EQ(line.Written(), (std::vector<std::string>{"g Mode\r\n", "g Mode\r\n", "g Mode\r\n", "g Mode\r\n", "\r\n"}));
    EXPECT_TRUE(NotResponding());
    EXPECT_TRUE(line.Flags().deviceLost.load());

    // The flags left by the first run stop this one before it writes, so the count stays at the
    // four attempts and one empty line.
    EXPECT_EQ(Run("g Mode"), kTransactNoResponse);
    EXPECT_EQ(line.Written().size(), 5u) << "nothing more is sent to a device that does not respond";
}

TEST_F(CommandTransaction, ADeviceThatAnswersAnEmptyLineRefusedOnlyTheCommand)
{
    for (int i = 0; i < 4; ++i)
        line.Answer("");
    // The fifth answer meets the empty line of the liveness check. A bare prompt is enough to show
    // the device is there, which turns the result from no response into a refusal.
    line.Answer("\r\n> ");
    EXPECT_EQ(Run("g Mode"), kTransactRefused);
    EXPECT_FALSE(NotResponding());
    EXPECT_FALSE(line.Flags().deviceLost.load());
}

TEST_F(CommandTransaction, EscapesAreSentAsTheirBytes)
{
    // $41 and $42 are the hexadecimal codes of A and B. The scripted echo holds the unescaped
    // text, since that is what the device receives.
    line.Answer(ScriptedLine::Echoed("s Note=AB", ""));
    EXPECT_EQ(Run("s Note=$41$42"), kTransactDone);
    EXPECT_EQ(line.Written(), std::vector<std::string>{"s Note=AB\r\n"});

    // An escaped command longer than the port unescapes is refused unsent.
    EXPECT_EQ(Run("s Note=$41" + std::string(CCommandTransaction::kLongestEscapedCommand, 'x')), kTransactRefused);
    EXPECT_EQ(line.Written().size(), 1u);
}

TEST_F(CommandTransaction, WithoutAPromptTheCommandIsOnlySent)
{
    line.Answer("reset\r\n");
    EXPECT_EQ(transaction.Run("reset", nullptr, std::nullopt, false, &dlg, 0), kTransactDone);
    EXPECT_EQ(line.Written(), std::vector<std::string>{"reset\r\n"});
    // "reset" and its line end are 5 + 2 = 7 bytes, all still waiting because no prompt means no
    // reading.
    EXPECT_EQ(line.BytesWaiting(), 7) << "the answer is left unread";
}

TEST_F(CommandTransaction, AnAbortCancelsBeforeAnythingIsSent)
{
    line.Flags().abort = true;
    EXPECT_EQ(Run("g Mode"), kTransactCancelled);
    EXPECT_TRUE(line.Flags().cancel.load());
    EXPECT_TRUE(line.Written().empty());
}

TEST_F(CommandTransaction, TheLoggedCommandHidesThePassword)
{
    line.PasswordMask().AddPasswordItem("pwd");
    // The device refuses the command, so the run takes its failure path; neither the command kept
    // for the log nor the log itself may show the password there.
    line.Answer(ScriptedLine::Echoed("s pwd=secret", "!!  #Error: Cannot write value to parameter"));
    EXPECT_EQ(Run("s pwd=secret"), kTransactRefused);
    EXPECT_EQ(transaction.LoggedCommand().find("secret"), std::string::npos);
    EXPECT_FALSE(Logged("secret"));
}

// SPA-bus frames by hand: the checksum is the XOR of the characters, 7 bits.
//   ">1W0M1:g Mode:" 70   ">1R0M1:" 2B   "<1D:On:" 68   "<1D:[END]:" 00   "<1A:" 76   "<1N:" 79
constexpr const char* kWriteGMode = ">1W0M1:g Mode:70\r";
// Worked through in hexadecimal: 3E ^ 31 ^ 52 ^ 30 ^ 4D ^ 31 ^ 3A = 2B, the characters from > to
// the last colon.
constexpr const char* kReadText = ">1R0M1:2B\r";

class CommandTransactionSpaBus : public CommandTransaction {
protected:
    void SetUp() override
    {
        // This override hides the base's SetUp, which must still run to set the host and create
        // the dialog.
        CommandTransaction::SetUp();
        line.spaBusMode = true;
    }
    // The pause after a refused frame is a second on the program's clock.
    platform::ScopedClockSpeed fast{50};
};

TEST_F(CommandTransactionSpaBus, TheCommandIsWrittenIntoTheTextItemAndItsReplyReadBack)
{
    // One answer for each frame: the write is acknowledged, the first read brings "On", and the
    // second brings [END]. The reply is complete only at [END], which is why two equal read frames
    // are expected.
    line.Answer("\n<1A:76\r\n");
    line.Answer("\n<1D:On:68\r\n");
    line.Answer("\n<1D:[END]:00\r\n");
    std::string reply;
    EXPECT_EQ(Run("g Mode", &reply), kTransactDone);
    EXPECT_EQ(reply, "On");
    EXPECT_EQ(line.Written(), (std::vector<std::string>{kWriteGMode, kReadText, kReadText}));
}

struct SpaFailureCase {
    const char* name;
    std::string answer;  // to each written frame
    int result;
    bool notResponding;
};

void PrintTo(const SpaFailureCase& c, std::ostream* out) { *out << c.name; }

class CommandTransactionSpaFailures : public CommandTransactionSpaBus,
                                      public ::testing::WithParamInterface<SpaFailureCase> {};

// A refused frame is an answer: the device is there, but takes no such command.
TEST_P(CommandTransactionSpaFailures, RefusedFramesAreAnAnswerAndSilenceIsNot)
{
    const SpaFailureCase& c = GetParam();
    // Four answers for the attempts and one more for the liveness check, so that in the refused
    // case the check is answered too.
    for (int i = 0; i < 5; ++i)
        line.Answer(c.answer);
    EXPECT_EQ(Run("g Mode"), c.result);
    EXPECT_EQ(NotResponding(), c.notResponding);
    // Only the four attempts are compared; the frames of the liveness check after them are left
    // open. Fewer than four writes would put this range past the end.
    EXPECT_EQ(std::vector<std::string>(line.Written().begin(), line.Written().begin() + 4),
              std::vector<std::string>(4, kWriteGMode));
    // Expected in both cases: over SPA-bus a silent attempt is logged with the same NACK line as a
    // refused one.
    EXPECT_TRUE(Logged("NACK -> RETRYING (3/3)"));
}

INSTANTIATE_TEST_SUITE_P(SpaFailures, CommandTransactionSpaFailures,
                         ::testing::Values(SpaFailureCase{"Refused", "\n<1N:79\r\n", kTransactRefused, false},
                                           SpaFailureCase{"Silent", "", kTransactNoResponse, true}),
                         ByName{});

} // namespace
