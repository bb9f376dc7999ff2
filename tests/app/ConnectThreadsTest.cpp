// Connecting, the worker thread and disconnecting against the relay simulator on 127.0.0.1, with
// the real worker and the frame's logic on the offscreen application's thread: reading the model
// with the progress window, polls, a write through the worker, a cancelled connect, a relay that
// stops answering, many connect cycles and the window's responsiveness while the worker reads.

#include "app/connection/CommThread.h"
#include "app/application/FrameFeatures.h"
#include "app/frame/MainFrame.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "comm/AccessState.h"
#include "comm/CommSettings.h"
#include "common/AccessLevelCode.h"
#include "common/ProgramContext.h"
#include "model/DeviceModelState.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"
#include "platform/Clock.h"
#include "platform/PortNameMap.h"
#include "platform/Profile.h"
#include "platform/ProgramFiles.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"
#include "shell/AccessLevelDlg.h"
#include "shell/BootPendingDlg.h"
#include "shell/DeviceAddressDlg.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"

#include "DeviceFrameFixture.h"
#include "FakeDialogHost.h"
#include "FakeHost.h"
#include "PageLockWait.h"
#include "TempFolder.h"
#include "device/DeviceFixture.h"
#include "Simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The frame with its real worker; each test starts the relay it needs.
class ConnectThreads : public DeviceFrameTest {
protected:
    bool StartsRelayInSetUp() const override { return false; }

    // The frame's progress log and the messages shown, for a failure's report.
    std::string Diagnostics() const
    {
        std::string text;
        for (const auto& entry : frame.Progress().State()->LogLines(0))
            text += entry.text.toStdString() + "\n";
        for (const FakeHost::Message& m : host.Messages())
            text += "message: " + m.text + "\n";
        for (const FakeHost::Question& q : host.Questions())
            text += "question " + std::to_string(q.code) + "\n";
        if (const CComPort* port = document.ActivePort(); port != nullptr) {
            text += "port: open " + std::to_string(port->IsOpen()) + " error " + std::to_string(port->HasError()) +
                    " responding " + std::to_string(port->IsResponding()) + " cancelled " +
                    std::to_string(port->IsCancelled()) + " aborted " + std::to_string(port->IsAborted()) + "\n";
        }
        if (relay) {
            const std::vector<std::string> commands = relay->Transcript().Commands();
            for (size_t i = commands.size() > 20 ? commands.size() - 20 : 0; i < commands.size(); ++i)
                text += "relay got: " + commands[i] + "\n";
        }
        return text;
    }

    CParamGroup* Group(const std::string& name) { return document.Device().FindGroup(name); }

    std::vector<std::string> RelayCommands() const { return relay->Transcript().Commands(); }
    // The relay's commands that name `text`.
    int CountCommandsNaming(const std::string& text) const
    {
        const std::vector<std::string> commands = RelayCommands();
        return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                              [&](const std::string& c) { return c.find(text) != std::string::npos; }));
    }
};

TEST_F(ConnectThreads, ConnectReadsTheModelPollsWritesThroughTheWorkerAndDisconnects)
{
    StartRelay("feeder-815.json");
    std::vector<std::string> logged;
    bool windowSeen = false;
    int secondConnects = 0;
    onPump = [&] {
        windowSeen = windowSeen || frame.Progress().IsCreated();
        // A second connect while this one runs (a key pressed again) returns at once.
        if (secondConnects == 0 && frame.IsBusy()) {
            ++secondConnects;
            EXPECT_FALSE(frame.Connection().ConnectDevice(false, true));
            EXPECT_TRUE(frame.IsBusy());
        }
    };

    EXPECT_TRUE(frame.Connection().CanConnect());
    EXPECT_TRUE(frame.Connection().CanQuickConnect());
    EXPECT_FALSE(frame.Connection().CanDisconnect());
    ASSERT_TRUE(frame.Connection().ConnectDevice(false, true)) << Diagnostics();
    EXPECT_TRUE(windowSeen) << "the read showed its progress";
    EXPECT_EQ(secondConnects, 1);
    EXPECT_FALSE(frame.Connection().CanConnect());
    EXPECT_FALSE(frame.Connection().CanQuickConnect());
    EXPECT_TRUE(frame.Connection().CanDisconnect());
    EXPECT_TRUE(frame.Connection().CanReadAllSettings());
    EXPECT_TRUE(frame.IsConnected());
    EXPECT_FALSE(frame.IsBusy());
    EXPECT_FALSE(document.IsEmpty());
    EXPECT_TRUE(document.IsDeviceOnline());
    EXPECT_TRUE(frame.Connection().IsCommThreadRunning());
    EXPECT_FALSE(frame.Progress().IsCreated()) << "a read without errors closes its window";
    EXPECT_EQ(view.groupListFills, 1);
    EXPECT_EQ(document.CurrentGroup(), 1);
    for (const auto& group : document.Device().Groups())
        EXPECT_FALSE(group->IsNotYetRead()) << group->GetName();
    EXPECT_EQ(view.statuses.back(), "Ready");

    // The current group is polled by the worker on the view timer's ticks.
    const int readsBefore = static_cast<int>(RelayCommands().size());
    RunWindow(2500, {});
    EXPECT_GT(static_cast<int>(RelayCommands().size()), readsBefore + 3) << "polled";
    EXPECT_TRUE(frame.IsConnected());

    // An edit written silently through the worker.
    CParamGroup* prot = Group("Prot");
    ASSERT_NE(prot, nullptr);
    CParameter* pickup = prot->FindParam("Stage1Pickup");
    ASSERT_NE(pickup, nullptr);
    {
        const CParamGroup::PageLock page = WaitForPage(*prot);
        pickup->SetValue(0, u"2.50");
        pickup->SetWriteFlags(kWriteChanged);
        pickup->ClearReadFlags(kReadSynchronised);
    }
    document.SetCurrentGroup(prot->GetIndex());
    shell::IWorkerRequests::Current().Signal(EVT_WRITE_CHANGED_SILENT);
    EXPECT_TRUE(RunWindow(5000, [&] { return relay->Value("Stage1Pickup") == std::optional<std::string>("2.50"); }));

    frame.DisconnectDevice();
    EXPECT_FALSE(frame.IsConnected());
    EXPECT_FALSE(frame.Connection().IsCommThreadRunning());
    EXPECT_FALSE(document.ActivePort()->IsOpen());
    EXPECT_FALSE(document.IsDeviceOnline());
    EXPECT_FALSE(document.IsEmpty()) << "the model stays for saving";
    EXPECT_TRUE(frame.Connection().CanConnect());
    EXPECT_FALSE(frame.Connection().CanQuickConnect()) << "a quick connect is for a new device";
    EXPECT_EQ(view.statuses.back(), "Ready");
    EXPECT_TRUE(std::find(view.statuses.begin(), view.statuses.end(), "Disconnecting...") != view.statuses.end());
}

TEST_F(ConnectThreads, DisconnectingLetsTheWorkersJobEndBeforeThePortIsClosed)
{
    StartRelay("feeder-815.json");
    ASSERT_TRUE(frame.Connection().ConnectDevice(false, true)) << Diagnostics();
    CComPort& port = *document.ActivePort();
    // The clock five times fast from here; the worker still has a tenth of a real second to take
    // the write before the disconnect.
    platform::ScopedClockSpeed fast(5);
    // A long device command holds the port; the worker's write waits for it.
    std::atomic<bool> holding{false};
    std::thread command([&] {
        platform::CSingleLock lock(&port.PortLock(), true);
        holding.store(true);
        platform::SleepMs(1500);
    });
    while (!holding.load())
        platform::SleepMs(1);
    shell::IWorkerRequests::Current().Signal(EVT_WRITE_ALL);
    platform::PumpFor(500);

    frame.DisconnectDevice();
    // The stop waited for the job: the worker is gone before the port and the model are let go.
    EXPECT_FALSE(frame.Connection().IsCommThreadRunning());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(frame.IsConnected());
    EXPECT_TRUE(host.Messages().empty()) << Diagnostics();
    command.join();
}

TEST_F(ConnectThreads, TheMenuReadAgainWhileTheWorkerPollsIsNeverWalkedHalfBuilt)
{
    StartRelay("feeder-815.json");
    ASSERT_TRUE(frame.Connection().ConnectDevice(false, true)) << Diagnostics();
    CComPort& port = *document.ActivePort();
    document.SetCurrentGroup(Group("Prot")->GetIndex());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        RunWindow(400, {});
        platform::CSingleLock lock(&port.PortLock());
        ASSERT_TRUE(frame.Connection().WaitForPortLock(port, lock, false, 15000));
        EXPECT_TRUE(frame.Connection().ReadMenuAndFillGroupList(document.Device(), port, nullptr, false, true))
            << Diagnostics();
    }
    RunWindow(400, {});
    EXPECT_TRUE(frame.IsConnected());
    EXPECT_TRUE(frame.Connection().IsCommThreadRunning());
}

TEST_F(ConnectThreads, AConnectTheUserStopsEndsDisconnectedWithAnEmptyDocument)
{
    StartRelay("station-large.json");
    onPump = [&] {
        for (const auto& entry : frame.Progress().State()->LogLines(0)) {
            if (entry.text.contains("READING ProtIL3"))
                frame.Progress().State()->PressStop();
        }
        // The log stays for the user, who closes it.
        if (frame.Progress().IsCancelled())
            frame.Progress().State()->PressClose();
    };
    EXPECT_FALSE(frame.Connection().ConnectDevice(false, true));
    EXPECT_FALSE(frame.IsConnected());
    EXPECT_FALSE(frame.IsBusy());
    EXPECT_TRUE(document.IsEmpty());
    EXPECT_FALSE(frame.Connection().IsCommThreadRunning());
    EXPECT_FALSE(document.ActivePort()->IsOpen());
    EXPECT_EQ(view.statuses.back(), "Ready");
    EXPECT_EQ(CountCommandsNaming("ProtIE3"), 0) << "the read ended where the user stopped it";
}

TEST_F(ConnectThreads, TheDeviceAddressIsAskedWithTheAddressOfItsMode)
{
    // In IEC 60870-5-103 mode the question starts from the port's IEC-103 address, otherwise from
    // the SPA-bus address of the settings; Cancel opens nothing.
    struct Case {
        bool iec103;
        const char16_t* shown;
        const char16_t* title;
    } const cases[] = {{true, u"7", u"IEC 60870-5-103"}, {false, u"5", u"SPABUS"}};
    for (const Case& c : cases) {
        CCommSettings::Values v = frame.CommSettings().Settings();
        v.spaBusMode = 1;
        v.iec103Mode = c.iec103 ? 1 : 0;
        v.spaAddr = "5";
        frame.CommSettings().SetValues(v);
        CComPort* port = frame.Connection().SelectActivePort(frame.CommSettings().GetPortName());
        ASSERT_NE(port, nullptr);
        port->SetIec103Address(7);
        dialogs.Expect<CDeviceAddressDlg>([&](CDeviceAddressDlg& dlg) {
            EXPECT_EQ(dlg.ControlState(CDeviceAddressDlg::kIdAddress)->text, c.shown);
            EXPECT_EQ(dlg.Caption(), c.title);
            dlg.UserClick(CDeviceAddressDlg::kIdCancel);
        });
        EXPECT_FALSE(frame.Connection().OpenPortAndCheckDevice(false, false, false));
        EXPECT_FALSE(port->IsOpen());
        EXPECT_EQ(dialogs.PendingScripts(), 0u);
    }
}

TEST_F(ConnectThreads, ARelayThatStopsAnsweringWhileTheWorkerReadsIsDisconnected)
{
    StartRelay("station-large.json");
    // A quick connect leaves all but three groups for the worker to read when they are shown.
    ASSERT_TRUE(frame.Connection().ConnectDevice(true, true)) << Diagnostics();
    CParamGroup* unread = document.Device().GetGroup(10);
    ASSERT_NE(unread, nullptr);
    ASSERT_TRUE(unread->IsNotYetRead());

    const int sent = static_cast<int>(RelayCommands().size());
    relay->Faults().OnCommand(sent + 4, {.kind = sim::FaultKind::Silence}, 1000000);
    onPump = [&] {
        if (frame.Progress().IsCreated() && frame.Progress().GetErrorCount() > 0)
            frame.Progress().State()->PressClose();
    };
    // Showing the group: the view timer's polls ask the worker to read it.
    document.SetCurrentGroup(10);
    EXPECT_TRUE(RunWindow(60000, [&] { return !frame.IsConnected(); })) << Diagnostics();

    EXPECT_EQ(shell::Mailbox().AbortReason.load(), shell::kAbortNoAnswer);
    EXPECT_FALSE(frame.IsConnected());
    EXPECT_FALSE(frame.Connection().IsCommThreadRunning());
    EXPECT_FALSE(document.ActivePort()->IsOpen());
}

TEST_F(ConnectThreads, AQuickConnectReadsThreeGroupsAndAWriteLockedRelayCapsTheLevelWhileConnected)
{
    StartRelay("station-large.json");
    relay->SetValue("WriteLock", 0, "Locked");
    ASSERT_TRUE(frame.Connection().ConnectDevice(true, true)) << Diagnostics();
    const CDevice& device = document.Device();
    ASSERT_GT(device.GetGroupCount(), 3);
    for (int i = 0; i < device.GetGroupCount(); ++i)
        EXPECT_EQ(device.GetGroup(i)->IsNotYetRead(), i >= 3) << device.GetGroup(i)->GetName();
    EXPECT_EQ(CDeviceModelState::Current().WriteLevelCap(), kAccessReadOnly);

    frame.DisconnectDevice();
    EXPECT_EQ(CDeviceModelState::Current().WriteLevelCap(), kAccessConfigurator);
}

TEST_F(ConnectThreads, AHundredConnectsAndDisconnectsLeaveNothingBehind)
{
    StartRelay("station-large.json");
    ASSERT_TRUE(frame.Connection().ConnectDevice(true, true)) << Diagnostics();
    frame.DisconnectDevice();
    // The fixed waits of connecting (the pauses between its steps) pass twenty times fast.
    platform::ScopedClockSpeed fast(20);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        // The document holds the model now: each connect checks that it is the same relay.
        ExpectAccessLevelDialog();
        ASSERT_TRUE(frame.Connection().ConnectDevice(false, true)) << Diagnostics();
        ASSERT_TRUE(frame.Connection().IsCommThreadRunning());
        // Now and then the worker is busy with a poll when the disconnect comes.
        if (i % 10 == 0) {
            frame.Ticks().OnViewRefreshTick();
            platform::PumpFor(30);
        }
        frame.DisconnectDevice();
        ASSERT_FALSE(frame.Connection().IsCommThreadRunning());
        ASSERT_FALSE(document.ActivePort()->IsOpen());
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(ConnectThreads, TheWindowKeepsTurningWhileTheWorkerReadsAndStops)
{
    StartRelay("station-large.json");
    ASSERT_TRUE(frame.Connection().ConnectDevice(true, true)) << Diagnostics();

    // A timer of the window's: the longest gap between its ticks while the worker reads the
    // groups not read yet and while the frame stops it.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    document.SetCurrentGroup(20);
    shell::CCommEvents::Current().Signal(EVT_REFRESH_GROUP);
    EXPECT_TRUE(RunWindow(20000, [&] { return !document.Device().GetGroup(20)->IsNotYetRead(); }, false));
    EXPECT_LT(longest, 50) << "the longest stall of the window in ms while the worker read";

    longest = 0;
    last = clock.elapsed();
    document.SetCurrentGroup(40);
    shell::CCommEvents::Current().Signal(EVT_REFRESH_GROUP);
    platform::PumpFor(30);
    frame.DisconnectDevice();
    platform::PumpFor(20);
    EXPECT_LT(longest, 50) << "the longest stall in ms while the frame stopped the worker";
    EXPECT_FALSE(frame.Connection().IsCommThreadRunning());
}

} // namespace

// The connection timers' ticks driven by hand on a connected frame whose worker has been stopped,
// so that the events the ticks signal stay for the test to read.
class ConnectedTimersThreads : public ConnectThreads {
protected:
    void ConnectWithoutWorker()
    {
        StartRelay("feeder-815.json");
        ASSERT_TRUE(frame.Connection().ConnectDevice(false, true)) << Diagnostics();
        frame.Connection().StopCommThread(true);
        ASSERT_TRUE(frame.IsConnected());
        shell::CCommEvents::Current().ResetAll();
    }
    // The one poll event the tick signalled: 'P' the view poll, 'R' the recorder status, '-' none.
    char TakeSignalled()
    {
        shell::CCommEvents& events = shell::CCommEvents::Current();
        const char taken = events.IsSignalled(EVT_POLL_VIEW) ? 'P' : events.IsSignalled(EVT_RECORDER_STATUS) ? 'R' : '-';
        events.ResetAll();
        return taken;
    }
};

TEST_F(ConnectedTimersThreads, FourViewPollsThenOneRecorderCheckAndNoneWithoutAGroup)
{
    ConnectWithoutWorker();
    std::string ticks;
    for (int i = 0; i < 10; ++i) {
        frame.Ticks().OnTimer(IFrameTimers::kViewRefresh);
        ticks += TakeSignalled();
    }
    EXPECT_EQ(ticks, "PPPPRPPPPR");
    for (int current : {0, 201}) {
        document.SetCurrentGroup(current);
        frame.Ticks().OnTimer(IFrameTimers::kViewRefresh);
        EXPECT_EQ(TakeSignalled(), '-') << current;
    }
}

TEST_F(ConnectedTimersThreads, ARestartAskedForNowShowsOnlyTheQuestionThenTheReminderOnce)
{
    ConnectWithoutWorker();
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    host.Answer({kResultNo});
    mailbox.AskRebootNow.store(true);
    mailbox.RebootNeeded.store(true);
    frame.Ticks().OnTimer(IFrameTimers::kMailbox);
    ASSERT_EQ(host.Questions().size(), 1u);
    EXPECT_EQ(host.Questions()[0].code, 20);
    EXPECT_TRUE(dialogs.Runs().empty()) << "no Boot Pending beside the question";
    EXPECT_FALSE(frame.Ticks().IsInTimerDialog());

    // The restart still needed: the reminder comes on the next tick, and only once.
    frame.Ticks().OnTimer(IFrameTimers::kMailbox);
    frame.Ticks().OnTimer(IFrameTimers::kMailbox);
    ASSERT_EQ(dialogs.Runs().size(), 1u);
    EXPECT_EQ(dialogs.Runs()[0].templateId, CBootPendingDlg::kTemplateId);
    EXPECT_EQ(host.Questions().size(), 1u);
}

TEST_F(ConnectedTimersThreads, TheIdleCountdownRunsOutAndTheFrameDisconnects)
{
    ConnectWithoutWorker();
    CCommSettings::Values v = frame.CommSettings().Settings();
    v.enableDisConTimeout = 1;
    v.disConTimeout = 15;
    frame.CommSettings().SetValues(v);
    const uint32_t now = platform::TickCount();
    shell::Mailbox().LastActivityTick.store(now - 60000);
    frame.Ticks().OnTimer(IFrameTimers::kIdleDisconnect);
    EXPECT_EQ(view.statuses.back(), "Disconnecting in 14.0 minutes");
    EXPECT_TRUE(frame.IsConnected());
    shell::Mailbox().LastActivityTick.store(now - 15 * 60000);
    frame.Ticks().OnTimer(IFrameTimers::kIdleDisconnect);
    EXPECT_FALSE(frame.IsConnected());
    EXPECT_FALSE(document.ActivePort()->IsOpen());
}

TEST_F(ConnectedTimersThreads, TheWorkersDisconnectIsTakenOnEveryTickWhileTheShownGroupIsNotYetRead)
{
    // The worker gave up reading the group shown first; every timer's tick ends the connection.
    for (const int timer : {IFrameTimers::kMailbox, IFrameTimers::kViewRefresh, IFrameTimers::kRecorderPoll}) {
        SCOPED_TRACE(timer);
        ConnectWithoutWorker();
        CParamGroup* shown = frame.GetCurrentGroup();
        ASSERT_NE(shown, nullptr);
        shown->SetNotYetRead(true);
        shell::Mailbox().AbortReason.store(shell::kAbortNoAnswer);
        shell::Mailbox().DisconnectRequest.store(true);
        frame.Ticks().OnTimer(timer);
        EXPECT_FALSE(frame.IsConnected());
        EXPECT_FALSE(document.ActivePort()->IsOpen());
        shell::Mailbox().Reset();
        // The next timer's connect reads a new relay.
        document.ClearDocument();
    }
}

TEST_F(ConnectedTimersThreads, TheMailboxTickRepaintsWhatTheWorkerAskedForOnce)
{
    ConnectWithoutWorker();
    const int before = view.paramRepaints;
    shell::Mailbox().RedrawParamView.store(true);
    frame.Ticks().OnTimer(IFrameTimers::kMailbox);
    frame.Ticks().OnTimer(IFrameTimers::kMailbox);
    EXPECT_EQ(view.paramRepaints, before + 1);
    EXPECT_FALSE(shell::Mailbox().RedrawParamView.load());
}

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(ConnectThreads, ReadingIntoANamedFileConnectsSavesThereAndDisconnectsOnlyForAnEmptyDocument)
{
    StartRelay("feeder-815.json");
    EXPECT_FALSE(frame.ReadDeviceToFile(u""));
    EXPECT_TRUE(RelayCommands().empty()) << "no path: nothing was tried";

    const QString path = temp.File("feeder.zf2");
    ASSERT_TRUE(frame.ReadDeviceToFile(path.toStdU16String()));
    const QByteArray saved = FileBytes(path);
    EXPECT_TRUE(saved.contains("Stage1Pickup")) << Diagnostics();
    EXPECT_EQ(document.GetPathName(), path);
    EXPECT_TRUE(document.IsSaved());
    EXPECT_TRUE(document.HasFileName());
    EXPECT_FALSE(frame.IsConnected());
    EXPECT_FALSE(frame.Connection().IsCommThreadRunning());
    EXPECT_FALSE(document.ActivePort()->IsOpen());
    EXPECT_TRUE(dialogs.Runs().empty()) << "reading for a file asks nothing";

    // A document that holds a model is not replaced by the device's.
    const size_t sent = RelayCommands().size();
    const QString other = temp.File("other.zf2");
    EXPECT_FALSE(frame.ReadDeviceToFile(other.toStdU16String()));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(RelayCommands().size(), sent);
    EXPECT_EQ(document.GetPathName(), path);
}

TEST_F(ConnectThreads, ReadAllSettingsReadsTheDeviceAgainForTheFileTheDocumentCameFrom)
{
    StartRelay("feeder-815.json");
    const QString path = temp.File("feeder.zf2");
    ASSERT_TRUE(frame.ReadDeviceToFile(path.toStdU16String()));
    ASSERT_TRUE(document.IsSaved()) << Diagnostics();
    const QByteArray before = FileBytes(path);
    relay->SetValue("Stage1Pickup", 0, "3.75");

    // The Device Setup dialog is left as it opens (user level); the level check then asks.
    ExpectAccessLevelDialog();
    features.connection.OnReadAllSettings();
    ASSERT_TRUE(frame.IsConnected()) << Diagnostics();
    CParameter* pickup = Group("Prot") != nullptr ? Group("Prot")->FindParam("Stage1Pickup") : nullptr;
    ASSERT_NE(pickup, nullptr);
    EXPECT_EQ(pickup->GetValue(0), u"3.75") << "read anew from the device";
    EXPECT_EQ(document.GetPathName(), path);
    EXPECT_TRUE(document.HasFileName()) << "Save writes to the same file";
    EXPECT_FALSE(document.IsSaved()) << "the new reading is not in the file yet";
    EXPECT_EQ(FileBytes(path), before);
    frame.DisconnectDevice();

    // An empty document is only connected: it stays without a file.
    CMorvex3Doc fresh;
    CMainFrame second(fresh);
    CFrameFeatures secondFeatures(second);
    second.SetView(&view);
    second.CommSettings().SetValues(frame.CommSettings().Settings());
    ExpectAccessLevelDialog();
    secondFeatures.connection.OnReadAllSettings();
    EXPECT_TRUE(second.IsConnected()) << Diagnostics();
    EXPECT_FALSE(fresh.IsEmpty());
    EXPECT_TRUE(fresh.GetPathName().isEmpty());
    second.DisconnectDevice();
}

TEST_F(ConnectedTimersThreads, TheMenuIsReadAgainOnATickOnlyWithoutAPendingBootAndStaysAskedForUntilItWas)
{
    ConnectWithoutWorker();
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    const int prot = Group("Prot")->GetIndex();
    struct Case {
        bool bootPending;
        bool progressOpen;  // another operation's window: the menu cannot be read now
        bool readAgain;
    };
    for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "boot pending " << c.bootPending << " progress " << c.progressOpen);
        document.SetCurrentGroup(prot);
        mailbox.MenuRefreshNeeded.store(true);
        mailbox.BootPending.store(c.bootPending);
        if (c.progressOpen)
            frame.Progress().Create();
        const int fills = view.groupListFills;
        const size_t sent = RelayCommands().size();
        frame.Ticks().OnTimer(IFrameTimers::kMailbox);
        frame.Progress().DestroyWindow();
        EXPECT_EQ(view.groupListFills, fills + (c.readAgain ? 1 : 0));
        EXPECT_EQ(RelayCommands().size() > sent, c.readAgain);
        EXPECT_EQ(mailbox.MenuRefreshNeeded.load(), !c.readAgain);
        EXPECT_EQ(document.CurrentGroup(), prot) << "the group shown stays shown";
        EXPECT_FALSE(frame.Ticks().IsInTimerDialog());
    }
    mailbox.BootPending.store(false);
}

// A serial relay on a pseudo-terminal, known to the program as COM7.
class SerialTimersThreads : public ConnectedTimersThreads {
protected:
    std::vector<int> present{7};
};

TEST_F(SerialTimersThreads, TheNewlyPluggedPortIsChosenAndOnePulledOutDisconnectsOnTheNextTick)
{
    StartRelay("feeder-815.json");
    ASSERT_TRUE(ServeOnCom(*relay, 7));
    CMorvex3App app(temp.File("bin/Zoltcfg"), {});
    app.SetPortScanner([this] { return std::optional<std::vector<int>>(present); });
    frame.SetApplication(&app);
    CCommSettings::Values v = frame.CommSettings().Settings();
    v.port = "COM3";
    v.speed = "38400";
    v.autoComPort = 1;
    frame.CommSettings().SetValues(v);

    ASSERT_TRUE(frame.Connection().ConnectDevice(false, true)) << Diagnostics();
    EXPECT_EQ(frame.CommSettings().GetPortName(), "COM7") << "the port that appeared is taken";
    EXPECT_EQ(frame.Connection().PortName(), "COM7");
    EXPECT_TRUE(app.IsPortPresent("COM7"));
    frame.Connection().StopCommThread(true);

    // Still there: the tick asks for a poll as always.
    frame.Ticks().OnTimer(IFrameTimers::kViewRefresh);
    EXPECT_FALSE(document.ActivePort()->IsAborted());
    // Pulled out: the tick aborts the port, the next one disconnects.
    present.clear();
    app.ScanSerialPorts(1);
    ASSERT_FALSE(app.IsPortPresent("COM7"));
    frame.Ticks().OnTimer(IFrameTimers::kViewRefresh);
    EXPECT_TRUE(document.ActivePort()->IsAborted());
    EXPECT_TRUE(frame.IsConnected());
    frame.Ticks().OnTimer(IFrameTimers::kViewRefresh);
    EXPECT_FALSE(frame.IsConnected());
    EXPECT_FALSE(document.ActivePort()->IsOpen());
    frame.SetApplication(nullptr);
}
