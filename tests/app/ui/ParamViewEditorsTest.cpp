// The parameter view's two real editors: the edit box and the drop-down list placed where the
// editing logic says, taking Enter and Escape, losing their text with the focus, and the view
// installed as the page's editor while it exists.

#include "app/view/ui/EditorList.h"
#include "app/view/ui/ParamView.h"

#include "../../model/PageFixtures.h"
#include "../EditorTestSupport.h"
#include "../ViewDocument.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test puts up one of the view's editors with BeginEdit, drives it with simulated keys, a
// focus change or the list's popup, and then reads the result from the parameter itself. SetUp
// gives every fixture test a fresh group with a number, Pickup at 1.20, and a three-choice
// enumeration, Curve at DT. An edit ends either by writing the value or by dropping what was
// entered, and in both cases the editor must be hidden and IsEditing false.
class ParamViewEditors : public ::testing::Test {
protected:
    // The focus checks need an active window, because Qt reports hasFocus only inside one; hence
    // the wait at the end.
    void SetUp() override
    {
        group = document.device.AddGroup(MakeGroup("Prot", "Protection"));
        pickup = &AddValueItem(*group, "Pickup", "RANGE 0.05 40.00", "1.20");
        curve = &AddValueItem(*group, "Curve", "ENUM DT NI VI", "DT");
        view.SetDocument(&document);
        view.resize(560, 300);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    // Declared before the view, so destroyed after it: the view works on the document by pointer.
    // The group and both parameters belong to the document, and the raw pointers below only refer
    // into it.
    CTestViewDocument document;
    CParamGroup* group = nullptr;
    CParameter* pickup = nullptr;
    CParameter* curve = nullptr;
    CParamView view;
};

} // namespace

TEST_F(ParamViewEditors, TheEditBoxSitsOverTheValueAndEnterCommitsIt)
{
    EXPECT_EQ(&shell::IPageEditor::Current(), &view);
    view.BeginEdit(group, pickup, 0, 420, 55, -1);
    QLineEdit& box = view.EditBox();
    ASSERT_TRUE(box.isVisible());
    const EditorRect& place = view.Editor().EditPlace();
    EXPECT_EQ(box.geometry(), QRect(place.x, place.y, place.width, place.height));
    // The box's own font decides its height: one line and a half, and two pixels.
    const int h = box.fontMetrics().height();
    // The division is by integers: a font 17 high gives 17 + 8 + 2 = 27.
    EXPECT_EQ(place.height, h + h / 2 + 2);
    EXPECT_EQ(place.x + place.width, 420);
    EXPECT_EQ(box.text(), "1.20");
    // The whole text starts selected, so the keys typed below replace it; otherwise 2.5 would be
    // added to 1.20.
    EXPECT_EQ(box.selectedText(), "1.20");
    EXPECT_EQ(box.maxLength(), 129);
    EXPECT_EQ(box.alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(box.hasFocus());

    QTest::keyClicks(&box, "2.5");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(view.IsEditing());
    EXPECT_EQ(pickup->GetValue(0), u"2.5");
    EXPECT_TRUE(pickup->TestWriteFlags(kWriteChanged));
    EXPECT_TRUE(view.hasFocus()) << "the focus goes back to the page";
}

TEST_F(ParamViewEditors, EscapeAndTheFocusLostDiscardTheTypedText)
{
    // Both rounds can start from 1.20 only because neither way of leaving writes the value.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "focus lost");
        view.BeginEdit(group, pickup, 0, 420, 55, -1);
        QLineEdit& box = view.EditBox();
        ASSERT_TRUE(box.hasFocus());
        QTest::keyClicks(&box, "9");
        if (escape)
            QTest::keyClick(&box, Qt::Key_Escape);
        else
            view.setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        EXPECT_FALSE(box.isVisible());
        EXPECT_FALSE(view.IsEditing());
        EXPECT_EQ(pickup->GetValue(0), u"1.20");
        EXPECT_FALSE(view.IsBusy());
    }
}

TEST_F(ParamViewEditors, TheListOffersTheChoicesAndCommitsWhenItClosesUp)
{
    view.BeginEdit(group, curve, 0, 420, 55, -1);
    CEditorList& list = view.EditList();
    ASSERT_TRUE(list.isVisible());
    EXPECT_FALSE(view.EditBox().isVisible());
    // The right edge is again the 420 passed in, 320 + 100, while the top lies one pixel below the
    // 55 passed in.
    EXPECT_EQ(list.geometry(), QRect(320, 56, 100, 20));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.itemText(2), "VI");
    EXPECT_EQ(list.currentIndex(), 0);

    // Choosing moves the selection; the list closing up takes it.
    list.setCurrentIndex(2);
    EXPECT_EQ(curve->GetValue(0), u"DT");
    list.showPopup();
    list.hidePopup();
    QApplication::processEvents();
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(curve->GetValue(0), u"VI");
    EXPECT_EQ(curve->GetChoiceIndex(), 2);

    // Enter takes the selection at once, Escape leaves the value.
    view.BeginEdit(group, curve, 0, 420, 55, -1);
    // Index 1 is NI, so a commit by mistake would show as a change from VI.
    list.setCurrentIndex(1);
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_FALSE(view.IsEditing());
    EXPECT_EQ(curve->GetValue(0), u"VI");
    view.BeginEdit(group, curve, 0, 420, 55, -1);
    list.setCurrentIndex(1);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_FALSE(view.IsEditing());
    EXPECT_EQ(curve->GetValue(0), u"NI");
}

// Without the fixture, whose own view would already be installed and hide the state before and
// after.
TEST(ParamViewEditorSeam, TheViewIsThePageEditorWhileItExists)
{
    EXPECT_FALSE(shell::IPageEditor::Current().IsAvailable());
    {
        CParamView view;
        EXPECT_TRUE(shell::IPageEditor::Current().IsAvailable());
    }
    EXPECT_FALSE(shell::IPageEditor::Current().IsAvailable());
}
