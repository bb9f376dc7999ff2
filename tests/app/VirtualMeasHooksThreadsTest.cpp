// The frame's hooks of the virtual measurement pane against the relay simulator on 127.0.0.1: a
// recording pane shows when the frame wakes it (the end of a connect, at the configurator's level
// only), stops it (before a boot, while disconnecting, the port still open) and when the worker
// serves it (its event, under the port lock, skipped while the port is busy).

#include "DeviceFrameFixture.h"

#include "shell/VirtualMeasPane.h"

#include <mutex>
#include <thread>

namespace {

// Stands in for the real pane and writes down each hook as text, in the order of arrival. The
// frame calls it from the test's thread and the worker from its own, so the list of calls is
// guarded by a mutex.
class RecordingPane : public IVirtualMeasPane {
public:
    explicit RecordingPane(CMainFrame& frame) : m_frame(frame) {}

    bool SupportsDevice(const CDevice&) const override { return supported; }
    void Enable(platform::CEvent& event, CProgressLogDlg* progress) override
    {
        // The state of the frame is captured at the moment of the call, because after the connect
        // it is too late to tell what came first. The enabled flag is left alone here; tests set
        // it themselves.
        Note("Enable");
        givenEvent = &event;
        givenProgress = progress;
        connectedWhenEnabled = m_frame.IsConnected();
        workerWhenEnabled = m_frame.Connection().IsCommThreadRunning();
    }
    void FitPaneWidth() override { Note("FitPaneWidth"); }
    bool IsEnabled() const override { return enabled; }
    void Stop(CComPort* port, CProgressLogDlg*) override
    {
        // The first text needs a port that is given and also open, so a port closed too early
        // changes the record and fails the comparison.
        Note(port != nullptr && port->IsOpen() ? "Stop with the open port" : "Stop without a port");
        enabled = false;
    }
    void OnDisconnect() override { Note("OnDisconnect"); }
    void ServiceDevice(CComPort& port, CProgressLogDlg* progress) override
    {
        // The worker holds the port lock: nobody else gets it now.
        platform::CSingleLock probe(&port.PortLock());
        // A timeout of 0 only tries the lock. The try runs on the worker itself, so the test
        // relies on a lock that does not let its own holder in twice.
        const bool lockHeld = !probe.Lock(0);
        // The suffix tells whether a progress window was passed; the worker's test expects the
        // text without it.
        Note(std::string("ServiceDevice") + (lockHeld ? " locked" : " unlocked") + (progress ? " window" : ""));
        serviceThread = std::this_thread::get_id();
    }

    std::vector<std::string> Calls() const
    {
        // Returns a copy made under the mutex, so the caller can compare it while the worker goes
        // on adding calls.
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_calls;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_calls.clear();
    }

    bool supported = true;
    bool enabled = false;
    platform::CEvent* givenEvent = nullptr;
    CProgressLogDlg* givenProgress = nullptr;
    // This flag and the next start at the opposite of what a connect should record, so an Enable
    // that never came can't pass for a good one.
    bool connectedWhenEnabled = false;
    bool workerWhenEnabled = true;
    std::thread::id serviceThread;

private:
    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_calls.push_back(call);
    }

    CMainFrame& m_frame;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

class VirtualMeasHooksThreads : public DeviceFrameTest {
protected:
    void SetUp() override
    {
        // The base sets the frame up first; the pane is registered before a test connects, so the
        // first connect already finds it.
        DeviceFrameTest::SetUp();
        frame.VirtualMeas().SetVirtualMeasPane(&pane);
    }
    void TearDown() override
    {
        // The pane stays registered while the base tears down, so hooks called then still reach a
        // living object. It is withdrawn before the fixture's members are destroyed.
        DeviceFrameTest::TearDown();
        frame.VirtualMeas().SetVirtualMeasPane(nullptr);
    }
    using Calls = std::vector<std::string>;

    RecordingPane pane{frame};
};

} // namespace

TEST_F(VirtualMeasHooksThreads, AConnectWakesThePaneForAConfiguratorOnARelayWithThePlayer)
{
    ASSERT_TRUE(frame.Connection().ConnectDevice(false, true)) << Log();
    EXPECT_EQ(document.VirtualMeas(), &pane);
    EXPECT_EQ(pane.Calls(), (Calls{"Enable", "FitPaneWidth"}));
    // Addresses are compared: the pane must get the very event that is signalled to have it
    // served, not another one.
    EXPECT_EQ(pane.givenEvent, &shell::CCommEvents::Current().Event(EVT_VIRTUAL_MEAS));
    EXPECT_EQ(pane.givenProgress, &frame.Progress());
    EXPECT_TRUE(pane.connectedWhenEnabled);
    EXPECT_FALSE(pane.workerWhenEnabled) << "woken before the worker starts";

    // Below the configurator's level, or a relay without the player: no pane to hook.
    struct Case {
        const char* name;
        int level;
        bool supported;
    };
    // Each case fails one condition and meets the other. The hook is called directly, without a
    // new connect, and must also take away the pane the document got above.
    for (const Case c : {Case{"operator", kAccessOperator, true}, Case{"no player", kAccessConfigurator, false}}) {
        SCOPED_TRACE(c.name);
        CAccessState::Current().SetAccessLevel(c.level);
        pane.supported = c.supported;
        pane.Clear();
        frame.VirtualMeas().HookVirtualMeas(document);
        EXPECT_EQ(document.VirtualMeas(), nullptr);
        EXPECT_TRUE(pane.Calls().empty());
    }
}

namespace {

// One way to disconnect: whether the pane supports the relay, whether it is running, and the exact
// calls expected in order.
struct DisconnectCase {
    const char* name;
    bool supported;
    bool running;
    std::vector<std::string> calls;
};

class VirtualMeasDisconnectThreads : public VirtualMeasHooksThreads,
                                     public ::testing::WithParamInterface<DisconnectCase> {};

// "Off" shows that an idle pane is told of the disconnect but not stopped. "NoPlayer" is marked as
// running and still gets no call, so support decides before the running state does.
const DisconnectCase kDisconnectCases[] = {
    {"Running", true, true, {"Stop with the open port", "OnDisconnect"}},
    {"Off", true, false, {"OnDisconnect"}},
    {"NoPlayer", false, true, {}},
};

INSTANTIATE_TEST_SUITE_P(Panes, VirtualMeasDisconnectThreads, ::testing::ValuesIn(kDisconnectCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST_P(VirtualMeasDisconnectThreads, DisconnectingStopsARunningPaneWhileThePortIsOpenThenTellsIt)
{
    const DisconnectCase& c = GetParam();
    Connect();
    // The pane is set up after the connect so that each case connects alike; Clear then drops the
    // calls which that connect recorded.
    pane.supported = c.supported;
    pane.enabled = c.running;
    pane.Clear();
    frame.DisconnectDevice();
    EXPECT_EQ(pane.Calls(), c.calls);
}

namespace {

// A relay of a family the program knows, whose boot needs fewer permissions.
class VirtualMeasBootThreads : public VirtualMeasHooksThreads {
protected:
    void PrepareRelay(sim::CSimulator& relay) override
    {
        // Only the first identity line changes; the rest of the simulated relay stays as the
        // fixture made it.
        relay.WithDevice([](sim::CSimDevice& d) { d.identity.front() = "ZOLT 812 Feeder protection relay"; });
    }
};

} // namespace

TEST_F(VirtualMeasBootThreads, ABootStopsTheRunningPaneFirstAndWakesItAgain)
{
    Connect();
    // The recording pane never switches itself on, so the flag is set by hand. Finding it false at
    // the end shows that Stop cleared it.
    pane.enabled = true;
    pane.Clear();
    // Runs the program's clock at four times its speed to shorten the waits of a boot, for this
    // test's scope only.
    const platform::ScopedClockSpeed fast(4.0);
    features.writing.OnBootDevice();
    ASSERT_EQ(CountCommands("reset"), 1) << Log();
    const Calls calls = pane.Calls();
    // The size is checked before the first three calls are cut out. Later calls are left open, as
    // the worker may already serve the pane again.
    ASSERT_GE(calls.size(), 3u) << Log();
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 3), (Calls{"Stop with the open port", "Enable", "FitPaneWidth"}));
    EXPECT_FALSE(pane.enabled);
}

TEST_F(VirtualMeasHooksThreads, TheWorkerServesThePaneUnderThePortLockAndSkipsABusyPort)
{
    Connect();
    ASSERT_TRUE(frame.Connection().IsCommThreadRunning());
    CComPort& port = *document.ActivePort();
    {
        // The port held elsewhere: the job passes at once and serves nothing.
        platform::CSingleLock busy(&port.PortLock());
        // The worker may be using the port just now, so the lock is waited for. The calls are
        // cleared only once it is held, when no service can be under way.
        ASSERT_TRUE(busy.Lock(5000));
        pane.Clear();
        shell::CCommEvents::Current().Signal(EVT_VIRTUAL_MEAS);
        // There is no condition to wait for, so the window runs its full time and gives the worker
        // the chance to take the event.
        RunWindow(500, {}, false);
        EXPECT_TRUE(pane.Calls().empty());
    }
    // A second signal is needed since the first was used up on the busy port. Exactly one recorded
    // call shows that the skipped one was not made up for later.
    shell::CCommEvents::Current().Signal(EVT_VIRTUAL_MEAS);
    ASSERT_TRUE(RunWindow(3000, [&] { return !pane.Calls().empty(); }, false));
    EXPECT_EQ(pane.Calls(), Calls{"ServiceDevice locked"});
    EXPECT_NE(pane.serviceThread, std::this_thread::get_id()) << "served on the worker";
}
