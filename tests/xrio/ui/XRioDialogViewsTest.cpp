// The windows of the XRio option dialogs, run through the program's dialog host: every control
// has its widget, the groups follow the device's functions, and typing into the window is
// validated at once, keeping the window open on OK.

#include "xrio/ui/XRioDialogViews.h"

#include "common/ui/DialogView.h"
#include "common/ui/UiDialogHost.h"
#include "xrio/XRioExportDlg.h"
#include "xrio/XRioImportDlg.h"

#include "FakeHost.h"
#include "ModalWindowScript.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Gives each test its own dialog host with the XRio views registered, installed as the current
// host that DoModal runs through.
class XRioDialogViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterXRioDialogViews(dialogs);
        IDialogHost::SetCurrent(&dialogs);
    }
    // TearDown runs before the members are destroyed, so the current host never points at a dead
    // object.
    void TearDown() override { IDialogHost::SetCurrent(nullptr); }

    CUiDialogHost dialogs;
    ScopedFakeHost host;
};

} // namespace

TEST_F(XRioDialogViews, EveryControlHasItsWidgetInItsState)
{
    CXRioExportDlg exportDlg;
    // Only the differential group is switched on, which gives the last two checks one disabled and
    // one enabled control.
    exportDlg.EnableDifferentialGroup(true);
    CXRioImportDlg importDlg;
    CDialogModel* const all[] = {&exportDlg, &importDlg};
    for (CDialogModel* dialog : all) {
        SCOPED_TRACE(dialog->TemplateId());
        ASSERT_TRUE(dialogs.HasView(dialog->TemplateId()));
        // Each pass sets up a script for its own dialog; the pointer is captured by value.
        WhenShown<CDialogView>([dialog](CDialogView& view) {
            EXPECT_EQ(view.windowTitle(), QString::fromStdU16String(dialog->Caption()));
            for (const int id : dialog->ControlIds()) {
                QWidget* widget = view.Control(id);
                ASSERT_NE(widget, nullptr) << "control " << id;
                // The widget is compared with the dialog object's state, so a disabled control
                // passes if it is also shown disabled.
                EXPECT_EQ(widget->isEnabled(), dialog->ControlState(id)->enabled) << id;
                if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                    EXPECT_EQ(edit->text().toStdU16String(), dialog->ControlState(id)->text) << id;
                }
            }
            // Rejecting closes the window, and DoModal then returns the cancel id.
            view.reject();
        });
        EXPECT_EQ(dialog->DoModal(), CDialogModel::kIdCancel);
    }
    // The distance group of a device without distance protection is disabled, and shown so.
    EXPECT_FALSE(exportDlg.ControlState(CXRioExportDlg::kIdLineLength)->enabled);
    EXPECT_TRUE(exportDlg.ControlState(CXRioExportDlg::kIdObjectType)->enabled);
}

TEST_F(XRioDialogViews, TypingOutOfRangeIsRefusedAndOkKeepsTheWindowOpen)
{
    CXRioExportDlg dialog;
    // The relative time tolerance edited below ends up in the distance options, so that group is
    // switched on first.
    dialog.EnableDistanceGroup(true);
    WhenShown<CDialogView>([this](CDialogView& view) {
        auto* edit = qobject_cast<QLineEdit*>(view.Control(CXRioExportDlg::kIdTimeTolRel));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        TypeInto(edit, "150");
        // 150 is above the limit of 100, so the message comes on typing, before OK is clicked. The
        // count is asserted first because the next line reads element 0.
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(host.Messages()[0].text, "Please enter a number between 0 and 100.");
        // OK checks the value again: a second message appears and the window stays open.
        qobject_cast<QAbstractButton*>(view.Control(CDialogModel::kIdOk))->click();
        EXPECT_TRUE(view.isVisible());
        EXPECT_EQ(host.Messages().size(), 2u);
        // Selecting everything makes "50" replace the refused text; being within 0 to 100, it lets
        // the next OK close the window.
        edit->selectAll();
        TypeInto(edit, "50");
        qobject_cast<QAbstractButton*>(view.Control(CDialogModel::kIdOk))->click();
    });
    EXPECT_EQ(dialog.DoModal(), CDialogModel::kIdOk);
    EXPECT_DOUBLE_EQ(dialog.DistanceOptions().TTOLREL, 50);
}
