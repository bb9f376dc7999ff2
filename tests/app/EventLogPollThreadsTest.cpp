// The event log group with the frame's real worker against the relay simulator over TCP: the
// direct read when the group is first shown after connecting, the worker's poll fetching new
// events while the page is shown and drawn and the user clears the list, and a disconnect while
// the poll waits for a port that a long command holds.

#include "DeviceFrameFixture.h"

#include "groups/EventLogGroup.h"
#include "model/GroupTypeRegistry.h"
#include "platform/Event.h"
#include "platform/RecordingCanvas.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

class EventLogPollThreads : public DeviceFrameTest {
protected:
    bool StartsRelayInSetUp() const override { return false; }
    void SetUp() override
    {
        DeviceFrameTest::SetUp();
        RegisterEventLogGroup();
        StartRelay("station-large.json", {}, [](sim::CSimDevice& d) {
            d.events->generator = sim::SimEventGenerator{1000, "12", "Generated trip"};
        });
    }
    // The tick of every count read the relay answers.
    void PrepareRelay(sim::CSimulator& relay) override
    {
        relay.Commands().Add("g", [this, get = *relay.Commands().Find("g")](sim::CCommandContext& c) {
            if (c.Arguments() == "EvCount" || c.Arguments() == "EvCount[0]") {
                std::lock_guard lock(m_mutex);
                countReads.push_back(platform::TickCount());
            }
            get(c);
        });
    }
    std::vector<uint32_t> CountReads()
    {
        std::lock_guard lock(m_mutex);
        return countReads;
    }
    CEventLogGroup* ShowEvents()
    {
        auto* events = dynamic_cast<CEventLogGroup*>(document.Device().FindGroup("Events"));
        if (events != nullptr)
            document.SetCurrentGroup(events->GetIndex());
        return events;
    }
    // What the parameter view does while the page is shown.
    static void DrawPage(CEventLogGroup& events)
    {
        platform::CRecordingCanvas dc;
        PageViewState view;
        PageContext page{dc, view};
        events.Draw(page);
    }

    platform::ScopedClockSpeed fast{5};
    std::mutex m_mutex;
    std::vector<uint32_t> countReads;
};

TEST_F(EventLogPollThreads, ThePollFetchesNewEventsWhileThePageIsShownDrawnAndCleared)
{
    Connect();
    CEventLogGroup* events = ShowEvents();
    ASSERT_NE(events, nullptr) << Log();
    // First shown: the worker reads the group, and with it the relay's queue at once.
    ASSERT_TRUE(RunWindow(20000, [&] { return !events->IsNotYetRead() && events->GetEventCount() >= 6; })) << Log();

    // The page drawn on every turn of the window loop, and cleared now and then, while the worker polls.
    int turns = 0;
    int clears = 0;
    onPump = [&] {
        DrawPage(*events);
        if (++turns % 97 == 0) {
            events->ClearEvents();
            ++clears;
        }
    };
    RunWindow(16000, {});
    onPump = {};
    EXPECT_GT(clears, 0);
    // Polls came no closer than 5000 ms, and each took its events within its budget.
    const std::vector<uint32_t> reads = CountReads();
    ASSERT_GE(reads.size(), 3u) << Log();
    for (size_t i = 2; i < reads.size(); ++i)
        EXPECT_GE(reads[i] - reads[i - 1], CEventLogGroup::kPollGapMs) << i;
    EXPECT_LE(shell::Mailbox().LastPollMs.load(), CEventLogGroup::kPollBudgetMs + 1000);
    // New events came in after the last clear; the relay's queue was never cleared by it.
    events->ClearEvents();
    RunWindow(12000, [&] { return events->GetEventCount() > 0; });
    EXPECT_GT(events->GetEventCount(), 0) << Log();
    const auto lines = events->GetEventLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(u"Generated trip"), std::u16string::npos);
    EXPECT_NE(lines.back().find(u"Overcurrent trip"), std::u16string::npos);
    EXPECT_TRUE(frame.IsConnected());
}

TEST_F(EventLogPollThreads, DisconnectingWhileThePollWaitsForABusyPortEndsAtOnce)
{
    Connect();
    CEventLogGroup* events = ShowEvents();
    ASSERT_NE(events, nullptr) << Log();
    ASSERT_TRUE(RunWindow(20000, [&] { return !events->IsNotYetRead(); })) << Log();
    CComPort& port = *document.ActivePort();
    // A long command of the user-interface side holds the port until it is told to let go; the
    // next poll waits for the port while it holds the group.
    platform::CEvent taken;
    platform::CEvent letGo;
    std::thread command([&] {
        platform::CSingleLock lock(&port.PortLock(), true);
        taken.SetEvent();
        letGo.Lock();
    });
    ASSERT_TRUE(taken.Lock(5000));
    ASSERT_TRUE(RunWindow(20000, [&] { return events->GetLock().Count() == 0; })) << "the poll never came";
    const uint32_t start = platform::TickCount();
    frame.DisconnectDevice();
    const uint32_t took = platform::TicksSince(start);
    letGo.SetEvent();
    command.join();
    EXPECT_FALSE(frame.Connection().IsCommThreadRunning());
    EXPECT_LT(took, CEventLogGroup::kPollPortWaitMs);
    EXPECT_EQ(events->GetLock().Count(), 1);
}

} // namespace
