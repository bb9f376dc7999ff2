// The windows of the connection dialogs, run through the program's dialog host: every control of
// a dialog has its widget with its template id, password edits are masked, texts are translated,
// and the boot question's window shrinks towards the toolbar before it closes.

#include "app/connection/ui/ConnectionDialogViews.h"

#include "comm/AccessState.h"
#include "common/LanguageTable.h"
#include "common/ui/DialogView.h"
#include "common/ui/FindControl.h"
#include "common/ui/UiDialogHost.h"
#include "shell/AccessLevelDlg.h"
#include "shell/BootPendingDlg.h"
#include "shell/DeviceAddressDlg.h"
#include "shell/DeviceSetupDlg.h"
#include "shell/ValueConfirmDlg.h"

#include "FreshAccessState.h"
#include "FakeHost.h"
#include "ModalWindowScript.h"
#include "TempFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A control that is missing or is no button stops here with its id. The assertion leaves only this
// helper, so the calling code goes on.
void Click(CDialogView& view, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(view.Control(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Gives each test its own dialog host with the connection views registered, and makes it the
// current one. Since the host is a member, it outlives the test body and is still there when
// TearDown withdraws it.
class ConnectionDialogViews : public ::testing::Test {
protected:
    FreshAccessState freshState;

    void SetUp() override
    {
        RegisterConnectionDialogViews(dialogs);
        IDialogHost::SetCurrent(&dialogs);
        CAccessState::Current().SetPasswordItem("pwd");
    }
    void TearDown() override
    {
        IDialogHost::SetCurrent(nullptr);
        // One test installs a table that is local to its body, so the pointer is cleared here
        // before another test can use it.
        CLanguageTable::SetCurrent(nullptr);
    }

    CUiDialogHost dialogs;
    ScopedFakeHost host;
};

TEST_F(ConnectionDialogViews, EveryControlHasItsWidgetAndPasswordsAreMasked)
{
    CAccessLevelDlg access;
    CValueConfirmDlg confirm;
    CDeviceSetupDlg setup;
    CDeviceAddressDlg address;
    CBootPendingDlg boot;
    CDialogModel* const all[] = {&access, &confirm, &setup, &address, &boot};
    for (CDialogModel* dialog : all) {
        SCOPED_TRACE(dialog->TemplateId());
        ASSERT_TRUE(dialogs.HasView(dialog->TemplateId()));
        // Has to be set up before DoModal, which does not return until the window closes. The
        // callback runs while the window is open, and its reject is what ends DoModal with
        // kResultCancel.
        WhenShown<CDialogView>([dialog](CDialogView& view) {
            EXPECT_EQ(view.property("templateId").toInt(), dialog->TemplateId());
            EXPECT_EQ(view.windowTitle(), QString::fromStdU16String(dialog->Caption()));
            for (const int id : dialog->ControlIds()) {
                QWidget* widget = view.Control(id);
                ASSERT_NE(widget, nullptr) << "control " << id;
                if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                    // Checked both ways: a password edit must be masked, and an ordinary edit must
                    // not be.
                    EXPECT_EQ(edit->echoMode() == QLineEdit::Password, dialog->ControlState(id)->password) << id;
                }
                EXPECT_EQ(widget->isEnabled(), dialog->ControlState(id)->enabled) << id;
            }
            view.reject();
        });
        EXPECT_EQ(dialog->DoModal(), kResultCancel);
    }
    // Device Setup without options read: nothing to change, no password shown.
    for (const CDeviceSetupDlg::OptionInfo& option : CDeviceSetupDlg::kOptions)
        EXPECT_FALSE(setup.ControlState(option.listId)->enabled) << option.item;
}

TEST_F(ConnectionDialogViews, TheAccessLevelWindowIsTranslatedAndAppliesWhatIsTyped)
{
    TempFolder temp;
    QFile file(temp.File("suomi.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("TAG_WINDOW(Select Accesslevel) \"Valitse k\xc3\xa4ytt\xc3\xb6taso\"\n"
               "(OPERATOR) \"OPERAATTORI\"\n(Apply) \"K\xc3\xa4yt\xc3\xa4\"\n(Password) \"Salasana:\"\n");
    file.write(QByteArray(1000, ';'));
    // Closing writes out what QFile still buffers; otherwise the table could read an incomplete
    // file.
    file.close();
    const CLanguageTable table(temp.File("suomi.txt"));
    ASSERT_TRUE(table.IsLoaded());
    CLanguageTable::SetCurrent(&table);

    CAccessLevelDlg dlg;
    // Starting at the operator level is why that button is expected to be checked when the window
    // opens.
    dlg.Init(kAccessOperator, std::nullopt, "0042", nullptr);
    WhenShown<CDialogView>([](CDialogView& view) {
        EXPECT_EQ(view.windowTitle(), QString::fromUtf8("Valitse käyttötaso"));
        EXPECT_EQ(qobject_cast<QAbstractButton*>(view.Control(CAccessLevelDlg::kIdOperator))->text(), "OPERAATTORI");
        EXPECT_EQ(qobject_cast<QAbstractButton*>(view.Control(CAccessLevelDlg::kIdApply))->text(), QString::fromUtf8("Käytä"));
        EXPECT_EQ(qobject_cast<QLabel*>(view.Control(CAccessLevelDlg::kIdPasswordLabel))->text(), "Salasana:");
        auto* operatorButton = qobject_cast<QAbstractButton*>(view.Control(CAccessLevelDlg::kIdOperator));
        EXPECT_TRUE(operatorButton->isChecked());
        // A click on the checked level's button leaves it checked; the others are not.
        operatorButton->click();
        EXPECT_TRUE(operatorButton->isChecked());
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(view.Control(CAccessLevelDlg::kIdUser))->isChecked());
        TypeInto(view.Control(CAccessLevelDlg::kIdPassword), "42");
        Click(view, CAccessLevelDlg::kIdApply);
    });
    // The typed 42 is accepted although it lacks the leading zeros of the 0042 given to Init: the
    // dialog ends with OK, is not failed and shows no message.
    EXPECT_EQ(dlg.DoModal(), kResultOk);
    EXPECT_FALSE(dlg.IsFailed());
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(ConnectionDialogViews, BootLaterShrinksTheWindowTowardsTheToolbar)
{
    QWidget mainWindow;
    // The window's corner is part of the expected end point, so it is placed at a known position
    // away from the origin.
    mainWindow.setGeometry(120, 80, 800, 600);
    mainWindow.show();
    dialogs.SetMainWindow(&mainWindow);
    CBootPendingDlg dlg;
    QPoint last;
    WhenShown<CDialogView>([&](CDialogView& view) {
        Click(view, CBootPendingDlg::kIdBootLater);
        // Read straight after the click, so the shrinking has to be finished by the time the click
        // returns.
        last = view.frameGeometry().topLeft();
    });
    // Booting later counts as cancelling, and IsBootNow tells the caller that no boot was asked
    // for.
    EXPECT_EQ(dlg.DoModal(), kResultCancel);
    EXPECT_FALSE(dlg.IsBootNow());
    // The fixed-point steps may end a pixel short of the corner.
    const QPoint target = QPoint(445, 40) + mainWindow.normalGeometry().topLeft();
    // The distance is the horizontal and vertical errors added together, so one pixel off in both
    // directions gives 2 and still passes.
    EXPECT_LE((last - target).manhattanLength(), 2) << last.x() << "," << last.y();
}

} // namespace
