// The main road through the program against the large station relay, with the real worker and
// the frame's logic on the offscreen application's thread: connect and read the model with its
// progress, pick groups with the caption's folder buttons and the group list, edit values in
// place, write the changes, refresh, compare after a change on the relay's side, save, close,
// reopen offline, edit, connect again, write all and disconnect. Over TCP, over a pseudo-terminal
// at 19200 bit/s with the line's pace, and with seeded faults on the line. Every run ends with the
// relay's values as the program shows them, or with an error the user was shown; never with a
// value shown as read or written that the relay does not hold, and never past its time bound.

#include "DeviceFrameFixture.h"
#include "RoadErrors.h"
#include "DocumentTestSupport.h"
#include "PageLockWait.h"

#include "app/frame/FrameEditorLink.h"
#include "app/view/ParamViewCore.h"
#include "app/view/ParamViewEditor.h"
#include "model/CompareResultGroup.h"
#include "shell/ProgramOptions.h"

#include <QElapsedTimer>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

// The window as the frame's logic sees it: its group list filled from the frame's list, its
// parameter pane's in-place editor ended before the document changes.
class RoadWindow : public IFrameView {
public:
    explicit RoadWindow(CMainFrame& frame) : m_frame(frame) {}
    void SetStatusText(const std::string& text) override { status = text; }
    void RepaintParamView() override {}
    void RepaintCaption() override {}
    void RepaintGroupList() override {}
    void FillGroupList() override
    {
        m_frame.GroupList().FillGroupList(m_frame.Document().Device().GetShowOnlySelGrp());
    }
    void EndParamEdit() override
    {
        if (editor != nullptr)
            editor->EndEdit();
    }
    bool IsParamViewBusy() const override { return editor != nullptr && editor->IsOpen(); }

    CParamViewEditor* editor = nullptr;
    std::string status;

private:
    CMainFrame& m_frame;
};

// An edit as the user makes it on the page: text typed into the edit box, an entry chosen from
// the drop-down list, or a two-choice value switched by its click.
enum class EditKind { Typed, Chosen, Toggled };
struct InPlaceEdit {
    const char* group;
    const char* item;
    int element;
    EditKind kind;
    const char16_t* input;
    const char* stored;  // what the page then shows and the relay gets
};

// Each kind of value of the large relay: a number (its second setting group's too, and one past
// its range that is clamped), a choice of many, a choice of two, and a text.
const InPlaceEdit kOnlineEdits[] = {
    {"ProtIL1", "IL1Pickup", 0, EditKind::Typed, u"2.50", "2.50"},
    {"ProtIL1", "IL1Delay", 1, EditKind::Typed, u"0.45", "0.45"},
    {"ProtIL1", "IL1K", 0, EditKind::Typed, u"99", "20.000"},
    {"ProtIL1", "IL1Curve", 0, EditKind::Chosen, u"VI", "VI"},
    {"Outputs", "RO1Latch", 0, EditKind::Toggled, nullptr, "On"},
    {"Inputs", "DI1Name", 0, EditKind::Typed, u"Bus coupler", "Bus coupler"},
};
// Edits of the reopened document, before it is connected again.
const InPlaceEdit kOfflineEdits[] = {
    {"ProtIL1", "IL1Pickup", 0, EditKind::Typed, u"3.10", "3.10"},
    {"ProtIL1", "IL1Curve", 0, EditKind::Chosen, u"EI", "EI"},
    {"Inputs", "DI2Name", 0, EditKind::Typed, u"Spare feeder", "Spare feeder"},
};
// The value changed on the relay's side before the comparison.
constexpr const char* kRelaySideGroup = "ProtIL2";
constexpr const char* kRelaySideItem = "IL2Hyst";
constexpr const char* kRelaySideValue = "4.0";
// The session's own level, which the relay forgets when the session ends.
constexpr const char* kSessionItem = "AccessLevel";

// How one run is set up.
struct RoadPlan {
    std::string name;
    RelayLine line;
    // A quick connect reads three groups; the others are read when they are shown.
    bool quick = false;
    uint32_t boundMs = 60000;
};

// How a run ended: every step done, or the step it stopped at and what the user was shown.
struct RoadOutcome {
    bool completed = false;
    std::string step;
    std::string shown;
    std::string timing;
    // The program had ended the connection when the run stopped.
    bool disconnected = false;
};

class EndToEndThreads : public DeviceFrameTest {
protected:
    bool StartsRelayInSetUp() const override { return false; }
    void SetUp() override
    {
        DeviceFrameTest::SetUp();
        EnableFolderView(options);
        window.editor = &editor;
        frame.SetView(&window);
        core.SetDocument(&document);
        editor.SetFrame(&editorLink);
        shell::IFrameServices::SetCurrent(&frame);
        // A progress window that reports errors stays open for the user: what it said is kept
        // and it is closed as the user would.
        onPump = [this] { TakeProgressErrors(); };
    }
    void TearDown() override
    {
        editor.EndEdit();
        shell::IFrameServices::SetCurrent(nullptr);
        DeviceFrameTest::TearDown();
    }

    void TakeProgressErrors() { errors.TakeProgressErrors(frame); }
    // What the user was shown of a failure; empty when nothing was shown.
    std::string ShownErrors() const { return errors.Shown(host, frame); }

    CParamGroup* Group(const std::string& name) { return document.Device().FindGroup(name); }
    CParameter* Item(const InPlaceEdit& edit)
    {
        CParamGroup* group = Group(edit.group);
        return group != nullptr ? group->FindParam(edit.item) : nullptr;
    }
    static std::string Utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }


    // The element as the page shows it and whether it waits to be written, read under the page's
    // lock as the view draws it: the worker may be refreshing the group meanwhile.
    struct ShownItem {
        std::string value;
        bool changed = false;
    };
    std::optional<ShownItem> Shown(const std::string& groupName, const std::string& itemName, int element)
    {
        CParamGroup* group = Group(groupName);
        if (group == nullptr)
            return std::nullopt;
        const CParamGroup::PageLock page = WaitForPage(*group);
        if (!page.owns_lock())
            return std::nullopt;
        const CParameter* item = group->FindParam(itemName);
        if (item == nullptr)
            return std::nullopt;
        return ShownItem{Utf8(item->GetValue(element)), (item->GetWriteAccess() & kWriteChanged) != 0};
    }
    bool ShowsValue(const std::string& groupName, const std::string& itemName, const std::string& value)
    {
        const std::optional<ShownItem> shown = Shown(groupName, itemName, 0);
        return shown.has_value() && shown->value == value;
    }

    // Every value the program shows as the relay's (read, or written and no longer marked
    // changed) that the relay does not hold; `except` names items changed on the relay's side
    // since the program last read them.
    std::vector<std::string> WrongValues(const std::set<std::string>& except = {})
    {
        std::vector<std::string> wrong;
        for (const auto& group : document.Device().Groups()) {
            // The special groups show values of their own making.
            if (typeid(*group) != typeid(CParamGroup) || group->IsNotYetRead())
                continue;
            const CParamGroup::PageLock page = WaitForPage(*group);
            if (!page.owns_lock())
                continue;
            for (const auto& item : group->Items()) {
                if (item->IsMarker() || item->IsPasswordItem() || item->GetName() == kSessionItem ||
                    except.contains(item->GetName()) ||
                    (item->GetWriteAccess() & kWriteChanged) != 0 || (item->GetReadAccess() & kReadReadable) == 0)
                    continue;
                for (int e = 0; e < item->GetElementCount(); ++e) {
                    const std::optional<std::string> held = relay->Value(item->GetName(), static_cast<size_t>(e));
                    const std::string shown = Utf8(item->GetValue(e));
                    if (held.has_value() && *held != shown)
                        wrong.push_back(group->GetName() + "." + item->GetName() + "[" + std::to_string(e) +
                                        "] shows \"" + shown + "\", the relay holds \"" + *held + "\"");
                }
            }
        }
        return wrong;
    }

    // The caption's button of the group's folder, clicked as its widget passes a click (only while
    // the caption shows it enabled), then one click on the group's row in the list (a folded run
    // opens at its first group first, and takes a second click); the group is read when the
    // program has not yet.
    bool PickGroup(const std::string& name, uint32_t readMs)
    {
        CParamGroup* group = Group(name);
        if (group == nullptr)
            return false;
        const int index = group->GetIndex();
        if (!frame.Caption().AreFolderButtonsEnabled())
            return false;
        frame.SelectGroupFolder(group->GetFolder());
        CGroupViewCore& list = frame.GroupList();
        for (int clicks = 0; clicks < 2 && document.CurrentGroup() != index; ++clicks) {
            int row = -1;
            for (int r = 0; r < list.RowCount(); ++r) {
                if (list.GroupOfRow(r) <= index)
                    row = r;
            }
            if (row < 0)
                return false;
            const bool folded = list.Rows()[static_cast<std::size_t>(row)].folded;
            list.SetUserSelection({row});
            list.OnSelChange();
            if (!folded)
                break;
        }
        // The page shown is the row the list highlights.
        if (document.CurrentGroup() != index || list.GroupOfRow(list.CurrentRow()) != index)
            return false;
        if (group->IsNotYetRead() && frame.IsConnected())
            RunWindow(readMs, [&] { return !group->IsNotYetRead() || !frame.IsConnected(); });
        return !group->IsNotYetRead();
    }

    // The edit on the shown group's page; what went otherwise than the user would see it, empty
    // when the page took the edit.
    std::string EditInPlace(const InPlaceEdit& edit)
    {
        CParamGroup* group = Group(edit.group);
        CParameter* item = Item(edit);
        if (group == nullptr || item == nullptr || document.CurrentGroup() != group->GetIndex())
            return "not shown";
        if (!editor.BeginEdit(group, item, edit.element, 420, 55, -1))
            return "no editor opened";
        switch (edit.kind) {
        case EditKind::Typed:
            if (editor.GetState() != CParamViewEditor::State::EditBox)
                return "no edit box";
            editor.OnEditChange(edit.input);
            editor.OnKeyEnter();
            break;
        case EditKind::Chosen: {
            if (editor.GetState() != CParamViewEditor::State::List)
                return "no list";
            const std::vector<std::u16string>& entries = editor.ListEntries();
            const auto found = std::find(entries.begin(), entries.end(), std::u16string(edit.input));
            if (found == entries.end())
                return "not in the list";
            editor.OnListSelChange(static_cast<int>(found - entries.begin()));
            editor.OnListCloseUp();
            break;
        }
        case EditKind::Toggled:
            if (editor.IsOpen())
                return "an editor opened";
            break;
        }
        // Enter moves the edit box on to the next value; the user clicks elsewhere.
        editor.EndEdit();
        const std::optional<ShownItem> shown = Shown(edit.group, edit.item, edit.element);
        if (!shown.has_value() || shown->value != edit.stored)
            return "shows \"" + (shown ? shown->value : std::string()) + "\"";
        if (!shown->changed)
            return "not marked changed";
        edited[{edit.item, edit.element}] = edit.stored;
        return {};
    }
    template <size_t N>
    std::string EditAll(const InPlaceEdit (&edits)[N], uint32_t readMs)
    {
        for (const InPlaceEdit& edit : edits) {
            if (!PickGroup(edit.group, readMs))
                return std::string(edit.group) + " not shown";
            if (std::string why = EditInPlace(edit); !why.empty())
                return std::string(edit.item) + ": " + why;
        }
        return {};
    }

    template <size_t N>
    bool AllWritten(const InPlaceEdit (&edits)[N])
    {
        for (const InPlaceEdit& edit : edits) {
            const std::optional<ShownItem> shown = Shown(edit.group, edit.item, edit.element);
            if (!shown.has_value() || shown->changed)
                return false;
        }
        return true;
    }

    // The edits the program shows as written (no longer marked changed) that the relay does not hold.
    std::vector<std::string> LostWrites()
    {
        std::vector<std::string> lost;
        for (const auto& [key, value] : edited) {
            std::optional<ShownItem> shown;
            for (const auto& group : document.Device().Groups()) {
                if (!shown.has_value() && typeid(*group) == typeid(CParamGroup))
                    shown = Shown(group->GetName(), key.first, key.second);
            }
            if (!shown.has_value() || shown->changed || shown->value != value)
                continue;
            if (relay->Value(key.first, static_cast<size_t>(key.second)) != std::optional<std::string>(value))
                lost.push_back(key.first + "[" + std::to_string(key.second) + "] shown written as \"" + value + "\"");
        }
        return lost;
    }

    // Waits for the worker's write to end: every edit written and its window gone, or the
    // connection lost, or an error shown.
    template <size_t N>
    bool WaitForWrite(const InPlaceEdit (&edits)[N], uint32_t ms)
    {
        RunWindow(ms, [&] {
            return (AllWritten(edits) && !frame.Progress().IsCreated()) || !frame.IsConnected() ||
                   !ShownErrors().empty();
        });
        return AllWritten(edits) && frame.IsConnected();
    }

    // One run of the main road; the first step that fails ends it.
    RoadOutcome RunRoad(const RoadPlan& plan)
    {
        RoadOutcome outcome;
        const auto stop = [&](const std::string& step) {
            outcome.step = step;
            outcome.shown = ShownErrors();
            outcome.disconnected = !frame.IsConnected();
            return outcome;
        };
        const uint32_t stepMs = plan.boundMs / 4;
        QElapsedTimer stepClock;
        stepClock.start();
        const auto mark = [&](const char* step) { outcome.timing += std::string(step) + " " + std::to_string(stepClock.restart()) + " ms, "; };

        // Connect: the model is read with the progress window showing.
        bool progressSeen = false;
        onPump = [&] {
            progressSeen = progressSeen || frame.Progress().IsCreated();
            TakeProgressErrors();
        };
        if (!frame.Connection().ConnectDevice(plan.quick, true))
            return stop("connect");
        if (!progressSeen)
            return stop("connect without its progress");
        onPump = [this] { TakeProgressErrors(); };
        mark("connect");
        if (!frame.IsGroupListFilled() || frame.FolderViewFlags(2) == 0)
            return stop("group list");

        // Groups picked with the folder buttons and the list; what they show is the relay's.
        for (const char* name : {"Inputs", "Clock", "ProtIL2", "ProtIL1"}) {
            if (!PickGroup(name, stepMs))
                return stop("pick group");
        }
        if (const std::vector<std::string> wrong = WrongValues(); !wrong.empty())
            return stop("values read (" + wrong.front() + ")");
        mark("pick groups");

        if (std::string why = EditAll(kOnlineEdits, stepMs); !why.empty())
            return stop("edit in place, " + why);
        features.writing.OnWriteChanged();
        if (!WaitForWrite(kOnlineEdits, stepMs))
            return stop("write changed");
        mark("edit and write changed");

        // Refresh the shown group, then compare after a change on the relay's side.
        PickGroup("ProtIL1", stepMs);
        relay->Transcript().Clear();
        features.writing.OnRefreshGroup();
        RunWindow(stepMs, [&] { return relay->Transcript().Commands().size() > 2 && !frame.Progress().IsCreated(); });
        if (!frame.IsConnected())
            return stop("refresh");
        relay->SetValue(kRelaySideItem, 0, kRelaySideValue);
        changedOnRelay.insert(kRelaySideItem);
        mark("refresh");
        features.writing.CompareWithDevice();
        if (!frame.IsConnected())
            return stop("compare");
        CParamGroup* result = document.Device().FindGroupByType(kGroupTypeCompareResult);
        if (result == nullptr || document.CurrentGroup() != result->GetIndex())
            return stop("compare shows no difference");
        std::string row;
        {
            const CParamGroup::PageLock page = WaitForPage(*Group(kRelaySideGroup));
            row = Group(kRelaySideGroup)->FindParam(kRelaySideItem)->CompareRowName();
        }
        bool named = false;
        for (const auto& item : result->Items())
            named = named || (item->GetDescription() == row && Utf8(item->GetValue(0)) == "0\t3.0\t4.0");
        if (!named)
            return stop("compare names the difference");
        // The changed value is read again.
        if (!PickGroup(kRelaySideGroup, stepMs))
            return stop("pick group");
        features.writing.OnRefreshGroup();
        RunWindow(stepMs, [&] {
            return ShowsValue(kRelaySideGroup, kRelaySideItem, kRelaySideValue) ||
                   !frame.IsConnected();
        });
        if (!frame.IsConnected())
            return stop("refresh");
        if (ShowsValue(kRelaySideGroup, kRelaySideItem, kRelaySideValue))
            changedOnRelay.clear();
        mark("compare");

        // Save, close and reopen without the relay.
        const QString path = temp.File(QString::fromStdString(plan.name) + ".zf2");
        if (!document.SaveToPath(path))
            return stop("save");
        document.SetPathName(path, false);
        frame.DisconnectDevice();
        features.document.OnCloseDocument();
        if (!document.IsEmpty())
            return stop("close");
        mark("save and close");
        // Opened at the configurator's level, whose settings the offline edits change. A document
        // keeps no password, so offline the level takes the placeholder.
        ExpectAccessLevelDialog(std::u16string(CAccessState::kPasswordPlaceholder.begin(),
                                               CAccessState::kPasswordPlaceholder.end()));
        if (!ReadDocumentFile(document, path))
            return stop("reopen");
        document.SetPathName(path, false);
        frame.DocumentOpened();
        if (!ShowsValue(kRelaySideGroup, kRelaySideItem, kRelaySideValue))
            return stop("reopened values");
        if (std::string why = EditAll(kOfflineEdits, stepMs); !why.empty())
            return stop("edit offline, " + why);

        mark("reopen and edit");
        // Connect again to the same relay and write everything.
        ExpectAccessLevelDialog();
        if (!frame.Connection().ConnectDevice(plan.quick, true))
            return stop("connect again");
        for (const InPlaceEdit& edit : kOfflineEdits) {
            const std::optional<ShownItem> shown = Shown(edit.group, edit.item, edit.element);
            if (!shown.has_value() || !shown->changed)
                return stop("offline edit kept");
        }
        mark("connect again");
        features.writing.OnWriteAll();
        if (!WaitForWrite(kOfflineEdits, plan.boundMs / 2))
            return stop("write all");
        frame.DisconnectDevice();
        mark("write all and disconnect");
        outcome.completed = true;
        return outcome;
    }

    void ExpectAccessLevelDialog(std::u16string password = u"2222")
    {
        dialogs.Expect<CAccessLevelDlg>([password](CAccessLevelDlg& dlg) {
            dlg.UserClick(CAccessLevelDlg::kIdConfigurator);
            dlg.UserType(CAccessLevelDlg::kIdPassword, password);
            dlg.UserClick(CAccessLevelDlg::kIdApply);
        });
    }

    // The run's end as the user sees it and as the relay holds it.
    void ExpectSoundEnd(const RoadOutcome& outcome, qint64 elapsedMs, const RoadPlan& plan)
    {
        EXPECT_LT(elapsedMs, plan.boundMs) << "the run took longer than its bound";
        if (!outcome.completed) {
            // Even a connect that failed says why: a closed link alone looks like nothing happened.
            EXPECT_FALSE(outcome.shown.empty()) << "stopped at " << outcome.step << " without telling the user";
        }
        EXPECT_EQ(WrongValues(changedOnRelay), std::vector<std::string>{});
        EXPECT_EQ(LostWrites(), std::vector<std::string>{});
        if (outcome.completed) {
            for (const InPlaceEdit& edit : kOfflineEdits)
                EXPECT_EQ(relay->Value(edit.item, static_cast<size_t>(edit.element)), edit.stored) << edit.item;
            // The online edits the offline ones left alone are still on the relay.
            EXPECT_EQ(relay->Value("IL1Delay", 1), "0.45");
            EXPECT_EQ(relay->Value("DI1Name"), "Bus coupler");
        }
    }

    void RunCleanRoad(RoadPlan plan)
    {
        UseProgramTimeouts();
        plan.boundMs *= kSlowdown;
        QElapsedTimer clock;
        clock.start();
        const RoadOutcome outcome = RunRoad(plan);
        const qint64 elapsed = clock.elapsed();
        std::printf("[ road     ] %s: %s in %lld ms (%s)\n", plan.name.c_str(),
                    outcome.completed ? "completed" : ("stopped at " + outcome.step).c_str(),
                    static_cast<long long>(elapsed), outcome.timing.c_str());
        EXPECT_TRUE(outcome.completed) << "stopped at " << outcome.step << ": " << outcome.shown << "\n" << Log();
        EXPECT_TRUE(host.Messages().empty()) << ShownErrors();
        // A late answer is waited for, not taken for a lost line and asked again.
        EXPECT_EQ(errors.progress, std::vector<std::string>{}) << ShownErrors();
        ExpectSoundEnd(outcome, elapsed, plan);
    }

    ProgramOptions options;
    RoadWindow window{frame};
    CParamViewCore core;
    CParamViewEditor editor{core};
    CFrameEditorLink editorLink{frame};
    RoadErrors errors;
    // The last value the user gave each element, by item name and element.
    std::map<std::pair<std::string, int>, std::string> edited;
    // Items changed on the relay's side that the program has not read since.
    std::set<std::string> changedOnRelay;
    // What the host showed before this run.
};

// Most of the road's 50 s are the program's own pauses (the line's half-second purge before each
// group is compared, the 2 s a relay gets between two connections). A few answers come 4 s late, as from a relay on a
// loaded machine: later than the fixture's time-outs, well inside the program's.
TEST_F(EndToEndThreads, TcpMainRoad)
{
    StartRelay("station-large.json");
    for (const int command : {1, 400, 1200})
        relay->Faults().OnCommand(command, {.kind = sim::FaultKind::DelayFirstByte, .ms = 4000});
    RunCleanRoad({.name = "tcp", .line = {}, .quick = false, .boundMs = 100000});
}

// At 19200 bit/s the whole model would take minutes to cross the line: the connect reads three
// groups and the road reads those it shows.
TEST_F(EndToEndThreads, PtyAt19200MainRoad)
{
    StartRelay("station-large.json", {.pty = true, .bitRate = 19200}, [](sim::CSimDevice& device) { device.pace = true; });
    RunCleanRoad({.name = "pty", .line = {.pty = true, .bitRate = 19200}, .quick = true, .boundMs = 90000});
}

// The seeded faults of one run over TCP: a garbled and a dropped byte in 1 % of the answers each,
// late answers (1 % inside the response time-out, 0.5 % past it) and one cut connection. The relay
// ends its answers with the checksum prompt, by which the program can tell a damaged answer.
class EndToEndFaultsThreads : public EndToEndThreads {
protected:
    static constexpr uint32_t kRunBoundMs = 45000;

    void StartFaultyRelay(uint32_t seed)
    {
        StartRelay("station-large.json", {}, [](sim::CSimDevice& device) { device.prompt = sim::PromptChecksum::Sum; });
        sim::CFaultPlan& faults = relay->Faults();
        SeedLineFaults(faults, seed);
        // Somewhere in the road, or past its end for some seeds.
        faults.OnCommand(static_cast<int>(100 + seed * 211 % 1500), {.kind = sim::FaultKind::CutConnection});
    }

    // Back to a program without a document or a connection, as after the previous run's end.
    void StartNextRun()
    {
        if (frame.IsConnected())
            frame.DisconnectDevice();
        editor.EndEdit();
        ASSERT_NO_FATAL_FAILURE(ResetToEmptyProgram());
        edited.clear();
        changedOnRelay.clear();
        errors.StartRun(host);
    }

    // The runs of seeds `first` to `last`, each from a program without a document; their endings
    // counted and printed.
    void RunSeeds(uint32_t first, uint32_t last)
    {
        // The relay's late answers and the program's time-outs pass four times as fast.
        const platform::ScopedClockSpeed fast(4.0);
        std::map<std::string, int> tally;
        for (uint32_t seed = first; seed <= last; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            ASSERT_NO_FATAL_FAILURE(StartNextRun());
            StartFaultyRelay(seed);
            const RoadPlan plan{.name = "faults-" + std::to_string(seed), .line = {}, .quick = true, .boundMs = kRunBoundMs};
            QElapsedTimer clock;
            clock.start();
            const RoadOutcome outcome = RunRoad(plan);
            if (frame.IsConnected())
                frame.DisconnectDevice();
            const qint64 elapsed = clock.elapsed();
            ExpectSoundEnd(outcome, elapsed, plan);
            const std::string ending = outcome.completed       ? "correct"
                                       : !outcome.shown.empty() ? "clear error at " + outcome.step
                                                                : "disconnected without a message at " + outcome.step;
            ++tally[ending];
            std::printf("[ faults   ] seed %u: %s in %lld ms%s%s\n", seed, ending.c_str(),
                        static_cast<long long>(elapsed), outcome.completed ? "" : ": ", outcome.shown.c_str());
            std::fflush(stdout);
        }
        std::string summary;
        for (const auto& [ending, count] : tally)
            summary += std::to_string(count) + " " + ending + "; ";
        std::printf("[ faults   ] seeds %u to %u: %s\n", first, last, summary.c_str());
    }
};

// Two halves, each well inside a test's time limit.
TEST_F(EndToEndFaultsThreads, SeededFaultsMainRoadSeeds1To6)
{
    RunSeeds(1, 6);
}

TEST_F(EndToEndFaultsThreads, SeededFaultsMainRoadSeeds7To12)
{
    RunSeeds(7, 12);
}

} // namespace
