// A page drawn on one thread while the worker reads the group's values on another: the two never
// overlap, neither waits for the other, and the page shows the values once the read is over.

#include "GroupTestSupport.h"
#include "PageFixtures.h"

#include <atomic>
#include <thread>

namespace {

class GroupPageLockThreads : public GroupTest {
protected:
    std::unique_ptr<CParamGroup> ReadControl()
    {
        auto group = Group("Control");
        EXPECT_EQ(group->ReadInfo(&port, &dlg, false), 1);
        EXPECT_TRUE(group->ReadParamInfos(&port, &dlg));
        return group;
    }

    bool Draw(CParamGroup& group, std::string* calls = nullptr)
    {
        platform::CRecordingCanvas dc;
        PageViewState view;
        PageContext page{dc, view};
        const bool drawn = group.Draw(page);
        if (calls != nullptr)
            *calls = dc.Text();
        return drawn;
    }
};

} // namespace

TEST_F(GroupPageLockThreads, AReadGivesWayToADrawingAndADrawingToARead)
{
    StartRelayFile("feeder-815.json");
    auto group = ReadControl();

    // While the page is being drawn the read gives up at once and sends nothing.
    {
        const CParamGroup::PageLock drawing = group->TryPageLock();
        const int before = relay->Transcript().CommandCount();
        int result = -1;
        std::thread worker([&] { result = group->Refresh(&port, nullptr, false, CParamGroup::kPollMask); });
        worker.join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(relay->Transcript().CommandCount(), before);
    }

    // While a read is under way the page is not drawn, and the drawing does not wait for it.
    relay->SetValue("ArShots", 0, "4");
    const int before = relay->Transcript().CommandCount();
    relay->Faults().OnCommand(before + 2, {.kind = sim::FaultKind::DelayFirstByte, .ms = 2000});
    int result = -1;
    std::thread worker([&] { result = group->Refresh(&port, nullptr, false, CParamGroup::kPollMask); });
    ASSERT_TRUE(relay->Transcript().WaitForCommands(before + 2, 5000));
    EXPECT_FALSE(Draw(*group));
    worker.join();
    EXPECT_EQ(result, 1);
    std::string calls;
    ASSERT_TRUE(Draw(*group, &calls));
    EXPECT_NE(calls.find("DrawText 180 120 420 140 0x8022 \"4 \""), std::string::npos) << calls;
}

TEST_F(GroupPageLockThreads, PollsWhileThePageIsDrawnAgainAndAgain)
{
    StartRelayFile("feeder-815.json");
    auto group = ReadControl();
    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::thread worker([&] {
        while (!stop.load()) {
            relay->SetValue("ArShots", 0, std::to_string(1 + polls.load() % 5));
            if (group->Refresh(&port, nullptr, false, CParamGroup::kPollMask) == 1)
                ++polls;
        }
    });
    int drawn = 0;
    for (int i = 0; i < 400 && (polls.load() < 3 || drawn < 3); ++i) {
        if (Draw(*group))
            ++drawn;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop.store(true);
    worker.join();
    EXPECT_GE(polls.load(), 3);
    EXPECT_GE(drawn, 3);
}
