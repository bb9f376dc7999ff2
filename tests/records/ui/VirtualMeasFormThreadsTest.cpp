// The virtual measurement form over its state: the rows the worker read from the simulated relay,
// their texts and colours after the sliders moved, the control states, and the pane width in the
// parameter row's splitter.

#include "VirtualMeasTestSupport.h"

#include "records/ui/VirtualMeasForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTest>

namespace {

// The tests work the form through its child controls, found by their controlId property, and
// compare what it shows with the state in CVirtualMeas. A change made in a control goes to that
// state and a worker, and the form catches up when events are processed, so a test settles before
// it reads texts, colours or enabled states. The splitter test needs no relay and checks only the
// pane's width. A missing control is reported as a failure and comes back as null.
template <typename Control>
Control* ById(QWidget& form, int id)
{
    for (Control* c : form.findChildren<Control*>()) {
        if (c->property("controlId").toInt() == id)
            return c;
    }
    ADD_FAILURE() << "no control " << id;
    return nullptr;
}

class VirtualMeasFormThreadsTest : public VirtualMeasRelayTest {
protected:
    // The order matters: the worker has to finish first, so that the updates it leaves for the
    // form are handled by the event loop run afterwards.
    void Settle()
    {
        WaitIdle();
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(VirtualMeasFormThreadsTest, RowsTextsColoursAndStates)
{
    Start();
    CVirtualMeasForm form(vm);
    form.resize(420, 900);
    form.show();
    auto* enable = ById<QCheckBox>(form, CVirtualMeasForm::kEnableId);
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->text(), "Enable virtual measurement");
    EXPECT_FALSE(enable->isEnabled());  // until connected
    EXPECT_EQ(ById<QTabBar>(form, CVirtualMeasForm::kTabId)->count(), 5);
    auto* cycles = ById<QLineEdit>(form, CVirtualMeasForm::kCyclesId);
    auto* go = ById<QPushButton>(form, CVirtualMeasForm::kGoId);
    EXPECT_EQ(cycles->text(), "0");
    EXPECT_EQ(ById<QLineEdit>(form, CVirtualMeasForm::kFrequencyId)->text(), "50.000 Hz");
    EXPECT_EQ(ById<QLineEdit>(form, CVirtualMeasForm::kRepeatsId)->text(), "1");

    vm.Enable(event, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(enable->isEnabled());
    enable->click();
    Settle();
    EXPECT_TRUE(vm.IsEnabled());
    // Row numbers depend on what the relay reports, so they are looked up by name.
    const int il1 = Row("IL1");
    const int il2 = Row("IL2");
    EXPECT_EQ(form.Row(il1).label->text(), "IL1");
    EXPECT_TRUE(form.Row(il1).label->isVisible());
    EXPECT_FALSE(form.Row(16).label->isVisible());  // no row there
    EXPECT_EQ(form.Row(il1).amplitudeText->text(), "0.00 A");
    EXPECT_EQ(form.Row(il2).angleText->text(), "-120");
    // The first device row sits one row lower than the limit rows go on.
    EXPECT_EQ(form.Row(il1).label->y() - form.Row(il1 - 1).label->y(), 60);
    EXPECT_FALSE(form.Row(il1).amplitude->isEnabled());  // no cycles yet
    EXPECT_FALSE(go->isEnabled());

    // One slider step is 0.002 A here: 250000 steps make 500.00 A and 1000 steps make 2.00 A. The
    // two values lie far apart to bring out both colours.
    form.Row(il1).amplitude->setValue(250000);
    form.Row(il2).amplitude->setValue(1000);
    Settle();
    EXPECT_EQ(form.Row(il1).amplitudeText->text(), "500.00 A");
    EXPECT_TRUE(form.Row(il1).amplitudeText->styleSheet().contains("255,160,128"));  // coarse
    EXPECT_EQ(form.Row(il2).amplitudeText->text(), "2.00 A");
    EXPECT_TRUE(form.Row(il2).amplitudeText->styleSheet().contains("128,255,128"));
    // A slider that was not moved leaves its text without any colour.
    EXPECT_EQ(form.Row(Row("IL3")).amplitudeText->styleSheet(), "");

    QTest::keyClicks(cycles, "2");  // "02"
    Settle();
    EXPECT_TRUE(go->isEnabled());
    EXPECT_TRUE(form.Row(il1).amplitude->isEnabled());
    EXPECT_FALSE(ById<QPushButton>(form, CVirtualMeasForm::kRunSequenceId)->isEnabled());  // one slot with cycles

    // A record as the source sets the cycles to 1 and locks the edit, replacing the 2 typed
    // before.
    vm.SetPlaybackRecord(u"Trip I> L1 2020-12-15", 0);
    Settle();
    auto* source = ById<QLineEdit>(form, CVirtualMeasForm::kSourceTextId);
    EXPECT_TRUE(source->isVisible());
    EXPECT_EQ(source->text(), "Trip I> L1 2020-12-15");
    EXPECT_TRUE(ById<QPushButton>(form, CVirtualMeasForm::kControlModeId)->isEnabled());
    EXPECT_EQ(cycles->text(), "1");
    EXPECT_FALSE(cycles->isEnabled());

    vm.OnDisconnect();
    Settle();
    EXPECT_FALSE(enable->isEnabled());
    // The link's loss also takes the tick away, not just the use of the box.
    EXPECT_FALSE(enable->isChecked());
}

TEST(VirtualMeasForm, FitsItsPaneWidthInTheSplitter)
{
    CVirtualMeas vm;
    QSplitter splitter(Qt::Horizontal);
    auto* parameters = new QWidget(&splitter);
    auto* form = new CVirtualMeasForm(vm, &splitter);
    splitter.addWidget(parameters);
    splitter.addWidget(form);
    // A handle of one pixel in a width of 1201 leaves 1200 for the two panes together.
    splitter.setHandleWidth(1);
    splitter.resize(1201, 400);
    splitter.show();
    QApplication::processEvents();
    const int together = splitter.sizes()[0] + splitter.sizes()[1];
    ASSERT_EQ(together, 1200);
    // A width of 100 is kept, while 10 and 400 are both replaced by 180.
    const struct {
        int start, fitted;
    } off[] = {{100, 100}, {10, 180}, {400, 180}};
    for (const auto& c : off) {
        splitter.setSizes({together - c.start, c.start});
        // Called on the state object, not on the form: the request has to find its way to the form
        // and the splitter around it.
        vm.FitPaneWidth();
        EXPECT_EQ(splitter.sizes()[1], c.fitted) << c.start;
        // The other pane takes up the difference, so 180 for the form leaves 1020.
        EXPECT_EQ(splitter.sizes()[0], together - c.fitted);
    }
}
