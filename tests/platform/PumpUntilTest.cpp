// The one cancellable pumped wait: what ends it, and that it pumps while it waits.

#include "platform/Clock.h"
#include "platform/Pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

using namespace platform;

namespace {

struct PumpCase {
    const char* name;
    uint32_t ms;
    int stopAfter;   // calls of the stop test before it holds; -1 never
    int readyAfter;  // the same for the ready test
    PumpEnd end;
};

} // namespace

TEST(PumpUntil, EndsByTheFirstOfStopReadyAndTime)
{
    const ScopedClockSpeed fast(10);
    // With both limits at 2, stop and ready would first hold in the same look, and stop must win.
    // With 0 ms and a stop limit of 1, the single look answers false and there is no second one,
    // so the wait ends as Elapsed.
    const PumpCase cases[] = {
        {"time", 200, -1, -1, PumpEnd::Elapsed},
        {"ready at once", 5000, -1, 0, PumpEnd::Ready},
        {"ready later", 5000, -1, 3, PumpEnd::Ready},
        {"stopped later", 5000, 3, -1, PumpEnd::Stopped},
        {"stop wins over ready", 5000, 2, 2, PumpEnd::Stopped},
        {"stop only after the time", 0, 1, -1, PumpEnd::Elapsed},
        {"no time: looked at once", 0, 0, -1, PumpEnd::Stopped},
    };
    for (const PumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        int stopCalls = 0;
        int readyCalls = 0;
        // Answers false for the first limit calls and true from then on: with limit 3 the counts
        // 0, 1 and 2 give false and the fourth call gives true. A negative limit gives false
        // without counting.
        const auto after = [](int& calls, int limit) { return limit >= 0 && calls++ >= limit; };
        const uint32_t start = TickCount();
        const PumpEnd end = PumpUntil(
            c.ms, [&] { return after(stopCalls, c.stopAfter); }, [&] { return after(readyCalls, c.readyAfter); });
        EXPECT_EQ(end, c.end);
        if (c.end == PumpEnd::Elapsed)
            EXPECT_GE(TicksSince(start), c.ms);
        else
            EXPECT_LT(TicksSince(start), 1000u);
    }
}

TEST(PumpUntil, PumpsTheUiThreadBetweenItsLooks)
{
    int pumped = 0;
    InstallPumpHook([&] { ++pumped; });
    int looks = 0;
    // The fourth look succeeds and the pump turns lie between looks, which makes exactly three. An
    // empty stop function is allowed.
    EXPECT_EQ(PumpUntil(1000, {}, [&] { return ++looks == 4; }), PumpEnd::Ready);
    EXPECT_EQ(pumped, 3);
    EXPECT_EQ(PumpUntil(30, {}), PumpEnd::Elapsed);
    // The counter carries on from 3, so this asks for at least two more turns within the 30 ms.
    EXPECT_GE(pumped, 5);
    // The hook refers to the local counter and must be gone before the counter is.
    RemovePumpHook();
}

namespace {

struct Pause {
    uint32_t askedMs;
    std::chrono::steady_clock::duration took;
};
std::vector<Pause> g_pauses;

// Passed on as a plain function address, so it cannot capture anything and leaves its results in
// g_pauses.
void NotePause(uint32_t askedMs, std::chrono::steady_clock::time_point began, std::chrono::steady_clock::time_point ended)
{
    g_pauses.push_back({askedMs, ended - began});
}

} // namespace

TEST(PumpUntil, TellsTheObserverOfFixedPausesOnly)
{
    g_pauses.clear();
    SetPauseObserver(&NotePause);
    PumpFor(30);
    // A wait with a ready test is not a fixed pause and must leave no entry.
    EXPECT_EQ(PumpUntil(1000, {}, [] { return true; }), PumpEnd::Ready);
    int looks = 0;
    EXPECT_EQ(PumpUntil(5000, [&] { return ++looks == 3; }), PumpEnd::Stopped);
    SetPauseObserver(nullptr);
    PumpFor(20);
    // The two entries are PumpFor(30) and the 5000 ms wait that has only a stop test. PumpFor(20)
    // ran after the observer was taken away. ASSERT guards the indexing below.
    ASSERT_EQ(g_pauses.size(), 2u);
    EXPECT_EQ(g_pauses[0].askedMs, 30u);
    EXPECT_GE(g_pauses[0].took, std::chrono::milliseconds(30));
    // A pause that Stop ends is told with the time it took.
    EXPECT_EQ(g_pauses[1].askedMs, 5000u);
    EXPECT_LT(g_pauses[1].took, std::chrono::milliseconds(1000));
}
