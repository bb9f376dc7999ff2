// The main window offscreen: its menu pruned per mode, its actions' enabling and check marks
// following the frame's state, the view modes with their rows and toolbars, the status text, the
// group list showing the folded rows, and the folder buttons.

#include "app/frame/ui/MainFrameWindow.h"

#include "app/view/CaptionViewCore.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FrameMenu.h"
#include "app/view/ui/CaptionView.h"
#include "app/view/ui/FolderButton.h"
#include "app/view/ui/GroupView.h"
#include "app/view/ui/ParamView.h"

#include "model/ParamGroup.h"
#include "../EditorTestSupport.h"
#include "../FrameFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QScrollBar>
#include <QToolBar>
#include <QKeyEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using namespace FrameCmd;

// Reports each optional file as there, so that a command absent from a menu is absent because of
// the mode. The mode flags keep their defaults for the caller to set.
MenuPruning AllFilesPresent()
{
    MenuPruning p;
    p.loaderPresent = p.manualsPresent = p.helpPresent = p.versionsPresent = p.optionsFile = p.cablePresent =
        true;
    return p;
}

// The main window on the frame fixture's frame and document. The fixture is a base class and so is
// built before the window member, which takes its frame by reference.
class MainFrameWindowTest : public ::testing::Test, protected CFrameFixture {
protected:
    // Members are constructed before this body runs, so the frame is given a finished window.
    MainFrameWindowTest() { frame.SetView(&window); }

    QStringList TopMenus() const
    {
        QStringList captions;
        for (QAction* a : window.menuBar()->actions())
            captions << a->text();
        return captions;
    }
    // Looks for a command id in the data of the menu items. Only the items directly under the top
    // menus are searched, and separators are skipped.
    bool InMenu(uint32_t id) const
    {
        for (QAction* top : window.menuBar()->actions()) {
            for (QAction* item : top->menu()->actions()) {
                if (!item->isSeparator() && item->data().toUInt() == id)
                    return true;
            }
        }
        return false;
    }

    CMainFrameWindow window{frame, nullptr, nullptr};
};

// One mode of the program with the top menus it must show, in order, and samples of commands that
// must be gone or kept.
struct ModeCase {
    const char* name;
    bool production;
    bool sys;
    bool locked;
    QStringList menus;
    std::vector<uint32_t> absent;
    std::vector<uint32_t> present;
};

class MenuModeTest : public MainFrameWindowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MenuModeTest, TheMenuBarKeepsWhatTheModeAllows)
{
    const ModeCase& c = GetParam();
    MenuPruning pruning = AllFilesPresent();
    pruning.production = c.production;
    pruning.sysEdition = c.sys;
    pruning.locked = c.locked;
    window.BuildMenu(pruning);
    EXPECT_EQ(TopMenus(), c.menus);
    for (uint32_t id : c.absent)
        EXPECT_FALSE(InMenu(id)) << id;
    for (uint32_t id : c.present)
        EXPECT_TRUE(InMenu(id)) << id;
}

// The locked mode keeps the same eight top menus as the ordinary one and loses only single
// commands, such as kUpdateFirmware. The production case drops whole menus and adds Tools. The
// names become part of the test names, so they must be plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Modes, MenuModeTest,
    ::testing::Values(
        ModeCase{"Ordinary",
                 false,
                 false,
                 false,
                 {"File", "Edit", "View", "Settings", "Communication", "Disturbance Record", "Device Library", "Help"},
                 {kTcpTester, kGenerateStageDb},
                 {kUpdateFirmware, kConnect, kFileMru1}},
        ModeCase{"ProductionSys",
                 true,
                 true,
                 false,
                 {"File", "Settings", "Communication", "Help", "Tools"},
                 {kDeviceManual, kHomepage, kSupport},
                 {kHelpTopics, kVersionInfo, kCableManual, kAppAbout, kEditBootHeader}},
        ModeCase{"Locked",
                 false,
                 false,
                 true,
                 {"File", "Edit", "View", "Settings", "Communication", "Disturbance Record", "Device Library", "Help"},
                 {kUpdateFirmware, kUpdateLanguage, kDiagnostics, kGenerateScript},
                 {kConnect, kWriteAll}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFrameWindowTest, ActionsFollowTheFramesState)
{
    window.BuildMenu(AllFilesPresent());
    // General is selected from the start and Clock is not, which leaves something for Select
    // Group(s) to do.
    SetGroups({{"General", 0, true}, {"Clock"}});
    document.SetCurrentGroup(1);
    window.UpdateCommands();
    EXPECT_TRUE(window.Action(kSelectGroups)->isEnabled());
    EXPECT_TRUE(window.Action(kFileOpen)->isEnabled());
    // Offline: Connect is there and Disconnect is not; a write connects first, so it is there.
    EXPECT_TRUE(window.Action(kConnect)->isEnabled());
    EXPECT_FALSE(window.Action(kDisconnect)->isEnabled());
    EXPECT_TRUE(window.Action(kWriteAll)->isEnabled());

    window.Action(kShowSelectedGroups)->trigger();
    EXPECT_TRUE(window.Action(kShowSelectedGroups)->isChecked());
    // Only General is selected, so Clock leaves the list.
    EXPECT_EQ(window.GroupView()->count(), 1);

    // Every selected: Select Group(s) goes off at the next refresh.
    document.Device().GetGroup(2)->SetSelected(true);
    window.UpdateCommands();
    EXPECT_FALSE(window.Action(kSelectGroups)->isEnabled());
}

TEST_F(MainFrameWindowTest, ViewModesSwapTheRowsAndTheToolbars)
{
    // isVisible is true only when the parents are shown too, so the window has to be up for these
    // checks.
    window.show();
    EXPECT_TRUE(window.ParameterRow()->isVisible());
    EXPECT_FALSE(window.RecordRow()->isVisible());
    EXPECT_EQ(window.MainToolBar()->objectName(), "toolbar118");
    EXPECT_TRUE(window.MainToolBar()->isVisible());

    frame.OnCommand(kToggleViewMode);
    EXPECT_FALSE(window.ParameterRow()->isVisible());
    EXPECT_TRUE(window.RecordRow()->isVisible());
    // MainToolBar gives the toolbar of the current mode: after the toggle it is another object,
    // not the first one with new buttons.
    EXPECT_EQ(window.MainToolBar()->objectName(), "toolbar216");
    EXPECT_TRUE(window.MainToolBar()->isVisible());
    EXPECT_EQ(window.MainToolBar()->actions().first()->data().toUInt(), 32834u);
}

TEST_F(MainFrameWindowTest, TheStatusTextStaysUntilReplaced)
{
    frame.View().SetStatusText("Connected");
    // A status bar hides its ordinary widgets while a temporary message shows. Clearing it at once
    // brings the label back without waiting for the 10 ms.
    window.statusBar()->showMessage("hint", 10);
    window.statusBar()->clearMessage();
    EXPECT_EQ(window.StatusText(), "Connected");
    // The window is not shown in this test, so visibility is asked relative to the window.
    EXPECT_TRUE(window.findChild<QLabel*>("statusText")->isVisibleTo(&window));
    frame.View().SetStatusText("Ready");
    EXPECT_EQ(window.StatusText(), "Ready");
}

TEST_F(MainFrameWindowTest, TheGroupListShowsFoldedRowsAndUnfoldsTheOneClicked)
{
    SetGroups({{"General"}, {"Stage 1"}, {"Stage 2"}, {"Stage 3"}});
    document.SetCurrentGroup(1);
    window.FillGroupList();
    CGroupView* list = window.GroupView();
    // The three Stage groups fold into one row, which with General makes two rows for four groups.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "  + Stage...");

    // Selects the folded row before the old one is dropped, so both are selected for a moment.
    // Unfolding must still end with four rows, Stage 1 current as group 2, and only its row
    // selected.
    list->item(1)->setSelected(true);
    list->item(0)->setSelected(false);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(document.CurrentGroup(), 2);
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_FALSE(list->item(0)->isSelected());
}

TEST_F(MainFrameWindowTest, TheGroupListsKeysSetItsHelpTopicAndScrollSideways)
{
    // A name of 120 characters is wider than the list, which gives the Right key something to
    // scroll.
    SetGroups({{std::string(120, 'x')}, {"Clock"}});
    document.SetCurrentGroup(1);
    window.resize(800, 400);
    window.show();
    window.FillGroupList();
    CGroupView* list = window.GroupView();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers the key directly and returns when it has been handled, so the list needs
    // no keyboard focus.
    QCoreApplication::sendEvent(list, &f1);
    EXPECT_EQ(frame.HelpContext(), CMainFrame::kGroupListHelpContext);

    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &right);
    EXPECT_EQ(frame.GroupList().ScrollX(), CGroupViewCore::kLineStepX);
    // The arrow is not passed on: the current row stays.
    EXPECT_EQ(document.CurrentGroup(), 1);
}

TEST_F(MainFrameWindowTest, TheWheelOverTheGroupListScrollsTheParameterPane)
{
    window.resize(800, 400);
    window.show();
    QScrollBar* bar = window.ParamView()->verticalScrollBar();
    // The range is set by hand because this test has no groups that would make the pane tall
    // enough to scroll.
    bar->setRange(0, 2000);
    bar->setValue(0);
    QWidget* list = window.GroupView()->viewport();
    // An angle delta of -120 is one notch of the wheel towards the user. It goes to the viewport,
    // where a scroll area receives its wheel events.
    QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list, &wheel);
    EXPECT_GT(bar->value(), 0);
}

TEST_F(MainFrameWindowTest, FolderButtonsShowAndActOnlyWithTheFolderView)
{
    SetGroups({{"General", 1}, {"Currents", 2}}, true);
    document.SetCurrentGroup(1);
    const auto& buttons = window.CaptionView()->FolderButtons();
    ASSERT_EQ(buttons.size(), 9u);
    EXPECT_EQ(buttons[7]->text(), "DEVICE/TEST");
    // The groups already have folders, but the buttons stay off until the option is set and the
    // frame enables them.
    EXPECT_FALSE(buttons[1]->isEnabled());

    options.enableFolderView = 1;
    frame.EnableFolderButtons(true);
    window.FillGroupList();
    EXPECT_TRUE(buttons[1]->isEnabled());
    EXPECT_TRUE(buttons[0]->IsBold());
    // Button 1 stands for folder 2: the buttons count from 0 and the folders from 1. The list then
    // starts with Currents, the group of that folder.
    buttons[1]->click();
    EXPECT_EQ(frame.GroupList().CurrentFolder(), 2);
    EXPECT_EQ(window.GroupView()->item(0)->text(), " Currents");
    EXPECT_TRUE(buttons[1]->IsBold());
    EXPECT_FALSE(buttons[0]->IsBold());

    // Closing the file disables them again.
    frame.OnFileClose();
    EXPECT_FALSE(buttons[1]->isEnabled());
    EXPECT_EQ(window.GroupView()->count(), 0);
}

} // namespace

// The main toolbar's Undo puts the relay's value back into the open editor of an item whose value
// waits to be written; with nothing to undo the button stays off.
TEST_F(MainFrameWindowTest, UndoPutsTheDevicesValueBackIntoTheOpenEditor)
{
    window.BuildMenu(AllFilesPresent());
    SetGroups({{"Protection"}});
    CParamGroup& group = *document.Device().GetGroup(1);
    CParameter& pickup = AddValueItem(group, "Pickup", "RANGE 0.05 40.00", "1.20");
    document.SetCurrentGroup(1);
    window.show();
    CParamView& pane = *window.ParamView();

    pane.BeginEdit(&group, &pickup, 0, 420, 55, -1);
    window.UpdateCommands();
    EXPECT_FALSE(window.Action(kUndo)->isEnabled()) << "the value is the relay's";
    // The editor is closed before the value changes, so that the next BeginEdit opens on the new
    // value.
    pane.EndEdit();

    pickup.SetValue(0, u"2.50");
    // The flag marks the value as waiting to be written, and that is what gives Undo something to
    // take back.
    pickup.SetWriteFlags(::kWriteChanged);
    pane.BeginEdit(&group, &pickup, 0, 420, 55, -1);
    ASSERT_EQ(pane.EditBox().text(), "2.50");
    window.UpdateCommands();
    ASSERT_TRUE(window.Action(kUndo)->isEnabled());
    window.Action(kUndo)->trigger();
    EXPECT_EQ(pane.EditBox().text(), "1.20");
    // The restored text still counts as an edit in the box, although it was not typed.
    EXPECT_TRUE(pane.EditBox().isModified());
}
