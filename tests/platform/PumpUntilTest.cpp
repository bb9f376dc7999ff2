// The one cancellable pumped wait: what ends it, and that it pumps while it waits.

#include "platform/Clock.h"
#include "platform/Pump.h"

#include <gtest/gtest.h>

#include <functional>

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
    EXPECT_EQ(PumpUntil(1000, {}, [&] { return ++looks == 4; }), PumpEnd::Ready);
    EXPECT_EQ(pumped, 3);
    EXPECT_EQ(PumpUntil(30, {}), PumpEnd::Elapsed);
    EXPECT_GE(pumped, 5);
    RemovePumpHook();
}
