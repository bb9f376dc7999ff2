// The frame's side of the worker without a relay: choosing the port, the poll hold-off, what the
// timers' ticks ask for, and the port-lock wait of the user's commands.

#include "app/application/FrameFeatures.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "comm/CommSettings.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "platform/PortNameMap.h"
#include "platform/PseudoTerminal.h"
#include "platform/SingleLock.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"

#include "FakeHost.h"
#include "RecordingFrame.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class FrameWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::Mailbox().Reset();
        shell::CCommEvents::Current().ResetAll();
        frame.SetTimers(&timers);
        frame.SetView(&view);
    }
    void TearDown() override { shell::CCommEvents::Current().ResetAll(); }

    std::vector<int> Signalled() const
    {
        std::vector<int> events;
        for (int i = 0; i < kCommEventCount; ++i) {
            if (shell::CCommEvents::Current().IsSignalled(static_cast<CommEvent>(i)))
                events.push_back(i);
        }
        return events;
    }

    ScopedFakeHost host;
    CMorvex3Doc document;
    CMainFrame frame{document};
    CFrameFeatures features{frame};
    RecordingTimers timers;
    StatusView view;
};

TEST_F(FrameWorker, ThePortFollowsTheNameAndTheProgramOption)
{
    struct Case {
        QString name;
        bool iec103;
        CComPort* expected;
    } cases[] = {
        {"COM3", false, &document.SerialPort()},
        {"Network", false, &document.TcpPort()},
        {"Net", false, &document.TcpPort()},
        {"Network", true, &document.Iec103Port()},
        {"COM3", true, &document.Iec103Port()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.iec103 ? " -103" : ""));
        frame.Connection().SetIec103Option(c.iec103);
        EXPECT_EQ(frame.Connection().SelectActivePort(c.name), c.expected);
        EXPECT_EQ(document.ActivePort(), c.expected);
    }
    // An empty name keeps the last one; one longer than 15 characters is not taken.
    frame.Connection().SetIec103Option(false);
    frame.Connection().SelectActivePort("Network");
    EXPECT_EQ(frame.Connection().SelectActivePort({}), &document.TcpPort());
    EXPECT_EQ(frame.Connection().SelectActivePort("COM1234567890123"), &document.TcpPort());
    EXPECT_EQ(frame.Connection().PortName(), "Network");
}

TEST_F(FrameWorker, ThePollWaitsAfterTheUsersLastClickAndUntilTheGroupIsDue)
{
    CParamGroup group;
    const uint32_t now = 1000000;
    struct Case {
        const char* what;
        uint32_t activity;   // the user's last click, 0 none
        uint32_t refreshIn;  // the group's refresh due after now, 0 none
        uint32_t expected;
        uint32_t activityAfter;
    } cases[] = {
        {"no click, nothing due", 0, 0, 0, 0},
        {"a click just now", now, 0, 1500, now},
        {"a click 1 s ago", now - 1000, 0, 500, now - 1000},
        // Once its hold-off has passed, a click counts as none.
        {"a click 2 s ago", now - 2000, 0, 0, 0},
        {"a refresh due later than the click's hold-off", now - 1000, 4000, 4000, now - 1000},
        {"a click tick far in the future is forgotten", now + 60000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SetTickCount(now);
        document.SetUserActivityTick(c.activity);
        group.ClearScheduledRefresh();
        if (c.refreshIn != 0)
            group.ScheduleRefresh(c.refreshIn);
        else
            group.ScheduleRefresh(0);
        const uint32_t holdOff = CDeviceConnection::GetPollHoldOff(document, group);
        // The clock moves on while the case runs: a few milliseconds either way.
        EXPECT_LE(holdOff, c.expected);
        EXPECT_GE(holdOff + 50, c.expected);
        EXPECT_EQ(document.GetUserActivityTick(), c.activityAfter);
    }
}

TEST_F(FrameWorker, TheTimersTicksAskTheWorkerOnlyWhileConnected)
{
    frame.Ticks().OnViewRefreshTick();
    frame.Ticks().OnRecorderPollTick();
    EXPECT_TRUE(Signalled().empty()) << "nothing is asked for before a connect";
}

// Offline the mailbox is not read: what the worker asked for waits for a connected frame
// (ConnectedTimersThreads.TheMailboxTickRepaintsWhatTheWorkerAskedForOnce).
TEST_F(FrameWorker, TheMailboxTickWaitsWhileOffline)
{
    struct CountingView : StatusView {
        void RepaintParamView() override { ++param; }
        void RepaintCaption() override { ++caption; }
        int param = 0;
        int caption = 0;
    } counting;
    frame.SetView(&counting);
    shell::Mailbox().RedrawParamView.store(true);
    shell::Mailbox().RedrawCaption.store(true);
    frame.Ticks().OnMailboxTick();
    EXPECT_EQ(counting.param, 0);
    EXPECT_EQ(counting.caption, 0);
    EXPECT_TRUE(shell::Mailbox().RedrawParamView.load());
    frame.SetView(nullptr);
}

TEST_F(FrameWorker, TheWorkerIsNotStartedWhileOffline)
{
    frame.Connection().StartCommThread();
    EXPECT_FALSE(frame.Connection().IsCommThreadRunning());
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Unable to start com thread. ZOLTCFG is not online!");
}

TEST_F(FrameWorker, TheUsersWaitForThePortGivesUpOnAnAbortAtOnceAndOnTheTimeOutWithReady)
{
    CComPort& port = document.SerialPort();
    platform::CSingleLock worker(&port.PortLock(), true);
    timers.SetTimer(IFrameTimers::kViewRefresh, 1000);

    // A port that is not open: given up at once, the poll timer stays off.
    platform::CSingleLock lock(&port.PortLock());
    const uint32_t start = platform::TickCount();
    EXPECT_FALSE(frame.Connection().WaitForPortLock(port, lock, false, 15000));
    EXPECT_LT(platform::TicksSince(start), 1000u);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(timers.running.count(IFrameTimers::kViewRefresh), 0u);
    EXPECT_TRUE(view.statuses.empty());

    // An open port that stays busy: given up after the time-out, "Ready" and the poll timer on.
    platform::CPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    platform::CPortNameMap::Current().SetOverride(5, pty.SlavePath());
    ASSERT_TRUE(port.Open(u"COM5", 38400));
    frame.Connection().SelectActivePort("COM5");
    EXPECT_FALSE(frame.Connection().WaitForPortLock(port, lock, false, 200));
    EXPECT_GE(platform::TicksSince(start), 200u);
    EXPECT_EQ(view.statuses, std::vector<std::string>{"Ready"});

    // Free: taken.
    worker.Unlock();
    EXPECT_TRUE(frame.Connection().WaitForPortLock(port, lock, false, 15000));
    EXPECT_TRUE(lock.IsLocked());
    lock.Unlock();
    port.Close();
    platform::CPortNameMap::Current().ClearOverrides();
}

} // namespace
