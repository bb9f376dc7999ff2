#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace platform;

TEST(Clock, TickDifferencesSurviveTheWrap)
{
    // A fast clock, so that the wrap comes soon while a slow machine still reads the count before it.
    const ScopedClockSpeed fast(1000.0);
    SetTickCount(0xFFFF0000u);
    const uint32_t before = TickCount();
    EXPECT_GE(before, 0xFFFF0000u);
    SleepMs(100000);
    const uint32_t after = TickCount();
    // The count wrapped past zero, yet the unsigned difference is the time that passed.
    EXPECT_LT(after, before);
    EXPECT_GE(TicksSince(before), 100000u);
    EXPECT_LT(TicksSince(before), 1000000u);
    EXPECT_TRUE(TicksElapsed(before, 100000));
    EXPECT_FALSE(TicksElapsed(before, 2000000));
}

TEST(Clock, SetTickCountNeverRunsBackwardsInTheLongCount)
{
    SetTickCount(100000);
    const uint32_t a = TickCount();
    SetTickCount(50);  // earlier value: the clock goes on from 50 in the next lap
    const uint32_t b = TickCount();
    EXPECT_GE(a, 100000u);
    EXPECT_GE(b, 50u);
    EXPECT_LT(b, 50000u);
}

TEST(Clock, ScaledClockMakesLongWaitsShort)
{
    const ScopedClockSpeed fast(200.0);
    const auto realStart = std::chrono::steady_clock::now();
    const uint32_t start = TickCount();
    SleepMs(2000);  // a 2 s device wait
    const auto real = std::chrono::steady_clock::now() - realStart;
    EXPECT_GE(TicksSince(start), 2000u);
    // Real time only, with room for a loaded machine: 500 ms real would be 100 s of device time.
    EXPECT_LT(real, std::chrono::milliseconds(500));
    EXPECT_EQ(RealDuration(2000), std::chrono::milliseconds(10));
}

TEST(Clock, ScopedSpeedRestoresRealTime)
{
    {
        const ScopedClockSpeed fast(50.0);
        EXPECT_DOUBLE_EQ(ClockSpeed(), 50.0);
    }
    EXPECT_DOUBLE_EQ(ClockSpeed(), 1.0);
    EXPECT_EQ(RealDuration(7), std::chrono::milliseconds(7));
}
