// The headless dialog and the seam that runs it: which acts of the user a dialog takes, and how
// the silent host ends a dialog nobody answers.

#include "common/DialogHost.h"
#include "common/DialogModel.h"
#include "common/Host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dialog with one of every kind of control; it records what reached its handlers.
class SampleDlg : public CDialogModel {
public:
    static constexpr int kIdEdit = 1000;
    static constexpr int kIdCheck = 1001;
    static constexpr int kIdList = 1002;
    static constexpr int kIdNested = 1003;
    static constexpr int kIdHidden = 1004;

    SampleDlg() : CDialogModel(300, u"Sample")
    {
        AddControl(kIdEdit, DialogControlKind::Edit).maxLength = 4;
        AddControl(kIdCheck, DialogControlKind::CheckBox, u"Check");
        AddControl(kIdList, DialogControlKind::List);
        AddControl(kIdNested, DialogControlKind::Button, u"Nested");
        AddControl(kIdHidden, DialogControlKind::Button).visible = false;
        AddControl(kIdOk, DialogControlKind::Button, u"OK");
        AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
    }

    void DisableCancel() { EnableControl(kIdCancel, false); }
    void MakeReadOnly() { SetReadOnly(kIdEdit, true); }
    void SetEditText(std::u16string text) { SetText(kIdEdit, std::move(text)); }

    std::vector<std::string> events;
    bool nestedTaken = true;

protected:
    void OnInitDialog() override
    {
        events.push_back("init");
        AddListItem(kIdList, u"a");
        AddListItem(kIdList, u"b");
    }
    void OnCommand(int id) override
    {
        events.push_back("command " + std::to_string(id) + (IsChecked(kIdCheck) ? " checked" : ""));
        if (id == kIdNested)
            nestedTaken = UserClick(kIdCheck) || UserType(kIdEdit, u"x") || UserClose();
        CDialogModel::OnCommand(id);
    }
    void OnCancel() override
    {
        events.push_back("cancel");
        CDialogModel::OnCancel();
    }
    void OnSelChange(int id) override { events.push_back("select " + std::to_string(id)); }
    void OnEditChange(int id) override { events.push_back("edit " + std::to_string(id)); }
};

TEST(DialogModel, TheUserReachesOnlyControlsThatAreThereAndEnabled)
{
    SampleDlg dlg;
    dlg.StartModal();
    EXPECT_EQ(dlg.ControlState(SampleDlg::kIdList)->items.size(), 2u);

    // Typing: cut to the edit's limit, a read-only edit refused; only the dialog's own texts count
    // as new texts for the view.
    EXPECT_TRUE(dlg.UserType(SampleDlg::kIdEdit, u"123456"));
    EXPECT_EQ(dlg.ControlState(SampleDlg::kIdEdit)->text, u"1234");
    EXPECT_EQ(dlg.ControlState(SampleDlg::kIdEdit)->textRevision, 0u);
    dlg.SetEditText(u"99");
    EXPECT_EQ(dlg.ControlState(SampleDlg::kIdEdit)->textRevision, 1u);
    dlg.MakeReadOnly();
    EXPECT_FALSE(dlg.UserType(SampleDlg::kIdEdit, u"1"));
    EXPECT_FALSE(dlg.UserType(SampleDlg::kIdCheck, u"1"));

    // A check box is toggled before its handler runs.
    EXPECT_TRUE(dlg.UserClick(SampleDlg::kIdCheck));
    EXPECT_TRUE(dlg.ControlState(SampleDlg::kIdCheck)->checked);

    // Lists take only their own entries.
    EXPECT_FALSE(dlg.UserSelect(SampleDlg::kIdList, 2));
    EXPECT_FALSE(dlg.UserSelect(SampleDlg::kIdList, -1));
    EXPECT_TRUE(dlg.UserSelect(SampleDlg::kIdList, 1));

    // Missing and hidden controls are nobody's to click; while a handler runs nothing is taken.
    EXPECT_FALSE(dlg.UserClick(4711));
    EXPECT_FALSE(dlg.UserClick(SampleDlg::kIdHidden));
    EXPECT_TRUE(dlg.UserClick(SampleDlg::kIdNested));
    EXPECT_FALSE(dlg.nestedTaken);

    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "edit 1000", "command 1001 checked", "select 1002",
                                                    "command 1003 checked"}));
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_TRUE(dlg.UserClick(CDialogModel::kIdOk));
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.Result(), kResultOk);
    // Ended: nothing more.
    EXPECT_FALSE(dlg.UserClick(SampleDlg::kIdCheck));
    EXPECT_FALSE(dlg.UserClose());
}

TEST(DialogModel, TheSilentHostClosesTheDialogAsEscapeWould)
{
    SampleDlg dlg;
    EXPECT_EQ(dlg.DoModal(), kResultCancel);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "cancel"}));

    // Opened again: the end is forgotten. With its Cancel disabled it cannot be closed, yet ends.
    SampleDlg locked;
    locked.DisableCancel();
    locked.StartModal();
    EXPECT_FALSE(locked.UserClose());
    EXPECT_FALSE(locked.IsEnded());
    EXPECT_EQ(locked.DoModal(), kResultCancel);
    EXPECT_EQ(locked.events, (std::vector<std::string>{"init", "init"}));
}

TEST(DialogModel, AnInstalledHostRunsEveryDialog)
{
    struct CountingHost : IDialogHost {
        int RunModal(CDialogModel& dialog) override
        {
            ++runs;
            dialog.StartModal();
            dialog.EndDialog(42);
            return dialog.Result();
        }
        int runs = 0;
    } counting;
    IDialogHost::SetCurrent(&counting);
    SampleDlg dlg;
    EXPECT_EQ(dlg.DoModal(), 42);
    IDialogHost::SetCurrent(nullptr);
    EXPECT_EQ(dlg.DoModal(), kResultCancel);
    EXPECT_EQ(counting.runs, 1);
}

} // namespace
