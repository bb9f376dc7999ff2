// The window of a headless dialog: its widgets show the dialog object's controls and hand the
// user's acts to it; the Qt dialog host runs it modally, also for another thread.

#include "common/DialogModel.h"
#include "common/Host.h"
#include "common/ui/DialogBinder.h"
#include "common/ui/DialogView.h"
#include "common/ui/UiDialogHost.h"

#include "platform/Pump.h"

#include "ModalWindowScript.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A small form: a masked edit, a list, a check box that enables the list, a busy button that
// waits and pumps, a progress bar and a heading the object rewrites.
class FormDlg : public CDialogModel {
public:
    // The host finds the window for a dialog by this id, so the registration in the fixture must
    // use the same one.
    static constexpr int kTemplateId = 990;
    static constexpr int kIdEdit = 1100;
    static constexpr int kIdList = 1101;
    static constexpr int kIdCheck = 1102;
    static constexpr int kIdBusy = 1103;
    static constexpr int kIdBar = 1104;
    static constexpr int kIdHeading = 1105;

    FormDlg() : CDialogModel(kTemplateId, u"Form")
    {
        // AddControl hands back the control's state by reference, so its properties can be set
        // here, before there is any window.
        DialogControl& edit = AddControl(kIdEdit, DialogControlKind::Edit);
        edit.password = true;
        edit.maxLength = 6;
        AddControl(kIdList, DialogControlKind::List).enabled = false;
        AddControl(kIdCheck, DialogControlKind::CheckBox, u"Enable");
        AddControl(kIdBusy, DialogControlKind::Button, u"Busy");
        AddControl(kIdBar, DialogControlKind::Static);
        AddControl(kIdHeading, DialogControlKind::Static, u"Heading");
        AddControl(kIdOk, DialogControlKind::Button, u"OK");
        AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
    }

    void SetHeading(std::u16string text) { SetText(kIdHeading, std::move(text)); }

    int busyClicks = 0;
    int refusedWhileBusy = 0;
    // Run once in each of the four busy rounds, after the bar has moved and before events are
    // pumped; may be left empty.
    std::function<void()> whileBusy;

protected:
    // Sets the starting state that the first test reads back from the widgets. The range of 40
    // fits the four steps of 10 in the busy handler.
    void OnInitDialog() override
    {
        SetText(kIdEdit, u"init");
        AddListItem(kIdList, u"first");
        AddListItem(kIdList, u"second");
        SetSelection(kIdList, 0);
        SetProgressRange(kIdBar, 0, 40);
        SetFocus(kIdEdit);
    }
    // The check box and the busy button get their own handling first; then every id goes on to the
    // base class, which OK and Cancel rely on here because nothing else in this class handles
    // them.
    void OnCommand(int id) override
    {
        if (id == kIdCheck) {
            EnableControl(kIdList, IsChecked(kIdCheck));
        } else if (id == kIdBusy) {
            ++busyClicks;
            // Cancel is off for as long as the handler is on the stack, so an Escape that arrives
            // during the pumping has no enabled Cancel behind it.
            EnableControl(kIdCancel, false);
            for (int i = 1; i <= 4; ++i) {
                SetProgressPos(kIdBar, i * 10);
                if (whileBusy)
                    whileBusy();
                // Events are handled here while OnCommand has not returned yet, which is how
                // further user acts could reach the dialog in the middle of a handler.
                platform::PumpFor(5);
            }
            EnableControl(kIdCancel, true);
        }
        CDialogModel::OnCommand(id);
    }
};

// Binds one widget to each control id of the form and keeps the pointers, so that the tests can
// act on the widgets directly. The ids must be those the dialog object added.
class FormView : public CDialogView {
public:
    FormView(FormDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
    {
        edit = AddEdit(FormDlg::kIdEdit);
        list = AddList(FormDlg::kIdList);
        check = AddCheckBox(FormDlg::kIdCheck, "Enable");
        busy = AddButton(FormDlg::kIdBusy, "Busy");
        bar = AddProgressBar(FormDlg::kIdBar);
        heading = AddLabel(FormDlg::kIdHeading, "Heading");
        ok = AddButton(FormDlg::kIdOk, "OK");
        cancel = AddButton(FormDlg::kIdCancel, "Cancel");
    }
    QLineEdit* edit;
    QComboBox* list;
    QCheckBox* check;
    QPushButton* busy;
    QProgressBar* bar;
    QLabel* heading;
    QPushButton* ok;
    QPushButton* cancel;
};

// Makes a real dialog host current for each test and teaches it the form's window. The tests then
// just call DoModal or RunModal, and the host builds the view through the registered factory.
class DialogViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.Register(FormDlg::kTemplateId, [this](CDialogModel& model, QWidget* parent) {
            // The cast to a reference throws std::bad_cast if this template id is ever used by
            // another dialog class.
            auto view = std::make_unique<FormView>(dynamic_cast<FormDlg&>(model), parent);
            // Only a plain pointer is kept, since ownership goes back to the host. After the
            // dialog has ended the tests use the number of entries and do not follow the pointers.
            views.push_back(view.get());
            return view;
        });
        IDialogHost::SetCurrent(&host);
    }
    // The current host is a member of this fixture, so it is withdrawn before the members are
    // destroyed.
    void TearDown() override { IDialogHost::SetCurrent(nullptr); }

    CUiDialogHost host;
    std::vector<FormView*> views;
};

TEST_F(DialogViewTest, TheWindowShowsTheControlsAndHandsOverTheUsersActs)
{
    FormDlg dlg;
    bool checked = false;
    // The act has to be handed over before DoModal, which blocks until something closes the
    // window; here that is the click on OK at the end of the act.
    WhenShown<FormView>([&](FormView& view) {
        EXPECT_EQ(view.property("templateId").toInt(), FormDlg::kTemplateId);
        EXPECT_EQ(view.windowTitle(), "Form");
        EXPECT_EQ(view.edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(view.edit->text(), "init");
        EXPECT_EQ(view.edit->maxLength(), 6);
        EXPECT_EQ(view.list->count(), 2);
        EXPECT_EQ(view.list->currentIndex(), 0);
        EXPECT_FALSE(view.list->isEnabled());
        EXPECT_EQ(view.bar->maximum(), 40);

        // Typing reaches the object; a check box click enables the list through the object.
        view.edit->clear();
        // Seven characters are typed into a field of six, so the last one is lost. The field was
        // cleared first because init would already take four of the six places.
        TypeInto(view.edit, "secret!");
        EXPECT_EQ(dlg.ControlState(FormDlg::kIdEdit)->text, u"secret");
        view.check->click();
        checked = dlg.ControlState(FormDlg::kIdCheck)->checked;
        EXPECT_TRUE(view.list->isEnabled());
        view.list->setCurrentIndex(1);
        // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal
        // is sent by hand to stand for the user.
        Q_EMIT view.list->activated(1);
        EXPECT_EQ(dlg.ControlState(FormDlg::kIdList)->selection, 1);

        // The object's own text replaces a translated one only when it sets a new one.
        view.heading->setText("Otsikko");
        dlg.SetHeading(u"Heading");
        EXPECT_EQ(view.heading->text(), "Heading");
        view.heading->setText("Otsikko");
        view.edit->setFocus();
        view.ok->click();
    });
    EXPECT_EQ(dlg.DoModal(), kResultOk);
    EXPECT_TRUE(checked);
    // One modal run must build exactly one window.
    ASSERT_EQ(views.size(), 1u);
}

TEST_F(DialogViewTest, WhileAHandlerWaitsTheWindowLivesButTakesNoFurtherAct)
{
    FormDlg dlg;
    std::vector<int> positions;
    // Called from inside the busy handler, once per round. The view is looked up here because it
    // does not exist before DoModal has built it.
    dlg.whileBusy = [&] {
        FormView* view = views.back();
        positions.push_back(view->bar->value());
        // Escape and a second click while busy: refused, the check box shows the object's state.
        view->reject();
        // Had this second click been taken, busyClicks would end above 1.
        view->busy->click();
        view->check->click();
        EXPECT_FALSE(view->check->isChecked());
        EXPECT_FALSE(view->cancel->isEnabled());
    };
    WhenShown<FormView>([&](FormView& view) {
        // The click returns only after the handler has gone through its four rounds, so the lines
        // below see the window idle again.
        view.busy->click();
        EXPECT_TRUE(view.isVisible());
        view.reject();  // now Cancel is enabled again: Escape closes
    });
    EXPECT_EQ(dlg.DoModal(), kResultCancel);
    EXPECT_EQ(dlg.busyClicks, 1);
    EXPECT_EQ(positions, (std::vector<int>{10, 20, 30, 40}));
}

// Runs a thread of its own.
class DialogViewThreads : public DialogViewTest {};

TEST_F(DialogViewThreads, ADialogRunFromAnotherThreadShowsOnTheUserInterfaceThread)
{
    FormDlg dlg;
    // Written by the worker and read by this thread, hence atomic. The result is stored before
    // done is set, so once the loop ends the result is there.
    std::atomic<bool> done{false};
    std::atomic<int> result{0};
    QThread* uiThread = QThread::currentThread();
    QThread* shownOn = nullptr;
    WhenShown<FormView>([&](FormView& view) {
        // A plain pointer is enough: the act runs on the thread that also reads it at the end.
        shownOn = QThread::currentThread();
        view.ok->click();
    });
    std::thread worker([&] {
        result = IDialogHost::Current().RunModal(dlg);
        done = true;
    });
    // This thread has to keep handling events, because the worker's dialog is shown and answered
    // here; blocking in join at once would leave the worker waiting.
    QEventLoop loop;
    while (!done.load())
        loop.processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(result.load(), kResultOk);
    EXPECT_EQ(shownOn, uiThread);

    // A dialog without a window of its own is cancelled as the silent host would.
    struct Unknown : CDialogModel {
        // The fixture registers a window for id 990 only, so the host finds none for 991.
        Unknown() : CDialogModel(991, u"Unknown") {}
    } unknown;
    EXPECT_EQ(unknown.DoModal(), kResultCancel);
}

TEST(DialogBinder, RectanglesKeepTheirEdges)
{
    // The dialog rectangle holds edges, so its size is 110 - 10 = 100 by 70 - 20 = 50.
    // QRect::right() gives 109 for the same area, which is why the edges must be worked out from
    // position and size.
    const DialogRect rect{10, 20, 110, 70};
    EXPECT_EQ(CDialogBinder::ToQRect(rect), QRect(10, 20, 100, 50));
    EXPECT_EQ(CDialogBinder::ToDialogRect(QRect(10, 20, 100, 50)), rect);
}

// Two list boxes: one of a single selection that the object follows into the other, one of
// several selections.
class BoxesDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 991;
    static constexpr int kIdOne = 1200;
    static constexpr int kIdMany = 1201;

    BoxesDlg() : CDialogModel(kTemplateId, u"Boxes")
    {
        AddControl(kIdOne, DialogControlKind::List);
        AddControl(kIdMany, DialogControlKind::List).multiSelect = true;
        AddControl(kIdOk, DialogControlKind::Button, u"OK");
    }
    std::vector<int> Many() const { return ControlState(kIdMany)->selections; }

protected:
    void OnInitDialog() override
    {
        // Both lists get the same three rows, so a selection can be carried from one to the other
        // by index.
        for (const int id : {kIdOne, kIdMany}) {
            for (const char16_t* text : {u"a", u"b", u"c"})
                AddListItem(id, text);
        }
        SetSelection(kIdOne, 2);
        SetSelections(kIdMany, {0, 2});
    }
    // Replaces the selections of the second list with the row chosen in the first. A change in the
    // second list is left alone, so the user can widen it afterwards.
    void OnSelChange(int id) override
    {
        if (id == kIdOne)
            SetSelections(kIdMany, {Selection(kIdOne)});
    }
};

TEST(DialogBinder, ListBoxesCarryOneOrSeveralSelectionsBothWays)
{
    CUiDialogHost host;
    host.Register(BoxesDlg::kTemplateId, [](CDialogModel& model, QWidget* parent) {
        struct View : CDialogView {
            View(CDialogModel& m, QWidget* p) : CDialogView(m, p)
            {
                AddListBox(BoxesDlg::kIdOne);
                AddListBox(BoxesDlg::kIdMany);
                AddButton(BoxesDlg::kIdOk, "OK");
            }
        };
        return std::make_unique<View>(model, parent);
    });
    IDialogHost::SetCurrent(&host);
    BoxesDlg dlg;
    WhenShown<CDialogView>([&](CDialogView& view) {
        auto* one = qobject_cast<QListWidget*>(view.Control(BoxesDlg::kIdOne));
        auto* many = qobject_cast<QListWidget*>(view.Control(BoxesDlg::kIdMany));
        ASSERT_NE(one, nullptr);
        ASSERT_NE(many, nullptr);
        // Goes through the rows from the top, so the result is in ascending order whatever the
        // order of selecting.
        const auto selected = [](const QListWidget& box) {
            std::vector<int> rows;
            for (int i = 0; i < box.count(); ++i) {
                if (box.item(i)->isSelected())
                    rows.push_back(i);
            }
            return rows;
        };
        EXPECT_EQ(one->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(many->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(selected(*one), std::vector<int>{2});
        EXPECT_EQ(selected(*many), (std::vector<int>{0, 2}));
        // The user's row reaches the object, and what the object does with it is shown.
        one->setCurrentRow(1);
        EXPECT_EQ(selected(*many), std::vector<int>{1});
        // Row 2 joins row 1, which came from the first list, so the object ends with 1 and 2.
        many->item(2)->setSelected(true);
        EXPECT_EQ(dlg.Many(), (std::vector<int>{1, 2}));
        qobject_cast<QAbstractButton*>(view.Control(BoxesDlg::kIdOk))->click();
    });
    EXPECT_EQ(dlg.DoModal(), kResultOk);
    // The selections stay in the dialog object after its window has closed.
    EXPECT_EQ(dlg.Many(), (std::vector<int>{1, 2}));
    // The host is local to this test, so the global pointer must be cleared before it goes out of
    // scope.
    IDialogHost::SetCurrent(nullptr);
}

} // namespace
