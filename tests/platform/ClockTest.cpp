#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace platform;

TEST(Clock, TickDifferencesSurviveTheWrap)
{
    SetTickCount(0xFFFFFFF0u);
    const uint32_t before = TickCount();
    EXPECT_GE(before, 0xFFFFFFF0u);
    SleepMs(40);
    const uint32_t after = TickCount();
    // The count wrapped past zero, yet the unsigned difference is the time that passed.
    EXPECT_LT(after, before);
    EXPECT_GE(TicksSince(before), 40u);
    EXPECT_LT(TicksSince(before), 1000u);
    EXPECT_TRUE(TicksElapsed(before, 40));
    EXPECT_FALSE(TicksElapsed(before, 5000));
}

TEST(Clock, SetTickCountNeverRunsBackwardsInTheLongCount)
{
    SetTickCount(100);
    const uint32_t a = TickCount();
    SetTickCount(50);  // earlier value: the clock goes on from 50 in the next lap
    const uint32_t b = TickCount();
    EXPECT_GE(a, 100u);
    EXPECT_GE(b, 50u);
    EXPECT_LT(b, 100u);
}

TEST(Clock, ScaledClockMakesLongWaitsShort)
{
    const ScopedClockSpeed fast(200.0);
    const auto realStart = std::chrono::steady_clock::now();
    const uint32_t start = TickCount();
    SleepMs(2000);  // a 2 s device wait
    const auto real = std::chrono::steady_clock::now() - realStart;
    EXPECT_GE(TicksSince(start), 2000u);
    EXPECT_LT(TicksSince(start), 4000u);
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
