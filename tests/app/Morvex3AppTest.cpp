/*
 * Runs the application object from start-up to exit with its window, services and message host
 * replaced by fakes, while profiles and placement files are real files in a temporary folder. A
 * test builds an app through the fixture, calls InitInstance, drives it and then calls
 * ExitInstance. The fakes note the calls they receive as strings, so an expected list checks the
 * order of steps as well as the steps themselves. Current profile, language table, command line
 * and data folder are reached through static accessors, so what one test leaves there would be
 * seen by the next.
 */
#include "app/application/Morvex3App.h"

#include "AppFakes.h"
#include "FakeHost.h"
#include "TempFolder.h"
#include "common/LanguageTable.h"
#include "common/ProgramContext.h"
#include "platform/ProgramFiles.h"
#include "platform/Profile.h"
#include "shell/ProgramCommandLine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The app gets plain pointers to `window` and `services`, so an app made here must be gone before
// the fixture is. The tests keep theirs in local variables, which end first.
class Morvex3AppTest : public ::testing::Test {
protected:
    Morvex3AppTest()
    {
        // Only `bin` and `config` are created. The data folder is merely named, so the placement
        // file found there after an exit also shows that a data folder not made here is no
        // obstacle.
        QDir().mkpath(temp.File("bin"));
        QDir().mkpath(temp.File("config"));
        platform::CProgramFiles::SetUserDataFolder(temp.File("data"));
    }
    ~Morvex3AppTest() override
    {
        // Both settings are static and would otherwise carry this test's temporary path and
        // program name into the next test.
        platform::CProgramFiles::SetUserDataFolder({});
        ProgramContext::SetCurrent({});
    }

    // The last part of the program path is the name the app goes by, so passing another `program`
    // is enough to select another edition. Everything is set before InitInstance, which already
    // uses the window, services, profile and ports.
    std::unique_ptr<CMorvex3App> MakeApp(const QStringList& arguments, const QString& program = "Zoltcfg")
    {
        auto app = std::make_unique<CMorvex3App>(temp.File("bin/" + program), arguments);
        app->SetWindow(&window);
        app->SetServices(&services);
        app->SetConfigFolder(temp.File("config"));
        app->SetProfileFactory(
            [this](const QString& name) { return platform::CProfile::FromFile(ProfilePath(name)); });
        // Reads `ports` at the time of each scan, so a test plugs or unplugs a port by assigning
        // to the field while the app runs.
        app->SetPortScanner([this] { return ports; });
        return app;
    }
    QString ProfilePath(const QString& name = "Zoltcfg") const { return temp.File("config/" + name + ".ini"); }
    QString PosPath(const QString& name = "Zoltcfg") const { return temp.File("data/" + name + ".pos"); }
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const FakeHost::Message& m : host.Messages())
            texts.push_back(m.text);
        return texts;
    }
    // Looks for a part of the text in the messages of the whole test so far, so the words must be
    // particular to the step being checked.
    bool Told(const char* words) const
    {
        for (const std::string& text : MessageTexts()) {
            if (text.find(words) != std::string::npos)
                return true;
        }
        return false;
    }

    TempFolder temp;
    ScopedFakeHost host;
    FakeAppWindow window;
    FakeAppServices services;
    // COM1 and COM3 are present at first. An empty optional stands for a port list that could not
    // be read, which differs from an empty vector, a list without ports.
    std::optional<std::vector<int>> ports = std::vector<int>{1, 3};
};

std::vector<int> TemplateIds(const CMorvex3App& app)
{
    std::vector<int> ids;
    for (const DocTemplate& t : app.Templates())
        ids.push_back(t.id);
    return ids;
}

} // namespace

// The plain run without arguments: what start-up publishes for the rest of the program is checked
// first, then that exit takes it back.
TEST_F(Morvex3AppTest, StartsAndShutsDownInOrder)
{
    auto app = MakeApp({});
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(services.calls, QStringList({"EnableSplash 1", "FileNew"}));
    EXPECT_EQ(window.calls, QStringList({"ShowMaximized"}));  // no placement file yet
    EXPECT_EQ(TemplateIds(*app), (std::vector<int>{118, 119, 120, 124}));
    EXPECT_TRUE(app->IsPortRescanRunning());
    EXPECT_EQ(app->PresentPorts(), (std::vector<int>{1, 3}));
    EXPECT_EQ(platform::CProfile::Current(), app->Profile());
    EXPECT_EQ(&IProgramCommandLine::Current(), app.get());
    EXPECT_EQ(ProgramContext::Current().programName, "Zoltcfg");
    EXPECT_EQ(platform::CProgramFiles::ProgramFolder(), temp.File("bin"));
    EXPECT_NE(CLanguageTable::Current(), nullptr);
    // No profile file existed before this run, so the two paths were put there by start-up itself.
    EXPECT_TRUE(app->Profile()->HasValue("Settings", "TempPath"));
    EXPECT_TRUE(app->Profile()->HasValue("Settings", "DeviceLibraryPath"));
    EXPECT_TRUE(host.Messages().empty());

    EXPECT_EQ(app->ExitInstance(), 0);
    EXPECT_EQ(services.calls.back(), "ReleasePlugins");
    EXPECT_FALSE(app->IsPortRescanRunning());
    EXPECT_EQ(CLanguageTable::Current(), nullptr);
    // Current() returns a reference even after exit, so something else has to stand in for the app
    // by then; otherwise later callers would reach a destroyed object.
    EXPECT_NE(&IProgramCommandLine::Current(), app.get());
    EXPECT_TRUE(QFileInfo::exists(PosPath()));
}

TEST_F(Morvex3AppTest, TheProgramNameSelectsTheDocumentTypeAndTheProfile)
{
    auto app = MakeApp({}, "Zoltcfg_sys");
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(app->GetAppName(), "Zoltcfg_sys");
    // Only the second template differs from the plain edition, 126 in place of 119. The order
    // matters too, since TemplateIds keeps the order of the app's list.
    EXPECT_EQ(TemplateIds(*app), (std::vector<int>{118, 126, 120, 124}));
    EXPECT_TRUE(app->IsSysEdition());
    EXPECT_EQ(app->Profile()->FileName(), ProfilePath("Zoltcfg_sys"));
    app->ExitInstance();
    EXPECT_TRUE(QFileInfo::exists(PosPath("Zoltcfg_sys")));

    // These apps are never initialised, so debug mode has to follow from the constructor's path
    // and arguments alone. A program name ending in `_debug` or a separate `-debug` argument turns
    // it on; the same letters at the end of a file path do not.
    EXPECT_TRUE(MakeApp({}, "Zoltcfg_debug")->IsDebugMode());
    EXPECT_FALSE(MakeApp({"/home/me/bay-debug"})->IsDebugMode());
    EXPECT_TRUE(MakeApp({"/home/me/bay.zf2", "-debug"})->IsDebugMode());
}

// Three starts share one placement file: the first writes it, the second restores from it and
// leaves it untouched, the third has its placement refused.
TEST_F(Morvex3AppTest, ThePlacementFileRestoresTheWindowAndIsWrittenOnlyWhenItChanged)
{
    WindowPlacement placed;
    placed.left = 40;
    placed.top = 30;
    placed.right = 840;
    placed.bottom = 630;
    {
        auto first = MakeApp({});
        ASSERT_TRUE(first->InitInstance());
        window.current = placed;
        window.current.length = 0;  // set to 44 before saving
        first->ExitInstance();
    }
    WindowPlacement saved;
    ASSERT_TRUE(LoadWindowPlacementFile(PosPath(), saved));
    EXPECT_EQ(saved, placed);

    // A whole day back, because the check below compares whole seconds: a rewrite would move the
    // time by about 86400 seconds and could not pass unnoticed, as it might if both writes fell in
    // the same second.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
    {
        QFile file(PosPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(old, QFileDevice::FileModificationTime);
    }
    // Assigning a new fake clears the recorded calls and the placement but keeps the object's
    // address, which is what the app is given.
    window = FakeAppWindow();
    {
        auto second = MakeApp({});
        ASSERT_TRUE(second->InitInstance());
        EXPECT_EQ(window.calls, QStringList({"ShowPlaced"}));
        EXPECT_EQ(window.shownWith, placed);
        second->ExitInstance();
    }
    EXPECT_EQ(QFileInfo(PosPath()).lastModified().toUTC().toSecsSinceEpoch(), old.toSecsSinceEpoch());

    // A record the platform refuses leaves the window maximised.
    window = FakeAppWindow();
    window.acceptPlacement = false;
    auto third = MakeApp({});
    ASSERT_TRUE(third->InitInstance());
    EXPECT_EQ(window.calls, QStringList({"ShowPlaced", "ShowMaximized"}));
}

// The empty document from FileNew comes first even when a file is named; the file then replaces
// it. When the services report that no document resulted, start-up fails.
TEST_F(Morvex3AppTest, TheShellCommandOpensTheNamedFileOrEndsTheProgram)
{
    {
        auto app = MakeApp({"/docs/bay.zf2", "-locked"});
        ASSERT_TRUE(app->InitInstance());
        EXPECT_EQ(services.calls,
                  QStringList({"EnableSplash 0", "FileNew", "SaveModified", "OpenSettingsDocument /docs/bay.zf2"}));
        EXPECT_EQ(app->RecentFiles().Entries(), QStringList({"/docs/bay.zf2"}));
        EXPECT_TRUE(app->IsLocked());
        app->ExitInstance();
    }
    // The list was kept in the profile.
    EXPECT_EQ(platform::CProfile::FromFile(ProfilePath())->GetString("Recent File List", "File1"), "/docs/bay.zf2");

    services = FakeAppServices();
    window = FakeAppWindow();
    services.documentResult = DocumentResult::NoDocument;
    auto failing = MakeApp({"/docs/unknown.mxs"});
    EXPECT_FALSE(failing->InitInstance());
    EXPECT_EQ(failing->ExitCode(), 1);
    EXPECT_TRUE(window.calls.isEmpty());  // the window is never shown
    EXPECT_FALSE(failing->IsPortRescanRunning());
    // Exit may follow a start that failed, and it passes on the same code 1 rather than resetting
    // it.
    EXPECT_EQ(failing->ExitInstance(), 1);
}

// A batch makes InitInstance return false even when the job succeeded, so success and failure can
// be told apart only by the exit code.
TEST_F(Morvex3AppTest, BatchRunsDoTheirJobAndEndTheProgram)
{
    struct Case {
        QStringList arguments;
        bool jobRan;
        const char* job;  // nullptr: no batch, the program runs
        int exitCode;
    };
    // The expected job text is the VID, serial number and version separated by single spaces, with
    // a missing one left empty. So `-VID5 -SN1234` ends in a space, and `-VID 7 -OCV55` has two
    // spaces before V55. A value may be joined to -VID or follow as its own argument. In the last
    // row `-VID5` is part of a file name and starts no batch.
    const Case cases[] = {
        {{"-VID5", "-SN1234"}, true, "EditBootHeaderBatch 5 1234 ", 0},
        {{"-VID", "7", "-OCV55", "-production"}, false, "EditBootHeaderBatch 7  V55", 1},
        {{"-update-safe"}, true, "RunUpdateSafe", 0},
        {{"-update-safe"}, false, "RunUpdateSafe", 1},
        // Beside a firmware file the VID is the firmware update's; once the update ran, the program
        // ends as done; when it did not, the program runs.
        {{"-VID5", "/fw/ZOLT7xx.zef"}, true, "UpdateFirmware /fw/ZOLT7xx.zef", 0},
        {{"-VID5", "/fw/ZOLT7xx.zef"}, false, nullptr, 0},
        {{"/rec/unit -VID5.cfg"}, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        services = FakeAppServices();
        services.jobRan = c.jobRan;
        window = FakeAppWindow();
        auto app = MakeApp(c.arguments);
        const bool runs = app->InitInstance();
        EXPECT_EQ(runs, c.job == nullptr) << c.arguments.join(' ').toStdString();
        if (c.job != nullptr) {
            // Start-up makes other service calls before the job, so only the last one is compared.
            EXPECT_EQ(services.calls.back(), c.job);
        }
        EXPECT_EQ(app->ExitInstance(), c.exitCode) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(Morvex3AppTest, FilesOpenByTheirKind)
{
    struct Case {
        const char* path;
        bool connected;
        bool stayConnected;
        bool confirm;
        bool saveModified;
        bool jobRan;
        QStringList calls;  // after the first, which is the connection state
        // What OpenDocumentFile returns. A declined device job returns true without touching the
        // services, since the document already open stays.
        bool document;
    };
    // Mixed-case endings such as `.ZRC` and `.Zef` must match their kind, and `xrun`, which has no
    // dot, must not count as a script. The declined firmware row is connected yet expects no
    // calls: the question comes before the disconnect, so a refusal costs the user nothing.
    const Case cases[] = {
        {"/d/bay.zf2", false, false, true, true, true, {"SaveModified", "OpenSettingsDocument /d/bay.zf2"}, true},
        {"/d/bay.zf2", true, false, true, true, true,
         {"Disconnect", "SaveModified", "OpenSettingsDocument /d/bay.zf2"}, true},
        // Still connected after the disconnect: nothing opens.
        {"/d/bay.zf2", true, true, true, true, true, {"Disconnect"}, false},
        {"/d/bay.zf2", false, false, true, false, true, {"SaveModified"}, false},
        {"/d/session.log", false, false, true, true, true, {"SaveModified", "ShowLogFile /d/session.log"}, true},
        // COMTRADE records open beside a connection; the other records disconnect first.
        {"/d/rec.cfg", true, false, true, true, true, {"SaveModified", "OpenRecordFilePair /d/rec.cfg"}, true},
        {"/d/rec.ZRC", true, false, true, true, true,
         {"Disconnect", "SaveModified", "OpenRecordFilePair /d/rec.ZRC"}, true},
        {"/d/rec.dri", false, false, true, true, true, {"SaveModified", "OpenRecordFilePair /d/rec.dri"}, true},
        // A record that did not load shows nothing (the services' answer is in `jobRan`).
        {"/d/rec.cfg", false, false, true, true, false, {"SaveModified", "OpenRecordFilePair /d/rec.cfg"}, false},
        // Device jobs run only when the user agrees, and yield no document when they ran.
        {"/d/setup.run", false, false, true, true, true, {"SaveModified", "RunScriptFile /d/setup.run"}, false},
        {"/d/setup.run", false, false, true, true, false, {"SaveModified", "RunScriptFile /d/setup.run"}, true},
        {"/d/fw.Zef", false, false, true, true, true, {"SaveModified", "UpdateFirmware /d/fw.Zef"}, false},
        {"/d/fw.zef", true, false, false, true, true, {}, true},
        {"/d/fi.zlf", false, false, true, true, false, {"SaveModified", "UpdateLanguage /d/fi.zlf"}, true},
        {"/d/fi.zlf", false, false, false, true, true, {}, true},
        {"/d/xrun", false, false, true, true, true, {"SaveModified", "OpenOtherDocument /d/xrun"}, true},
    };
    auto app = MakeApp({});
    ASSERT_TRUE(app->InitInstance());
    for (const Case& c : cases) {
        // One app serves all the rows, so both call lists are emptied first; otherwise the calls
        // of earlier rows would be compared again.
        services.calls.clear();
        window.calls.clear();
        services.connected = c.connected;
        services.stayConnected = c.stayConnected;
        services.saveModified = c.saveModified;
        services.jobRan = c.jobRan;
        window.confirm = c.confirm;
        EXPECT_EQ(app->OpenDocumentFile(c.path), c.document) << c.path;
        EXPECT_EQ(services.calls, c.calls) << c.path;
        const bool asked = !window.calls.isEmpty();
        // The expectation comes from the app's own classification, so a file sorted into the wrong
        // kind shows up in the service calls above rather than here.
        EXPECT_EQ(asked, IsDeviceJob(FileKindOf(c.path))) << c.path;
    }
    // A dropped file opens the same way.
    services.calls.clear();
    services.connected = false;
    services.saveModified = true;
    // The app must have hooked its handler to the window during start-up, and the handler is
    // called next.
    ASSERT_TRUE(window.drop);
    window.drop("/d/dropped.zf2");
    EXPECT_EQ(services.calls.back(), "OpenSettingsDocument /d/dropped.zf2");
    app->ExitInstance();
}

TEST_F(Morvex3AppTest, JobsThisBuildLacksSayTheyAreNotAvailable)
{
    // Built by hand because MakeApp always sets services, and this test is about an app that has
    // none.
    auto app = std::make_unique<CMorvex3App>(temp.File("bin/Zoltcfg"), QStringList{"-VID5"});
    app->SetWindow(&window);
    app->SetConfigFolder(temp.File("config"));
    app->SetProfileFactory([this](const QString& name) { return platform::CProfile::FromFile(ProfilePath(name)); });
    app->SetPortScanner([] { return std::optional<std::vector<int>>(); });
    EXPECT_FALSE(app->InitInstance());
    // A batch that cannot be done still ends the program, with the failure code, instead of
    // opening the window for an unattended caller.
    EXPECT_EQ(app->ExitCode(), 1);
    EXPECT_TRUE(Told("Boot header editing (-VID) is not available in this build."));
    EXPECT_TRUE(app->OpenDocumentFile("/d/fw.zef"));  // the empty document stays
    EXPECT_TRUE(Told("Firmware update is not available in this build."));
    EXPECT_TRUE(app->OpenDocumentFile("/d/bay.zf2"));
    EXPECT_TRUE(Told("Opening settings documents is not available in this build."));
    app->ExitInstance();
}

TEST_F(Morvex3AppTest, WhatCannotBeUsedAtStartUpIsToldAndNothingIsLost)
{
    // An older version's settings go; nothing else of the folder does.
    QDir().mkpath(temp.File("config/Morvex7"));
    for (const char* name : {"config/Morvex7.ini", "config/Morvex7/Morvex7.ini", "config/Morvex7/keep.txt"}) {
        QFile file(temp.File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A profile that does not read as settings is kept aside rather than overwritten.
    QByteArray garbage;
    // 7919 leaves 239 when divided by 256, an odd step, so the bytes run 0, 239, 222 and on
    // through all 256 values, zero bytes included, before repeating. The data is the same in every
    // run, and the largest product, about 23.7 million, fits an int.
    for (int i = 0; i < 3000; ++i)
        garbage.append(static_cast<char>((i * 7919) % 256));
    {
        QFile file(ProfilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
        // A readable section at the end must not make the file pass as settings.
        file.write("\n[Settings]\nLanguage=missing.lan\n");
    }
    // The data folder is a file.
    platform::CProgramFiles::SetUserDataFolder(temp.File("config/Morvex7/keep.txt/data"));

    auto app = MakeApp({});
    ASSERT_TRUE(app->InitInstance());
    EXPECT_FALSE(QFileInfo::exists(temp.File("config/Morvex7.ini")));
    EXPECT_FALSE(QFileInfo::exists(temp.File("config/Morvex7/Morvex7.ini")));
    EXPECT_TRUE(QFileInfo::exists(temp.File("config/Morvex7/keep.txt")));
    QFile kept(ProfilePath() + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith(garbage));
    EXPECT_TRUE(Told("The settings file could not be read. It was kept as"));
    EXPECT_TRUE(Told("cannot be written: the window placement"));
    app->ExitInstance();

    // With a usable data folder and a readable profile again, the next start gets as far as the
    // language setting, whose file does not exist.
    platform::CProgramFiles::SetUserDataFolder(temp.File("data"));
    platform::CProfile::FromFile(ProfilePath())->WriteString("Settings", "Language", "missing.lan");
    auto next = MakeApp({});
    ASSERT_TRUE(next->InitInstance());
    EXPECT_TRUE(Told("The translation file missing.lan could not be used"));
    next->ExitInstance();
}

TEST_F(Morvex3AppTest, SerialPortsKnownPresentFollowTheScans)
{
    auto app = MakeApp({});
    ASSERT_TRUE(app->InitInstance());
    EXPECT_TRUE(app->IsPortPresent("COM3"));
    EXPECT_FALSE(app->IsPortPresent("COM2"));
    std::string name;
    EXPECT_FALSE(app->GetNewSerialPort(name));
    // Two new ports, listed out of order: 7 is reported because it is the highest, not the last. 5
    // is never reported but joins the known ports, which come back sorted.
    ports = std::vector<int>{1, 3, 7, 5};
    // The rescan (mode 1) notices nothing new; the port list's scan takes the highest new port.
    EXPECT_EQ(app->ScanSerialPorts(1), 0);
    EXPECT_FALSE(app->IsPortPresent("COM7"));
    ASSERT_TRUE(app->GetNewSerialPort(name));
    EXPECT_EQ(name, "COM7");
    EXPECT_EQ(app->PresentPorts(), (std::vector<int>{1, 3, 5, 7}));
    // Mode 1 does drop ports that have gone, though it leaves new ones for GetNewSerialPort to
    // find and report.
    ports = std::vector<int>{7};
    EXPECT_EQ(app->ScanSerialPorts(1), 0);
    EXPECT_EQ(app->PresentPorts(), (std::vector<int>{7}));
    // A list that cannot be read changes nothing.
    ports = std::nullopt;
    EXPECT_FALSE(app->GetNewSerialPort(name));
    EXPECT_EQ(app->PresentPorts(), (std::vector<int>{7}));
    app->ExitInstance();
}

TEST_F(Morvex3AppTest, AFirmwareFileOnTheCommandLineRunsUnattendedOnlyInProductionAndHelpEndsAtOnce)
{
    struct Case {
        QStringList arguments;
        bool asked;
        bool updated;
    };
    const Case cases[] = {
        {{"-production", "/fw/ZOLT7xx.zef"}, false, true},
        {{"/fw/ZOLT7xx.zef"}, true, false},  // declined
        {{"-production", "/fw/fi.zlf"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        services = FakeAppServices();
        window = FakeAppWindow();
        // The user would refuse, so an update that still runs in the production rows can only have
        // skipped the question.
        window.confirm = false;
        auto app = MakeApp(c.arguments);
        app->InitInstance();
        EXPECT_EQ(window.calls.filter("Confirm").isEmpty(), !c.asked);
        // The filter matches both UpdateFirmware and UpdateLanguage, so one count serves both
        // kinds of file.
        EXPECT_EQ(services.calls.filter("Update").size(), c.updated ? 1 : 0);
        // A file opened later, from the window, asks first also in production.
        window.calls.clear();
        app->OpenDocumentFile("/d/dropped.zef");
        EXPECT_EQ(window.calls.filter("Confirm").size(), 1);
        app->ExitInstance();
    }
    services = FakeAppServices();
    auto help = MakeApp({"--help"});
    EXPECT_FALSE(help->InitInstance());
    // Not even the splash screen or the empty document is reached.
    EXPECT_TRUE(services.calls.isEmpty()) << services.calls.join(", ").toStdString();
    EXPECT_EQ(help->ExitInstance(), 0);
    EXPECT_TRUE(std::string(CCommandLine::UsageText()).find("Exit status: 0") != std::string::npos);
}
