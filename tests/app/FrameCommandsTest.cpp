// The frame's command table: which commands the state enables, that commands still without a
// handler stay disabled whatever the state, what the frame gathers for the rules, and that
// running a command goes through its rule.

#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/application/FrameFeatures.h"
#include "app/application/Morvex3App.h"

#include "FrameFixture.h"

#include "common/AccessLevelCode.h"
#include "platform/Profile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace {

using namespace FrameCmd;

// The starting point of most cases: a model is loaded and everything else keeps its default.
// Continuous update counts as on by default, which the two ContUpdate cases rely on.
FrameCommandState Idle()
{
    FrameCommandState s;
    s.hasModel = true;
    return s;
}

// The name becomes part of the test's name, so it has to be unique in the list and made of letters
// and digits; GoogleTest rejects duplicates and spaces.
struct RuleCase {
    const char* name;
    uint32_t id;
    FrameCommandState state;
    bool allowed;
};

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. Each call
// changes its own fresh Idle state, and no case can influence another.
FrameCommandState With(void (*change)(FrameCommandState&))
{
    FrameCommandState s = Idle();
    change(s);
    return s;
}

class CommandRuleTest : public ::testing::TestWithParam<RuleCase> {};

// Only the rule is asked here, without a frame or a registered handler; whether a handler exists
// is the business of the CommandTable tests.
TEST_P(CommandRuleTest, AllowsTheCommandOnlyInItsState)
{
    const RuleCase& c = GetParam();
    const FrameCommand* command = FindFrameCommand(c.id);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(FrameCommandRuleAllows(*command, c.state), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(
    States, CommandRuleTest,
    ::testing::Values(
        RuleCase{"OpenIdle", kFileOpen, Idle(), true},
        RuleCase{"OpenBusy", kFileOpen, With([](FrameCommandState& s) { s.busy = true; }), false},
        RuleCase{"ConnectConnected", kConnect, With([](FrameCommandState& s) { s.connected = true; }), false},
        RuleCase{"DisconnectWhileDisconnecting", kDisconnect,
                 With([](FrameCommandState& s) { s.connected = s.disconnecting = true; }), false},
        RuleCase{"CommSettingsConnected", kCommSettings,
                 With([](FrameCommandState& s) { s.connected = true; }), false},
        RuleCase{"ProgramSettingsLocked", kProgramSettings,
                 With([](FrameCommandState& s) { s.locked = true; }), false},
        // Save: from the operator's level on, and unsaved edits at any level (a reconnect that failed
        // leaves the user's level with the edits).
        RuleCase{"SaveUserLevelUnedited", kFileSave, With([](FrameCommandState& s) { s.accessLevel = 1001; }), false},
        RuleCase{"SaveUserLevelEdited", kFileSave, With([](FrameCommandState& s) {
                     s.accessLevel = 1001;
                     // This flag is the only difference from SaveUserLevelUnedited, so it alone
                     // turns the refusal into permission.
                     s.editedUnsaved = true;
                 }),
                 true},
        RuleCase{"SaveAsUserLevelEdited", kFileSaveAs, With([](FrameCommandState& s) {
                     s.accessLevel = 1001;
                     s.editedUnsaved = true;
                 }),
                 true},
        RuleCase{"SaveOperatorUnedited", kFileSave, With([](FrameCommandState& s) { s.accessLevel = 1002; }), true},
        RuleCase{"CloseWithoutModel", kFileClose, With([](FrameCommandState& s) { s.hasModel = false; }), false},
        RuleCase{"SelectAllSelected", kSelectGroups, Idle(), false},
        RuleCase{"SelectOneUnselected", kSelectGroups,
                 With([](FrameCommandState& s) { s.anyGroupUnselected = true; }), true},
        RuleCase{"UnselectOneSelected", kUnselectGroups,
                 With([](FrameCommandState& s) { s.anyGroupSelected = true; }), true},
        RuleCase{"CreateWithoutOptionsFile", kFileCreate, Idle(), false},
        RuleCase{"CreateWithOptionsFile", kFileCreate, With([](FrameCommandState& s) { s.optionsFile = true; }),
                 true},
        // XRio transfers: connected, not busy and exactly configurator rights.
        RuleCase{"XRioOperator", kImportXRio,
                 With([](FrameCommandState& s) {
                     s.connected = true;
                     s.accessLevel = kAccessOperator;
                 }),
                 false},
        RuleCase{"XRioConfigurator", kExportXRio,
                 With([](FrameCommandState& s) {
                     s.connected = true;
                     s.accessLevel = kAccessConfigurator;
                 }),
                 true},
        RuleCase{"XRioConfiguratorBusy", kExportXRio,
                 With([](FrameCommandState& s) {
                     // Connection and rights are as in XRioConfigurator, so only the busy frame
                     // can be the reason for the refusal.
                     s.connected = s.busy = true;
                     s.accessLevel = kAccessConfigurator;
                 }),
                 false},
        // Clear Eventbuffer: from the operator on, when the event log holds events.
        RuleCase{"ClearEventsOperatorWithEvents", kClearEventBuffer, With([](FrameCommandState& s) {
                     s.accessLevel = 1002;
                     s.eventLogHasEvents = true;
                 }),
                 true},
        RuleCase{"ClearEventsUser", kClearEventBuffer, With([](FrameCommandState& s) {
                     s.accessLevel = 1001;
                     s.eventLogHasEvents = true;
                 }),
                 false},
        RuleCase{"ClearEventsNoEvents", kClearEventBuffer, With([](FrameCommandState& s) { s.accessLevel = 1003; }),
                 false},
        RuleCase{"ClearEventsNoModel", kClearEventBuffer, With([](FrameCommandState& s) {
                     // Level and events would both be enough, which leaves the missing model as
                     // the only reason.
                     s.accessLevel = 1003;
                     s.eventLogHasEvents = true;
                     s.hasModel = false;
                 }),
                 false},
        RuleCase{"EnableContUpdateWhileOn", kEnableContUpdate, Idle(), false},
        RuleCase{"DisableContUpdateWhileOn", kDisableContUpdate, Idle(), true},
        // Printing: the active view needs a record or listed groups, Print All listed groups,
        // Print Selected one selected group (listed or not).
        RuleCase{"PrintViewNothingShown", kFilePrint, Idle(), false},
        RuleCase{"PrintViewRecordLoaded", kFilePrint, With([](FrameCommandState& s) { s.recordLoaded = true; }),
                 true},
        RuleCase{"PreviewListFilled", kFilePrintPreview,
                 With([](FrameCommandState& s) { s.groupListFilled = true; }), true},
        RuleCase{"PreviewNothingShown", kFilePrintPreview, Idle(), false},
        // In the record row only a record counts, and not while the frame is busy.
        RuleCase{"PrintRecordRowOnlyGroups", kFilePrint, With([](FrameCommandState& s) {
                     // The same filled list allows the preview in the default view mode; here it
                     // must not.
                     s.viewMode = CMainFrame::kViewRecord;
                     s.groupListFilled = true;
                 }), false},
        RuleCase{"PreviewRecordRowBusy", kFilePrintPreview, With([](FrameCommandState& s) {
                     s.viewMode = CMainFrame::kViewRecord;
                     s.recordLoaded = true;
                     s.busy = true;
                 }), false},
        RuleCase{"PreviewRecordRowRecord", kFilePrintPreview, With([](FrameCommandState& s) {
                     s.viewMode = CMainFrame::kViewRecord;
                     s.recordLoaded = true;
                 }), true},
        RuleCase{"PrintAllListFilled", kPrintAllGroups, With([](FrameCommandState& s) { s.groupListFilled = true; }),
                 true},
        RuleCase{"PrintAllOnlyARecord", kPrintAllGroups, With([](FrameCommandState& s) { s.recordLoaded = true; }),
                 false},
        RuleCase{"PrintSelectedNoneSelected", kPrintSelectedGroups,
                 With([](FrameCommandState& s) { s.groupListFilled = true; }), false},
        RuleCase{"PrintSelectedOneSelected", kPrintSelectedGroups,
                 With([](FrameCommandState& s) { s.anyGroupSelected = true; }), true},
        RuleCase{"NewProjectOperator", kNewProject, With([](FrameCommandState& s) { s.accessLevel = 1002; }), false},
        RuleCase{"NewProjectConfigurator", kNewProject, With([](FrameCommandState& s) { s.accessLevel = 1003; }),
                 true},
        RuleCase{"AddDeviceConfigurator", kAddDeviceToProject,
                 With([](FrameCommandState& s) { s.accessLevel = 1003; }), true},
        RuleCase{"AddDeviceNoModel", kAddDeviceToProject, With([](FrameCommandState& s) {
                     s.accessLevel = 1003;
                     s.hasModel = false;
                 }),
                 false},
        RuleCase{"AddDeviceOperator", kAddDeviceToProject, With([](FrameCommandState& s) { s.accessLevel = 1002; }),
                 false},
        RuleCase{"OpenDeviceAlways", kOpenDeviceFromProject, With([](FrameCommandState& s) {
                     // Low level, no model and a busy frame all at once: none of the conditions
                     // that hold back other commands may matter to this one.
                     s.accessLevel = 1001;
                     s.hasModel = false;
                     s.busy = true;
                 }),
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandTable, EveryIdOnceAndCommandsNotBuiltStayDisabled)
{
    std::set<uint32_t> ids;
    // Inserting an id a second time returns false, which names the duplicate in the message.
    for (const FrameCommand& command : FrameCommandTable())
        EXPECT_TRUE(ids.insert(command.id).second) << command.id;

    // Every feature registered: a command that no feature handles yet stays disabled, even in a
    // state its rule allows.
    FrameCommandState ready = Idle();
    // Creating a file needs this as well; without it the rule would already refuse and the missing
    // handler would not be what is tested.
    ready.optionsFile = true;
    CMorvex3Doc document;
    CMainFrame frame(document);
    // Declared after the frame and so destroyed before it, while the command registry it takes its
    // handlers out of still exists.
    CFrameFeatures features(frame);
    int unhandled = 0;
    for (const FrameCommand& command : FrameCommandTable()) {
        if (frame.Commands().Has(command.id))
            continue;
        ++unhandled;
        EXPECT_FALSE(IsFrameCommandEnabled(command, ready, frame.Commands())) << command.id;
    }
    // Guards against a loop that checked nothing. Once every command of the table has a handler,
    // this line fails and the test needs another way to get an unhandled command.
    EXPECT_GT(unhandled, 0);
    EXPECT_EQ(FindFrameCommand(1), nullptr);
}

// A command runs only through the feature that registered it, and a feature that goes takes its
// handlers with it.
TEST(CommandTable, AFeaturesCommandsRunOnlyWhileItIsRegistered)
{
    CMorvex3Doc document;
    CCountingFrameView view;
    CMainFrame frame(document);
    frame.SetView(&view);
    // A bare frame has no handlers, so even the About command, whose rule lets it run further
    // down, is disabled and refused.
    EXPECT_FALSE(frame.IsCommandEnabled(kAppAbout));
    EXPECT_FALSE(frame.OnCommand(kAppAbout));
    {
        CHelpCommands help(frame);
        RegisterHelpCommands(frame.Commands(), help);
        EXPECT_TRUE(frame.OnCommand(kAppAbout));
        EXPECT_EQ(view.aboutRuns, 1);
        // Another feature's command is still not there.
        EXPECT_FALSE(frame.OnCommand(kAppExit));
        // The handlers work on the local help object, so they are taken out before it goes out of
        // scope. CFrameFeatures in the next block needs no such call, as its handlers go with it.
        frame.Commands().Clear();
    }
    {
        CFrameFeatures features(frame);
        EXPECT_TRUE(frame.OnCommand(kAppAbout));
        EXPECT_EQ(view.aboutRuns, 2);
    }
    EXPECT_FALSE(frame.Commands().Has(kAppAbout));
    EXPECT_FALSE(frame.OnCommand(kAppAbout));
    // The count is still 2, so the refused call did not reach the handler that was there before.
    EXPECT_EQ(view.aboutRuns, 2);
}

// The recent files and the plugins' entries are numbered outside the table: a feature registers
// them as a range, which runs with the chosen id only while it is registered and enabled.
TEST(CommandTable, ARangeOfCommandsRunsWithTheChosenIdWhileItsFeatureAllowsIt)
{
    CMorvex3Doc document;
    CCountingFrameView view;
    CMainFrame frame(document);
    frame.SetView(&view);
    // The range registered below runs from 0xF1E20000 to 0xF1E2FFFF. The chosen id lies inside it,
    // and kFirst - 1, which is 0xF1E1FFFF, just outside.
    constexpr uint32_t kFirst = 0xF1E20000u;
    constexpr uint32_t kChosen = 0xF1E20102u;
    EXPECT_FALSE(frame.IsCommandEnabled(kChosen));
    EXPECT_FALSE(frame.OnCommand(kChosen));

    std::vector<uint32_t> runs;
    bool enabled = false;
    // Both callbacks refer to locals of this test. The second is asked anew at each check, so
    // changing the flag is enough to enable the range without registering it again.
    frame.Commands().RegisterRange(
        kFirst, kFirst | 0xFFFFu, [&runs](uint32_t id) { runs.push_back(id); }, [&enabled] { return enabled; });
    EXPECT_FALSE(frame.IsCommandEnabled(kChosen));
    EXPECT_FALSE(frame.OnCommand(kChosen));
    enabled = true;
    EXPECT_TRUE(frame.IsCommandEnabled(kChosen));
    // Remembered rather than assumed to be zero, since the refused calls before may have refreshed
    // the commands too.
    const int updates = view.commandUpdates;
    EXPECT_TRUE(frame.OnCommand(kChosen));
    EXPECT_EQ(view.commandUpdates, updates + 1);
    EXPECT_FALSE(frame.OnCommand(kFirst - 1));
    // One entry in all: neither the calls made while the range was disabled nor the id below it
    // got through, and the handler received the chosen id, not the first of the range.
    EXPECT_EQ(runs, std::vector<uint32_t>{kChosen});
    frame.Commands().Clear();
    EXPECT_FALSE(frame.OnCommand(kChosen));

    // The features' own ranges: no plugin driver and no application, so neither runs.
    CFrameFeatures features(frame);
    EXPECT_FALSE(frame.IsCommandEnabled(kChosen));
    EXPECT_FALSE(frame.OnCommand(kChosen));
    EXPECT_FALSE(frame.IsCommandEnabled(kFileMru1));
    EXPECT_FALSE(frame.OnCommand(kFileMruLast));
    // The features cover this id with a range of their own, and the cleared handler is not called
    // again.
    EXPECT_EQ(runs.size(), 1u);
}

// The fixture is a protected base, so the test bodies, whose classes derive from this one, can
// still use its frame, document and view.
class FrameCommandTest : public ::testing::Test, protected CFrameFixture {};

TEST_F(FrameCommandTest, TheFrameGathersTheGroupsSelectionForTheRules)
{
    // The device puts a group 0 in front, so General becomes group 1 and Clock group 2. With one
    // selected and one not, both commands have something to do.
    SetGroups({{"General", 0, true}, {"Clock", 0, false}});
    EXPECT_TRUE(frame.IsCommandEnabled(kSelectGroups));
    EXPECT_TRUE(frame.IsCommandEnabled(kUnselectGroups));
    // Clock was the last unselected group, so nothing is left to select.
    document.Device().GetGroup(2)->SetSelected(true);
    EXPECT_FALSE(frame.IsCommandEnabled(kSelectGroups));
    // Group 0 counts for Unselect but never for Select.
    document.Device().GetGroup(0)->SetSelected(false);
    EXPECT_FALSE(frame.IsCommandEnabled(kSelectGroups));

    // An empty list stands for no model at all, which is why Close is refused as well.
    SetGroups({});
    EXPECT_FALSE(frame.IsCommandEnabled(kUnselectGroups));
    EXPECT_FALSE(frame.IsCommandEnabled(kFileClose));
}

// Create ICD File needs no relay, only the firmware version that names the template.
TEST_F(FrameCommandTest, CreateIcdFileIsOfferedWhenTheModelHasTheFirmwareVersion)
{
    SetGroups({{"General", 0, false}});
    EXPECT_FALSE(frame.IsCommandEnabled(kCreateIcd));
    // The item alone is not enough for the test to go on: the link step after it has to run before
    // the frame is asked.
    document.Device().GetGroup(1)->AddNamedItem("PrgVersion");
    document.Device().LinkDeviceModel(); // as every read or open of a model ends
    EXPECT_TRUE(frame.IsCommandEnabled(kCreateIcd));
    EXPECT_FALSE(frame.IsConnected());
    // Clearing the model must also drop the linked version item, or the command would stay on
    // offer for a document without one.
    document.Device().Clear();
    EXPECT_FALSE(frame.IsCommandEnabled(kCreateIcd));
}

TEST_F(FrameCommandTest, RunsOnlyEnabledCommandsAndRefreshesTheCommandsAfter)
{
    EXPECT_TRUE(frame.OnCommand(kAppAbout));
    EXPECT_EQ(view.aboutRuns, 1);
    EXPECT_FALSE(frame.OnCommand(kDisconnect));  // not connected
    EXPECT_FALSE(frame.OnCommand(kSelectGroups));  // no model
    EXPECT_FALSE(frame.OnCommand(12345));
    // Four calls, four refreshes: the three refused commands refresh the commands just as the one
    // that ran did.
    EXPECT_EQ(view.commandUpdates, 4);

    // The first command switches from the parameters to the record, the second goes to the
    // parameters directly. The view has to be told each time, not just the frame's own mode
    // changed.
    EXPECT_TRUE(frame.OnCommand(kToggleViewMode));
    EXPECT_EQ(frame.ViewMode(), CMainFrame::kViewRecord);
    EXPECT_EQ(view.shownMode, CMainFrame::kViewRecord);
    EXPECT_TRUE(frame.OnCommand(kViewGroups));
    EXPECT_EQ(view.shownMode, CMainFrame::kViewParameters);
}

TEST_F(FrameCommandTest, ShowOnlySelectedTogglesTheDevicesFlagAndItsCheckMark)
{
    // Clock is left unselected, so the filter keeps only General. With the filter off the list has
    // two rows, as group 0 gets none.
    SetGroups({{"General", 0, true}, {"Clock"}});
    document.SetCurrentGroup(1);
    EXPECT_FALSE(frame.IsCommandChecked(kShowSelectedGroups));
    ASSERT_TRUE(frame.OnCommand(kShowSelectedGroups));
    EXPECT_TRUE(frame.IsCommandChecked(kShowSelectedGroups));
    EXPECT_EQ(frame.GroupList().RowCount(), 1);
    ASSERT_TRUE(frame.OnCommand(kShowSelectedGroups));
    EXPECT_FALSE(frame.IsCommandChecked(kShowSelectedGroups));
    EXPECT_EQ(frame.GroupList().RowCount(), 2);
}

TEST_F(FrameCommandTest, RecordDisplayOptionsComeWithTheWindowAndGoBackWithIt)
{
    TempFolder temp;
    // Declared after the folder, so the profile is destroyed before the folder that holds its
    // file.
    auto profile = platform::CProfile::FromFile(temp.File("profile.ini"));
    platform::CProfile::SetCurrent(profile.get());
    frame.OnCreate();
    // A fresh profile shows everything but RMS.
    EXPECT_TRUE(frame.IsCommandChecked(kShowAvg));
    EXPECT_FALSE(frame.IsCommandChecked(kShowRms));

    // Both options are turned away from their defaults, so the second frame can pass only by
    // reading what was stored, not by starting afresh.
    frame.RecorderOptions().showRms = true;
    frame.RecorderOptions().showAverage = false;
    // The options are written when the window goes, so this has to come before the next frame's
    // OnCreate, which reads them from the same profile.
    frame.DestroyWindow();
    CMainFrame next(document);
    next.OnCreate();
    EXPECT_TRUE(next.IsCommandChecked(kShowRms));
    EXPECT_FALSE(next.IsCommandChecked(kShowAvg));
    // The current profile is a bare pointer shared by the process, so it is reset before the local
    // profile it points to is destroyed.
    platform::CProfile::SetCurrent(nullptr);
}

TEST_F(FrameCommandTest, TheTitleKeepsAPercentSignAndTellsProductionMode)
{
    TempFolder temp;
    CMorvex3App ordinary(temp.File("bin/Zoltcfg"), {});
    frame.SetApplication(&ordinary);
    frame.OnCreate();
    // The document's name must be inserted as it stands. Used as a format string, its "%s" would
    // ask for an argument that does not exist.
    EXPECT_EQ(frame.FrameTitle("100% %s load.zset"), "100% %s load.zset - Zoltcfg");

    CMorvex3App production(temp.File("bin/Zoltcfg"), {"-production"});
    frame.SetApplication(&production);
    // Run again because the application has been exchanged; the same frame now has to show the
    // mode that the new one was started with.
    frame.OnCreate();
    EXPECT_TRUE(frame.IsProductionMode());
    EXPECT_EQ(frame.FrameTitle("Untitled"), "Untitled - Zoltcfg   !!Production Mode!!");
}

} // namespace

namespace {

// One condition of the record commands' rules turned against a state that has all of them.
enum class RecordCondition { Busy, Offline, NoModel, User, Operator, NoRecorderItems, EmptyList, NoRecord, NoClearOldest, NoClearAll, NoTrigger };

// Starts from a state that fulfils every condition and takes away at most the one given.
// Configurator is the level to start from, so that User and Operator both lower it.
FrameCommandState RecordReady(std::optional<RecordCondition> broken)
{
    FrameCommandState s;
    s.connected = s.hasModel = s.hasRecorderItems = s.hasClearOldestItem = s.hasClearAllItem = s.hasTriggerItem = true;
    s.recordLoaded = s.hasPlayer = s.virtualMeasEnabled = true;
    s.accessLevel = kAccessConfigurator;
    s.recordListLines = 2;
    // A missing value is sent to the Busy case too, where has_value() is then false and the frame
    // stays idle. So nullopt gives the untouched state, and Busy itself a busy one.
    switch (broken.value_or(RecordCondition::Busy)) {
    case RecordCondition::Busy: s.busy = broken.has_value(); break;
    case RecordCondition::Offline: s.connected = false; break;
    case RecordCondition::NoModel: s.hasModel = false; break;
    case RecordCondition::User: s.accessLevel = kAccessUser; break;
    case RecordCondition::Operator: s.accessLevel = kAccessOperator; break;
    case RecordCondition::NoRecorderItems: s.hasRecorderItems = false; break;
    case RecordCondition::EmptyList: s.recordListLines = 0; break;
    case RecordCondition::NoRecord: s.recordLoaded = false; break;
    case RecordCondition::NoClearOldest: s.hasClearOldestItem = false; break;
    case RecordCondition::NoClearAll: s.hasClearAllItem = false; break;
    case RecordCondition::NoTrigger: s.hasTriggerItem = false; break;
    }
    return s;
}

} // namespace

// Each record command in a state with every condition, and with each condition taken away in
// turn: only the conditions of its rule change whether it may run.
TEST(CommandTable, RecordCommandsFollowTheirConditionsOnly)
{
    using C = RecordCondition;
    // ready is the answer with all conditions fulfilled, changing the conditions that turn it
    // round when taken away. Listing User but not Operator means operator rights are enough, as
    // for kReadAllRecords; listing both means configurator rights, as for kSendRecordToDevice.
    struct Row {
        uint32_t id;
        bool ready;
        std::set<C> changing;
    } const rows[] = {
        {kReadRecord, true, {C::Busy, C::NoRecorderItems, C::EmptyList}},
        {kReadAnyRecord, true, {C::Busy, C::NoRecorderItems, C::EmptyList}},
        {kReadSaveClearAll, true, {C::Busy, C::NoRecorderItems, C::EmptyList}},
        {kReadAllRecords, true, {C::Busy, C::NoRecorderItems, C::EmptyList, C::User}},
        {kOpenRecord, true, {C::Busy}},
        {kSaveRecordAs, true, {C::Busy, C::NoRecord}},
        {32839, true, {C::Busy, C::NoRecord}},
        {32863, true, {C::Busy, C::NoRecord}},
        {kImportRecord, true, {C::NoRecord}},
        {kClearOldestRecord, true, {C::Busy, C::NoModel, C::User, C::NoClearOldest, C::EmptyList}},
        {kClearAllRecords, true, {C::Busy, C::NoModel, C::User, C::NoClearAll, C::EmptyList}},
        {kTrigRecording, true, {C::Busy, C::Offline, C::NoModel, C::User, C::NoTrigger, C::NoRecorderItems}},
        // Only while the relay holds no record; the other conditions then as for the trigger.
        {kTrigReadSaveClear, false, {C::EmptyList}},
        {kSendRecordToDevice, true, {C::Busy, C::Offline, C::NoModel, C::User, C::Operator, C::NoRecord}},
    };
    // Has to name every RecordCondition: one that is added to the enum but not here would go
    // untested in all rows.
    const C all[] = {C::Busy, C::Offline, C::NoModel, C::User, C::Operator, C::NoRecorderItems,
                     C::EmptyList, C::NoRecord, C::NoClearOldest, C::NoClearAll, C::NoTrigger};
    for (const Row& row : rows) {
        const FrameCommand* command = FindFrameCommand(row.id);
        // A row with an id that is not in the table stops the test here, before the pointer is
        // used.
        ASSERT_NE(command, nullptr) << row.id;
        EXPECT_EQ(FrameCommandRuleAllows(*command, RecordReady(std::nullopt)), row.ready) << row.id;
        for (const C condition : all) {
            // For kOpenRecord, Busy is listed and turns true into false, while Offline is not and
            // leaves it true. For kTrigReadSaveClear the start is false, and EmptyList turns it
            // into true.
            const bool expected = row.changing.count(condition) != 0 ? !row.ready : row.ready;
            EXPECT_EQ(FrameCommandRuleAllows(*command, RecordReady(condition)), expected)
                << row.id << " without condition " << static_cast<int>(condition);
        }
    }
    // Emptied, the trigger-read-save-clear follows the trigger's conditions.
    FrameCommandState empty = RecordReady(C::EmptyList);
    // The table has shown that the emptied state allows the command, so the refusal can only come
    // from the busy flag.
    empty.busy = true;
    EXPECT_FALSE(FrameCommandRuleAllows(*FindFrameCommand(kTrigReadSaveClear), empty));
}
