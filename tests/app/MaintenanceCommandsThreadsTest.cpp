// The maintenance commands run from the frame's command table against the simulated relay on
// 127.0.0.1: the order of their steps (question, file, port, lock, operation) from the host's
// record, the port left as the command found it, the refusals of Select Devices, and the firmware
// update of three relays behind one address, one of which refuses, ending with its summary.

#include "DeviceFrameFixture.h"
#include "FirmwareFileText.h"
#include "ScriptFileChooser.h"

#include "app/maintenance/MaintenanceCommands.h"
#include "app/maintenance/SelectDevicesDlg.h"
#include "loader/BootHeaderDlg.h"
#include "common/MessageCatalog.h"
#include "device/SimLoader.h"
#include "device/SimMaintenance.h"
#include "stages/LoaderStage.h"
#include "SimulatorRota.h"

#include <QDir>
#include <QFile>

namespace {

namespace ph = program_header;

// The host's questions in the one timeline of the command's steps.
class StepHost : public FakeHost {
public:
    int AskMessage(int code, uint32_t flags, const std::vector<MessageArg>& args) override
    {
        // Recorded before the answer is given, so the port state noted with the step is the one
        // the user would face while the question is open. The code in the text, as in "ask13",
        // tells the questions apart.
        if (onStep)
            onStep("ask" + std::to_string(code));
        return FakeHost::AskMessage(code, flags, args);
    }
    // May stay empty; questions are then answered without being recorded.
    std::function<void(const std::string&)> onStep;
};

class StepChooser : public ScriptFileChooser {
public:
    std::optional<QString> ChooseFile(const FileDialogRequest& request) override
    {
        // A request that ends in a cancel leaves its "file" step as well, because the step is
        // noted before the answer is looked up.
        if (onStep)
            onStep("file");
        return ScriptFileChooser::ChooseFile(request);
    }
    std::function<void(const std::string&)> onStep;
};

// A relay of the loader fixtures: its loader, its maintenance commands and the loader's front end.
struct LoaderRelay {
    // Shared, because the maintenance commands and the loader's front end both work on this one
    // loader and its flash. Tests read the flash through it afterwards.
    std::shared_ptr<sim::CSimLoader> loader;
    std::unique_ptr<sim::CSimulator> relay;
};

LoaderRelay MakeLoaderRelay(const std::string& fixture)
{
    const QByteArray json = ShippedFixtureText(fixture);
    std::string error;
    std::optional<sim::MaintenanceConfig> config = sim::ParseMaintenance(json, error);
    std::optional<sim::CSimDevice> device = ShippedRelayDevice(fixture);
    // A fixture that cannot be read gives a result with null pointers, so callers check relay
    // before they use it.
    if (!config || !device)
        return {};
    LoaderRelay r;
    r.loader = std::make_shared<sim::CSimLoader>(sim::LoaderConfigFor(*config));
    r.relay = std::make_unique<sim::CSimulator>(std::move(*device));
    // The commands and the front end get the same loader, so what one of them changes the other
    // sees.
    sim::RegisterMaintenanceCommands(r.relay->Commands(), r.loader, *config);
    r.relay->AddFrontEnd(sim::MakeLoaderFrontEnd(r.loader));
    return r;
}

class MaintenanceCommandsThreads : public DeviceFrameTest {
protected:
    void SetUp() override
    {
        DeviceFrameTest::SetUp();
        // Takes the place of the base's host once the base is set up, so that the questions pass
        // through the recorder.
        IHost::SetCurrent(&steps);
        // One recorder serves the host, the chooser and both replaced operations. This is what
        // puts their steps in a single order, each with the port state at that moment.
        const auto record = [this](const std::string& step) { timeline.push_back(step + " " + PortState()); };
        steps.onStep = record;
        chooser.onStep = record;
        frame.SetFileChooser(&chooser);
        profile->WriteString("Settings", "TempPath", temp.File("work"));
        QDir().mkpath(temp.File("work"));
        QDir().mkpath(temp.File("program"));
        platform::CProgramFiles::SetProgramFolder(temp.File("program"));
        ASSERT_TRUE(QFile::copy(TestDataPath("loader/gen1-update.zef"), temp.File("program/Loader.zef")));
        // The operations of the menu's tools are replaced: each notes the title of its progress
        // window and returns operationResult. The value is read when the operation runs, so a test
        // may change it after SetUp.
        maintenance().SetOperation([this, record](uint32_t, CFirmwareLoader&, CComPort&, CProgressLogDlg& progress,
                                                  const QString&) {
            record("op " + progress.State()->WindowState().title.toStdString());
            return operationResult;
        });
        // Language packets go through a sender of their own, so it is replaced separately. Its
        // steps start with "send" instead of "op".
        maintenance().SetLanguageSender([this, record](CFirmwareLoader&, CComPort&, CProgressLogDlg& progress, bool) {
            record("send " + progress.State()->WindowState().title.toStdString());
            return operationResult;
        });
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture, so the global host pointer goes back to the
        // base's host before the base is torn down.
        IHost::SetCurrent(&host);
        platform::CProgramFiles::SetProgramFolder({});
        DeviceFrameTest::TearDown();
    }

    CMaintenanceCommands& maintenance() { return features.maintenance; }

    bool PortOpen()
    {
        CComPort* port = document.ActivePort();
        // No active port counts the same as a closed one.
        return port != nullptr && port->IsOpen();
    }
    // "+" while the relay's port is open, "L" while its lock is taken.
    std::string PortState()
    {
        // Gives "-", "+" or "+L". The lock is looked at only while the port is open, since without
        // a port there is no lock to ask.
        std::string state = PortOpen() ? "+" : "-";
        if (PortOpen()) {
            CComPort* port = document.ActivePort();
            platform::CSingleLock probe(&port->PortLock());
            // A wait of 0 only tests the lock. A real wait would stall the very command that holds
            // it.
            if (!probe.Lock(0))
                state += "L";
        }
        return state;
    }
    bool CloseEnabled() const
    {
        return frame.Progress().State()->WindowState().buttonEnabled[CProgressLogState::kCloseButton];
    }
    // The codes of the questions in the order they were asked. Success messages put to the user
    // with a code appear here too, which is how tests notice that one is missing.
    std::vector<int> Asked() const
    {
        std::vector<int> codes;
        for (const FakeHost::Question& q : steps.Questions())
            codes.push_back(q.code);
        return codes;
    }

    // A first-generation firmware file of 128 KB of code, written as `name`.
    QString WriteFirmware(const char* name)
    {
        QFile base(TestDataPath("loader/gen1-update.zef"));
        EXPECT_TRUE(base.open(QIODevice::ReadOnly));
        const QString path = temp.File(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Adds the code at 0x10000 to the text of a real update file, so the result keeps
        // everything else a firmware file needs.
        out.write(FirmwareText(base.readAll(), {}, {{0x10000, Code()}}));
        // The output file is flushed and closed as the function returns, so callers can read it at
        // once.
        return path;
    }
    static std::string Code()
    {
        // The pattern is shortened by the header's size, so header and code together fill 0x20000
        // bytes, which is 128 KB.
        return ProgramHeader({"ZOLT 210", "Line protection relay", {2, 2, 0}}) + Pattern(0x20000 - ph::kSize, 21);
    }
    // The code behind the program header (which the loader makes on the relay) is in the flash.
    static bool HasCode(const LoaderRelay& r)
    {
        // The same cut is made on both sides: flash and expected code are compared from the first
        // byte after the header up to the end of the 128 KB.
        return r.loader->Peek(0x10000 + ph::kSize, 0x20000 - ph::kSize) == Code().substr(ph::kSize);
    }
    // The first-generation relay on 127.0.0.1, and the firmware file "gen1.zef" with its companion
    // "gen1.zlf" beside it.
    void StartRelayForCompanion(LoaderRelay& relay)
    {
        // The relay is handed back through the parameter so that it lives as long as the test. The
        // assertions leave only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        relay = MakeLoaderRelay("loader-gen1.json");
        ASSERT_NE(relay.relay, nullptr);
        ASSERT_TRUE(relay.relay->StartTcp());
        // The port number is known only once the relay listens, so the settings are written after
        // StartTcp.
        UseNetwork(relay.relay->TcpPort());
        WriteFirmware("gen1.zef");
        // The content is not a language packet. That does not matter, as the replaced sender never
        // reads it; what counts is the name beside the firmware file.
        ASSERT_TRUE(QFile::copy(TestDataPath("loader/gen1-update.zef"), temp.File("gen1.zlf")));
    }
    void UseNetwork(uint16_t port)
    {
        // Starts from the settings in force, so only the three network values change.
        CCommSettings::Values v = frame.CommSettings().Settings();
        v.port = "Network";
        v.netAddr = "127.0.0.1";
        v.netPort = QString::number(port);
        frame.CommSettings().SetValues(v);
    }
    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> lines;
        for (const auto& entry : frame.Progress().State()->LogLines(0))
            lines.push_back(entry.text.toStdString());
        return lines;
    }
    bool Logged(const std::string& text) const
    {
        const std::vector<std::string> lines = LogTexts();
        // Compares the end of each line, so text that the log puts in front of a message does not
        // matter.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(text); });
    }

    platform::ScopedClockSpeed fast{5};
    StepHost steps;
    StepChooser chooser;
    std::vector<std::string> timeline;
    // What the replaced operations return: 1 for success, 0 for failure.
    int operationResult = 1;
};

TEST_F(MaintenanceCommandsThreads, EachCommandRunsItsStepsInItsOrderAndLeavesThePortAsItFoundIt)
{
    const QString language = temp.File("suomi.zlf");
    ASSERT_TRUE(QFile::copy(TestDataPath("loader/gen1-update.zef"), language));
    struct Case {
        uint32_t command;
        // Each entry is a step and the port state during it. "ask15 -" means the question came
        // before the port was opened, "ask13 +" after it, and "+L" that the lock was held as well.
        std::vector<std::string> steps;  // the success message last, before the clean-up
        bool keepsWindow = false;        // the window stays with its report after success
    };
    const std::vector<Case> cases = {
        {FrameCmd::kBackupDb, {"ask13 +", "op Backing-up database +L", "ask17 +L"}},
        {FrameCmd::kEditBootHeader, {"ask13 +", "op Editing boot header +L", "ask19 +L"}},
        {FrameCmd::kUpdateDefaults, {"ask13 +", "op Updating defaults +L"}},
        {FrameCmd::kFlashDump, {"ask15 -", "op Dumping FLASH memory +L"}},
        {FrameCmd::kEraseExternalFlash, {"ask30 -", "op Erasing FLASH memory +L"}},
        {FrameCmd::kEraseInternalFlash, {"ask30 -", "op Erasing FLASH memory +L"}},
        {FrameCmd::kUpdateLanguage, {"ask15 -", "file -", "send Transmitting language packet +L", "ask29 +L"}},
        {FrameCmd::kUpdateBootCode, {"ask13 +", "file +", "op Transmitting boot code +L", "ask19 +L"}},
        {FrameCmd::kFlashInfo, {"op Reading FLASH memory information +L"}, true},
        {FrameCmd::kSendFont, {"ask15 -", "file -", "op Transmitting font +L"}},
        {FrameCmd::kSendFile, {"ask15 -", "file -", "op Transmitting file +L"}},
        {FrameCmd::kGetFiles, {"ask15 -", "op Receiving file(s) +L"}},
        {FrameCmd::kRemoveLanguagePackets, {"ask15 -", "op Removing language and font files +L"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        timeline.clear();
        // Given to every command, also to Flash Info, which asks nothing.
        steps.Answer({kResultYes});
        chooser.answers = {language};
        ASSERT_TRUE(frame.OnCommand(c.command)) << Log();
        EXPECT_EQ(timeline, c.steps) << Log();
        EXPECT_FALSE(PortOpen()) << "the port the command opened is closed again";
        EXPECT_EQ(frame.Progress().IsCreated(), c.keepsWindow) << "success closes the progress window";
        // Removes the report window that Flash Info leaves open, so that the next case starts
        // without one.
        frame.Progress().DestroyWindow();
    }
    // Update Language, Update Boot-code, Send Font and Send File choose a file, each of its kind.
    ASSERT_EQ(chooser.requests.size(), 4u);
    std::vector<QString> extensions;
    for (const FileDialogRequest& request : chooser.requests)
        extensions.push_back(request.defaultExtension);
    EXPECT_EQ(extensions, (std::vector<QString>{"zlf", "zef", "zff", "*.*"}));
    const FileDialogRequest& asked = chooser.requests[0];
    EXPECT_EQ(asked.initialName, temp.File("work")) << "no language file chosen before: the work folder";
    EXPECT_EQ(asked.defaultExtension, "zlf");
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[0].first, "ZOLT Language File (*.zlf)");
    EXPECT_EQ(asked.filters[1].second, "*.*");
    // The chosen file is remembered.
    EXPECT_EQ(profile->GetString("Path", "Language"), language);
}

// A connected frame holds a device model, which disables the menu's tools: the firmware update's
// calls are the ones that find the port open.
TEST_F(MaintenanceCommandsThreads, AFailedOperationKeepsItsWindowWithCloseAndAConnectedFrameStaysConnected)
{
    // From here on every replaced operation reports failure.
    operationResult = 0;
    Connect();
    struct Case {
        uint32_t command;
        bool windowKept;
    };
    // The backup and the update of defaults keep their window after a failure, whereas the flash
    // dump and the erase close theirs.
    for (const Case& c : {Case{FrameCmd::kBackupDb, true}, Case{FrameCmd::kUpdateDefaults, true},
                          Case{FrameCmd::kFlashDump, false}, Case{FrameCmd::kEraseInternalFlash, false}}) {
        SCOPED_TRACE(c.command);
        steps.Answer({kResultYes});
        // Called directly, since the frame's command table would refuse these commands while a
        // model is loaded.
        ASSERT_TRUE(maintenance().RunCommand(c.command));
        EXPECT_EQ(frame.Progress().IsCreated(), c.windowKept);
        if (c.windowKept) {
            EXPECT_TRUE(CloseEnabled());
        }
        EXPECT_TRUE(frame.IsConnected()) << "the frame was connected before the command";
    }
}

TEST_F(MaintenanceCommandsThreads, ADeclinedQuestionOrACancelledFileEndsTheCommandWithThePortClosed)
{
    struct Case {
        uint32_t command;
        // For Update Language the question is accepted and the file cancelled; in the other cases
        // the question itself ends the command.
        int answer;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {FrameCmd::kBackupDb, kResultNo, {"ask13 +"}},
        {FrameCmd::kUpdateDefaults, kResultNo, {"ask13 +"}},
        {FrameCmd::kUpdateLanguage, kResultYes, {"ask15 -", "file -"}},
        {FrameCmd::kEraseExternalFlash, kResultCancel, {"ask30 -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        timeline.clear();
        steps.Answer({c.answer});
        // An empty list of answers makes the chooser cancel.
        chooser.answers.clear();
        ASSERT_TRUE(frame.OnCommand(c.command));
        EXPECT_EQ(timeline, c.steps);
        // Matters most for the commands that ask with the port already open: "ask13 +" followed by
        // No must still close it.
        EXPECT_FALSE(PortOpen());
    }
    EXPECT_TRUE(steps.Messages().empty()) << "ending early shows no message of its own";
}

TEST_F(MaintenanceCommandsThreads, ALanguageFileOpenedAsksNothingAndLeavesItsWindowWithClose)
{
    const QString language = temp.File("suomi.zlf");
    ASSERT_TRUE(QFile::copy(TestDataPath("loader/gen1-update.zef"), language));
    // Naming the file up front skips both the question and the file dialog, so the timeline holds
    // the sending alone.
    ASSERT_TRUE(maintenance().UpdateLanguage(nullptr, language));
    EXPECT_EQ(timeline, (std::vector<std::string>{"send Transmitting language packet +L"}));
    // The sending succeeded, yet the window stays. The same operation run from the menu closes it.
    EXPECT_TRUE(frame.Progress().IsCreated());
    EXPECT_TRUE(CloseEnabled());
    EXPECT_FALSE(PortOpen());
}

TEST_F(MaintenanceCommandsThreads, RestoreOffersTheWorkFolderNameAndTakesOnlyLowerCaseWsAsText)
{
    struct Case {
        // None of these files exists. The three cases show which way a name is sent: "old.ws" as
        // text, "old.WS" and "old.sdb" as an image.
        const char* chosen;
        bool textRestore;  // the window of the text restore shows (and fails on the missing file);
                           // an image that does not load is told and shows none
    };
    for (const Case& c : {Case{"old.ws", true}, Case{"old.WS", false}, Case{"old.sdb", false}}) {
        SCOPED_TRACE(c.chosen);
        timeline.clear();
        steps.Answer({kResultYes});
        chooser.answers = {temp.File(c.chosen)};
        // The text case leaves its window open, which would make the check for the next case
        // wrong.
        frame.Progress().DestroyWindow();
        // The host keeps its messages across the cases, so only the difference counts.
        const size_t told = steps.Messages().size();
        ASSERT_TRUE(frame.OnCommand(FrameCmd::kRestoreDb));
        EXPECT_EQ(steps.Messages().size() - told, c.textRestore ? 0u : 1u);
        // The restore holds the lock while it asks and while the file is chosen, unlike the
        // commands that take it for the operation only.
        EXPECT_EQ(timeline, (std::vector<std::string>{"ask13 +L", "file +L"}));
        ASSERT_FALSE(chooser.requests.empty());
        EXPECT_EQ(chooser.requests.back().initialName, QDir(temp.File("work")).filePath("*.ws"))
            << "the relay answers no running mode";
        EXPECT_EQ(frame.Progress().IsCreated(), c.textRestore);
        if (c.textRestore) {
            EXPECT_EQ(frame.Progress().State()->WindowState().title, "Restoring database");
            EXPECT_TRUE(CloseEnabled());
        }
        EXPECT_FALSE(PortOpen());
    }
}

TEST_F(MaintenanceCommandsThreads, ThreeRelaysBehindOneAddressAreUpdatedInTurnAndTheRunEndsWithItsSummary)
{
    // The middle relay's firmware refuses a setting of the database text: its update fails.
    std::vector<LoaderRelay> relays;
    // All three must start before the rota is built, as it works with plain pointers to them; the
    // vector keeps them alive until the test ends.
    for (const char* fixture : {"loader-gen1.json", "loader-gen1-readonly.json", "loader-gen1.json"}) {
        relays.push_back(MakeLoaderRelay(fixture));
        ASSERT_NE(relays.back().relay, nullptr) << fixture;
    }
    sim::CSimulatorRota rota({relays[0].relay.get(), relays[1].relay.get(), relays[2].relay.get()});
    std::string why;
    // Port 0 lets the system pick a free port, which is then read back from the rota for the
    // settings.
    ASSERT_TRUE(rota.Start(0, why)) << why;
    UseNetwork(rota.Port());
    const QString firmware = WriteFirmware("gen1.zef");
    steps.Answer({kResultYes});
    chooser.answers = {firmware};
    dialogs.Expect<CSelectDevicesDlg>([](CSelectDevicesDlg& dlg) {
        // Two additions give three devices, because the list already starts with the address from
        // the settings. The same address may stand in it more than once.
        for (int i = 0; i < 2; ++i) {
            dlg.UserType(CSelectDevicesDlg::kIdAddress, u"127.0.0.1");
            dlg.UserClick(CSelectDevicesDlg::kIdAdd);
        }
        dlg.UserClick(CDialogModel::kIdOk);
    });
    // True means that the run went through to its end, not that every relay was updated: one of
    // the three fails here.
    EXPECT_TRUE(maintenance().UpdateFirmware({}, true)) << Log();
    // Each relay took the code; the middle one refused the settings written back afterwards.
    for (size_t i = 0; i < relays.size(); ++i)
        EXPECT_TRUE(HasCode(relays[i])) << i;
    EXPECT_EQ(Asked(), std::vector<int>{kMsgFirmwareUpdateWarning}) << "no success message after a failure";
    ASSERT_TRUE(frame.Progress().IsCreated());
    EXPECT_TRUE(CloseEnabled());
    const std::vector<std::string> log = LogTexts();
    const auto summary = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.ends_with("Summary of the firmware update:"); });
    ASSERT_NE(summary, log.end()) << Log();
    // The title and one line per relay make four lines. Without this check the loop below could
    // read past the end of the log.
    ASSERT_GE(log.end() - summary, 4);
    // The lines follow the order of the updates, so the failed one must be in the middle.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(summary[i + 1].ends_with(i == 1 ? "127.0.0.1: failed" : "127.0.0.1: updated")) << summary[i + 1];
    EXPECT_EQ(profile->GetString("Path", "Firmware"), firmware);
    EXPECT_FALSE(frame.IsConnected());
    rota.Stop();
}

TEST_F(MaintenanceCommandsThreads, AnOpenedFirmwareFileAsksNothingAndSendsItsCompanionLanguageAfterAReset)
{
    LoaderRelay relay;
    ASSERT_NO_FATAL_FAILURE(StartRelayForCompanion(relay));
    const QString firmware = temp.File("gen1.zef");
    ASSERT_EQ(CMaintenanceCommands::FindCompanionLanguageFile(firmware), temp.File("gen1.zlf"));
    EXPECT_TRUE(maintenance().UpdateFirmware(firmware, false)) << Log();
    EXPECT_TRUE(HasCode(relay)) << Log();
    // Counts the reset commands the relay received, taken from its transcript.
    const auto resets = [&relay] {
        const std::vector<std::string> got = relay.relay->Transcript().Commands();
        return std::count(got.begin(), got.end(), std::string("reset"));
    };
    // Kept for comparison with the run without a companion, since an update resets the relay for
    // reasons of its own as well.
    const auto withCompanion = resets();
    EXPECT_TRUE(steps.Questions().empty()) << "neither the question nor the final message";
    EXPECT_TRUE(dialogs.Runs().empty()) << "an opened file selects no devices";
    // The update itself leaves no step here; only the language packet passes through a replaced
    // operation.
    EXPECT_EQ(timeline, (std::vector<std::string>{"send Transmitting language packet +L"}));
    EXPECT_FALSE(PortOpen());

    // Without a companion nothing is reset and no packet sent.
    QFile::remove(temp.File("gen1.zlf"));
    EXPECT_EQ(CMaintenanceCommands::FindCompanionLanguageFile(firmware), std::nullopt);
    timeline.clear();
    // Both records are emptied so that the second run is counted by itself.
    relay.relay->Transcript().Clear();
    EXPECT_TRUE(maintenance().UpdateFirmware(firmware, false)) << Log();
    EXPECT_EQ(resets(), withCompanion - 1) << "the reset before the language packet";
    EXPECT_TRUE(timeline.empty());
}

// The update's window used to be closed with "firmware updated" even when its companion packet
// did not go: the user never saw why the relay kept its old language.
TEST_F(MaintenanceCommandsThreads, ACompanionPacketThatDidNotGoKeepsTheWindowAndShowsNoSuccess)
{
    LoaderRelay relay;
    ASSERT_NO_FATAL_FAILURE(StartRelayForCompanion(relay));
    const QString firmware = temp.File("gen1.zef");
    // Affects only the language packet. The firmware goes through the real update, which is why
    // the code still arrives.
    operationResult = 0;
    steps.Answer({kResultYes});
    chooser.answers = {firmware};
    // The run counts as completed although the packet failed; the failure shows in the window that
    // stays open.
    EXPECT_TRUE(maintenance().UpdateFirmware({}, false)) << Log();
    EXPECT_TRUE(HasCode(relay)) << "the code went";
    EXPECT_EQ(Asked(), std::vector<int>{kMsgFirmwareUpdateWarning}) << "no success message";
    ASSERT_TRUE(frame.Progress().IsCreated());
    EXPECT_TRUE(CloseEnabled());
    EXPECT_EQ(timeline, (std::vector<std::string>{"ask15 -", "file -", "send Transmitting language packet +L"}));
    EXPECT_FALSE(PortOpen());
}

TEST_F(MaintenanceCommandsThreads, ASerialPortShowsNoDeviceListAndUpdatesTheOneRelayAtItsSettings)
{
    // The plain feeder relay on a serial line refuses the loader: the update fails there, once.
    StartRelay("feeder-commands.json", RelayLine{true, 38400});
    const QString firmware = WriteFirmware("gen1.zef");
    steps.Answer({kResultYes});
    chooser.answers = {firmware};
    // Device selection is asked for, but a serial line leads to one relay only, so no dialog may
    // appear.
    EXPECT_TRUE(maintenance().UpdateFirmware({}, true)) << Log();
    EXPECT_TRUE(dialogs.Runs().empty());
    EXPECT_TRUE(frame.Progress().IsCreated());
    EXPECT_TRUE(CloseEnabled());
    EXPECT_FALSE(Logged("Summary of the firmware update:")) << "one relay has no summary";
    EXPECT_EQ(Asked(), std::vector<int>{kMsgFirmwareUpdateWarning});
    // The path is remembered before the outcome is known, so a second try can start from the same
    // file.
    EXPECT_EQ(profile->GetString("Path", "Firmware"), firmware) << "written also when the update fails";
}

TEST_F(MaintenanceCommandsThreads, ANetworkAddressThatIsNoIpv4StartsTheListEmptyAndStaysAsItWas)
{
    CCommSettings::Values v = frame.CommSettings().Settings();
    // A host name cannot be put in the list, which holds addresses of four numbers.
    v.netAddr = "relay.local";
    frame.CommSettings().SetValues(v);
    steps.Answer({kResultYes});
    chooser.answers = {WriteFirmware("gen1.zef")};
    dialogs.Expect<CSelectDevicesDlg>([](CSelectDevicesDlg& dlg) {
        EXPECT_TRUE(dlg.ControlState(CSelectDevicesDlg::kIdAddressList)->items.empty());
        dlg.UserClick(CDialogModel::kIdOk);
    });
    // The one relay at the settings' address cannot be reached: the run ends there.
    EXPECT_FALSE(maintenance().UpdateFirmware({}, true));
    EXPECT_EQ(dialogs.Runs().size(), 1u);
    EXPECT_EQ(frame.CommSettings().GetNetAddress(), "relay.local") << "an empty list writes no address";
}

TEST_F(MaintenanceCommandsThreads, TheBatchRunsReportTheirOutcomeAndEditTheBootHeaderWithTheirValues)
{
    struct Case {
        const char* fixture;
        bool updateSafe;
        int64_t serial;  // the boot header edit's "-VID"
        bool succeeds;
        bool dialogShown;
    };
    const Case cases[] = {
        {"loader-gen1.json", false, 5, true, false},
        {"loader-gen1.json", false, 1, true, true},  // the dialog, whose Cancel writes nothing
        {"loader-q47-v30201.json", true, 0, true, false},
        {"loader-q47-v30200.json", true, 0, false, false},  // firmware too old for update-safe
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.serial));
        LoaderRelay relay = MakeLoaderRelay(c.fixture);
        ASSERT_NE(relay.relay, nullptr);
        ASSERT_TRUE(relay.relay->StartTcp());
        UseNetwork(relay.relay->TcpPort());
        // No script is waiting, so a dialog that opens is ended as if cancelled and writes
        // nothing.
        dialogs.ClearScripts();
        // The runs of earlier cases stay in the record, so the number before the call is taken
        // away from the number after it.
        const size_t shown = dialogs.Runs().size();
        const bool result = c.updateSafe ? maintenance().RunUpdateSafe()
                                         : maintenance().EditBootHeaderBatch(c.serial, "12345", "ABC");
        EXPECT_EQ(result, c.succeeds) << Log();
        EXPECT_EQ(dialogs.Runs().size() - shown, c.dialogShown ? 1u : 0u);
        if (c.dialogShown) {
            EXPECT_EQ(dialogs.Runs().back().templateId, CBootHeaderDlg::kTemplateId);
        }
        EXPECT_EQ(frame.Progress().IsCreated(), !c.succeeds) << "a failure keeps its window";
        EXPECT_FALSE(PortOpen());
        // The header can be compared only where it was written, which leaves out the cancelled
        // dialog and the update-safe runs.
        if (!c.updateSafe && !c.dialogShown) {
            namespace bh = boot_header;
            const std::string header = relay.loader->Peek(bh::kFirstAddress, 256);
            // The number takes four bytes with the highest first, so 5 is 00 00 00 05. The
            // explicit length is needed because the string would otherwise end at its first zero
            // byte.
            EXPECT_EQ(header.substr(bh::kSerial, 4), std::string("\0\0\0\x05", 4));
            // The zero byte after the text is compared too, so remains of a longer earlier value
            // would be noticed.
            EXPECT_EQ(header.substr(bh::kDeviceId, 6), std::string("12345\0", 6));
            EXPECT_EQ(header.substr(bh::kOrderCode, 4), std::string("ABC\0", 4));
        }
        EXPECT_TRUE(steps.Questions().empty()) << "a batch run asks nothing";
        // A failed case keeps its window, which must not be taken for a window of the next case.
        frame.Progress().DestroyWindow();
    }
}

TEST(SelectDevices, AddressesAreFourPartsOfAtMost255AndTheListHolds128)
{
    ScopedFakeHost host;
    struct Case {
        const char* text;
        bool taken;
    };
    // Spaces around an address are accepted. "0010.0.0.1" is refused although its first part is
    // worth only 10, so the length of a part counts as well as its value.
    const Case cases[] = {
        {"10.0.0.1", true},   {" 192.168.1.254 ", true}, {"0.0.0.0", true},      {"10.0.0.300", false},
        {"10.0.0", false},    {"10.0.0.1.5", false},     {"10.0.0.1x", false},   {"10..0.1", false},
        {"-1.0.0.1", false},  {"", false},               {"0010.0.0.1", false},  {"a.b.c.d", false},
    };
    for (const Case& c : cases) {
        // A new dialog for each text, so the size of the list is either 0 or 1.
        CSelectDevicesDlg dlg;
        dlg.StartModal();
        EXPECT_TRUE(dlg.UserType(CSelectDevicesDlg::kIdAddress, QString::fromLatin1(c.text).toStdU16String()));
        EXPECT_TRUE(dlg.UserClick(CSelectDevicesDlg::kIdAdd));
        EXPECT_EQ(dlg.GetAddresses().size(), c.taken ? 1u : 0u) << c.text;
        EXPECT_EQ(dlg.ControlState(CSelectDevicesDlg::kIdAddressList)->items.size(), c.taken ? 1u : 0u) << c.text;
        EXPECT_FALSE(dlg.IsEnded()) << "the dialog stays open with its complaint";
    }
    // Twelve texts less the three accepted ones leave nine complaints.
    EXPECT_EQ(host.Messages().size(), 9u) << "each refused text is told";

    CSelectDevicesDlg dlg;
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(dlg.AddAddress("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256)));
    EXPECT_FALSE(dlg.AddAddress("10.1.0.0")) << "a 129th address";
    EXPECT_EQ(dlg.GetAddresses().size(), 128u);
    EXPECT_EQ(dlg.GetAddresses()[127], 0x0A00007Fu) << "the first part in the highest byte";
    // The way back: C0 is 192, A8 is 168, 01 is 1 and FE is 254.
    EXPECT_EQ(CSelectDevicesDlg::FormatAddress(0xC0A801FEu), "192.168.1.254");
}

TEST(MaintenanceRules, TheRelaysToolsWaitForAnIdleFrameWithoutADeviceModel)
{
    struct Case {
        bool busy;
        bool inOperation;
        bool hasModel;
        bool tools;
        bool generate;
    };
    // The tools need all three states to be false. Generating a language packet needs a model and
    // no operation in progress, but does not mind a busy frame, as the case with busy and a model
    // shows.
    for (const Case& c : {Case{false, false, false, true, false}, Case{true, false, false, false, false},
                          Case{false, true, false, false, false}, Case{false, false, true, false, true},
                          Case{true, false, true, false, true}, Case{false, true, true, false, false}}) {
        FrameCommandState s;
        s.busy = c.busy;
        s.inOperation = c.inOperation;
        s.hasModel = c.hasModel;
        for (uint32_t id : {FrameCmd::kUpdateFirmware, FrameCmd::kRestoreDb, FrameCmd::kBackupDb,
                            FrameCmd::kUpdateLanguage, FrameCmd::kFlashInfo, FrameCmd::kTcpTester})
            EXPECT_EQ(FrameCommandRuleAllows(*FindFrameCommand(id), s), c.tools) << id;
        EXPECT_EQ(FrameCommandRuleAllows(*FindFrameCommand(FrameCmd::kGenerateLanguagePacket), s), c.generate);
        // These commands are allowed in all six states above, so neither a model nor a running
        // operation disables them by rule.
        for (uint32_t id : {FrameCmd::kEditBootHeader, FrameCmd::kUpdateDefaults, FrameCmd::kReadEnglishDbTexts})
            EXPECT_TRUE(FrameCommandRuleAllows(*FindFrameCommand(id), s)) << id;
    }
}

} // namespace
