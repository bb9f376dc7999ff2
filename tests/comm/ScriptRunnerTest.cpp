// The script runner: its text handling on its own, and whole scripts against the relay simulator
// and line peers on pseudo-terminals.

#include "FreshAccessState.h"
#include "PortTestSupport.h"

#include "comm/AccessState.h"
#include "comm/ScriptLoop.h"
#include "comm/ScriptRunner.h"
#include "comm/ScriptVariable.h"

#include "RelayOnLine.h"

#include <QFile>

#include <cmath>

namespace {

// The scripts and expected logs below rest on these values: Mode starts as On, Iset as 1.20 and
// Tdelay as 5. There is no item called Nothing, which is how the tests provoke an error reply.
const char* const kRelay = R"({"identity": ["ZOLT 812 Feeder protection relay", "Firmware V6.2.1"], "prompt": "plain",
  "login": true, "passwords": {"8531": 0, "1111": 1, "2222": 2}, "restartMs": 3000,
  "items": [{"name": "Mode", "access": "R OpW", "range": "ENUM Off On Test", "values": ["On"]},
            {"name": "Iset", "access": "R OpW", "range": "RANGE 0.05 40.00", "values": ["1.20"]},
            {"name": "Tdelay", "access": "R OpW", "range": "RANGE 0 300", "values": ["5"]},
            {"name": "AccessLevel", "access": "R", "range": "ENUM USER OPERATOR CONFIGURATOR", "values": ["USER"]},
            {"name": "PrgVersion", "access": "R", "range": "STRING", "length": 16, "values": ["V6.2.1"]}]})";

// Stands before a result such as OK, ERROR or a value read from a port. Log lines are compared
// whole, so the leading blanks, the number of dots and the blank at the end all count.
const std::string kDots = "   ..............................................................................>>>> ";

// Runs scripts with the progress window's log as the main evidence. The relay is started by the
// tests that need it; in the others the device port stays closed, which is enough for statements
// that do not talk to the device.
class ScriptRunnerThreads : public PortTest {
protected:
    FreshAccessState freshState;

    void SetUp() override
    {
        // The base class goes first: it sets the profile, host and program context that are
        // current by the time the window is created.
        PortTest::SetUp();
        dlg.Create();
    }

    // GoogleTest's ASSERT needs a function returning void, and a failure here leaves this helper
    // but not the test that called it.
    void StartRelay()
    {
        relay = StartRelayOnCom(QByteArray(kRelay));
        ASSERT_NE(relay, nullptr);
        // The relay sits on COM7. OpenPort of the base class would open COM5, the pseudo-terminal
        // of the fixture itself.
        ASSERT_TRUE(port.Open(u"COM7", 38400));
    }

    // Runs a fixture of tests/data/scripts.
    bool RunFixture(const char* name)
    {
        // EXPECT, since ASSERT cannot be used in a function that returns a value. The result
        // returned is that of the run, which can be true even when the script counted errors.
        EXPECT_TRUE(runner->LoadScript(TestDataPath(QString("scripts/") + name)));
        return runner->RunScript(port, &dlg);
    }

    // Runs script lines given here, on a fresh runner.
    bool RunLines(const std::string& text)
    {
        // A new runner starts without the variables and loops of an earlier script, so the cases
        // of a table do not influence each other.
        runner = std::make_unique<CScriptRunner>();
        const QString path = temp.File("inline.run");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        // Closing writes out what the file object still buffers, so it must come before the runner
        // opens the same path.
        file.close();
        EXPECT_TRUE(runner->LoadScript(path));
        return runner->RunScript(port, &dlg);
    }

    // The log without the port's time-out adaptation, which depends on the machine's load.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines = LogTexts(dlg);
        // Matched by its beginning, because the time-out value behind it varies from run to run.
        std::erase_if(lines, [](const std::string& line) { return line.starts_with("Timeout changed to "); });
        return lines;
    }
    // Needs StartRelay first, as the relay pointer is null until then.
    std::vector<std::string> Commands() const { return relay->Transcript().Commands(); }

    // A member rather than a local, so the speed already holds when SetUp runs and still holds in
    // TearDown. Members go in reverse order, so it also outlives the relay, the window and the
    // runner declared after it.
    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    CProgressLogDlg dlg;
    std::unique_ptr<CScriptRunner> runner = std::make_unique<CScriptRunner>();
};

// The log lines from the first that equals `first`.
std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& first)
{
    // If the line is missing, the result is an empty list, so the comparison fails with the
    // expected lines printed.
    const auto at = std::find(lines.begin(), lines.end(), first);
    return {at, lines.end()};
}

// A run of line ends counts as one break however it is mixed. The first text has three runs,
// "\r\n\r\n", "\r\n\n\r" and "\n", hence three breaks and four lines; the run at the very start
// leaves an empty first line.
TEST(ScriptRunner, LoadingSplitsAtRunsOfLineEndsUpToANul)
{
    TempFolder temp;
    const auto load = [&](const QByteArray& bytes, CScriptRunner& runner) {
        QFile file(temp.File("s.run"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return runner.LoadScript(file.fileName());
    };
    CScriptRunner runner;
    ASSERT_TRUE(load(QByteArray("\r\n\r\n(a)\r\n\n\r(b)\n(c)", 18), runner));
    EXPECT_EQ(runner.Lines(), (std::vector<std::string>{"", "(a)", "(b)", "(c)"}));
    EXPECT_EQ(runner.LineBreaks(), 3u);

    // The explicit length of 14 carries the bytes behind the NUL into the file; without it they
    // would be missing and the test would show nothing. The line after the NUL must not appear.
    ASSERT_TRUE(load(QByteArray("(a)\r\n(b)\0(c)\r\n", 14), runner));
    EXPECT_EQ(runner.Lines(), (std::vector<std::string>{"(a)", "(b)"}));

    EXPECT_FALSE(load(QByteArray(), runner));
    EXPECT_FALSE(runner.LoadScript(temp.File("missing.run")));
    // A failed load also drops the lines of the script loaded before.
    EXPECT_TRUE(runner.Lines().empty());
}

// In the curve calls the first argument scales the result and the ratio of the third to the second
// enters the formula. EI(1,2,4) has the ratio 2 and gives 80 / (2 * 2 - 1) = 26.667; LTI(1,1,5)
// gives 120 / (5 - 1) = 30.
TEST(ScriptRunner, ExpressionForms)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"3 * 4", 12.0},
        {"7/2", 3.5},
        {"1.5 + 2", 3.5},
        {"5 - 7", -2.0},
        {"-3", -3.0},
        {"VI(0.5,1,3)", 0.5 * 13.5 / 2.0},
        {"EI(1,2,4)", 80.0 / 3.0},
        {"LTI(1,1,5)", 30.0},
        {"NI(0.1,1,10)", 0.1 * 0.14 / (std::pow(10.0, 0.02) - 1.0)},
        {"MAX(1,5,3)", 5.0},
        {"MIN(4,2,9)", 2.0},
        {"MAX(1,2)", 2.0},
        {"MIN(1,2)", 1.0},
        {"42", 42.0},
    };
    for (const Case& c : cases) {
        CScriptVariable variable;
        EXPECT_TRUE(variable.EvaluateExpression(c.text)) << c.text;
        EXPECT_NEAR(variable.Value(), c.value, 1e-5) << c.text;
    }
    CScriptVariable variable;
    // A text that is no expression is reported as failed and leaves the earlier value of 2 in
    // place.
    ASSERT_TRUE(variable.EvaluateExpression("2"));
    EXPECT_FALSE(variable.EvaluateExpression("high"));
    EXPECT_EQ(variable.Value(), 2.0);

    // Names are cut to 31 characters: one given with 40 is found under its first 31.
    variable.SetName(std::string(40, 'v'));
    EXPECT_TRUE(variable.HasName(std::string(31, 'v')));
}

TEST(ScriptRunner, LoopsRunTowardsTheirEnd)
{
    // Collects the values of one loop, at most the given number, since a step of 0 does not end by
    // itself.
    const auto values = [](int32_t first, int32_t last, int32_t step, size_t most) {
        CScriptLoop loop;
        loop.Start(1, first, last, step);
        std::vector<int32_t> seen{loop.GetValue()};
        while (seen.size() < most && loop.Next())
            seen.push_back(loop.GetValue());
        return seen;
    };
    EXPECT_EQ(values(1, 10, 1, 20).size(), 10u);
    // The direction follows from the two ends and the sign of the step is ignored. From 10 down to
    // 1 by 2 the loop stops at 2, as 0 would lie past the end; from 1 to 5 by -2 it counts
    // upwards.
    EXPECT_EQ(values(10, 1, 2, 20), (std::vector<int32_t>{10, 8, 6, 4, 2}));
    EXPECT_EQ(values(1, 5, -2, 20), (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(values(3, 3, 0, 50).size(), 50u);  // until cancelled
    // The next value would be 2147483680, beyond 32 bits. The loop has to end there instead of
    // wrapping to a negative number and running on.
    EXPECT_EQ(values(2147483600, 2147483647, 40, 20), (std::vector<int32_t>{2147483600, 2147483640}));
    // The size of INT32_MIN does not fit in 32 bits, so dropping the sign must not overflow. One
    // such step passes -5 at once, which leaves the first value alone.
    EXPECT_EQ(values(0, -5, INT32_MIN, 20), (std::vector<int32_t>{0}));

    CScriptLoop loop;
    loop.Start(2, 7, 9, 1);
    // With 2 as the first argument the value reads 0, which lies outside the range 7 to 9, where
    // the loops above start with 1 and give their first value.
    EXPECT_EQ(loop.GetValue(), 0);
}

TEST(ScriptRunner, VariablesFillTwentySlots)
{
    CScriptRunner runner;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(runner.SetVariable("v" + std::to_string(i), std::to_string(i)));
    // All twenty slots are taken, so a new name is refused, while setting an existing one still
    // works and evaluates its expression.
    EXPECT_FALSE(runner.SetVariable("more", "1"));
    EXPECT_TRUE(runner.SetVariable("v3", "2 * 4"));
    EXPECT_EQ(runner.GetVariable("v3"), 8.0);
    // Unlike a refused name, a text that is no number reports success here, yet the variable keeps
    // its 8.
    EXPECT_TRUE(runner.SetVariable("v3", "not a number"));
    EXPECT_EQ(runner.GetVariable("v3"), 8.0);
    // An unknown name reads as 0, so the value alone does not tell it from a variable set to 0.
    EXPECT_EQ(runner.GetVariable("none"), 0.0);
    // One character above 1024 is refused, although v4 exists and needs no new slot.
    EXPECT_FALSE(runner.SetVariableW("v4", std::u16string(1025, u'1')));
    EXPECT_TRUE(runner.SetVariableW("v4", u"12.5"));
    EXPECT_EQ(runner.GetVariable("v4"), 12.5);
}

// Substitution as echo shows it, inside loop 1 at the value 4 with a = 12.
TEST_F(ScriptRunnerThreads, VariableReferences)
{
    // Variables appear with three decimals, loop values as whole numbers. One operator and number
    // right behind a reference is calculated: %1-6 gives 4 - 6 = -2, %1/8 gives 0.500, while %1/1
    // stays 4. In %1+x no number follows, so the rest is left as text.
    struct Case {
        const char* text;
        const char* logged;  // null: the script stops
    };
    const Case cases[] = {
        {"a=%a", "a=12.000"},
        {"n=%1+1", "n=5"},
        {"%1-6 and %a-2", "-2 and 10.000"},
        {"half %1/8", "half 0.500"},
        {"%1/1", "4"},
        {"unset %z", "unset 0.000"},
        {"f(%1) behind", "f(4)"},
        {"%a%1", "12.0004"},
        {"%1+x", "4+x"},
        {"%A", nullptr},
        {"%10", nullptr},
        {"50%", nullptr},
        {"%1/0", nullptr},
    };
    for (const Case& c : cases) {
        // Without this the line logged by an earlier case could satisfy the search.
        dlg.ClearLog();
        // The loop body runs once, with the value 4. The case's text goes between single quotes,
        // so it must not contain one itself.
        const bool finished = RunLines(std::string("(set %a=12)\n(for %1=4:1:4)\n(echo '") + c.text + "')\n(end %1)\n");
        const std::vector<std::string> log = Log();
        if (c.logged == nullptr) {
            EXPECT_FALSE(finished) << c.text;
            EXPECT_FALSE(Contains(log, "END OF SCRIPT (0 errors)")) << c.text;
        } else {
            EXPECT_TRUE(Contains(log, std::string("\"") + c.logged + "\"")) << c.text << ": " << log.back();
        }
    }
}

TEST_F(ScriptRunnerThreads, EveryStatementAgainstTheRelay)
{
    StartRelay();
    EXPECT_TRUE(RunFixture("statements.run"));
    // Comparing from the first echo on skips what was logged before it. The run finishes and
    // returns true despite its one error, the unknown item; the wrong Mode value is reported but
    // not counted.
    EXPECT_EQ(From(Log(), "\"a=12.000\""),
              (std::vector<std::string>{
                  "\"a=12.000\"",
                  "On",                          // a reply to g on its own line
                  "(Value must be Off, was On)",
                  kDots + "OK",                  // the set command's empty reply
                  "7",
                  " 5.000 <= 7 <= 12.000 ....> OK",
                  "\"t=7.500\"",
                  "\"g Nothing\" not available", // the port's own line
                  kDots + "ERROR",
                  "DEVICE ALIVE CHECK",
                  kDots + "OK",
                  "WAITING 300 ms",
                  "\"last line\"",
                  "END OF SCRIPT (1 errors)",
              }));
    // The empty entry is the device alive check, which sends an empty command. The last one comes
    // from the runner when a script reaches its end.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"g Mode", "s Tdelay=7", "g Tdelay", "g Nothing", "", "s pwd=8531"}));
    // Asks the simulator itself, so the set command must have arrived and not merely been logged
    // as OK.
    EXPECT_EQ(relay->Value("Tdelay"), "7");
    EXPECT_EQ(dlg.State()->WindowState().upper.high, 18);
}

TEST_F(ScriptRunnerThreads, LoopsNestAndEnd)
{
    // No relay is started: this script runs to its end with the device port closed.
    EXPECT_TRUE(RunFixture("loops.run"));
    std::vector<std::string> expected{"BEGIN LOOP #1"};
    // Follows the outer loop 10, 8, 6, 4, 2. The first pass expects "n=11" and then "inner 2.500
    // 1" and "inner 2.500 2"; loop 2 reports its begin and end in each of the five passes, loop 1
    // once.
    for (int n = 10; n >= 2; n -= 2) {
        expected.push_back("\"n=" + std::to_string(n + 1) + "\"");
        expected.push_back("BEGIN LOOP #2");
        for (int m = 1; m <= 2; ++m) {
            char line[64];
            std::snprintf(line, sizeof line, "\"inner %.3f %d\"", n / 4.0, m);
            expected.push_back(line);
        }
        expected.push_back("END OF LOOP #2");
    }
    expected.push_back("END OF LOOP #1");
    expected.push_back("\"after\"");
    expected.push_back("END OF SCRIPT (0 errors)");
    EXPECT_EQ(From(Log(), "BEGIN LOOP #1"), expected);
}

// Iset is 1.20 and the script's upper limit 1.000, so the check fails and the exit statement
// behind it ends the run with its own message, before the closing line of a finished script.
TEST_F(ScriptRunnerThreads, AFailedLimitCheckExits)
{
    StartRelay();
    EXPECT_FALSE(RunFixture("error-exit.run"));
    EXPECT_EQ(From(Log(), "1.20"), (std::vector<std::string>{
                                       "1.20",
                                       "(1.20 is illegal! Valid range = 0.050...1.000)",
                                       "Pick-up out of range",
                                       "SCRIPT CANCELLED",
                                   }));
    // The run stopped before its end: no password is sent.
    EXPECT_EQ(Commands(), std::vector<std::string>{"g Iset"});
}

// A reply that came only after a retry used to go unlogged.
TEST_F(ScriptRunnerThreads, ARetriedCommandLogsItsReply)
{
    StartRelay();
    // Holds back one prompt, so that the command has to be sent again.
    relay->Faults().OnCommand(1, {.kind = sim::FaultKind::NoPrompt});
    // Both limits are 5, so the check passes only if the value of the repeated command reached it.
    EXPECT_TRUE(RunLines("(debug 1)\n(send 'g Tdelay')\n(check limits '5' '5')\n"));
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Contains(log, "5"));
    EXPECT_TRUE(Contains(log, " 5.000 <= 5 <= 5.000 ....> OK"));
    EXPECT_EQ(log.back(), "END OF SCRIPT (0 errors)");
    const std::vector<std::string> commands = Commands();
    // Once for the failed attempt and once for the retry. The retry succeeded, so the script still
    // ends with 0 errors.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "g Tdelay"), 2);
}

// Below level 0 the levelled lines go, and the lines that have no level stay: they used to vanish
// with them.
TEST_F(ScriptRunnerThreads, LinesWithoutALevelShowAtEveryDebugLevel)
{
    StartRelay();
    // Each script lists lines that must appear and lines that must not. In the first one the
    // dotted ERROR stays while the dotted OK goes, so both are needed to show that the level and
    // not the layout decides.
    struct Case {
        const char* script;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } const cases[] = {
        {"(debug -1)\n(echo 'e')\n(send 'g Nothing')\n(send 'g Mode')\n(wait 'Off')\n(send 'g Tdelay')\n"
         "(check limits '1' '9')\n(send '\\r')\n(wait 10)\n",
         {"\"e\"", kDots + "ERROR", "(Value must be Off, was On)", " 1.000 <= 5 <= 9.000 ....> OK",
          "END OF SCRIPT (1 errors)"},
         {"g Mode", "On", "DEVICE ALIVE CHECK", kDots + "OK", "WAITING 10 ms"}},
        {"(debug -5)\n(send 'g Iset')\n(check limits '0.05' '1.0')\n(iferror-exit 'Pick-up out of range')\n",
         {"(1.20 is illegal! Valid range = 0.050...1.000)", "Pick-up out of range", "SCRIPT CANCELLED"},
         {"g Iset", "1.20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        dlg.ClearLog();
        // The result is left aside on purpose: the first script finishes with an error, the second
        // is cancelled.
        RunLines(c.script);
        const std::vector<std::string> log = Log();
        for (const std::string& line : c.shown)
            EXPECT_TRUE(Contains(log, line)) << line << " in " << ::testing::PrintToString(log);
        for (const std::string& line : c.hidden)
            EXPECT_FALSE(Contains(log, line)) << line;
    }
}

// Lines that end the run at once, silently.
TEST_F(ScriptRunnerThreads, BadStatementsStopTheScript)
{
    // Each line runs in a script of its own, because the first bad one would hide the rest. The
    // extra ports end at 4: %4 opens in the test of the extra ports, %5 is refused here. Loop
    // numbers of two digits and capital letters as names are refused too.
    const char* const lines[] = {
        "(send %5 'x')",  "(write %5 'x')", "(read %5)", "(open %5 \"COM8\" 9600)",
        "(for %10=1:1:2)", "(end %10)",     "(echo 'capital %B')",
        "(check limits '1 '2')",            "(check limits 'low' '2')",
        "(write %2 'never opened')",        "(read %3)", "(open %1 \"COM99\" 9600)",
        "(send '%Q')",
    };
    for (const char* line : lines) {
        dlg.ClearLog();
        // A stop shows twice: the run returns false and the echo after the bad line is missing.
        EXPECT_FALSE(RunLines(std::string(line) + "\n(echo 'after')\n")) << line;
        EXPECT_FALSE(Contains(Log(), "\"after\"")) << line;
    }
    // A statement text too long to hold.
    EXPECT_FALSE(RunLines("(echo '" + std::string(2000, 'x') + "')\n(echo 'after')\n"));
    EXPECT_FALSE(Contains(Log(), "\"after\""));
}

// A script on a port that is not open used to end "END OF SCRIPT (0 errors)".
TEST_F(ScriptRunnerThreads, AClosedDevicePortIsNoSuccess)
{
    // The port was not opened in this test, so the first send must end the run instead of being
    // counted and passed over.
    EXPECT_FALSE(RunLines("(send 'g Mode')\n(echo 'after')\n"));
    const std::vector<std::string> log = Log();
    EXPECT_FALSE(Contains(log, "\"after\""));
    EXPECT_FALSE(Contains(log, "END OF SCRIPT (0 errors)"));
    EXPECT_TRUE(Contains(log, "Check the cables")) << log.back();
}

TEST_F(ScriptRunnerThreads, ExtraPortsTalkToTheirEquipment)
{
    StartRelay();
    platform::CPseudoTerminal meter;
    platform::CPseudoTerminal raw;
    ASSERT_TRUE(meter.Open());
    ASSERT_TRUE(raw.Open());
    // The overrides must stand before the script opens COM8 and COM9. TearDown clears them for the
    // next test.
    platform::CPortNameMap::Current().SetOverride(8, meter.SlavePath());
    platform::CPortNameMap::Current().SetOverride(9, raw.SlavePath());
    // Declared after the pseudo-terminals, so the peers are destroyed first and their threads have
    // ended before the lines they read are gone.
    ScriptedPeer meterPeer(meter);
    // The first answer is a bare line, the second repeats the command and ends with a prompt,
    // which covers both ways of talking to a port.
    meterPeer.Run({{"MEAS?\r\n", "1.5\r\n"}, {"VOLT 1.5\r\n", "VOLT 1.5\r\nOK\r\n> "}});
    ScriptedPeer rawPeer(raw);
    // Without steps the peer answers nothing and just collects what arrives.
    rawPeer.Run({});

    EXPECT_TRUE(RunFixture("extra-ports.run"));
    EXPECT_EQ(From(Log(), "OPEN PORT #1"), (std::vector<std::string>{
                                               "OPEN PORT #1",
                                               "WRITING \"MEAS?\" TO PORT %1",
                                               "READING PORT %1",
                                               kDots + "1.5",
                                               " 1.000 <= 1.5 <= 2.000 ....> OK",
                                               "VOLT 1.5",
                                               kDots + "OK",
                                               "OPEN PORT #4",
                                               "WRITING \"raw\" TO PORT %4",
                                               "END OF SCRIPT (0 errors)",
                                           }));
    // At 2400 bit/s lines go without their terminator.
    EXPECT_TRUE(rawPeer.WaitFor("raw"));
    // The wait above is content as soon as "raw" has come. The pause gives a line end that follows
    // it time to arrive, and the exact comparison then finds it.
    platform::SleepMs(200);
    EXPECT_EQ(rawPeer.Received(), "raw");
}

TEST_F(ScriptRunnerThreads, PasswordsStayOutOfTheLog)
{
    StartRelay();
    platform::CPseudoTerminal line;
    ASSERT_TRUE(line.Open());
    platform::CPortNameMap::Current().SetOverride(8, line.SlavePath());
    ScriptedPeer peer(line);
    peer.Run({});

    EXPECT_TRUE(RunFixture("password.run"));
    const std::vector<std::string> log = Log();
    // Searches each line for the bare passwords, so one that slips into an unexpected message is
    // found as well.
    for (const std::string& text : log) {
        EXPECT_EQ(text.find("1111"), std::string::npos) << text;
        EXPECT_EQ(text.find("2222"), std::string::npos) << text;
    }
    EXPECT_TRUE(Contains(log, "s pwd=****"));
    EXPECT_TRUE(Contains(log, "WRITING \"s pwd=****\" TO PORT %0")) << ::testing::PrintToString(log);
    // The masking concerns the log alone: the port must still receive the real password, with its
    // line end.
    EXPECT_TRUE(peer.WaitFor("s pwd=2222\r\n"));
    // The password other than the default one logged in first, and is sent again at the end.
    const std::vector<std::string> commands = Commands();
    // Fatal, because taking the last element of an empty list below would be undefined.
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "login"), commands.end());
    EXPECT_EQ(commands.back(), "s pwd=1111");
    EXPECT_EQ(CAccessState::Current().Password(), "1111");
}

TEST_F(ScriptRunnerThreads, ResetAndWaitForTheRestart)
{
    StartRelay();
    EXPECT_TRUE(RunFixture("restart.run"));
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Contains(log, "RESTARTING THE DEVICE"));
    EXPECT_TRUE(Contains(log, "On"));
    EXPECT_EQ(log.back(), "END OF SCRIPT (0 errors)");
    const std::vector<std::string> commands = Commands();
    // Exactly one: the silence of the restarting device must not make the runner send the command
    // again.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "reset"), 1);
    EXPECT_EQ(commands.back(), "s pwd=8531");
}

TEST_F(ScriptRunnerThreads, CancelEndsAWait)
{
    // RunLines blocks this thread until the script ends, so the stop has to be pressed from
    // another. Its 3000 ms fall well inside the wait of 600000 ms.
    std::thread stopper([this] {
        platform::SleepMs(3000);
        dlg.State()->PressStop();
    });
    const bool finished = RunLines("(wait 600000)\n(echo 'after')\n");
    // Joined before anything is checked; a std::thread destroyed while still joinable ends the
    // whole program.
    stopper.join();
    EXPECT_FALSE(finished);
    const std::vector<std::string> log = Log();
    EXPECT_FALSE(Contains(log, "\"after\""));
    EXPECT_EQ(log.back(), "OPERATION CANCELLED!");
}

TEST_F(ScriptRunnerThreads, FinnishTexts)
{
    // Set after SetUp has created the window and before the run, so the runner's lines come out in
    // the second language.
    dlg.SetLanguage(1);
    EXPECT_TRUE(RunLines("(for %1=1:1:1)\n(end %1)\n(wait 'x')\n"));
    // No command was sent before the wait, so the place of the received value is empty and two
    // blanks meet in the third line. The texts are compared as UTF-8, which the literals here must
    // be as well.
    EXPECT_EQ(From(Log(), "UUSI SILMUKKA #1"), (std::vector<std::string>{
                                                   "UUSI SILMUKKA #1",
                                                   "SILMUKKA #1 PÄÄTTYY",
                                                   "(Hyväksyttävä arvo = x.  ei kelpaa.)",
                                                   "SKRIPTI SUORITETTU LOPPUUN (0 virhettä)",
                                               }));
}

} // namespace
