// The connection timers driven by hand: which timers each regime runs, the idle-disconnect
// countdown, and what a view-refresh tick tells in the status bar before it asks for a poll.

#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "app/plugins/PluginDriver.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"

#include "FakeHost.h"
#include "PluginTestSupport.h"
#include "RecordingFrame.h"
#include "FrameFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Calls the frame's timer handlers directly and compares what they leave behind: the timers
// recorded as running, the status texts, the mailbox flags and the signalled events.
// RecordingTimers and StatusView take the place of the real timers and status bar. The ticks read
// the process-wide mailbox and events, so both are reset before and after each test. Group 1 of a
// two-group menu is current at the start, and a test that needs another state sets it itself
// before the tick.
class FrameTimers : public ::testing::Test, protected CFrameFixture {
protected:
    void SetUp() override
    {
        shell::Mailbox().Reset();
        shell::CCommEvents::Current().ResetAll();
        frame.SetTimers(&timers);
        frame.SetView(&status);
        SetGroups({{"Protection"}, {"Measurements"}});
        document.SetCurrentGroup(1);
    }
    // The timers and the view are members of this class and are destroyed before the frame, which
    // belongs to the base fixture; taking them out first leaves the frame no dangling pointers.
    void TearDown() override
    {
        frame.SetTimers(nullptr);
        frame.SetView(nullptr);
        shell::Mailbox().Reset();
        shell::CCommEvents::Current().ResetAll();
    }

    // Starts from the current settings and changes two fields, so the other communication settings
    // keep their values.
    void SetIdleDisconnect(int enable, int minutes)
    {
        CCommSettings::Values v = frame.CommSettings().Settings();
        v.enableDisConTimeout = enable;
        v.disConTimeout = minutes;
        frame.CommSettings().SetValues(v);
    }

    ScopedFakeHost host;
    RecordingTimers timers;
    StatusView status;
};

using Timers = std::map<int, uint32_t>;

TEST_F(FrameTimers, EachRegimeRunsItsOwnTimers)
{
    struct Case {
        const char* what;
        bool contUpdate;
        const char* port;
        int idleDisconnect;
        int readRecords;
        // Timer id to interval in milliseconds. The first row has the idle disconnect on and still
        // expects timer 1 alone: timer 8 belongs to the on-request regime.
        Timers expected;
    } cases[] = {
        {"continuous, serial", true, "COM1", 1, 0, {{1, 300}}},
        {"continuous, network", true, "Network", 0, 1, {{1, 1000}}},
        {"on request", false, "COM1", 0, 0, {{2, 20000}, {4, 300}, {7, 10000}}},
        {"on request, idle close", false, "COM1", 1, 0, {{2, 20000}, {4, 300}, {7, 10000}, {8, 5000}}},
        {"on request, records read", false, "Network", 0, 1, {{2, 1500}, {4, 300}, {7, 10000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A restart in the other regime first: it must stop what this one does not run.
        c.contUpdate ? features.connection.DisableContUpdate() : features.connection.EnableContUpdate();
        // On for the first start whatever the case wants. A continuous case therefore begins with
        // the on-request timers running, timer 8 among them, and the second start has to stop them
        // all.
        SetIdleDisconnect(1, 15);
        frame.Ticks().StartSessionTimers();
        c.contUpdate ? features.connection.EnableContUpdate() : features.connection.DisableContUpdate();
        // Port, idle setting and record option are set before the second start, since the timers
        // and their intervals are chosen there; the serial and network rows show 300 against 1000
        // ms.
        frame.Connection().SelectActivePort(c.port);
        SetIdleDisconnect(c.idleDisconnect, 15);
        options.readDrAutom = c.readRecords;
        frame.Ticks().StartSessionTimers();
        // Compares the whole map, so a timer left over from the first start fails the case just as
        // a missing one does.
        EXPECT_EQ(timers.running, c.expected);
        EXPECT_EQ(shell::Mailbox().AutoReadRecords.load(), c.readRecords != 0);
    }
    frame.Ticks().KillSessionTimers();
    EXPECT_TRUE(timers.running.empty());
}

TEST_F(FrameTimers, TheIdleCountdownTellsTheTimeLeftThenAsksForTheDisconnect)
{
    // Larger than the longest idle time in the table, 900000 ms, so that subtracting it does not
    // wrap the unsigned tick.
    const uint32_t now = 5000000;
    struct Case {
        uint32_t idleMs;
        int minutes;
        const char* text;  // nullptr: the disconnect is asked for instead
    } cases[] = {
        {0, 15, "Disconnecting in 15.0 minutes"},
        {60000, 15, "Disconnecting in 14.0 minutes"},
        {90000, 15, "Disconnecting in 13.5 minutes"},
        {14 * 60000 + 59000, 15, "Disconnecting in 0.1 minutes"},
        {15 * 60000, 15, nullptr},
        {3 * 60000, 2, nullptr},
    };
    // The time left is the limit less the idle time: 90000 ms of 15 minutes leaves 13.5. At 899000
    // ms one second remains, about 0.02 minutes, which is shown as 0.1 and not as 0.0. Idle time
    // equal to the limit already asks for the disconnect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idleMs);
        SetIdleDisconnect(1, c.minutes);
        status.statuses.clear();
        // Cleared for each case, as a request set by one would otherwise still stand in the next.
        shell::Mailbox().DisconnectRequest.store(false);
        platform::SetTickCount(now);
        shell::Mailbox().LastActivityTick.store(now - c.idleMs);
        frame.Ticks().OnTimer(IFrameTimers::kIdleDisconnect);
        if (c.text != nullptr) {
            EXPECT_EQ(status.statuses, std::vector<std::string>{c.text});
            EXPECT_FALSE(shell::Mailbox().DisconnectRequest.load());
        } else {
            // The tick either tells the time left or asks for the disconnect, not both.
            EXPECT_TRUE(status.statuses.empty());
            EXPECT_TRUE(shell::Mailbox().DisconnectRequest.load());
        }
    }
}

TEST_F(FrameTimers, TheRefreshTickTellsThePollOrThatTheLinkIsGoing)
{
    // The port object stays the same through the loop, so the reference can abort and resume it
    // between ticks.
    CComPort& port = *frame.Connection().SelectActivePort("COM1");
    CParamGroup& group = *document.Device().GetGroup(1);
    struct Case {
        const char* what;
        int currentGroup;
        bool notYetRead;
        uint32_t lastPollMs;
        bool aborted;
        std::vector<std::string> expected;
    } cases[] = {
        {"the last poll's time, rounded", 1, false, 1250, false,
         {"View refreshed in 1.3 s (max response 0 ms, max silence 0 ms, max msg 0 ms)"}},
        {"nothing polled, nothing scheduled", 1, false, 0, false, {}},
        {"an aborted port", 1, false, 1250, true, {"Disconnecting..."}},
        {"the menu's root shown", 0, false, 1250, false, {}},
        {"beyond the last group", 201, false, 1250, false, {}},
        {"a group not read yet", 1, true, 1250, false, {}},
    };
    // 1250 ms is 1.25 s and the half goes up, giving 1.3. The aborted case has the same poll time
    // but expects only "Disconnecting...", so the abort goes before the poll's report. Index 0 is
    // the menu's root, and 201 lies far past the two groups that SetUp made; both must be silent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        status.statuses.clear();
        document.SetCurrentGroup(c.currentGroup);
        group.SetNotYetRead(c.notYetRead);
        shell::Mailbox().LastPollMs.store(c.lastPollMs);
        // The other cases resume the port explicitly, because an abort lasts beyond the case that
        // made it.
        c.aborted ? port.Abort() : port.ResumeAfterAbort();
        frame.Ticks().OnTimer(IFrameTimers::kViewRefresh);
        EXPECT_EQ(status.statuses, c.expected);
    }
    port.ResumeAfterAbort();
}

TEST_F(FrameTimers, NoPollIsAskedForWhileOffline)
{
    // A port is chosen but not opened: choosing one must not count as being connected.
    frame.Connection().SelectActivePort("COM1");
    for (int id : {IFrameTimers::kViewRefresh, IFrameTimers::kRecorderPoll, IFrameTimers::kMailbox})
        frame.Ticks().OnTimer(id);
    // Goes through each event, not just those that belong to the three timers, so a wrong one
    // being signalled is noticed too.
    for (int i = 0; i < kCommEventCount; ++i)
        EXPECT_FALSE(shell::CCommEvents::Current().IsSignalled(static_cast<CommEvent>(i))) << i;
}

// Counts how often the plugins' driver looked at the document.
class CountingServices : public FakePluginServices {
public:
    // Counts the call and passes on the base's answer, so the driver behaves as it would without
    // the counting.
    bool HasDeviceModel() const override
    {
        ++asked;
        return FakePluginServices::HasDeviceModel();
    }
    // Mutable because the method that counts is const.
    mutable int asked = 0;
};

TEST_F(FrameTimers, EveryConnectionTickServesThePluginsEvenWithoutAModel)
{
    CPluginDriver plugins;
    CountingServices services;
    frame.SetPluginDriver(&plugins);
    frame.SetPluginServices(&services);
    frame.Connection().SelectActivePort("COM1");
    // Pairs a timer id with the number of looks at the model that its tick must cause: none while
    // the connection is still being made, one for each of the others.
    const std::vector<std::pair<int, int>> servedPerTick = {{IFrameTimers::kConnectProgress, 0},
                                                            {IFrameTimers::kViewRefresh, 1},
                                                            {IFrameTimers::kMailbox, 1},
                                                            {IFrameTimers::kRecorderPoll, 1},
                                                            {IFrameTimers::kBootPending, 1}};
    // The round with the model comes first, since SetGroups({}) then removes it for the rest of
    // the test.
    for (bool withModel : {true, false}) {
        if (!withModel)
            SetGroups({});
        for (const auto& [id, served] : servedPerTick) {
            services.asked = 0;
            frame.Ticks().OnTimer(id);
            EXPECT_EQ(services.asked, served) << "timer " << id << " model " << withModel;
        }
    }
    // Both are locals of this test and TearDown does not detach them, so the frame must let go of
    // them here.
    frame.SetPluginServices(nullptr);
    frame.SetPluginDriver(nullptr);
}

} // namespace
