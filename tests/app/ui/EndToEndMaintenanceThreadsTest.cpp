// The maintenance road through the main window's menu against the simulated relays of both
// generations, each holding objects in its flash file system: back up the database, update the
// firmware with its companion language packet, send a font and a file, get the files back, edit
// the boot header and restore the database, every command by its action and every question,
// file and dialog answered by a script. After each step the relay's flash passes its boot check;
// after the update the relay holds the settings of the backup taken before it. Then the same road
// with seeded faults on the text line and a loader that fails an erase or a burn once: each run
// ends with the relay holding what the program showed, or with an error the user was shown.

#include "MenuWindowFixture.h"

#include "FirmwareFileText.h"
#include "SanitizerSlowdown.h"

#include "app/maintenance/SelectDevicesDlg.h"
#include "common/MessageCatalog.h"
#include "common/ProgressLogDlg.h"
#include "device/SimFlashObjects.h"
#include "device/SimLoader.h"
#include "device/SimMaintenance.h"
#include "loader/BootHeaderDlg.h"
#include "loader/LanguagePacketTool.h"
#include "loader/LoaderProtocol.h"
#include "stages/LoaderStage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <map>

namespace {

namespace bh = boot_header;
namespace ph = program_header;

using Segments = std::map<uint32_t, std::string>;

// A relay of each generation with objects in its flash, and the firmware file made for it.
struct Generation {
    const char* name;
    const char* fixture;
    int bootGeneration;   // the simulator's boot check's number
    uint32_t flashStart;  // of the external flash
    uint32_t flashTop;    // of the searched flash
    uint32_t headerAddress;      // the program header the loader writes
    uint32_t bootHeaderAddress;  // the boot header in its sector
    const char* dataFolder;      // the relay's folder of fetched files
    const char* keys;
    FileHeader file;
};

const Generation kGenerations[] = {
    {"first generation", "loader-gen1-booting.json", 2, 0x000000, 0x200000, 0x10000, bh::kFirstAddress,
     "ZOLT 210-5685", "", {"ZOLT 210", "Line protection relay", {2, 2, 0}}},
    {"Q47", "loader-q47-booting.json", 1, 0x400000, 0x800000, 0x400100, bh::kQ47Address, "ZOLT 812-4718",
     "-FIRMWARE PrgHeader \"0x400100\"\r\n", {"ZOLT 812", "Feeder protection relay", {6, 3, 0}}},
};

Segments CodeOf(const Generation& g)
{
    if (g.bootGeneration == 2)
        return {{g.headerAddress, ProgramHeader(g.file) + Pattern(0x20000 - ph::kSize, 21)}};
    return {{0x000000, Pattern(0x8000, 31)},
            {g.headerAddress, ProgramHeader(g.file) + Pattern(0x3E00 + 0x80, 32)},
            {0x410000, Pattern(0x20000, 33)}};
}

// A font as the converter writes it: its mark, its size and its name in an 80-byte header, then glyphs.
std::string FontBytes(const std::string& name, uint32_t size)
{
    std::string header = "RIVIZIVI";
    for (int shift = 24; shift >= 0; shift -= 8)
        header.push_back(static_cast<char>(size >> shift & 0xFF));
    header.append(4, '\0');
    header += name;
    header.resize(80, '\0');
    return header + Pattern(size - 80, 77);
}

constexpr const char* kFontName = "Digits8x16";
constexpr uint32_t kFontSize = 0x1200;
constexpr const char* kDeviceId = "KV-0077";
constexpr const char* kOrderCode = "ZOLT-MAINT-7";

// How a run ended: every step done, or the step it stopped at and what the user was shown.
struct RoadOutcome {
    bool completed = false;
    std::string step;
    std::string shown;
    std::string timing;
    std::string log;  // the progress window's lines at the failure
    std::string unbootable;  // why the relay would not boot after the failed step; empty: it would
};

class EndToEndMaintenanceThreads : public MenuWindowTest {
protected:
    void SetUp() override
    {
        MenuWindowTest::SetUp();
        QDir().mkpath(temp.File("program"));
        platform::CProgramFiles::SetProgramFolder(temp.File("program"));
        ASSERT_TRUE(QFile::copy(TestDataPath("loader/gen1-update.zef"), temp.File("program/Loader.zef")));
        onPump = [this] { TakeProgressErrors(); };
    }
    void TearDown() override
    {
        platform::CProgramFiles::SetProgramFolder({});
        MenuWindowTest::TearDown();
    }
    void PrepareRelay(sim::CSimulator& r) override
    {
        sim::RegisterMaintenanceCommands(r.Commands(), simLoader, config);
        r.AddFrontEnd(sim::MakeLoaderFrontEnd(simLoader));
    }

    // The relay of the generation on 127.0.0.1 with the program's own time-outs, its loader
    // shared with the test.
    void StartLoaderRelay(const Generation& g)
    {
        std::string error;
        const std::optional<sim::MaintenanceConfig> parsed = sim::ParseMaintenance(ShippedFixtureText(g.fixture), error);
        ASSERT_TRUE(parsed.has_value()) << error;
        config = *parsed;
        simLoader = std::make_shared<sim::CSimLoader>(sim::LoaderConfigFor(config));
        ASSERT_NO_FATAL_FAILURE(StartRelay(g.fixture));
        // The program's own settings but for the relay's address.
        const CCommSettings::Values relayAt = frame.CommSettings().Settings();
        CCommSettings::Values own;
        own.port = relayAt.port;
        own.netAddr = relayAt.netAddr;
        own.netPort = relayAt.netPort;
        frame.CommSettings().SetValues(own);
    }

    // Each run has folders of its own: the work folder (backups), the user's files, the user's
    // data (fetched files).
    QString RunFile(const QString& name) const { return temp.File(runName + "/" + name); }
    void UseRunFolders(const QString& name)
    {
        runName = name;
        for (const char* folder : {"work", "files", "user"})
            QDir().mkpath(RunFile(folder));
        profile->WriteString("Settings", "TempPath", RunFile("work"));
        platform::CProgramFiles::SetUserDataFolder(RunFile("user"));
    }

    // The files the user picks: the firmware with its companion packet beside it, a font, a file.
    void WriteUserFiles(const Generation& g)
    {
        QFile base(TestDataPath("loader/gen1-update.zef"));
        ASSERT_TRUE(base.open(QIODevice::ReadOnly));
        firmwarePath = RunFile("files/update.zef");
        Write(firmwarePath, FirmwareText(base.readAll(), g.keys, CodeOf(g)).toStdString());
        const std::string made = CLanguagePacketTool::ConvertTextFile(
            {RunFile("work"), TestDataPath("loader/gen1-update.zef"), RunFile("files/update.zlf")},
            TestDataPath("loader/finnish_1.2_UTF8.txt"), "1.2", "Suomi");
        ASSERT_TRUE(made.ends_with("created")) << made;
        fontBytes = FontBytes(kFontName, kFontSize);
        fontPath = RunFile("files/digits.zff");
        Write(fontPath, fontBytes);
        reportBytes = Pattern(0x3000, 5);
        reportPath = RunFile("files/report.txt");
        Write(reportPath, reportBytes);
    }
    static void Write(const QString& path, const std::string& bytes)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    static std::string Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
    }

    // A progress window that reports errors stays open for the user: what it said is kept and it
    // is closed as the user closes it.
    void TakeProgressErrors()
    {
        if (!frame.Progress().IsCreated())
            return;
        const CProgressLogState::Window state = frame.Progress().State()->WindowState();
        if (frame.Progress().GetErrorCount() == 0 && !state.buttonEnabled[CProgressLogState::kCloseButton])
            return;
        const std::vector<CProgressLogState::LogEntry> log = frame.Progress().State()->LogLines(0);
        shownErrors.clear();
        keptLog.clear();
        for (const auto& entry : log) {
            if (entry.highlight)
                shownErrors.push_back(entry.text.toStdString());
            keptLog += entry.text.toStdString() + "\n";
        }
        if (!log.empty())
            shownErrors.push_back("window kept, ending \"" + log.back().text.toStdString() + "\"");
    }

    // What the user was shown since `messages` and `questions`: message boxes and questions other
    // than those the step expects, and the errors of a progress window kept open.
    std::string ShownSince(size_t messages, size_t questions, const std::vector<int>& expected) const
    {
        std::string text;
        const std::vector<FakeHost::Message> shown = host.Messages();
        for (size_t i = messages; i < shown.size(); ++i)
            text += "message \"" + shown[i].text + "\"; ";
        const std::vector<FakeHost::Question> asked = host.Questions();
        for (size_t i = questions; i < asked.size(); ++i) {
            if (std::find(expected.begin(), expected.end(), asked[i].code) == expected.end())
                text += "question " + std::to_string(asked[i].code) + "; ";
        }
        for (const std::string& line : shownErrors)
            text += "progress \"" + line + "\"; ";
        return text;
    }

    // One menu command as the user gives it: its answers, files and dialog scripts set, the action
    // triggered, the window kept for its errors closed. Whether the command showed success: the
    // expected message asked and the progress window gone, without anything else shown.
    struct StepResult {
        bool succeeded = false;
        std::string shown;
    };
    StepResult RunStep(uint32_t command, std::vector<QString> files, int successMessage)
    {
        const size_t messages = host.Messages().size();
        const size_t questions = host.Questions().size();
        shownErrors.clear();
        keptLog.clear();
        // The command's own question is answered Yes.
        host.Answer({kResultYes});
        chooser.answers.assign(files.begin(), files.end());
        StepResult result;
        if (!Trigger(command)) {
            ADD_FAILURE() << "the command " << command << " was disabled";
            result.shown = "the command was disabled";
            return result;
        }
        TakeProgressErrors();
        const bool kept = frame.Progress().IsCreated();
        if (kept)
            frame.Progress().DestroyWindow();
        dialogs.ClearScripts();
        chooser.answers.clear();
        const std::vector<FakeHost::Question> asked = host.Questions();
        const bool messaged =
            successMessage == 0 || std::any_of(asked.begin() + static_cast<std::ptrdiff_t>(questions), asked.end(),
                                               [&](const FakeHost::Question& q) { return q.code == successMessage; });
        result.shown = ShownSince(messages, questions,
                                  {kMsgDeviceReboot, kMsgFirmwareUpdateWarning, successMessage});
        result.succeeded = messaged && !kept && result.shown.empty();
        return result;
    }

    std::vector<sim::SimFlashObject> Objects(const Generation& g) const
    {
        return sim::ListFlashObjects(*simLoader, g.flashStart + 0xF0000, g.flashTop);
    }
    bool HasObject(const Generation& g, const std::string& kind, const std::string& name) const
    {
        const std::vector<sim::SimFlashObject> objects = Objects(g);
        return std::any_of(objects.begin(), objects.end(),
                           [&](const sim::SimFlashObject& o) { return o.kind == kind && o.name == name; });
    }
    std::vector<std::string> Packets(const Generation& g) const
    {
        std::vector<std::string> names;
        for (const sim::SimFlashObject& o : Objects(g)) {
            if (o.kind == "language")
                names.push_back(o.name);
        }
        return names;
    }
    // The file's code is in the flash (the program header the loader makes on the relay left out).
    bool HasCode(const Generation& g) const
    {
        for (const auto& [address, bytes] : CodeOf(g)) {
            const uint32_t skip = address == g.headerAddress ? ph::kSize : 0;
            if (simLoader->Peek(address + skip, bytes.size() - skip) != bytes.substr(skip))
                return false;
        }
        return true;
    }
    std::string BootCheck(const Generation& g) const { return simLoader->WouldBoot(g.bootGeneration); }

    // The settings of a database text ("s name[i]=value;" lines, each with its CRC digits) that
    // the relay does not hold.
    std::vector<std::string> SettingsNotHeld(const std::string& text) const
    {
        std::vector<std::string> wrong;
        size_t settings = 0;
        for (const QString& qline : QString::fromStdString(text).split(QStringLiteral("\r\n"))) {
            const std::string line = qline.toStdString();
            const size_t equals = line.find('=');
            const size_t end = line.rfind(';');
            if (!line.starts_with("s ") || equals == std::string::npos || end == std::string::npos || end < equals)
                continue;
            std::string name = line.substr(2, equals - 2);
            size_t element = 0;
            if (const size_t bracket = name.find('['); bracket != std::string::npos) {
                element = std::stoul(name.substr(bracket + 1));
                name.resize(bracket);
            }
            const std::string value = line.substr(equals + 1, end - equals - 1);
            const std::optional<std::string> held = relay->Value(name, element);
            ++settings;
            if (held != value)
                wrong.push_back(name + "[" + std::to_string(element) + "] holds " + held.value_or("nothing") +
                                ", the backup " + value);
        }
        if (settings == 0)
            wrong.push_back("the backup holds no settings");
        return wrong;
    }
    // The one database backup in the work folder.
    std::optional<QString> BackupFile() const
    {
        const QDir work(RunFile("work"));
        const QStringList found = work.entryList({QStringLiteral("*.ws")}, QDir::Files);
        return found.size() == 1 ? std::optional<QString>(work.filePath(found.front())) : std::nullopt;
    }

    // The update's list of relays: the one of the settings, taken with OK.
    void ExpectDeviceList()
    {
        dialogs.Expect<CSelectDevicesDlg>([](CSelectDevicesDlg& dlg) {
            EXPECT_EQ(dlg.GetAddresses().size(), 1u) << "the relay of the settings offered";
            dlg.UserClick(CDialogModel::kIdOk);
        });
    }

    // One run of the road; the first step that fails ends it. Each step that showed success is
    // checked on the relay, and every step leaves a relay that would boot.
    RoadOutcome RunRoad(const Generation& g, const std::function<void(int step)>& beforeStep = {})
    {
        RoadOutcome outcome;
        QElapsedTimer clock;
        clock.start();
        int index = 0;
        const auto step = [&](const char* name, uint32_t command, std::vector<QString> files, int message,
                              const std::function<void()>& check) {
            if (beforeStep)
                beforeStep(index);
            ++index;
            const StepResult result = RunStep(command, std::move(files), message);
            outcome.timing += std::string(name) + " " + std::to_string(clock.restart()) + " ms, ";
            const std::string boots = BootCheck(g);
            if (!result.succeeded) {
                outcome.step = name;
                outcome.shown = result.shown;
                outcome.log = keptLog;
                outcome.unbootable = boots;
                // Failure is told: never only the absence of the success message.
                EXPECT_FALSE(result.shown.empty()) << name << " ended without success and without telling why";
                return false;
            }
            EXPECT_EQ(boots, "") << "after " << name;
            SCOPED_TRACE(name);
            check();
            return true;
        };

        std::string& backup = backupText;
        backup.clear();
        if (!step("back up the database", FrameCmd::kBackupDb, {}, kMsgDatabaseBackedUp, [&] {
                const std::optional<QString> file = BackupFile();
                ASSERT_TRUE(file.has_value()) << "one backup in the work folder";
                backup = Contents(*file);
                // Kept aside: the update writes its own copy of the text there.
                ASSERT_TRUE(QFile::copy(*file, RunFile("files/before.ws")));
                // The relay's settings are not yet those of its database text: the update writes them.
                EXPECT_NE(SettingsNotHeld(backup), std::vector<std::string>{});
            }))
            return outcome;

        ExpectDeviceList();
        if (!step("update the firmware", FrameCmd::kUpdateFirmware, {firmwarePath}, kMsgFirmwareUpdated, [&] {
                EXPECT_TRUE(HasCode(g));
                EXPECT_EQ(simLoader->Peek(g.headerAddress + ph::kSoftwareType, g.file.softwareType.size()),
                          g.file.softwareType);
                EXPECT_EQ(SettingsNotHeld(backup), std::vector<std::string>{});
                EXPECT_EQ(Packets(g), std::vector<std::string>{"Suomi"}) << "the companion packet replaced the old";
                EXPECT_EQ(simLoader->Mode(), kModeFirmware);
            }))
            return outcome;

        if (!step("send a font", FrameCmd::kSendFont, {fontPath}, 0,
                  [&] { EXPECT_TRUE(HasObject(g, "font", kFontName)); }))
            return outcome;
        if (!step("send a file", FrameCmd::kSendFile, {reportPath}, 0,
                  [&] { EXPECT_TRUE(HasObject(g, "file", "report.txt")); }))
            return outcome;
        if (!step("get files", FrameCmd::kGetFiles, {}, 0, [&] {
                // Files come back, with the fonts chained behind a file; a font sent alone stays.
                const QDir folder(platform::CProgramFiles::UserDataFolder() + "/Relays/" + g.dataFolder);
                EXPECT_TRUE(Contents(folder.filePath("report.txt")) == reportBytes);
                EXPECT_FALSE(folder.exists(QString(kFontName) + ".zff"));
                EXPECT_TRUE(HasObject(g, "font", kFontName));
            }))
            return outcome;

        dialogs.Expect<CBootHeaderDlg>([](CBootHeaderDlg& dlg) {
            dlg.UserType(CBootHeaderDlg::kIdDeviceId, u"KV-0077");
            dlg.UserType(CBootHeaderDlg::kIdOrderCode, u"ZOLT-MAINT-7");
            dlg.UserClick(CDialogModel::kIdOk);
        });
        const std::string serial = simLoader->Peek(g.bootHeaderAddress + bh::kSerial, 4);
        if (!step("edit the boot header", FrameCmd::kEditBootHeader, {}, kMsgBootCodeUpdated, [&] {
                const std::string header = simLoader->Peek(g.bootHeaderAddress, bh::kSize);
                EXPECT_EQ(header.substr(bh::kDeviceId, 8), std::string(kDeviceId, 8));
                EXPECT_EQ(header.substr(bh::kOrderCode, 13), std::string(kOrderCode, 13));
                EXPECT_EQ(header.substr(bh::kSerial, 4), serial) << "the serial number kept";
            }))
            return outcome;

        // A setting changed on the relay since the backup: the restore brings the backup's back.
        relay->SetValue("Delay1", 0, "9.99");
        if (!step("restore the database", FrameCmd::kRestoreDb, {RunFile("files/before.ws")}, kMsgDatabaseRestored,
                  [&] { EXPECT_EQ(SettingsNotHeld(backup), std::vector<std::string>{}); }))
            return outcome;
        outcome.completed = true;
        return outcome;
    }

    void StartRoad(const Generation& g)
    {
        UseRunFolders(runName);
        ASSERT_NO_FATAL_FAILURE(StartLoaderRelay(g));
        ASSERT_NO_FATAL_FAILURE(WriteUserFiles(g));
        if (!window)
            OpenWindow();
        messagesBefore = host.Messages().size();
        // Without a device model: the relay's tools are enabled.
        ASSERT_TRUE(Enabled(FrameCmd::kUpdateFirmware));
    }

    void RunCleanRoad(const Generation& g, qint64 boundMs)
    {
        ASSERT_NO_FATAL_FAILURE(StartRoad(g));
        QElapsedTimer clock;
        clock.start();
        const RoadOutcome outcome = RunRoad(g);
        const qint64 elapsed = clock.elapsed();
        std::printf("[ road     ] maintenance, %s: %s in %lld ms (%s)\n", g.name,
                    outcome.completed ? "completed" : ("stopped at " + outcome.step).c_str(),
                    static_cast<long long>(elapsed), outcome.timing.c_str());
        EXPECT_TRUE(outcome.completed) << "stopped at " << outcome.step << ": " << outcome.shown << "\n" << outcome.log;
        EXPECT_LT(elapsed, boundMs * kSlowdown);
        EXPECT_EQ(host.Messages().size(), messagesBefore) << "no message box on the clean road";
        for (const FakeDialogHost::Run& run : dialogs.Runs())
            EXPECT_TRUE(run.scripted) << "a dialog no script expected: " << run.templateId;
    }

    // The program's and the relay's waits (restarts, the pause before the language packet) pass
    // twenty times as fast.
    platform::ScopedClockSpeed fast{20};
    sim::MaintenanceConfig config;
    std::shared_ptr<sim::CSimLoader> simLoader;
    QString firmwarePath;
    QString fontPath;
    QString reportPath;
    std::string fontBytes;
    std::string reportBytes;
    std::vector<std::string> shownErrors;
    std::string keptLog;
    std::string backupText;  // the run's database backup
    size_t messagesBefore = 0;
    QString runName = QStringLiteral("run");
};

TEST_F(EndToEndMaintenanceThreads, FirstGenerationRoad)
{
    RunCleanRoad(kGenerations[0], 60000);
}

TEST_F(EndToEndMaintenanceThreads, Q47Road)
{
    RunCleanRoad(kGenerations[1], 60000);
}

// The seeded faults of the road: a garbled and a dropped byte in 1 % of the text line's answers
// each and 1 % of them late (inside the program's time-outs), on the relays' own plain prompt (the
// database text's memory lines wait for a plain prompt: a relay with the checksum prompt refuses
// them all); the loader fails one erase or one burn, armed before a step that writes flash. A step that fails is told and ends the run; a relay
// it left that would not boot is updated again by the user, on the same line.
struct FaultRun {
    uint32_t seed;
    const Generation& generation;
    uint8_t failingCommand;  // the loader command that fails once
    int beforeStep;          // the road's step (0 the backup) before which it is armed
};

const FaultRun kFaultRuns[] = {
    {1, kGenerations[0], kLoaderEraseSector, 1}, {2, kGenerations[1], kLoaderBurnBuffer, 1},
    {3, kGenerations[0], kLoaderBurnBuffer, 2},  {4, kGenerations[1], kLoaderEraseSector, 3},
    {5, kGenerations[0], kLoaderEraseSector, 5}, {6, kGenerations[1], kLoaderBurnBuffer, 5},
    {7, kGenerations[0], kLoaderBurnBuffer, 1},  {8, kGenerations[1], kLoaderEraseSector, 1},
};

class EndToEndMaintenanceFaultsThreads : public EndToEndMaintenanceThreads {
protected:
    static constexpr qint64 kRunBoundMs = 60000;
    static constexpr int kUpdatesAgain = 2;

    void StartFaultyRoad(const FaultRun& run)
    {
        runName = QStringLiteral("seed-%1").arg(run.seed);
        ASSERT_NO_FATAL_FAILURE(StartRoad(run.generation));
        sim::CFaultPlan& faults = relay->Faults();
        faults.ByChance(0.01, run.seed, {.kind = sim::FaultKind::GarbleByte});
        faults.ByChance(0.01, run.seed * 7 + 1, {.kind = sim::FaultKind::DropByte});
        faults.ByChance(0.01, run.seed * 7 + 2, {.kind = sim::FaultKind::DelayFirstByte, .ms = 1500});
    }

    // The runs from `first`, `count` of them, each on a fresh relay; their endings counted and printed.
    void RunFaultRuns(size_t first, size_t count)
    {
        std::map<std::string, int> tally;
        for (size_t i = first; i < first + count; ++i) {
            const FaultRun& run = kFaultRuns[i];
            const Generation& g = run.generation;
            SCOPED_TRACE("seed " + std::to_string(run.seed) + ", " + g.name);
            ASSERT_NO_FATAL_FAILURE(StartFaultyRoad(run));
            QElapsedTimer clock;
            clock.start();
            const RoadOutcome outcome = RunRoad(g, [&](int step) {
                if (step == run.beforeStep)
                    simLoader->FailNext(run.failingCommand, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0x91});
            });
            std::string ending = outcome.completed ? "correct" : "clear error at " + outcome.step;
            if (!outcome.unbootable.empty()) {
                bool updated = false;
                for (int again = 0; again < kUpdatesAgain && !updated; ++again) {
                    ExpectDeviceList();
                    updated = RunStep(FrameCmd::kUpdateFirmware, {firmwarePath}, kMsgFirmwareUpdated).succeeded;
                }
                EXPECT_TRUE(updated) << "a relay that would not boot, updated again";
                if (updated) {
                    EXPECT_TRUE(HasCode(g));
                    EXPECT_EQ(SettingsNotHeld(backupText), std::vector<std::string>{});
                }
                ending += " (" + outcome.unbootable + "), then updated again";
            }
            const qint64 elapsed = clock.elapsed();
            EXPECT_EQ(BootCheck(g), "") << "the run left a relay that would not boot";
            EXPECT_LT(elapsed, kRunBoundMs * kSlowdown);
            ++tally[ending];
            std::printf("[ faults   ] seed %u, %s, %s fails once before step %d: %s in %lld ms%s%s\n", run.seed,
                        g.name, run.failingCommand == kLoaderEraseSector ? "an erase" : "a burn", run.beforeStep,
                        ending.c_str(), static_cast<long long>(elapsed), outcome.completed ? "" : ": ",
                        outcome.shown.c_str());
            std::fflush(stdout);
        }
        std::string summary;
        for (const auto& [ending, n] : tally)
            summary += std::to_string(n) + " " + ending + "; ";
        std::printf("[ faults   ] maintenance runs %zu to %zu: %s\n", first + 1, first + count, summary.c_str());
    }
};

TEST_F(EndToEndMaintenanceFaultsThreads, SeededFaultsRuns1To2)
{
    RunFaultRuns(0, 2);
}

TEST_F(EndToEndMaintenanceFaultsThreads, SeededFaultsRuns3To4)
{
    RunFaultRuns(2, 2);
}

TEST_F(EndToEndMaintenanceFaultsThreads, SeededFaultsRuns5To6)
{
    RunFaultRuns(4, 2);
}

TEST_F(EndToEndMaintenanceFaultsThreads, SeededFaultsRuns7To8)
{
    RunFaultRuns(6, 2);
}

} // namespace
