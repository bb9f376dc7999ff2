// The group list without its window: the common part by which neighbouring groups fold, the
// rows it lists, unfolding by selection, the selection marks, show-only-selected, and the folder
// lists that the caption pane's folder buttons choose.

#include "app/view/CaptionViewCore.h"
#include "app/view/GroupViewCore.h"

#include "FrameFixture.h"

#include <gtest/gtest.h>

namespace {

struct StemCase {
    const char* a;
    const char* b;
    const char* stem;  // empty: none
};

class CommonStemTest : public ::testing::TestWithParam<StemCase> {};

TEST_P(CommonStemTest, GivesTheFoldingPart)
{
    const StemCase& c = GetParam();
    QString out;
    const int length = CGroupViewCore::CommonStem(c.a, c.b, out);
    EXPECT_EQ(out, QString::fromUtf8(c.stem));
    // The length counts QString characters, not UTF-8 bytes: "Jännite" must give 7 although its
    // UTF-8 form takes 8.
    EXPECT_EQ(length, out.size());
}

// For "Phase L1 voltage" and "Phase L2 voltage" the shared beginning "Phase L" is cut back to
// "Phase", 5 characters, and the shared ending " voltage" starts after its blank as "voltage", 7
// characters, so the ending is taken.
INSTANTIATE_TEST_SUITE_P(
    Titles, CommonStemTest,
    ::testing::Values(
        // The beginning is cut back to the last blank before the difference.
        StemCase{"Stage 1", "Stage 2", "Stage"},
        StemCase{"Overcurrent I> 1", "Overcurrent I> 2", "Overcurrent I>"},
        // The ending wins when longer; it starts after its first blank.
        StemCase{"Phase L1 voltage", "Phase L2 voltage", "voltage"},
        // Both parts shorter than three characters: none.
        StemCase{"ab", "ac", ""}, StemCase{"Go", "Gx", ""},
        // A second character that is a blank never folds.
        StemCase{"I 1 pickup", "I 2 pickup", ""},
        // Harmonic titles fold by their ending only.
        StemCase{"U1 HARMONICS", "U2 HARMONICS", "HARMONICS"}, StemCase{"Set HARMO 1", "Set HARMO 2", ""},
        // Bus titles by their beginning only.
        StemCase{"Bus 1 voltage", "Bus 2 voltage", "Bus"},
        // Non-ASCII titles are compared by character, not by byte.
        StemCase{"Jännite 1", "Jännite 2", "Jännite"}));

class GroupListTest : public ::testing::Test, protected CFrameFixture {
protected:
    CGroupViewCore& List() { return frame.GroupList(); }
    const QString bullet = QString(QChar(CGroupViewCore::kBullet));
};

TEST_F(GroupListTest, FoldsARunUnlessTheCurrentGroupIsInIt)
{
    // Groups count from 1 and rows from 0. The folded row 1 stands for groups 2 to 4 and reports
    // the first of them, which moves Clock, group 5, up to row 2.
    SetGroups({{"General", 0, true}, {"Stage 1"}, {"Stage 2"}, {"Stage 3"}, {"Clock"}});
    document.SetCurrentGroup(1);
    List().FillGroupList(false);
    EXPECT_EQ(RowTexts(), (std::vector<QString>{bullet + " General", "  + Stage...", "  Clock"}));
    EXPECT_EQ(List().GroupOfRow(1), 2);
    EXPECT_EQ(List().GroupOfRow(2), 5);
    EXPECT_TRUE(frame.IsGroupListFilled());

    // Group 3 is in the middle of the run, so its neighbours on both sides must unfold with it.
    // The fill goes by the current group, which therefore has to be set first.
    document.SetCurrentGroup(3);
    List().FillGroupList(false);
    EXPECT_EQ(RowTexts(),
              (std::vector<QString>{bullet + " General", "   Stage 1", "   Stage 2", "   Stage 3", "  Clock"}));
}

TEST_F(GroupListTest, SelectingAFoldedRowUnfoldsItAtItsFirstGroup)
{
    SetGroups({{"General"}, {"Stage 1"}, {"Stage 2"}, {"Stage 3"}, {"Clock"}});
    document.SetCurrentGroup(1);
    List().FillGroupList(false);
    ASSERT_EQ(List().RowCount(), 3);

    // Placing the selection and acting on it are two steps. OnSelChange makes group 2 current, the
    // first of the folded groups 2 to 4, and the list grows from 3 rows to 5 with row 1 still the
    // current one.
    List().SetUserSelection({1});
    List().OnSelChange();
    EXPECT_EQ(document.CurrentGroup(), 2);
    EXPECT_EQ(List().RowCount(), 5);
    EXPECT_EQ(List().CurrentRow(), 1);
    EXPECT_TRUE(List().Rows()[1].selected);
    EXPECT_FALSE(List().Rows()[2].selected);
    EXPECT_GT(view.captionPaints, 0);
}

// No group follows the run here, so the run ends with the list and not at a title that differs.
TEST_F(GroupListTest, AFoldedLastRowUnfoldsToo)
{
    SetGroups({{"General"}, {"Stage 1"}, {"Stage 2"}});
    document.SetCurrentGroup(1);
    List().FillGroupList(false);
    ASSERT_EQ(List().RowCount(), 2);
    List().SetUserSelection({1});
    List().OnSelChange();
    EXPECT_EQ(List().RowCount(), 3);
    EXPECT_EQ(document.CurrentGroup(), 2);
}

TEST_F(GroupListTest, ListsGroupsOneToTwoHundredOnly)
{
    std::vector<TestGroup> groups;
    for (int i = 1; i < 250; ++i)  // two letters each: nothing folds
        groups.push_back({std::string{char('a' + i % 26), char('A' + i / 26)}});
    SetGroups(groups);
    document.SetCurrentGroup(1);
    List().FillGroupList(false);
    // Of the 249 groups set, neighbours such as "bA" and "cA" share one letter at most, too little
    // for a fold. Rows 0 to 199 thus match groups 1 to 200 one to one, and the last 49 have no
    // row.
    ASSERT_EQ(List().RowCount(), 200);
    EXPECT_EQ(List().GroupOfRow(0), 1);
    EXPECT_EQ(List().GroupOfRow(199), 200);
}

TEST_F(GroupListTest, ShowOnlySelectedListsTheMarkedGroupsAndSwitchesOffWithoutAny)
{
    SetGroups({{"General", 0, true}, {"Stage 1"}, {"Stage 2", 0, true}, {"Clock"}});
    // The mode has to be on before the fill, which picks the rows by it. Stage 2 keeps its full
    // title because Stage 1, its partner for a fold, is left out.
    document.Device().SetShowOnlySelGrp(true);
    document.SetCurrentGroup(1);
    List().FillGroupList(true);
    EXPECT_EQ(RowTexts(), (std::vector<QString>{bullet + " General", bullet + " Stage 2"}));
    EXPECT_TRUE(List().IsShowSelectedChecked());

    // Unselecting the marked groups while the mode is on lists every group again.
    List().SetUserSelection({0, 1});
    features.window.OnUnselectGroups();
    EXPECT_FALSE(document.Device().GetShowOnlySelGrp());
    EXPECT_FALSE(List().IsShowSelectedChecked());
    EXPECT_EQ(List().RowCount(), 3);  // General, the folded stages, Clock
}

TEST_F(GroupListTest, MarkingChangesTheMarkOfTheSelectedRowsOnly)
{
    SetGroups({{"General"}, {"Clock"}, {"Events"}});
    document.SetCurrentGroup(1);
    List().FillGroupList(false);
    // Rows 1 and 2 are groups 2 and 3. Group 1 is current and must stay unmarked: marks go by the
    // selected rows, not by the current group.
    List().SetUserSelection({1, 2});
    features.window.OnSelectGroups();
    EXPECT_EQ(RowTexts(), (std::vector<QString>{"  General", bullet + " Clock", bullet + " Events"}));
    EXPECT_FALSE(document.Device().GetGroup(1)->IsSelected());
    EXPECT_TRUE(document.Device().GetGroup(2)->IsSelected());
    // The rows stay selected for the next command.
    EXPECT_TRUE(List().Rows()[1].selected);
    EXPECT_TRUE(List().Rows()[2].selected);
}

class FolderButtonsTest : public GroupListTest {
protected:
    // The second value of an entry is its folder: groups 1 and 2 are in folder 1, 3 and 4 in
    // folder 2, 5 in folder 4. The list is left unfilled so that a test can still change the
    // option before its first fill.
    void SetUp() override
    {
        options.enableFolderView = 1;
        SetGroups({{"General", 1}, {"Clock", 1}, {"Currents", 2}, {"Voltages", 2}, {"Overcurrent", 4}}, true);
        document.SetCurrentGroup(1);
    }
};

TEST_F(FolderButtonsTest, TheFolderViewListsFolderOneAndAFolderButtonItsOwn)
{
    List().FillGroupList(false);
    EXPECT_EQ(RowTexts(), (std::vector<QString>{" General", " Clock"}));

    // With no row remembered for folder 2 it opens at row 0, which is group 3: rows start again at
    // 0 in a folder, while group numbers run through the whole device.
    frame.SelectGroupFolder(2);
    EXPECT_EQ(List().CurrentFolder(), 2);
    EXPECT_EQ(RowTexts(), (std::vector<QString>{" Currents", " Voltages"}));
    EXPECT_EQ(document.CurrentGroup(), 3);

    // A folder without groups changes nothing.
    frame.SelectGroupFolder(7);
    EXPECT_EQ(List().CurrentFolder(), 2);
    EXPECT_EQ(List().RowCount(), 2);
}

TEST_F(FolderButtonsTest, ARefillShowsFolderOneAndTheButtonOfTheFolderBeforeLeadsBack)
{
    List().FillGroupList(false);
    frame.SelectGroupFolder(2);
    // A new group in the device (a comparison's results) fills the list again.
    List().FillGroupList(false);
    EXPECT_EQ(RowTexts(), (std::vector<QString>{" General", " Clock"}));
    EXPECT_EQ(List().CurrentFolder(), 1) << "the caption marks the folder the list shows";
    // The fill put the folder number back to 1 along with the rows, so choosing 2 again is a real
    // change of folder.
    frame.SelectGroupFolder(2);
    EXPECT_EQ(RowTexts(), (std::vector<QString>{" Currents", " Voltages"}));
}

TEST_F(FolderButtonsTest, AFolderComesBackAtTheRowLastChosenInIt)
{
    List().FillGroupList(false);
    frame.SelectGroupFolder(2);
    // Row 1 of folder 2 is group 4. The caption keeps this row for the folder, which is how the
    // return from folder 4 lands on group 4 and not on the folder's first, group 3.
    List().SetUserSelection({1});
    List().OnSelChange();
    ASSERT_EQ(document.CurrentGroup(), 4);
    EXPECT_EQ(frame.Caption().GetFolderRow(2), 1);

    frame.SelectGroupFolder(4);
    EXPECT_EQ(document.CurrentGroup(), 5);
    frame.SelectGroupFolder(2);
    EXPECT_EQ(document.CurrentGroup(), 4);
    EXPECT_EQ(List().CurrentRow(), 1);
}

TEST_F(FolderButtonsTest, WithTheFolderViewOffTheButtonsDoNothing)
{
    options.enableFolderView = 0;
    List().FillGroupList(false);
    frame.SelectGroupFolder(2);
    EXPECT_EQ(List().CurrentFolder(), 1);
    EXPECT_EQ(List().RowCount(), 5);
}

TEST_F(FolderButtonsTest, ClosingTheFileDisablesTheButtonsAndForgetsTheRows)
{
    // Buttons are switched on and a row stored beforehand, so that the false and 0 expected after
    // the close show a reset and not an untouched caption.
    frame.Caption().EnableFolderButtons(true);
    frame.Caption().RememberFolderRow(2, 1);
    List().FillGroupList(false);
    frame.OnFileClose();
    EXPECT_FALSE(frame.Caption().AreFolderButtonsEnabled());
    EXPECT_EQ(frame.Caption().GetFolderRow(2), 0);
    EXPECT_EQ(List().RowCount(), 0);
    EXPECT_FALSE(frame.IsGroupListFilled());
}

TEST(FolderButtonTexts, FolderNumbersAndCaptions)
{
    // Control numbers don't follow the folder order: 1323 is folder 9 but 1326 is folder 8. A
    // control without a folder, such as 1013, gives 0.
    EXPECT_EQ(CCaptionViewCore::FolderOfControl(1010), 1);
    EXPECT_EQ(CCaptionViewCore::FolderOfControl(1323), 9);
    EXPECT_EQ(CCaptionViewCore::FolderOfControl(1326), 8);
    EXPECT_EQ(CCaptionViewCore::FolderOfControl(1013), 0);
    EXPECT_EQ(CCaptionViewCore::FolderCaption(9, nullptr), "DEVICE/TEST");
    EXPECT_EQ(CCaptionViewCore::FolderCaption(8, nullptr), "DOCUMENTATION");
    EXPECT_EQ(CCaptionViewCore::FolderCaption(10, nullptr), "");
    CCaptionViewCore caption;
    // Folder 10 is out of range, so the stored 3 must not come back; the answer is 0, as for a
    // folder whose row was forgotten.
    caption.RememberFolderRow(10, 3);
    EXPECT_EQ(caption.GetFolderRow(10), 0);
}

} // namespace
