// The windows of the logic page's dialogs, run through the program's dialog host: each control
// has its widget, the user's acts on the widgets reach the dialog object, and the list boxes of
// the IO dialog carry several selections both ways. The IO dialog opens from a click on the page.

#include "app/view/ui/LogicDialogViews.h"

#include "../../groups/LogicFixture.h"
#include "../../groups/LogicTestSupport.h"

#include "common/ui/DialogView.h"
#include "common/ui/UiDialogHost.h"
#include "groups/LogicFunctionDlg.h"
#include "groups/LogicInfoDlg.h"
#include "groups/LogicIoDlg.h"
#include "groups/LogicPropertiesDlg.h"
#include "model/PageView.h"
#include "platform/RecordingCanvas.h"

#include "ModalWindowScript.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// S opens and E closes the program lists below, so a one-gate program fits on one line.
constexpr int32_t S = kLogicBlockStart;
constexpr int32_t E = kLogicProgramEnd;

// A missing control, or one of another widget class, gives null and a failure that names the id.
// EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value.
template <class Widget>
Widget* Find(CDialogView& view, int id)
{
    auto* widget = qobject_cast<Widget*>(view.Control(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

void Click(CDialogView& view, int id)
{
    // Looked up as QAbstractButton, so the same helper presses push buttons and toggles check
    // boxes.
    if (auto* button = Find<QAbstractButton>(view, id))
        button->click();
}

// Rows selected as the user does with Ctrl held: each one added to what is selected.
void SelectRows(QListWidget& box, const std::vector<int>& rows)
{
    // Starts from an empty selection, so the result is exactly the given rows and nothing left
    // over from an earlier step.
    box.clearSelection();
    for (int row : rows) {
        // Guards the null that item() returns past the end. ASSERT leaves only this helper; the
        // calling test runs on with the rows selected so far.
        ASSERT_LT(row, box.count());
        box.item(row)->setSelected(true);
    }
}

// Walks the rows from the top, so the result is in ascending order whatever the order of selection
// was.
std::vector<int> SelectedRows(const QListWidget& box)
{
    std::vector<int> rows;
    for (int i = 0; i < box.count(); ++i) {
        if (box.item(i)->isSelected())
            rows.push_back(i);
    }
    return rows;
}

// The entries, separated by "; ".
std::string Texts(const QListWidget& box)
{
    // One joined string lets a single comparison check the number, the order and the wording of
    // the entries.
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.push_back(box.item(i)->text());
    return texts.join("; ").toStdString();
}

void ExpectEveryControlShown(CDialogView& view, const CDialogModel& dialog)
{
    EXPECT_EQ(view.windowTitle().toStdU16String(), dialog.Caption());
    for (const int id : dialog.ControlIds())
        EXPECT_NE(view.Control(id), nullptr) << id;
}

// The logic fixture with the program's dialog host put in place: a dialog the page opens gets its
// real window, which a WhenShown script then works. The constructor builds the model and draws it
// once, so tests can read a gate's layout straight away.
struct LogicWindows : LogicFixture {
    explicit LogicWindows(const std::vector<int32_t>& code)
    {
        RegisterLogicDialogViews(dialogs);
        IDialogHost::SetCurrent(&dialogs);
        // Connected before the model is built, so the gate of the one-gate programs starts with T1
        // as its output. The output window's test relies on this when it finds T1 already chosen.
        matrix->SetRowConnections(Row("OMC_Out1"), {&Output("T1")});
        SetProgram(code);
        logic->BuildModel();
        Settle();
        Draw();
    }
    // The host is a member, destroyed after this body has run, so the current pointer is cleared
    // while the host still exists.
    ~LogicWindows() { IDialogHost::SetCurrent(nullptr); }
    // Lays the page out as the view does before the mouse reaches it.
    void Draw()
    {
        PageViewState view;
        // The recording canvas stands in for a screen; the drawing is done here for the layout it
        // leaves in the gates.
        platform::CRecordingCanvas dc;
        PageContext page{dc, view};
        logic->Draw(page);
    }
    void Click(platform::Point p)
    {
        // A press that has already run a dialog must not be followed by the click, or one act of
        // the mouse could open a second dialog and wait for a script that is not there.
        if (!logic->OnLButtonDown(p.x, p.y).dialogRan)
            logic->OnClick(p.x, p.y);
        // The dialog may have changed the gate, so the layout is made anew for the next point a
        // test computes.
        Draw();
    }
    CLogicGate& Gate(int block, int slot) { return *logic->Block(block)->Gate(slot); }

    CUiDialogHost dialogs;
};

} // namespace

TEST(LogicDialogViews, EachMenuButtonEndsTheMenuWithItsOperation)
{
    LogicWindows f({S, 0, kLogicAnd, 0, 0, 0, E});
    using D = CLogicFunctionDlg;
    // Each button with the operation it must leave in the dialog and the value DoModal must
    // return. Four of them end with OK and differ only in the operation; Cancel alone returns the
    // cancel id.
    const struct {
        int button;
        int operation;
        int result;
    } cases[] = {
        {D::kIdEdit, D::kEditProperties, D::kIdOk},   {D::kIdDelete, D::kDeleteGate, D::kIdOk},
        {D::kIdInputs, D::kSelectInputs, D::kIdOk},   {D::kIdOutputs, D::kSelectOutputs, D::kIdOk},
        {D::kIdCancel, D::kCancelled, D::kIdCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        D menu;
        // The script is set up before DoModal, because DoModal does not return until the window
        // has been closed by the click inside the script.
        WhenShown<CDialogView>([&](CDialogView& view) {
            ExpectEveryControlShown(view, menu);
            EXPECT_EQ(Find<QLabel>(view, D::kIdPrompt)->text(), "Select operation:");
            Click(view, c.button);
        });
        EXPECT_EQ(menu.DoModal(), c.result);
        EXPECT_EQ(menu.GetOperation(), c.operation);
    }
}

TEST(LogicDialogViews, ThePropertiesWindowEditsTheGate)
{
    LogicWindows f({S, 0, kLogicAnd, 0, 0, 0, E});
    CLogicGate& gate = f.Gate(0, 0);
    ASSERT_NE(gate.info, nullptr);
    using D = CLogicPropertiesDlg;
    D dialog(gate);
    WhenShown<CDialogView>([&](CDialogView& view) {
        ExpectEveryControlShown(view, dialog);
        auto* type = Find<QComboBox>(view, D::kIdType);
        EXPECT_EQ(type->count(), 10);
        EXPECT_EQ(type->currentText(), "AND");
        auto* count = Find<QLineEdit>(view, D::kIdCount);
        // An AND gate has no use for the count, so its field starts disabled; the change of type
        // below must enable it.
        EXPECT_FALSE(count->isEnabled());
        // Choosing CT from the drop-down list enables the count setting.
        type->setCurrentIndex(9);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test sends
        // the signal itself.
        Q_EMIT type->activated(9);
        EXPECT_TRUE(count->isEnabled());
        // Empties the field first, so that the typed text replaces the old value instead of being
        // added to it.
        count->selectAll();
        count->del();
        TypeInto(count, "7");
        auto* ton = Find<QLineEdit>(view, D::kIdTon);
        ton->selectAll();
        ton->del();
        TypeInto(ton, "2500ms");
        Click(view, D::kIdInverted);
        EXPECT_TRUE(Find<QAbstractButton>(view, D::kIdInverted)->isChecked());
        // Info on: the text is typed and its characters counted.
        if (!Find<QAbstractButton>(view, D::kIdInfoEnable)->isChecked())
            Click(view, D::kIdInfoEnable);
        auto* info = Find<QLineEdit>(view, D::kIdInfoText);
        EXPECT_TRUE(info->isEnabled());
        EXPECT_EQ(info->maxLength(), CLogicInfoDlg::kMaxChars);
        info->selectAll();
        info->del();
        TypeInto(info, "Trip");
        // The limit is 60 characters: the four of "Trip" leave 56.
        EXPECT_EQ(Find<QLabel>(view, D::kIdCharsLeft)->text(), "Characters left: 56");
        Click(view, D::kIdOk);
    });
    EXPECT_EQ(dialog.DoModal(), D::kIdOk);
    // The edits seen in the gate: the type is CT, "2500ms" has become 2500, the count shows as n7
    // and the inversion as inv. The output T1, which the window did not touch, is still there.
    EXPECT_EQ(DescribeGate(gate), "CT 0/2500 m0 n7 inv () () -> T1 lo1");
    EXPECT_TRUE(gate.info->IsEnabled());
    EXPECT_EQ(gate.info->Text(), "Trip");
}

TEST(LogicDialogViews, UncheckingInfoEmptiesItsTextInTheWindow)
{
    LogicWindows f({S, 0, kLogicAnd, 0, 0, 0, E});
    CLogicGate& gate = f.Gate(0, 0);
    ASSERT_NE(gate.info, nullptr);
    // Set before the dialog is made, so the window opens with info on and "Start" in the field: 60
    // less 5 leaves 55.
    gate.info->SetEnabledText(true, "Start");
    using D = CLogicPropertiesDlg;
    D dialog(gate);
    WhenShown<CDialogView>([&](CDialogView& view) {
        auto* info = Find<QLineEdit>(view, D::kIdInfoText);
        EXPECT_EQ(info->text(), "Start");
        EXPECT_EQ(Find<QLabel>(view, D::kIdCharsLeft)->text(), "Characters left: 55");
        Click(view, D::kIdInfoEnable);
        EXPECT_EQ(info->text(), "");
        EXPECT_FALSE(info->isEnabled());
        // With info off the label is blank; it does not go back to showing all 60 characters as
        // free.
        EXPECT_EQ(Find<QLabel>(view, D::kIdCharsLeft)->text(), "");
        Click(view, D::kIdOk);
    });
    EXPECT_EQ(dialog.DoModal(), D::kIdOk);
    EXPECT_FALSE(gate.info->IsEnabled());
}

TEST(LogicDialogViews, TheInfoWindowCountsWhatIsTyped)
{
    LogicWindows f({S, 0, kLogicAnd, 0, 0, 0, E});
    using D = CLogicInfoDlg;
    // The same typing is ended once with OK and once with Cancel. OK keeps the new text, Cancel
    // leaves "Old" in the dialog.
    for (const auto& [typed, result, kept] : {std::tuple{"Alarm 2", D::kIdOk, "Alarm 2"},
                                              std::tuple{"Alarm 2", D::kIdCancel, "Old"}}) {
        SCOPED_TRACE(result);
        D dialog;
        dialog.SetText("Old");
        // The structured bindings are copied into captures of their own, since a C++17 lambda
        // cannot capture the bindings themselves.
        WhenShown<CDialogView>([&, typed = typed, result = result](CDialogView& view) {
            ExpectEveryControlShown(view, dialog);
            auto* label = Find<QLabel>(view, D::kIdCharsLeft);
            EXPECT_EQ(label->text(), "Characters left: 57");
            auto* edit = Find<QLineEdit>(view, D::kIdText);
            edit->selectAll();
            edit->del();
            TypeInto(edit, typed);
            EXPECT_EQ(label->text(), "Characters left: 53");
            // The edit takes no more than the dialog allows.
            TypeInto(edit, QString(70, 'x'));
            // "Alarm 2" takes 7 of the 60 places, so 53 of the 70 typed letters fit and the rest
            // are dropped.
            EXPECT_EQ(edit->text().size(), D::kMaxChars);
            EXPECT_EQ(label->text(), "Characters left: 0");
            edit->setText(typed);
            // QLineEdit does not emit textEdited for setText, so the signal is sent by hand to let
            // the dialog hear of the shortened text.
            Q_EMIT edit->textEdited(edit->text());
            Click(view, result);
        });
        EXPECT_EQ(dialog.DoModal(), result);
        EXPECT_EQ(dialog.GetText(), kept);
    }
}

TEST(LogicDialogViews, TheOutputWindowAddsAndRemovesSeveralAtOnce)
{
    LogicWindows f({S, 0, kLogicAnd, 0, 0, 0, E});
    const CLogicGate& gate = f.Gate(0, 0);
    // A point just left of the gate's output point, taken from the layout of the fixture's first
    // drawing; a click there opens the output dialog.
    const platform::Point end{gate.layout.outputPoint.x - 5, gate.layout.inputOrigin.y};
    using D = CLogicIoDlg;
    WhenShown<CDialogView>([&](CDialogView& view) {
        // The page creates this dialog itself, so the test reaches the dialog object through the
        // view's model.
        ExpectEveryControlShown(view, view.Model());
        EXPECT_EQ(Find<QLabel>(view, D::kIdAvailableLabel)->text(), "Outputs available");
        auto* available = Find<QListWidget>(view, D::kIdAvailable);
        auto* selected = Find<QListWidget>(view, D::kIdSelected);
        EXPECT_EQ(available->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(selected->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(Texts(*available), "Output T1; Output T2; Output T3; Output T4; Output L1; Output L2");
        EXPECT_EQ(Texts(*selected), "Output T1");
        // T1 (already chosen), T3 and L1 added: each once, and the left list is deselected.
        SelectRows(*available, {0, 2, 4});
        // The selection has reached the dialog object before any button is pressed, and Add works
        // from it.
        EXPECT_EQ(view.Model().ControlState(D::kIdAvailable)->selections, (std::vector<int>{0, 2, 4}));
        Click(view, D::kIdAdd);
        EXPECT_TRUE(SelectedRows(*available).empty());
        EXPECT_EQ(Texts(*selected), "Output T1; Output T3; Output L1");
        // T1 and T3 removed.
        SelectRows(*selected, {0, 1});
        Click(view, D::kIdRemove);
        // Both rows go as they were numbered when selected. Taking out row 0 first moves T3 from
        // row 1 to row 0 and L1 to row 1, so removal by stale numbers would take L1 and leave T3.
        EXPECT_EQ(Texts(*selected), "Output L1");
        EXPECT_TRUE(SelectedRows(*selected).empty());
        Click(view, D::kIdOk);
    });
    f.logic->OnLButtonDown(end.x, end.y);
    f.logic->OnClick(end.x, end.y);
    // The page's gate now drives L1 alone: the list left in the window replaced the old T1 rather
    // than being added to it.
    EXPECT_EQ(DescribeModel(*f.logic), "AND 0/0 m0 () -> L1 lo1");
    EXPECT_TRUE(f.host.Messages().empty());
}

TEST(LogicDialogViews, ASignalChoiceLongerThanTheGroupIsCutWithAMessage)
{
    LogicWindows f({S, 0, kLogicAnd, 0, 0, 0, E});
    const CLogicGate& gate = f.Gate(0, 0);
    const platform::Point group{gate.layout.rect.left - 10, gate.layout.rect.top + 30};
    using D = CLogicIoDlg;
    WhenShown<CDialogView>([&](CDialogView& view) {
        EXPECT_EQ(Find<QLabel>(view, D::kIdSelectedLabel)->text(), "Selected input signals");
        auto* available = Find<QListWidget>(view, D::kIdAvailable);
        std::vector<int> all;
        for (int i = 0; i < available->count(); ++i)
            all.push_back(i);
        // The list must offer more signals than a gate holds, or the cut would not be put to the
        // test.
        ASSERT_GT(all.size(), static_cast<std::size_t>(CLogicGate::kMaxSignals));
        available->selectAll();
        Click(view, D::kIdAdd);
        // The window itself takes the whole choice; the cut comes only after OK, when the gate is
        // filled.
        EXPECT_EQ(Find<QListWidget>(view, D::kIdSelected)->count(), available->count());
        Click(view, D::kIdOk);
    });
    f.Click(group);
    const std::vector<CParameter*>& signals = f.Gate(0, 0).Input(0).signals;
    ASSERT_EQ(signals.size(), static_cast<std::size_t>(CLogicGate::kMaxSignals));
    EXPECT_EQ(signals.front()->GetName(), "OMC_Sig1");
    ASSERT_EQ(f.host.Messages().size(), 1u);
    EXPECT_EQ(f.host.Messages()[0].text, "The function holds only the first 16 of the selected items.");
    // What the page shows is what the items hold.
    const std::string shown = DescribeModel(*f.logic);
    // Builds the model anew from the stored program. A cut made only in the gates on the page
    // would show here as a different description.
    f.logic->BuildModel();
    EXPECT_EQ(DescribeModel(*f.logic), shown);
}
