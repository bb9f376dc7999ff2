// Bit rates, restarts and the running program: against the relay simulator on a pseudo-terminal,
// and the start-up lines as a table on a bare one.

#include "FreshAccessState.h"
#include "PortTestSupport.h"

#include "comm/AccessState.h"

#include "RelayOnLine.h"
#include "stages/LoaderStage.h"
#include "device/SimLoader.h"

namespace {

using sim::FaultKind;

std::string Relay(uint32_t bitRate, const std::string& onMismatch = "garbage", const std::string& rateAccess = "R W")
{
    return R"({"identity": ["ZOLT 812 Feeder protection relay"], "prompt": "plain",
      "line": {"bitRate": )" + std::to_string(bitRate) + R"(, "onMismatch": ")" + onMismatch + R"("},
      "passwords": {"8531": 0, "1111": 1}, "restartMs": 12000,
      "items": [{"name": "LocalPortBitRate", "access": ")" + rateAccess + R"(", "range": "ENUM 9600 19200 38400 187500", "values": ["38400"]},
                {"name": "AccessLevel", "access": "R", "range": "ENUM USER OPERATOR CONFIGURATOR CALIBRATION", "values": ["USER"]},
                {"name": "AllowReset", "access": "R CoW", "range": "ENUM No Yes", "values": ["Yes"]}]})";
}

class ComPortBitRateThreads : public PortTest {
protected:
    FreshAccessState freshState;

    void SetUp() override
    {
        PortTest::SetUp();
        SetTimeouts(1000, 1000, 4000);
        dlg.Create();
    }

    // The relay at `relayRate`, the port open at `portRate`.
    void Connect(uint32_t relayRate, int32_t portRate, const std::string& onMismatch = "garbage",
                 const std::string& rateAccess = "R W", std::shared_ptr<sim::CSimLoader> loader = {})
    {
        relay = StartRelayOnCom(QByteArray::fromStdString(Relay(relayRate, onMismatch, rateAccess)), kRelayComNumber,
                                [&](sim::CSimulator& r) {
                                    if (loader)
                                        r.AddFrontEnd(sim::MakeLoaderFrontEnd(std::move(loader)));
                                });
        ASSERT_NE(relay, nullptr);
        ASSERT_TRUE(port.Open(u"COM7", portRate));
    }

    uint32_t RelayRate()
    {
        return relay->WithDevice([](sim::CSimDevice& d) { return d.line.bitRate; });
    }
    // The rates the port logged, in order.
    std::vector<std::string> RatesTried() const
    {
        std::vector<std::string> rates;
        for (const std::string& line : LogTexts(dlg)) {
            if (line.rfind("COM7 ", 0) == 0)
                rates.push_back(line.substr(5));
        }
        return rates;
    }
    bool Logged(const std::string& line) const { return Contains(LogTexts(dlg), line); }
    bool SentCommand(const std::string& prefix) const
    {
        const auto commands = relay->Transcript().Commands();
        return std::any_of(commands.begin(), commands.end(),
                           [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
    // Restarts the relay and times the wait that follows, in clock milliseconds from the reset.
    uint32_t ResetAndWait(bool lateSearch, bool& result)
    {
        const uint32_t start = platform::TickCount();
        EXPECT_EQ(port.ResetDevice(nullptr), kTransactDone);
        result = port.WaitForRestart(&dlg, lateSearch);
        return platform::TicksSince(start);
    }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    CProgressLogDlg dlg;
};

TEST_F(ComPortBitRateThreads, SearchTriesTheRatesInTheirOrderAndStopsAtTheFirstThatAnswers)
{
    struct Case {
        int32_t lineRate;
        int kind;
        uint32_t relayRate;
        std::vector<std::string> tried;
        int32_t found;
        int32_t lineAfter;
    };
    const Case cases[] = {
        {19200, 0, 115200, {"19200 bps", "38400 bps", "187500 bps", "250000 bps", "9600 bps"}, 0, 9600},
        {38400, 1, 115200, {"38400 bps", "187500 bps", "19200 bps", "9600 bps"}, 0, 9600},
        {9600, 2, 19200, {"9600 bps", "38400 bps", "250000 bps", "19200 bps"}, 19200, 19200},
        {187500, 0, 187500, {"187500 bps"}, 187500, 187500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineRate);
        Connect(c.relayRate, c.lineRate, "silence");
        dlg.ClearLog();
        EXPECT_EQ(port.DetectBaudRate(c.kind, &dlg), c.found);
        EXPECT_EQ(RatesTried(), c.tried);
        EXPECT_EQ(port.GetBaudRate(), c.lineAfter);
        EXPECT_EQ(Logged("OK"), c.found != 0);
        port.Close();
        relay.reset();
    }
}

TEST_F(ComPortBitRateThreads, SearchIsSkippedWhereTheRateCannotDiffer)
{
    Connect(38400, 38400);
    port.SetSpaBusMode(true);
    EXPECT_EQ(port.FindDeviceBaudRate(&dlg), 38400);
    EXPECT_EQ(relay->Transcript().CommandCount(), 0);
    port.SetSpaBusMode(false);

    // A cancelled window stops the search before the first question.
    dlg.State()->PressStop();
    EXPECT_EQ(port.DetectBaudRate(0, &dlg), 0);
    EXPECT_TRUE(port.IsCancelled());
    EXPECT_EQ(relay->Transcript().CommandCount(), 0);
}

TEST_F(ComPortBitRateThreads, TheDevicesRateChangesOnlyToARateItOffers)
{
    // The line follows the device 100 ms after the command: real time, so that the relay has
    // heard the command at the old rate.
    platform::ScopedClockSpeed realTime{1};
    Connect(38400, 38400);
    // Not offered, or only part of an offered number: refused without a word to the device.
    for (const int32_t rate : {250000, 8750, 1875}) {
        EXPECT_FALSE(port.ChangeDeviceBaudRate(&dlg, rate)) << rate;
        EXPECT_FALSE(SentCommand("s ")) << rate;
    }
    EXPECT_EQ(port.GetBaudRate(), 38400);

    ASSERT_TRUE(port.ChangeDeviceBaudRate(&dlg, 187500));
    EXPECT_TRUE(SentCommand("s LocalPortBitRate=187500"));
    EXPECT_EQ(relay->Transcript().Commands().back(), "v");
    EXPECT_TRUE(Logged("Bitrate changed to 187500 bps"));
    EXPECT_EQ(port.GetBaudRate(), 187500);
    EXPECT_EQ(RelayRate(), 187500u);

    // Rate 0 is the configured one (the rate the port was opened with).
    ASSERT_TRUE(port.ChangeDeviceBaudRate(&dlg, 0));
    EXPECT_EQ(port.GetBaudRate(), 38400);
    EXPECT_EQ(RelayRate(), 38400u);

    port.SetSpaBusMode(true);
    EXPECT_FALSE(port.ChangeDeviceBaudRate(&dlg, 187500));
}

TEST_F(ComPortBitRateThreads, ADeviceThatKeepsItsRateGetsTheOldLocalRateBack)
{
    platform::ScopedClockSpeed realTime{1};
    Connect(38400, 38400, "garbage", "R");
    EXPECT_FALSE(port.ChangeDeviceBaudRate(&dlg, 187500));
    EXPECT_TRUE(SentCommand("s LocalPortBitRate=187500"));
    EXPECT_TRUE(Logged("Could not change bitrate to 187500 bps"));
    EXPECT_EQ(port.GetBaudRate(), 38400);
    EXPECT_EQ(RelayRate(), 38400u);
}

TEST_F(ComPortBitRateThreads, TheRunningProgramIsToldByItsAnswerToALineEnd)
{
    struct Case {
        const char* what;
        uint8_t loaderMode;   // 0: the firmware's command line
        uint32_t relayRate;
        int32_t lineRate;
        int32_t found;
        int state;
        const char* log;
    };
    const Case cases[] = {
        {"firmware", 0, 38400, 9600, 38400, CComPort::kRunningFirmware, "FIRMWARE RUNNING (38400 bps)"},
        {"loader", 0x44, 187500, 38400, 187500, CComPort::kRunningLoader, "Q47 FIRMWARE LOADER RUNNING (187500 bps)"},
        {"nothing", 0, 115200, 38400, 0, CComPort::kRunningNothing, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<sim::CSimLoader> loader;
        if (c.loaderMode != 0) {
            sim::LoaderConfig config;
            config.mode = c.loaderMode;
            loader = std::make_shared<sim::CSimLoader>(config);
        }
        Connect(c.relayRate, c.lineRate, "silence", "R W", loader);
        dlg.ClearLog();
        int state = -1;
        const uint32_t start = platform::TickCount();
        EXPECT_EQ(port.DetectRunningFirmware(&dlg, state), c.found);
        EXPECT_EQ(state, c.state);
        EXPECT_TRUE(Logged("Checking device speed"));
        if (c.log != nullptr)
            EXPECT_TRUE(Logged(c.log));
        else
            EXPECT_GE(platform::TicksSince(start), 15000u);
        port.Close();
        relay.reset();
    }
}

TEST_F(ComPortBitRateThreads, BreakSearchFollowsTheBytesOfATalkingDevice)
{
    struct Case {
        uint32_t relayRate;
        int32_t lineRate;
        bool talking;
        int32_t found;
    };
    const Case cases[] = {
        // Top bits at 187500 remove it; the one rate left is the result.
        {38400, 187500, true, 38400},
        {187500, 19200, true, 187500},
        {38400, 38400, true, 38400},
        // A silent device leaves the line where it was.
        {187500, 19200, false, 19200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.relayRate) + " " + std::to_string(c.lineRate));
        Connect(c.relayRate, static_cast<int32_t>(c.relayRate));
        if (c.talking) {
            relay->Faults().OnCommand(1, {.kind = FaultKind::KeepTalking, .ms = 200, .count = 0});
            ASSERT_TRUE(port.CheckAlive(false, nullptr));
        }
        port.SetBaudRate(c.lineRate);
        const uint32_t silence = port.SilenceTimeout();
        EXPECT_EQ(port.AutoBaudWithBreak(&dlg, 7000), c.found);
        EXPECT_EQ(port.GetBaudRate(), c.found);
        EXPECT_EQ(port.SilenceTimeout(), silence);
        port.Close();
        relay.reset();
    }
}

TEST_F(ComPortBitRateThreads, ALaterFinishedLineEndsTheRestartWaitSoon)
{
    Connect(38400, 38400);
    port.Settings().fixedBitRate = true;  // no break search to meet the first line
    relay->WithDevice([](sim::CSimDevice& d) {
        d.startupLines = {{0, "**  WARM START"}, {3000, "boot code 1.2"}, {0, "**  Initialization finished"}};
    });
    bool running = false;
    const uint32_t waited = ResetAndWait(false, running);
    EXPECT_TRUE(running);
    EXPECT_TRUE(Logged("DEVICE RUNNING"));
    // The finished line comes 15 s after the reset; 500 ms later the empty line goes out, 500 ms
    // later the line is listened to until quiet. Waiting for another starting line would take 15 s.
    EXPECT_GE(waited, 16000u);
    EXPECT_LT(waited, 24000u);
    EXPECT_EQ(relay->Transcript().Commands().back(), "");
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_TRUE(port.CheckAlive(false, nullptr));
}

TEST_F(ComPortBitRateThreads, ASilentRestartCountsOnlyWhenTheDeviceThenAnswers)
{
    Connect(38400, 38400);
    port.Settings().fixedBitRate = true;
    relay->WithDevice([](sim::CSimDevice& d) { d.startupLines.clear(); });
    bool running = false;
    EXPECT_GE(ResetAndWait(false, running), 25000u);
    EXPECT_TRUE(running);
    EXPECT_EQ(LogTexts(dlg).back(), "DEVICE RUNNING");
    // The wait's questions to the silent device leave the port ready for the next command.
    std::string value;
    EXPECT_EQ(port.GetItem("AllowReset", value, 96, nullptr), 1);

    // A device that never comes back is no running device.
    relay->WithDevice([](sim::CSimDevice& d) { d.restartMs = 600000; });
    dlg.ClearLog();
    EXPECT_GE(ResetAndWait(false, running), 25000u);
    EXPECT_FALSE(running);
    EXPECT_FALSE(Logged("DEVICE RUNNING"));
    const auto log = LogTexts(dlg);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"COMMUNICATION  ERROR", "Check the cables"}));
    // Told by the failed question whether a restart is allowed and by the end of the wait, each
    // once: the liveness checks inside them tell nothing of their own.
    EXPECT_EQ(std::count(log.begin(), log.end(), "COMMUNICATION  ERROR"), 2);
}

TEST_F(ComPortBitRateThreads, ADeviceBackAtAnotherRateIsFoundByTheLateSearch)
{
    Connect(38400, 38400);
    relay->WithDevice([](sim::CSimDevice& d) { d.restartBitRate = 187500; });
    bool running = false;
    ResetAndWait(true, running);
    EXPECT_TRUE(running);
    EXPECT_EQ(port.GetBaudRate(), 187500);
    const auto log = LogTexts(dlg);
    EXPECT_EQ(log.back(), "DEVICE RUNNING");
    EXPECT_TRUE(Contains(log, "COM7 187500 bps"));
}

TEST_F(ComPortBitRateThreads, CancelEndsTheRestartWait)
{
    Connect(38400, 38400);
    port.Settings().fixedBitRate = true;
    ASSERT_EQ(port.ResetDevice(nullptr), kTransactDone);
    std::thread stopper([this] {
        platform::SleepMs(3000);
        dlg.State()->PressStop();
    });
    const uint32_t start = platform::TickCount();
    EXPECT_FALSE(port.WaitForRestart(&dlg, false));
    stopper.join();
    EXPECT_LT(platform::TicksSince(start), 20000u);
    EXPECT_TRUE(port.IsCancelled());
    EXPECT_FALSE(Logged("DEVICE RUNNING"));
}

TEST_F(ComPortBitRateThreads, AccessLevelIsReachedAfterTheRateIsFoundAgain)
{
    Connect(187500, 38400);
    CAccessState::Current().SetLevel(kAccessOperator);
    CAccessState::Current().SetPassword("1111");
    EXPECT_TRUE(port.EnsureAccessLevel(&dlg));
    EXPECT_EQ(port.GetBaudRate(), 187500);
    EXPECT_EQ(relay->Value("AccessLevel"), "OPERATOR");
    EXPECT_TRUE(SentCommand("s pwd=1111"));
}

// --- Start-up lines --------------------------------------------------------------------------

class ComPortStartupLines : public PortTest {};

TEST_F(ComPortStartupLines, EachLineIsFinishedStartingOrOther)
{
    enum Kind { Other, Starting, Finished };
    const std::pair<const char*, Kind> cases[] = {
        {"> ", Finished},
        {"Settings are up to date", Finished},
        {"**  NMI saving enabled", Finished},
        {"**  STARTING E2PROM", Finished},
        {"**  STARTING ST", Finished},
        {"**  Initialization finished", Finished},
        {"**  Start background scheduling", Finished},
        {"**  LED test", Finished},
        {"LCD8XX display", Starting},
        {"**  WARM START", Starting},
        {"**  Initializing ...", Starting},
        {"**    Block 7", Starting},
        {"**  Initializing DB block 3", Starting},
        {"**  Panel thread created", Starting},
        {"**  Nonvolatile records 12", Starting},
        {"DOWNLOAD DB DATA", Starting},
        {"DB NOT INITIALIZED", Starting},
        {"**  This is first start with a new software", Starting},
        // Texts that only resemble them: one blank too few, a word cut short.
        {"** WARM START", Other},
        {"**  Initializing", Other},
        {"**  Initialization", Other},
        {"LCD8X", Other},
        {" > ", Other},
    };
    ASSERT_TRUE(OpenPort());
    for (const auto& [line, kind] : cases) {
        SCOPED_TRACE(line);
        pty.Write(std::string(line) + "\r\n");
        bool seen = false;
        bool finished = false;
        // A deadline already past: an unclassified line is read and ends the scan.
        EXPECT_EQ(port.ScanStartupLines(nullptr, platform::TickCount(), seen, finished), kind != Other);
        EXPECT_EQ(finished, kind == Finished);
        EXPECT_TRUE(seen);
    }
}

TEST_F(ComPortStartupLines, OtherLinesAreSkippedUntilTheDeadline)
{
    SetTimeouts(8000, 1000, 5000);
    ASSERT_TRUE(OpenPort());
    bool seen = false;
    bool finished = false;
    pty.Write("boot code 1.2\r\nchecking flash\r\n**  WARM START\r\n");
    EXPECT_TRUE(port.ScanStartupLines(nullptr, platform::TickCount() + 5000, seen, finished));
    EXPECT_FALSE(finished);
    EXPECT_EQ(port.SilenceTimeout(), 1000u);
    EXPECT_EQ(port.MessageTimeout(), 5000u);

    // Nothing more: no line, nothing seen.
    seen = false;
    EXPECT_FALSE(port.ScanStartupLines(nullptr, platform::TickCount() + 5000, seen, finished));
    EXPECT_FALSE(seen);
}

} // namespace
