// The frame's command table: which commands the state enables, that commands still without a
// handler stay disabled whatever the state, what the frame gathers for the rules, and that
// running a command goes through its rule.

#include "app/frame/FrameCommands.h"
#include "app/application/FrameFeatures.h"
#include "app/application/Morvex3App.h"

#include "FrameFixture.h"

#include "common/AccessLevelCode.h"
#include "platform/Profile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace FrameCmd;

FrameCommandState Idle()
{
    FrameCommandState s;
    s.hasModel = true;
    return s;
}

struct RuleCase {
    const char* name;
    uint32_t id;
    FrameCommandState state;
    bool allowed;
};

FrameCommandState With(void (*change)(FrameCommandState&))
{
    FrameCommandState s = Idle();
    change(s);
    return s;
}

class CommandRuleTest : public ::testing::TestWithParam<RuleCase> {};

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
                     s.accessLevel = 1001;
                     s.hasModel = false;
                     s.busy = true;
                 }),
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandTable, EveryIdOnceAndCommandsNotBuiltStayDisabled)
{
    std::set<uint32_t> ids;
    for (const FrameCommand& command : FrameCommandTable())
        EXPECT_TRUE(ids.insert(command.id).second) << command.id;

    // Every feature registered: a command that no feature handles yet stays disabled, even in a
    // state its rule allows.
    FrameCommandState ready = Idle();
    ready.optionsFile = true;
    CMorvex3Doc document;
    CMainFrame frame(document);
    CFrameFeatures features(frame);
    int unhandled = 0;
    for (const FrameCommand& command : FrameCommandTable()) {
        if (frame.Commands().Has(command.id))
            continue;
        ++unhandled;
        EXPECT_FALSE(IsFrameCommandEnabled(command, ready, frame.Commands())) << command.id;
    }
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
    EXPECT_FALSE(frame.IsCommandEnabled(kAppAbout));
    EXPECT_FALSE(frame.OnCommand(kAppAbout));
    {
        CHelpCommands help(frame);
        RegisterHelpCommands(frame.Commands(), help);
        EXPECT_TRUE(frame.OnCommand(kAppAbout));
        EXPECT_EQ(view.aboutRuns, 1);
        // Another feature's command is still not there.
        EXPECT_FALSE(frame.OnCommand(kAppExit));
        frame.Commands().Clear();
    }
    {
        CFrameFeatures features(frame);
        EXPECT_TRUE(frame.OnCommand(kAppAbout));
        EXPECT_EQ(view.aboutRuns, 2);
    }
    EXPECT_FALSE(frame.Commands().Has(kAppAbout));
    EXPECT_FALSE(frame.OnCommand(kAppAbout));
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
    constexpr uint32_t kFirst = 0xF1E20000u;
    constexpr uint32_t kChosen = 0xF1E20102u;
    EXPECT_FALSE(frame.IsCommandEnabled(kChosen));
    EXPECT_FALSE(frame.OnCommand(kChosen));

    std::vector<uint32_t> runs;
    bool enabled = false;
    frame.Commands().RegisterRange(
        kFirst, kFirst | 0xFFFFu, [&runs](uint32_t id) { runs.push_back(id); }, [&enabled] { return enabled; });
    EXPECT_FALSE(frame.IsCommandEnabled(kChosen));
    EXPECT_FALSE(frame.OnCommand(kChosen));
    enabled = true;
    EXPECT_TRUE(frame.IsCommandEnabled(kChosen));
    const int updates = view.commandUpdates;
    EXPECT_TRUE(frame.OnCommand(kChosen));
    EXPECT_EQ(view.commandUpdates, updates + 1);
    EXPECT_FALSE(frame.OnCommand(kFirst - 1));
    EXPECT_EQ(runs, std::vector<uint32_t>{kChosen});
    frame.Commands().Clear();
    EXPECT_FALSE(frame.OnCommand(kChosen));

    // The features' own ranges: no plugin driver and no application, so neither runs.
    CFrameFeatures features(frame);
    EXPECT_FALSE(frame.IsCommandEnabled(kChosen));
    EXPECT_FALSE(frame.OnCommand(kChosen));
    EXPECT_FALSE(frame.IsCommandEnabled(kFileMru1));
    EXPECT_FALSE(frame.OnCommand(kFileMruLast));
    EXPECT_EQ(runs.size(), 1u);
}

class FrameCommandTest : public ::testing::Test, protected CFrameFixture {};

TEST_F(FrameCommandTest, TheFrameGathersTheGroupsSelectionForTheRules)
{
    SetGroups({{"General", 0, true}, {"Clock", 0, false}});
    EXPECT_TRUE(frame.IsCommandEnabled(kSelectGroups));
    EXPECT_TRUE(frame.IsCommandEnabled(kUnselectGroups));
    document.Device().GetGroup(2)->SetSelected(true);
    EXPECT_FALSE(frame.IsCommandEnabled(kSelectGroups));
    // Group 0 counts for Unselect but never for Select.
    document.Device().GetGroup(0)->SetSelected(false);
    EXPECT_FALSE(frame.IsCommandEnabled(kSelectGroups));

    SetGroups({});
    EXPECT_FALSE(frame.IsCommandEnabled(kUnselectGroups));
    EXPECT_FALSE(frame.IsCommandEnabled(kFileClose));
}

TEST_F(FrameCommandTest, RunsOnlyEnabledCommandsAndRefreshesTheCommandsAfter)
{
    EXPECT_TRUE(frame.OnCommand(kAppAbout));
    EXPECT_EQ(view.aboutRuns, 1);
    EXPECT_FALSE(frame.OnCommand(kDisconnect));  // not connected
    EXPECT_FALSE(frame.OnCommand(kSelectGroups));  // no model
    EXPECT_FALSE(frame.OnCommand(12345));
    EXPECT_EQ(view.commandUpdates, 4);

    EXPECT_TRUE(frame.OnCommand(kToggleViewMode));
    EXPECT_EQ(frame.ViewMode(), CMainFrame::kViewRecord);
    EXPECT_EQ(view.shownMode, CMainFrame::kViewRecord);
    EXPECT_TRUE(frame.OnCommand(kViewGroups));
    EXPECT_EQ(view.shownMode, CMainFrame::kViewParameters);
}

TEST_F(FrameCommandTest, ShowOnlySelectedTogglesTheDevicesFlagAndItsCheckMark)
{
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
    auto profile = platform::CProfile::FromFile(temp.File("profile.ini"));
    platform::CProfile::SetCurrent(profile.get());
    frame.OnCreate();
    // A fresh profile shows everything but RMS.
    EXPECT_TRUE(frame.IsCommandChecked(kShowAvg));
    EXPECT_FALSE(frame.IsCommandChecked(kShowRms));

    frame.RecorderOptions().showRms = true;
    frame.RecorderOptions().showAverage = false;
    frame.DestroyWindow();
    CMainFrame next(document);
    next.OnCreate();
    EXPECT_TRUE(next.IsCommandChecked(kShowRms));
    EXPECT_FALSE(next.IsCommandChecked(kShowAvg));
    platform::CProfile::SetCurrent(nullptr);
}

TEST_F(FrameCommandTest, TheTitleKeepsAPercentSignAndTellsProductionMode)
{
    TempFolder temp;
    CMorvex3App ordinary(temp.File("bin/Zoltcfg"), {});
    frame.SetApplication(&ordinary);
    frame.OnCreate();
    EXPECT_EQ(frame.FrameTitle("100% %s load.zset"), "100% %s load.zset - Zoltcfg");

    CMorvex3App production(temp.File("bin/Zoltcfg"), {"-production"});
    frame.SetApplication(&production);
    frame.OnCreate();
    EXPECT_TRUE(frame.IsProductionMode());
    EXPECT_EQ(frame.FrameTitle("Untitled"), "Untitled - Zoltcfg   !!Production Mode!!");
}

} // namespace
