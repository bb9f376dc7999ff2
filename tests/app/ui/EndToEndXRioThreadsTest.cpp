// The XRio and offline roads through the main window against the simulated line relay, with the
// real worker. XRio: connect by the menu, export the model read from the relay with the option
// dialog, import the file back unchanged and export again; the import is a fixed point, the model
// and the second file are those of the first export. Offline: File/Create... makes a document of
// the relay type's template with its dialog, the relay is connected to it and Write All leaves the
// template's settings on it. Then both roads with seeded faults on the line: a run ends with correct
// results or an error the user was shown, never past its bound.

#include "FileRoadFixture.h"

#include "DocumentOnlyServices.h"

#include "app/application/Morvex3App.h"
#include "platform/ProgramFiles.h"
#include "xrio/CreateConfigDlg.h"
#include "xrio/XRioExportDlg.h"
#include "xrio/XRioImportDlg.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <map>

namespace {

// The settings the relay type's template gives that the relay does not hold before: the created
// document's values, which Write All leaves on the relay.
struct TemplateValue {
    const char* item;
    size_t element;
    const char* value;
};
const TemplateValue kTemplateValues[] = {
    {"CTprimary", 0, "600"}, {"VTprimary", 0, "11000"}, {"LineAngle", 0, "80"}, {"Delay_Z1", 0, "0.10"},
    {"Delay_Z1", 1, "0.20"}, {"Z1R", 0, "4.50"},       {"Z1R", 1, "5.50"},    {"Z1eR", 0, "7.00"},
    {"Z1eR", 1, "8.50"},
};

// The program folder holds the line relay's template, for File/Create....
class EndToEndXRioThreads : public FileRoadTest {
protected:
    void SetUp() override
    {
        FileRoadTest::SetUp();
        m_program = platform::CProgramFiles::ProgramFolder();
        m_share = platform::CProgramFiles::ShareFolder();
        platform::CProgramFiles::SetProgramFolder(TestDataPath("offline-line"));
        platform::CProgramFiles::SetShareFolder(temp.File("share"));
        app.SetServices(&services);
        frame.SetApplication(&app);
        // The frame's start with the program, which finds the options file of File/Create....
        frame.OnCreate();
    }
    void TearDown() override
    {
        window.reset();
        frame.SetApplication(nullptr);
        platform::CProgramFiles::SetProgramFolder(m_program);
        platform::CProgramFiles::SetShareFolder(m_share);
        FileRoadTest::TearDown();
    }

    // The document created by the menu's File/Create... with the dialog's choice of the line relay.
    bool CreateByMenu()
    {
        dialogs.Expect<CCreateConfigDlg>([](CCreateConfigDlg& d) {
            EXPECT_TRUE(d.UserSelect(CCreateConfigDlg::kIdDeviceType, 0));
            EXPECT_TRUE(d.UserClick(CDialogModel::kIdOk));
        });
        // Opened offline at the user's level, as a new document is.
        dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
            dlg.UserClick(CAccessLevelDlg::kIdUser);
            dlg.UserClick(CAccessLevelDlg::kIdApply);
        });
        const bool triggered = Trigger(FrameCmd::kFileCreate);
        dialogs.ClearScripts();
        return triggered && !document.IsEmpty();
    }
    std::vector<std::string> NotOnRelay() const
    {
        std::vector<std::string> missing;
        for (const TemplateValue& v : kTemplateValues) {
            if (relay->Value(v.item, v.element) != std::optional<std::string>(v.value))
                missing.push_back(std::string(v.item) + "[" + std::to_string(v.element) + "] " +
                                  relay->Value(v.item, v.element).value_or("(none)"));
        }
        return missing;
    }

    // A document created offline, the relay connected to it and written whole; the first step that
    // fails ends it.
    FileRoadOutcome RunOfflineRoad()
    {
        if (window == nullptr)
            ShowWindow();
        if (!CreateByMenu())
            return Stopped("create");
        if (!document.IsUntitled() || !document.IsModified() || frame.IsConnected() ||
            document.Device().FindParam("CTprimary")->GetValue(0) != u"600")
            return Stopped("created document");
        if (!ConnectByMenu())
            return Stopped("connect");
        if (!Trigger(FrameCmd::kWriteAll))
            return Stopped("write all offered");
        WaitFor(20000 * kSlowdown, [this] {
            return (NotOnRelay().empty() && !frame.Progress().IsCreated()) || !frame.IsConnected() ||
                   !ShownErrors().empty();
        });
        if (!NotOnRelay().empty())
            return Stopped("write all");
        return {.completed = true, .step = {}, .shown = {}};
    }

    // Every value of the document's model, by group and item, read under each page's lock.
    std::map<std::string, std::u16string> ModelValues()
    {
        std::map<std::string, std::u16string> values;
        for (const auto& group : document.Device().Groups()) {
            const CParamGroup::PageLock page = WaitForPage(*group);
            for (const auto& item : group->Items())
                values[group->GetName() + "/" + item->GetName()] = item->GetValueList().GetText();
        }
        return values;
    }
    // Export by the menu with the dialog's OK: the file's text, or empty when no file was written.
    std::string ExportByMenu(const QString& target)
    {
        chooser.answers = {target};
        dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) { d.UserClick(CDialogModel::kIdOk); });
        if (!Trigger(FrameCmd::kExportXRio))
            return {};
        dialogs.ClearScripts();
        return QFile::exists(target) ? ReadFile(target) : std::string();
    }
    bool ImportByMenu(const QString& source)
    {
        chooser.answers = {source};
        dialogs.Expect<CXRioImportDlg>([](CXRioImportDlg& d) { d.UserClick(CDialogModel::kIdOk); });
        const bool triggered = Trigger(FrameCmd::kImportXRio);
        dialogs.ClearScripts();
        return triggered;
    }
    bool LastMessageIs(const std::string& text) const
    {
        const std::vector<FakeHost::Message> messages = host.Messages();
        return !messages.empty() && messages.back().text == text;
    }

    // Connect, export, import the file unchanged, export again; the first step that fails ends it.
    FileRoadOutcome RunRoad()
    {
        if (!ConnectByMenu())
            return Stopped("connect");
        // Every group read, so that the file holds the whole model.
        if (!WaitForModelRead())
            return Stopped("read the model");
        if (const std::vector<std::string> wrong = WrongValues(); !wrong.empty())
            return Stopped("values read: " + wrong.front());
        const std::map<std::string, std::u16string> before = ModelValues();
        const std::string first = ExportByMenu(temp.File("first.xrio"));
        if (first.empty() || !LastMessageIs("Export successful!"))
            return Stopped("export");
        relay->Transcript().Clear();
        if (!ImportByMenu(temp.File("first.xrio")) || !LastMessageIs("Import successful!"))
            return Stopped("import");
        if (ModelValues() != before)
            return Stopped("import changed the model");
        // Export and import work on the document: nothing goes to the relay.
        if (!SetCommands().empty())
            return Stopped("import wrote to the relay");
        const std::string second = ExportByMenu(temp.File("second.xrio"));
        if (second.empty() || !LastMessageIs("Export successful!"))
            return Stopped("second export");
        if (second != first)
            return Stopped("second export differs");
        return {.completed = true, .step = {}, .shown = {}};
    }

    QString m_program;
    QString m_share;
    CMorvex3App app{TestDataPath("offline-line/Zoltcfg"), {}};
    DocumentOnlyServices services{document};
};

TEST_F(EndToEndXRioThreads, ExportImportIsAFixedPoint)
{
    StartRelay("distance-feeder.json");
    QElapsedTimer clock;
    clock.start();
    const FileRoadOutcome outcome = RunRoad();
    std::printf("[ road     ] xrio: %s in %lld ms\n", outcome.completed ? "completed" : ("stopped at " + outcome.step).c_str(),
                static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(outcome.completed) << outcome.step << ": " << outcome.shown << "\n" << Log();
    EXPECT_EQ(ShownErrors(), "");
    // The file is the relay's model: its zone setting as the relay holds it.
    const std::string xrio = ReadFile(temp.File("first.xrio"));
    EXPECT_NE(xrio.find("Block Id=\"ZM1\""), std::string::npos);
    EXPECT_EQ(relay->Value("Z1R", 1), "6.00");
}

// The relay type's template, offline, as File/Create... makes a document of it; written whole to a
// relay of that type, whose settings are then the template's.
TEST_F(EndToEndXRioThreads, CreatedOfflineThenWrittenToTheRelay)
{
    StartRelay("distance-feeder.json");
    ASSERT_FALSE(NotOnRelay().empty());
    QElapsedTimer clock;
    clock.start();
    const FileRoadOutcome outcome = RunOfflineRoad();
    std::printf("[ road     ] offline: %s in %lld ms\n",
                outcome.completed ? "completed" : ("stopped at " + outcome.step).c_str(),
                static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(outcome.completed) << outcome.step << ": " << outcome.shown << "\n" << Log();
    EXPECT_EQ(NotOnRelay(), std::vector<std::string>{});
    EXPECT_EQ(WrongValues(), std::vector<std::string>{});
    EXPECT_EQ(ShownErrors(), "");
}

// The road with the line's seeded faults: garbled and dropped bytes in 1 % of the answers, late
// answers and one cut connection; the relay ends its answers with the checksum prompt.
class EndToEndXRioFaultsThreads : public EndToEndXRioThreads {
protected:
    static constexpr uint32_t kRunBoundMs = 30000;

    void StartFaultyRelay(uint32_t seed)
    {
        StartRelay("distance-feeder.json", {}, [](sim::CSimDevice& d) { d.prompt = sim::PromptChecksum::Sum; });
        // The cut somewhere in the road, or past its end for some seeds.
        SeedLineFaults(seed, static_cast<int>(20 + seed * 37 % 200));
    }

    // The runs of both roads for seeds `first` to `last`, each from a program without a document;
    // their endings counted and printed.
    void RunSeeds(uint32_t first, uint32_t last)
    {
        // The relay's late answers and the program's time-outs pass four times as fast.
        const platform::ScopedClockSpeed fast(4.0);
        FaultTally tally;
        struct Road {
            const char* name;
            FileRoadOutcome (EndToEndXRioFaultsThreads::*run)();
            bool readsRelay;
        };
        const Road roads[] = {{"export-import", &EndToEndXRioFaultsThreads::RunRoad, true},
                              {"offline-write", &EndToEndXRioFaultsThreads::RunOfflineRoad, false}};
        for (uint32_t seed = first; seed <= last; ++seed) {
            for (const Road& road : roads) {
                SCOPED_TRACE(std::string(road.name) + " seed " + std::to_string(seed));
                ASSERT_NO_FATAL_FAILURE(StartNextRun());
                StartFaultyRelay(seed);
                QElapsedTimer clock;
                clock.start();
                const FileRoadOutcome outcome = (this->*road.run)();
                tally.Count(std::string("xrio ") + road.name, seed, outcome, clock.elapsed(), kRunBoundMs * kSlowdown);
                // Nothing shown as the relay's that it does not hold: a model read from the relay,
                // whether the run ended or not; a created document once its write ended. A write of
                // it that stopped leaves the document's own values, which were never the relay's.
                if (road.readsRelay || outcome.completed) {
                    EXPECT_EQ(WrongValues(), std::vector<std::string>{});
                }
                if (!road.readsRelay && outcome.completed) {
                    EXPECT_EQ(NotOnRelay(), std::vector<std::string>{});
                }
                if (frame.IsConnected())
                    frame.DisconnectDevice();
            }
        }
        tally.Print(first, last);
    }
};

// Two halves, each well inside a test's time limit.
TEST_F(EndToEndXRioFaultsThreads, SeededFaultsSeeds1To4)
{
    RunSeeds(1, 4);
}

TEST_F(EndToEndXRioFaultsThreads, SeededFaultsSeeds5To8)
{
    RunSeeds(5, 8);
}

} // namespace
