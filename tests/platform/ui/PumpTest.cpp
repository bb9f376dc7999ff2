/*
 * Checks the pump that keeps the user interface alive during long operations, first with a bare
 * counting hook and then with CUiPump on real Qt windows. The window tests queue events, run pump
 * turns on the test thread and look at what arrived. During a turn the window given to Install
 * gets neither input nor timer events, while its painting and other windows go on. Held-back input
 * is dropped, whereas timers fire later.
 */
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/ui/UiPump.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

// Counts what reaches it.
class Probe : public QWidget {
public:
    using QWidget::QWidget;
    int keys = 0, mouse = 0, paints = 0, closes = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++mouse; }
    void paintEvent(QPaintEvent*) override { ++paints; }
    void closeEvent(QCloseEvent* e) override
    {
        ++closes;
        // Ignoring the event keeps the probe window open after a close request.
        e->ignore();
    }
};

void PostKey(QWidget* to)
{
    // A posted event is only queued, and Qt deletes it after delivery. Nothing reaches the widget
    // until a pump turn or processEvents runs.
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
}

void PostClick(QWidget* to)
{
    const QPointF p(5, 5);
    QCoreApplication::postEvent(
        to, new QMouseEvent(QEvent::MouseButtonPress, p, to->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
}

} // namespace

TEST(Pump, DoesNothingWithoutAHookOrOffTheUiThread)
{
    PumpOneMessage();  // no hook: nothing to call
    int calls = 0;
    InstallPumpHook([&] { ++calls; });
    EXPECT_TRUE(IsUiThread());
    PumpOneMessage();
    // Starts as true, so only the answer from the other thread can make it false.
    std::atomic<bool> otherIsUi{true};
    std::thread other([&] {
        otherIsUi = IsUiThread();
        PumpOneMessage();
        PumpFor(20);  // only sleeps there
    });
    other.join();
    RemovePumpHook();
    // The one call is the PumpOneMessage made on this thread after the hook was installed.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(otherIsUi.load());
    // Without a hook no thread counts as the UI thread, not even the one that had installed it.
    EXPECT_FALSE(IsUiThread());
}

TEST(Pump, PumpForKeepsTurningForItsTime)
{
    int calls = 0;
    InstallPumpHook([&] { ++calls; });
    const uint32_t start = TickCount();
    PumpFor(60);
    RemovePumpHook();
    EXPECT_GE(TicksSince(start), 60u);
    EXPECT_GE(calls, 3);
}

TEST(Pump, MainWindowInputIsHeldBackWhileOtherWindowsGoOn)
{
    QMainWindow main;
    // The main window takes ownership of its central widget, so there is no delete.
    auto* central = new Probe;
    main.setCentralWidget(central);
    main.resize(200, 100);
    main.show();
    Probe progress;  // another top-level window, like the progress window
    progress.resize(100, 50);
    progress.show();
    // Delivers the events of showing the windows first, so that the paint count taken below does
    // not include them by mistake.
    QCoreApplication::processEvents();

    CUiPump pump;
    pump.Install(&main);
    const int paintsBefore = central->paints;

    PostKey(central);
    PostClick(central);
    QCoreApplication::postEvent(&main, new QCloseEvent);
    PostKey(&progress);
    PostClick(&progress);
    central->update();
    PumpOneMessage();
    QCoreApplication::processEvents();  // outside a pump turn nothing is held back any more

    // Still 0 although ordinary event processing has run since the turn, so the input was thrown
    // away and not just put off.
    EXPECT_EQ(central->keys, 0);
    EXPECT_EQ(central->mouse, 0);
    EXPECT_TRUE(main.isVisible());  // the close was discarded
    EXPECT_EQ(progress.keys, 1);
    EXPECT_EQ(progress.mouse, 1);
    // The update asked for a repaint, which is not input and must get through.
    EXPECT_GT(central->paints, paintsBefore);

    // Outside a turn the main window gets its input again.
    PostKey(central);
    QCoreApplication::processEvents();
    EXPECT_EQ(central->keys, 1);
}

TEST(Pump, MainWindowTimersWaitUntilTheOperationEnds)
{
    QMainWindow main;
    main.show();
    CUiPump pump;
    pump.Install(&main);
    int fired = 0;
    // As a child of the main window the timer is held back with it. It is declared after main and
    // so destroyed first, before main could delete it as a child.
    QTimer timer(&main);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(1);
    const uint32_t start = TickCount();
    // A 1 ms timer would come due many times in these 50 ms, so a count of 0 shows that the pump
    // held it back.
    while (!TicksElapsed(start, 50))
        PumpOneMessage();
    EXPECT_EQ(fired, 0);
    // Ordinary event processing lets the timer fire. The limit of 2000 ms is counted from the same
    // start as above.
    while (fired == 0 && !TicksElapsed(start, 2000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GT(fired, 0);
}

TEST(Pump, ProgressWindowButtonStillWorksDuringAPumpedWait)
{
    QMainWindow main;
    main.show();
    QWidget progress;
    auto* stop = new QPushButton("Stop operation", &progress);
    progress.show();
    bool cancelled = false;
    QObject::connect(stop, &QPushButton::clicked, [&] { cancelled = true; });
    CUiPump pump;
    pump.Install(&main);
    // Queued, so the click does not happen here but in a later pump turn, as a user's click during
    // the operation would.
    QMetaObject::invokeMethod(stop, "click", Qt::QueuedConnection);
    const uint32_t start = TickCount();
    // Stands for a long operation that looks at its cancel flag between short pumped waits; the
    // time limit keeps a lost click from hanging the test.
    while (!cancelled && !TicksElapsed(start, 2000))
        PumpFor(10);
    EXPECT_TRUE(cancelled);
}
