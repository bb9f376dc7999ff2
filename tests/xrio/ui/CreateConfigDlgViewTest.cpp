// The window of Create configuration: the order-code edits a type has are shown, typing goes to
// the dialog object, and a rejected character is beeped at and put back.

#include "xrio/ui/XRioDialogViews.h"

#include "common/ui/DialogView.h"
#include "common/ui/UiDialogHost.h"
#include "platform/ProgramFiles.h"
#include "xrio/CreateConfigDlg.h"

#include "FakeHost.h"
#include "ModalWindowScript.h"
#include "TempFolder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

using Dlg = CCreateConfigDlg;

// Positions count from zero and are added to the first id, so the order-code edits must have
// consecutive ids. The result is null when the control is not a line edit.
QLineEdit* EditOf(CDialogView& view, int position)
{
    return qobject_cast<QLineEdit*>(view.Control(Dlg::kIdFirstOrderCode + position));
}

} // namespace

TEST(CreateConfigDlgView, TheWindowShowsAndTypesIntoThePositions)
{
    // Both folders are static settings shared by the whole process, so the old values are kept
    // here and put back at the end.
    const QString program = platform::CProgramFiles::ProgramFolder();
    const QString share = platform::CProgramFiles::ShareFolder();
    TempFolder empty;
    platform::CProgramFiles::SetProgramFolder(TestDataPath("xrio"));
    platform::CProgramFiles::SetShareFolder(empty.Path());
    CUiDialogHost dialogs;
    RegisterXRioDialogViews(dialogs);
    IDialogHost::SetCurrent(&dialogs);
    ScopedFakeHost host;

    Dlg dialog;
    ASSERT_TRUE(dialogs.HasView(Dlg::kTemplateId));
    // The script is handed over before DoModal, because its checks have to run while the window is
    // open.
    WhenShown<CDialogView>([&dialog](CDialogView& view) {
        for (int i = 0; i < Dlg::kMaxOrderCodePositions; ++i) {
            ASSERT_NE(EditOf(view, i), nullptr) << i;
            // Positions 0 to 5 are shown; the edits from 6 up must exist but stay hidden.
            EXPECT_EQ(EditOf(view, i)->isVisibleTo(&view), i < 6) << i;
        }
        EXPECT_EQ(EditOf(view, 0)->text(), "A");
        EXPECT_TRUE(EditOf(view, 5)->isReadOnly());
        auto* types = qobject_cast<QComboBox*>(view.Control(Dlg::kIdDeviceType));
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->count(), 3);

        // Typing "R" at position 1 settles position 2: it is filled with "B" and becomes
        // read-only.
        EditOf(view, 1)->selectAll();
        TypeInto(EditOf(view, 1), "R");
        EXPECT_EQ(EditOf(view, 2)->text(), "B");
        EXPECT_TRUE(EditOf(view, 2)->isReadOnly());

        // The focus given to a position reaches the dialog, which shows its options.
        view.activateWindow();
        // Focus only takes effect in an active window, and the pending events must be handled
        // before the dialog object is asked for its focus id.
        EditOf(view, 0)->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(dialog.FocusId(), Dlg::kIdFirstOrderCode);
        EXPECT_TRUE(qobject_cast<QLabel*>(view.Control(Dlg::kIdOptionList))->text().startsWith("Housing\nA - "));
        EditOf(view, 0)->selectAll();
        TypeInto(EditOf(view, 0), "Z");
        EXPECT_EQ(EditOf(view, 0)->text(), "A");
        // Exactly one beep also shows that the accepted "R" above raised none.
        EXPECT_EQ(dialog.BeepCount(), 1);
        qobject_cast<QAbstractButton*>(view.Control(CDialogModel::kIdOk))->click();
    });
    EXPECT_EQ(dialog.DoModal(), CDialogModel::kIdOk);
    EXPECT_FALSE(dialog.OutputLines().empty());

    // The current host is a local object here, so the pointer is cleared before that object goes
    // away.
    IDialogHost::SetCurrent(nullptr);
    platform::CProgramFiles::SetProgramFolder(program);
    platform::CProgramFiles::SetShareFolder(share);
}
