#include "common/ProgressLogDlg.h"
#include "common/ui/ProgressLogView.h"
#include "common/ui/UiHost.h"

#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/ui/UiPump.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class ProgressView : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.resize(800, 600);
        main.show();
        host.SetMainWindow(&main);
        IHost::SetCurrent(&host);
    }
    void TearDown() override { IHost::SetCurrent(nullptr); }

    // Runs the queued work, deferred deletions included, as the event loop would.
    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    CProgressLogView* View(const CProgressLogDlg& d) { return host.ViewOf(d.State().get()); }

    QMainWindow main;
    CUiHost host;
};

} // namespace

TEST_F(ProgressView, ShowsWhatTheOperationWrites)
{
    CProgressLogDlg dlg;
    dlg.Create();
    dlg.SetLanguage(1);
    dlg.ClearLog();
    dlg.SetOperation(19, "COM3");
    dlg.EnableStop(true);
    dlg.SetRange(0, 10);
    dlg.SetPos(4);
    dlg.AddLine("one");
    dlg.AddLine("two");
    Settle();

    CProgressLogView* view = View(dlg);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), "Sarjaliikenne COM3");
    EXPECT_EQ(view->Title(), "Muodostetaan yhteys");
    EXPECT_EQ(view->LogList()->count(), 3);
    EXPECT_TRUE(view->LogList()->item(2)->text().endsWith(" - two"));
    EXPECT_EQ(view->UpperBar()->value(), 4);
    EXPECT_EQ(view->Button(CProgressLogState::kStopButton)->text(), QString::fromUtf8("Keskeytä"));
    EXPECT_TRUE(view->Button(CProgressLogState::kStopButton)->isEnabled());
    EXPECT_FALSE(view->Button(CProgressLogState::kCloseButton)->isEnabled());
    EXPECT_EQ(view->Button(CProgressLogState::kStopButton)->property("controlId").toInt(), 1010);
    // Centred on the main window.
    EXPECT_NEAR(view->geometry().center().x(), main.geometry().center().x(), 2);

    dlg.ClearLog();
    Settle();
    EXPECT_EQ(view->LogList()->count(), 1);
}

TEST_F(ProgressView, StopSetsTheCancelFlagAndCloseTakesTheWindowDown)
{
    CProgressLogDlg dlg;
    dlg.Create();
    dlg.ClearLog();
    dlg.EnableStop(true);
    Settle();
    CProgressLogView* view = View(dlg);
    ASSERT_NE(view, nullptr);
    view->Button(CProgressLogState::kStopButton)->click();
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_TRUE(dlg.IsCreated());

    dlg.ClearCancel();
    dlg.AddLine("done");
    dlg.EnableStop(false);
    dlg.EnableClose(true);
    Settle();
    EXPECT_TRUE(view->Button(CProgressLogState::kSaveButton)->isEnabled());
    view->Button(CProgressLogState::kCloseButton)->click();
    Settle();
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_FALSE(dlg.IsCreated());
    EXPECT_EQ(View(dlg), nullptr);
    dlg.AddLine("after the window went");  // does nothing, and nothing breaks
}

TEST_F(ProgressView, TheDialogMayGoBeforeItsWindow)
{
    {
        CProgressLogDlg dlg;
        dlg.Create();
        dlg.AddLine("x");
    }
    Settle();  // the queued show and close arrive after the dialog is gone
    SUCCEED();
}

TEST_F(ProgressView, BarsShowTheirRangeInTheirOwnColours)
{
    CProgressLogDlg dlg;
    dlg.Create();
    dlg.ClearLog();
    dlg.SetRange(0, 40000);
    dlg.SetPos(20000);
    dlg.SetSubRange(0, 100);
    dlg.SetSubPos(50);
    Settle();
    CProgressLogView* view = View(dlg);
    ASSERT_NE(view, nullptr);
    // A range past 32767 is a range, not the busy indicator of an empty one.
    EXPECT_EQ(view->UpperBar()->maximum(), 40000);
    EXPECT_EQ(view->UpperBar()->value(), 20000);

    const QColor bar(0x3D, 0xCD, 0x58);
    const QColor background(0x9F, 0xA0, 0xA4);
    for (QProgressBar* b : {view->UpperBar(), view->LowerBar()}) {
        const QImage image = b->grab().toImage();
        const int y = image.height() / 2;
        EXPECT_EQ(QColor(image.pixel(image.width() / 4, y)), bar) << b->property("controlId").toInt();
        EXPECT_EQ(QColor(image.pixel(image.width() * 3 / 4, y)), background) << b->property("controlId").toInt();
    }
}

// Close Window leaves the old window queued for deletion; the next Create used to show that one,
// which then went, leaving no window and no Stop.
TEST_F(ProgressView, CreatedAgainRightAfterCloseWindowItShowsANewWindow)
{
    CProgressLogDlg dlg;
    dlg.Create();
    dlg.ClearLog();
    dlg.AddLine("first run");
    dlg.EnableClose(true);
    Settle();
    CProgressLogView* first = View(dlg);
    ASSERT_NE(first, nullptr);
    first->Button(CProgressLogState::kCloseButton)->click();

    dlg.Create();  // before the event loop turns
    dlg.ClearLog();
    dlg.EnableStop(true);
    Settle();
    dlg.AddLine("second run");
    Settle();
    CProgressLogView* again = View(dlg);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(again->Button(CProgressLogState::kStopButton)->isEnabled());
    // It follows the state on its own: the line added after it appeared is in its list.
    ASSERT_EQ(again->LogList()->count(), 2);
    EXPECT_TRUE(again->LogList()->item(1)->text().endsWith(" - second run"));
    again->Button(CProgressLogState::kStopButton)->click();
    EXPECT_TRUE(dlg.IsCancelled());
}

// A worker thread that owns its own progress window, as the communication worker does: it logs a
// thousand lines and polls the cancel flag while the window stays live on the user-interface thread.
class ProgressViewThreads : public ProgressView {};

TEST_F(ProgressViewThreads, WorkerLogsAThousandLinesAndSeesStop)
{
    platform::CUiPump pump;
    pump.Install(&main);
    std::atomic<bool> logged{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<const CProgressLogState*> state{nullptr};
    std::thread worker([&] {
        CProgressLogDlg dlg;
        dlg.Create();
        dlg.ClearLog();
        dlg.SetOperation(14);
        dlg.EnableStop(true);
        state = dlg.State().get();
        for (int i = 0; i < 1000; ++i)
            dlg.AddLine("line " + std::to_string(i));
        logged = true;
        const uint32_t start = platform::TickCount();
        while (!dlg.IsCancelled() && !platform::TicksElapsed(start, 20000))
            platform::SleepMs(1);
        sawCancel = dlg.IsCancelled();
        dlg.EnableClose(true);
    });

    const uint32_t start = platform::TickCount();
    CProgressLogView* view = nullptr;
    while (!platform::TicksElapsed(start, 20000)) {
        platform::PumpOneMessage();
        if (state.load() != nullptr)
            view = host.ViewOf(state.load());
        if (logged && view != nullptr) {
            view->Refresh();
            if (view->LogList()->count() == 1001)
                break;
        }
        platform::SleepMs(1);
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->LogList()->count(), 1001);
    view->Button(CProgressLogState::kStopButton)->click();
    worker.join();
    EXPECT_TRUE(sawCancel.load());
    Settle();
}
