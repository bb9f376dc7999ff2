// Finding one's way through the large station relay's groups with the folder view on, as the user
// does it after connecting: the caption's folder buttons, the group list's rows and the page they
// show, against the relay simulator on 127.0.0.1 with the real worker. The buttons are clicked only
// while the caption shows them enabled.

#include "DeviceFrameFixture.h"

#include "model/CompareResultGroup.h"
#include "model/Device.h"
#include "model/GroupType.h"
#include "shell/ProgramOptions.h"

#include <map>
#include <set>

namespace {

// The window as the frame's logic sees it: its group list filled from the frame's list.
class ListWindow : public CommandsView {
public:
    explicit ListWindow(CMainFrame& frame) : m_frame(frame) {}
    void FillGroupList() override
    {
        CommandsView::FillGroupList();
        m_frame.GroupList().FillGroupList(m_frame.Document().Device().GetShowOnlySelGrp());
    }

private:
    CMainFrame& m_frame;
};

class FolderNavigationThreads : public DeviceFrameTest {
protected:
    bool StartsRelayInSetUp() const override { return false; }
    void SetUp() override
    {
        DeviceFrameTest::SetUp();
        EnableFolderView(options);
        frame.SetView(&window);
        shell::IFrameServices::SetCurrent(&frame);
        StartRelay("station-large.json");
    }
    void TearDown() override
    {
        shell::IFrameServices::SetCurrent(nullptr);
        DeviceFrameTest::TearDown();
    }

    CGroupViewCore& List() { return frame.GroupList(); }
    // The caption's button of `folder`, as its widget passes the click: nothing while disabled.
    bool ClickFolderButton(int folder)
    {
        if (!frame.Caption().AreFolderButtonsEnabled())
            return false;
        frame.SelectGroupFolder(folder);
        return true;
    }
    // A click on a row of the group list.
    void ClickRow(int row)
    {
        List().SetUserSelection({row});
        List().OnSelChange();
    }
    // The group of the one row the list highlights; 0 for none or several.
    int HighlightedGroup()
    {
        int group = 0;
        int count = 0;
        for (const CGroupViewCore::Row& row : List().Rows()) {
            if (row.selected) {
                group = row.group;
                ++count;
            }
        }
        return count == 1 ? group : 0;
    }
    // The folders the relay's groups are in, with their groups.
    std::map<int, std::set<int>> Folders()
    {
        std::map<int, std::set<int>> folders;
        const CDevice& device = document.Device();
        for (int i = 1; i < device.GetGroupCount(); ++i) {
            const CParamGroup* group = device.GetGroup(i);
            if (group->GetGroupType() != kGroupTypeCompareResult)
                folders[group->GetFolder()].insert(i);
        }
        return folders;
    }

    ProgramOptions options;
    ListWindow window{frame};
};

TEST_F(FolderNavigationThreads, AfterConnectingEveryFolderIsReachableByItsButtonAndTheListShowsThePage)
{
    Connect();
    ASSERT_TRUE(frame.Caption().AreFolderButtonsEnabled()) << "the folder buttons stay disabled";
    // The page shown is the group the list highlights.
    ASSERT_NE(HighlightedGroup(), 0);
    EXPECT_EQ(HighlightedGroup(), document.CurrentGroup());
    ASSERT_GE(List().RowCount(), 2);

    // The first click on another row shows that row's group.
    const int second = List().GroupOfRow(1);
    ClickRow(1);
    EXPECT_EQ(document.CurrentGroup(), second) << "the first click after connecting was lost";
    EXPECT_EQ(HighlightedGroup(), second);

    const std::map<int, std::set<int>> folders = Folders();
    ASSERT_GT(folders.size(), 2u);
    std::set<int> reached;
    std::set<int> all;
    for (const auto& [folder, groups] : folders) {
        SCOPED_TRACE(folder);
        all.insert(groups.begin(), groups.end());
        ASSERT_TRUE(ClickFolderButton(folder));
        std::set<int> listed;
        for (const CGroupViewCore::Row& row : List().Rows())
            listed.insert(row.group);
        EXPECT_EQ(listed, groups);
        EXPECT_TRUE(groups.contains(document.CurrentGroup()));
        EXPECT_EQ(HighlightedGroup(), document.CurrentGroup());
        // Each row of the folder shows its own group.
        for (int r = 0; r < List().RowCount(); ++r) {
            ClickRow(r);
            EXPECT_EQ(document.CurrentGroup(), List().GroupOfRow(r)) << "row " << r;
            reached.insert(document.CurrentGroup());
        }
    }
    EXPECT_EQ(reached, all);
}

TEST_F(FolderNavigationThreads, TheComparisonsResultIsListedInTheFolderAndTheGroupBeforeItIsOneClickAway)
{
    Connect();
    ASSERT_TRUE(ClickFolderButton(2));
    ClickRow(1);
    const int before = document.CurrentGroup();
    const int row = List().CurrentRow();
    ASSERT_TRUE(relay->SetValue("IL1Pickup", 0, "3.00"));
    features.writing.CompareWithDevice();
    CParamGroup* result = document.Device().FindGroupByType(kGroupTypeCompareResult);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(document.CurrentGroup(), result->GetIndex()) << Log();
    EXPECT_EQ(HighlightedGroup(), result->GetIndex()) << "the result page has a row in the list";
    ClickRow(row);
    EXPECT_EQ(document.CurrentGroup(), before) << "the click stayed on the result page";
}

TEST_F(FolderNavigationThreads, TheFolderButtonsComeBackAfterReadAllAndAfterACancelledReconnect)
{
    Connect();
    // Read All: the document is closed and the relay read again.
    ExpectAccessLevelDialog();
    features.connection.OnReadAllSettings();
    ASSERT_TRUE(frame.IsConnected()) << Log();
    EXPECT_TRUE(frame.Caption().AreFolderButtonsEnabled()) << "after Read All";
    EXPECT_EQ(HighlightedGroup(), document.CurrentGroup());

    // A reconnect the user cancels at the access level keeps the document with its folders.
    frame.DisconnectDevice();
    dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) { dlg.UserClick(CAccessLevelDlg::kIdCancel); });
    frame.Connection().ConnectDevice(false, false);
    EXPECT_FALSE(frame.IsConnected());
    ASSERT_FALSE(document.IsEmpty());
    EXPECT_TRUE(frame.Caption().AreFolderButtonsEnabled()) << "after a cancelled reconnect";
    EXPECT_TRUE(ClickFolderButton(3));
    EXPECT_EQ(document.Device().GetGroup(document.CurrentGroup())->GetFolder(), 3);
}

} // namespace
