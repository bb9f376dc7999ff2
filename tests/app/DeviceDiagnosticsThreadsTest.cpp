// Device diagnostics from the frame against the relay simulator: a relay whose start-up lines
// report failed cards, database blocks and the clock is restarted, its system errors cleared and
// repaired step by step, each destructive step after the user's own Yes.

#include "DeviceFrameFixture.h"

#include "common/MessageCatalog.h"
#include "common/Utf8.h"
#include "platform/PortNameMap.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kRelayCom = 9;

const std::vector<std::string> kFaultyStart = {
    "**  WARM START",
    "!! Too many bad blocks or illegal block format in E2promCpu, 12 blocks",
    "!! Too many bad blocks or illegal block format in E2promTrafo, 7 blocks",
    "!! E2PROM read failure. Block=1",
    "!! E2PROM read failure. Block=4",
    "!!  Realtime clock not set",
    "**  Initialization finished",
};

// The destructive steps for that start, in the order they are asked for and sent.
const std::vector<std::string> kRepairs = {
    "s FormatDeviceB=8",    "s FormatDeviceB=9",  "s ForcedE2promInit=1", "s ForcedE2promInit=4",
    "s CalibDefault=all",   "s Default=Config",   "s CalibDefault=Calib",
};

class DeviceDiagnosticsThreads : public DeviceFrameTest {
protected:
    // On a serial line the relay's restart is followed by its start-up lines; a network port
    // would only be closed and opened again after a fixed pause.
    void SetUp() override
    {
        DeviceFrameTest::SetUp();
        ASSERT_TRUE(ServeOnCom(*relay, kRelayCom));
        CCommSettings::Values v = frame.CommSettings().Settings();
        v.port = "COM" + QString::number(kRelayCom);
        v.responseTimeout = "1500";
        frame.CommSettings().SetValues(v);
    }
    void TearDown() override
    {
        DeviceFrameTest::TearDown();
        platform::CPortNameMap::Current().ClearOverrides();
    }

    void PrepareRelay(sim::CSimulator& relay) override
    {
        relay.WithDevice([](sim::CSimDevice& device) {
            device.restartMs = 100;
            device.startupLines.clear();
            for (const std::string& text : kFaultyStart)
                device.startupLines.push_back({0, text});
            device.systemErrors = {"Watchdog reset"};
            for (const char* name : {"ForcedE2promInit", "CalibDefault", "Default"}) {
                sim::CSimItem item;
                item.name = name;
                item.access = "R W";
                item.range = "STRING";
                item.length = 8;
                item.values = {"-"};
                device.AddItem(item);
            }
        });
        CDeviceDiagnostics::Timing quick;
        quick.afterBoot = 600;
        quick.commErrorPause = quick.noErrorsPause = 10;
        quick.cpuFormat = quick.trafoFormat = 1500;
        quick.formatPoll = 20;
        quick.blockFix = quick.defaults = 10;
        quick.deviceBusy = 5000;
        quick.deviceBusyPoll = 50;
        quick.afterDeviceBusy = 10;
        quick.afterReboot = 0;
        quick.shortPause = quick.notice = quick.readyPause = 10;
        features.service.SetDiagnosticsTiming(quick);
    }

    // The reboot question's Yes, then `answers` for the steps in order.
    void RunDiagnostics(const std::vector<int>& answers)
    {
        host.Answer({kResultYes});
        for (const int answer : answers)
            host.Answer({answer});
        features.service.OnDeviceDiagnostics();
    }

    // The destructive commands the relay got, in order.
    std::vector<std::string> Repairs() const
    {
        std::vector<std::string> sent;
        for (const std::string& c : relay->Transcript().Commands()) {
            if (std::find(kRepairs.begin(), kRepairs.end(), c) != kRepairs.end() || c.starts_with("s ForcedE2promInit"))
                sent.push_back(c);
        }
        return sent;
    }
    // The commands that change something on the relay, the clock's values cut off.
    std::vector<std::string> Told() const
    {
        std::vector<std::string> told;
        for (const std::string& c : relay->Transcript().Commands()) {
            if (c.empty() || c.starts_with("? ") || c.starts_with("g "))
                continue;
            const bool clock = c.starts_with("s Time=") || c.starts_with("s Date=");
            told.push_back(clock ? c.substr(0, 7) : c);
        }
        return told;
    }
    std::vector<std::string> QuestionLines() const
    {
        std::vector<std::string> lines;
        for (const MessageBoxContent& q : host.PreparedQuestions())
            lines.push_back(Utf16ToUtf8(q.lines[0]));
        return lines;
    }
    bool LogHas(const std::string& text) const { return CountLogLines(text) > 0; }
    int LeftOutSteps() const
    {
        int count = 0;
        for (const auto& entry : frame.Progress().State()->LogLines(0))
            count += entry.text.toStdString().find(" - LEFT OUT: ") != std::string::npos ? 1 : 0;
        return count;
    }
};;

TEST_F(DeviceDiagnosticsThreads, AllYesSendsEveryRepairInOrderAndLeavesTheGuardedInitOut)
{
    Connect();
    RunDiagnostics(std::vector<int>(kRepairs.size(), kResultYes));

    EXPECT_EQ(Repairs(), kRepairs) << Log();
    // Everything the relay was told, its questions left out: each repair after the calibration
    // password, the second restart once the E2PROMs are written, the clock, and the usual password
    // at the end.
    const std::string calibration = "s pwd=" + CAccessState::CalibrationPassword();
    std::vector<std::string> told = {calibration, "reset", calibration, "errors", calibration, "cse"};
    for (const std::string& repair : kRepairs) {
        told.push_back(calibration);
        told.push_back(repair);
    }
    for (const char* after : {"s pwd", "reset", "s pwd", "s Time=", "s Date="})
        told.push_back(std::string(after) == "s pwd" ? calibration : after);
    told.push_back("s pwd=" + CAccessState::DefaultDevicePassword());
    EXPECT_EQ(Told(), told) << Log();
    const std::vector<std::string> asked = {
        "Device will be rebooted! Do you want to continue?",
        "The CPU card's E2PROM will be initialized!",
        "The transformer card's E2PROM will be initialized!",
        "E2PROM database block 1 will be fixed!",
        "E2PROM database block 4 will be fixed!",
        "All settings will be set to defaults!",
        "Settings will be set to defaults!",
        "Calibrations will be set to defaults!",
    };
    EXPECT_EQ(QuestionLines(), asked);
    for (const MessageBoxContent& q : host.PreparedQuestions()) {
        EXPECT_EQ(q.caption, std::optional<std::string>("Diagnostics"));
        EXPECT_FALSE(q.cancel);
    }
    // Restarted twice: once to read the start, once after the E2PROMs were written.
    EXPECT_EQ(CountCommands("reset"), 2) << Log();
    EXPECT_EQ(CountCommands("errors"), 1);
    EXPECT_EQ(CountCommands("cse"), 1);
    EXPECT_TRUE(relay->WithDevice([](sim::CSimDevice& d) { return d.systemErrors.empty(); }));
    EXPECT_TRUE(LogHas("SYSTEM ERROR Watchdog reset")) << Log();
    EXPECT_TRUE(LogHas("TOO MANY BAD BLOCKS IN \"E2promCpu\""));
    EXPECT_TRUE(LogHas("E2PROM ERROR FOUND ON DATABASE BLOCK 4"));
    EXPECT_TRUE(LogHas("DATABASE REINITIALIZATION LEFT OUT: ITS GUARD VALUE IS NOT KNOWN"));
    EXPECT_TRUE(LogHas("  NOTICE: CALIBRATIONS MUST BE RESTORED !!!"));
    EXPECT_TRUE(LogHas("SETTING REALTIME CLOCK"));
    EXPECT_NE(relay->Value("Time"), std::optional<std::string>("0:0:0"));
    EXPECT_FALSE(frame.Progress().IsCreated());
    EXPECT_TRUE(frame.IsConnected());
}

TEST_F(DeviceDiagnosticsThreads, OfflineThePortIsOpenedForTheRunAndClosedAfterIt)
{
    host.Answer({kResultNo});
    features.service.OnDeviceDiagnostics();
    EXPECT_EQ(host.PreparedQuestions().size(), 1u) << Log();
    EXPECT_GT(relay->Transcript().CommandCount(), 0); // the relay was reached
    EXPECT_FALSE(frame.IsConnected());
    EXPECT_FALSE(document.SerialPort().IsOpen());
}

TEST_F(DeviceDiagnosticsThreads, ARelayThatDoesNotListItsErrorsIsLeftUnrepaired)
{
    relay->Faults().OnCommandText("errors", {.kind = sim::FaultKind::Silence});
    Connect();
    RunDiagnostics(std::vector<int>(kRepairs.size(), kResultYes));
    EXPECT_TRUE(Repairs().empty()) << Log();
    EXPECT_EQ(CountCommands("cse"), 0);
    EXPECT_TRUE(LogHas("COMMUNICATION  ERROR")) << Log();
    EXPECT_EQ(host.PreparedQuestions().size(), 1u);
}

// A No at one step's question: that step's command is never sent, and the others still are.
class DeviceDiagnosticsDeclinedThreads : public DeviceDiagnosticsThreads,
                                         public ::testing::WithParamInterface<size_t> {};

TEST_P(DeviceDiagnosticsDeclinedThreads, OnlyTheDeclinedStepIsLeftOut)
{
    const size_t declined = GetParam();
    std::vector<int> answers(kRepairs.size(), kResultYes);
    answers[declined] = kResultNo;
    Connect();
    RunDiagnostics(answers);

    std::vector<std::string> expected = kRepairs;
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(declined));
    EXPECT_EQ(Repairs(), expected) << Log();
    EXPECT_EQ(LeftOutSteps(), 1) << Log();
    EXPECT_TRUE(LogHas("READY")) << Log();
}

INSTANTIATE_TEST_SUITE_P(Steps, DeviceDiagnosticsDeclinedThreads, ::testing::Range<size_t>(0, 7));

TEST_F(DeviceDiagnosticsThreads, NoToTheRebootSendsNothing)
{
    Connect();
    host.Answer({kResultNo});
    features.service.OnDeviceDiagnostics();
    EXPECT_TRUE(relay->Transcript().Commands().empty()) << Log();
    EXPECT_EQ(host.PreparedQuestions().size(), 1u);
}

// A step the relay does not answer: the step's failure shows, the window stays open for reading,
// and no later destructive step is sent.
struct SilentStep {
    size_t step;
    const char* status;
};

void PrintTo(const SilentStep& step, std::ostream* os)
{
    *os << kRepairs[step.step];
}

class DeviceDiagnosticsSilentThreads : public DeviceDiagnosticsThreads,
                                       public ::testing::WithParamInterface<SilentStep> {};

TEST_P(DeviceDiagnosticsSilentThreads, NoLaterRepairIsSent)
{
    const SilentStep& c = GetParam();
    relay->Faults().OnCommandText(kRepairs[c.step], {.kind = sim::FaultKind::Silence});
    Connect();
    RunDiagnostics(std::vector<int>(kRepairs.size(), kResultYes));

    const std::vector<std::string> expected(kRepairs.begin(), kRepairs.begin() + static_cast<std::ptrdiff_t>(c.step + 1));
    EXPECT_EQ(Repairs(), expected) << Log();
    EXPECT_TRUE(LogHas(c.status)) << Log();
    EXPECT_FALSE(LogHas("READY")) << Log();
    EXPECT_TRUE(frame.Progress().IsCreated());
    EXPECT_EQ(CountCommands("reset"), 1) << Log();
    // The relay is not left at the calibration level.
    EXPECT_EQ(relay->Transcript().Commands().back(), "s pwd=" + CAccessState::DefaultDevicePassword()) << Log();
}

INSTANTIATE_TEST_SUITE_P(Steps, DeviceDiagnosticsSilentThreads,
                         ::testing::Values(SilentStep{0, "ERROR"}, // the format's success never comes
                                           SilentStep{1, "ERROR"},
                                           SilentStep{3, "COMMUNICATION  ERROR"}, // a set without any answer
                                           SilentStep{6, "COMMUNICATION  ERROR"}),
                         [](const ::testing::TestParamInfo<SilentStep>& info) {
                             return "Step" + std::to_string(info.param.step);
                         });

} // namespace
