// The XRio road through the main window against the simulated distance relay, with the real
// worker: connect by the menu, export the model read from the relay with the option dialog, import
// the file back unchanged and export again. The import is a fixed point: the model and the second
// file are those of the first export. Then the same road with seeded faults on the line: a run
// ends with the relay's values exported, or with an error the user was shown, never past its bound.

#include "FileRoadFixture.h"

#include "xrio/XRioExportDlg.h"
#include "xrio/XRioImportDlg.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <map>

namespace {

struct XRioOutcome {
    bool completed = false;
    std::string step;
    std::string shown;
};

class EndToEndXRioThreads : public FileRoadTest {
protected:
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
    XRioOutcome RunRoad()
    {
        XRioOutcome outcome;
        const auto stop = [&](const std::string& step) {
            outcome.step = step;
            outcome.shown = ShownErrors();
            return outcome;
        };
        if (!ConnectByMenu())
            return stop("connect");
        // Every group read, so that the file holds the whole model.
        if (!WaitForModelRead())
            return stop("read the model");
        if (const std::vector<std::string> wrong = WrongValues(); !wrong.empty())
            return stop("values read: " + wrong.front());
        const std::map<std::string, std::u16string> before = ModelValues();
        const std::string first = ExportByMenu(temp.File("first.xrio"));
        if (first.empty() || !LastMessageIs("Export successful!"))
            return stop("export");
        relay->Transcript().Clear();
        if (!ImportByMenu(temp.File("first.xrio")) || !LastMessageIs("Import successful!"))
            return stop("import");
        if (ModelValues() != before)
            return stop("import changed the model");
        // Export and import work on the document: nothing goes to the relay.
        if (!SetCommands().empty())
            return stop("import wrote to the relay");
        const std::string second = ExportByMenu(temp.File("second.xrio"));
        if (second.empty() || !LastMessageIs("Export successful!"))
            return stop("second export");
        if (second != first)
            return stop("second export differs");
        outcome.completed = true;
        return outcome;
    }
};

TEST_F(EndToEndXRioThreads, ExportImportIsAFixedPoint)
{
    StartRelay("distance-feeder.json");
    QElapsedTimer clock;
    clock.start();
    const XRioOutcome outcome = RunRoad();
    std::printf("[ road     ] xrio: %s in %lld ms\n", outcome.completed ? "completed" : ("stopped at " + outcome.step).c_str(),
                static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(outcome.completed) << outcome.step << ": " << outcome.shown << "\n" << Log();
    EXPECT_EQ(ShownErrors(), "");
    // The file is the relay's model: its zone setting as the relay holds it.
    const std::string xrio = ReadFile(temp.File("first.xrio"));
    EXPECT_NE(xrio.find("Block Id=\"ZM1\""), std::string::npos);
    EXPECT_EQ(relay->Value("Z1R", 1), "6.00");
}

// The road with the line's seeded faults: garbled and dropped bytes in 1 % of the answers, late
// answers and one cut connection; the relay ends its answers with the checksum prompt.
class EndToEndXRioFaultsThreads : public EndToEndXRioThreads {
protected:
    static constexpr uint32_t kRunBoundMs = 30000;

    void RunSeeds(uint32_t first, uint32_t last)
    {
        const platform::ScopedClockSpeed fast(4.0);
        std::map<std::string, int> tally;
        for (uint32_t seed = first; seed <= last; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            ASSERT_NO_FATAL_FAILURE(StartNextRun());
            StartRelay("distance-feeder.json", {}, [](sim::CSimDevice& d) { d.prompt = sim::PromptChecksum::Sum; });
            sim::CFaultPlan& faults = relay->Faults();
            faults.ByChance(0.01, seed, {.kind = sim::FaultKind::GarbleByte});
            faults.ByChance(0.01, seed * 7 + 1, {.kind = sim::FaultKind::DropByte});
            faults.ByChance(0.01, seed * 7 + 2, {.kind = sim::FaultKind::DelayFirstByte, .ms = 1500});
            faults.OnCommand(static_cast<int>(20 + seed * 37 % 200), {.kind = sim::FaultKind::CutConnection});
            QElapsedTimer clock;
            clock.start();
            const XRioOutcome outcome = RunRoad();
            const qint64 elapsed = clock.elapsed();
            EXPECT_LT(elapsed, kRunBoundMs * kSlowdown);
            if (!outcome.completed) {
                EXPECT_FALSE(outcome.shown.empty()) << "stopped at " << outcome.step << " without telling the user";
            }
            // Nothing shown as the relay's that it does not hold, whether the run ended or not.
            EXPECT_EQ(WrongValues(), std::vector<std::string>{});
            if (frame.IsConnected())
                frame.DisconnectDevice();
            const std::string ending = outcome.completed ? "correct" : !outcome.shown.empty() ? "clear error at " + outcome.step
                                                                                              : "silent stop at " + outcome.step;
            ++tally[ending];
            std::printf("[ faults   ] xrio seed %u: %s in %lld ms%s%s\n", seed, ending.c_str(),
                        static_cast<long long>(elapsed), outcome.completed ? "" : ": ", outcome.shown.c_str());
            std::fflush(stdout);
        }
        std::string summary;
        for (const auto& [ending, count] : tally)
            summary += std::to_string(count) + " " + ending + "; ";
        std::printf("[ faults   ] xrio seeds %u to %u: %s\n", first, last, summary.c_str());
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
