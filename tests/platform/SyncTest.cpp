/*
 * Checks events, waits on several events, semaphores and the scoped lock, mostly between real
 * threads. Helper threads wait, signal or release after a short sleep, and the waits have time
 * limits, so a missed wake shows as a failed expectation and not as a hang. Results are read after
 * the threads are joined. The last two tests install a pump hook, which makes the test thread the
 * UI thread, and check that CSingleLock pumps while it waits there.
 */
#include "platform/Event.h"
#include "platform/Pump.h"
#include "platform/Semaphore.h"
#include "platform/SingleLock.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

using namespace platform;

TEST(EventThreads, AutoResetWakesOneWaiterAndResets)
{
    CEvent event;
    std::atomic<int> woken{0};
    std::thread a([&] { woken += event.Lock(2000) ? 1 : 0; });
    // Only one of the two can get the signal; the other runs into its own limit. Which one wins
    // does not matter, since only the sum is checked.
    std::thread b([&] { woken += event.Lock(300) ? 1 : 0; });
    SleepMs(50);
    event.SetEvent();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 1);
    EXPECT_FALSE(event.IsSignalled());
}

TEST(EventThreads, ManualResetStaysSignalledForEveryWaiter)
{
    CEvent event(false, true);
    std::atomic<int> woken{0};
    std::thread a([&] { woken += event.Lock(2000) ? 1 : 0; });
    std::thread b([&] { woken += event.Lock(2000) ? 1 : 0; });
    SleepMs(50);
    event.SetEvent();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_TRUE(event.IsSignalled());
    event.ResetEvent();
    // The signal outlasted both waiters and ends only with ResetEvent, so this wait must time out.
    EXPECT_FALSE(event.Lock(10));
}

TEST(EventThreads, WaitForEventsLowestIndexWinsAndTakesOnlyThatOne)
{
    CEvent e0, e1, e2;
    const std::array<CEvent*, 3> events{&e0, &e1, &e2};
    // e2 is set first, yet index 1 is returned first: the position in the array decides, not the
    // order of signalling. That wait resets e1 alone, so the next returns 2 and the third finds
    // nothing.
    e2.SetEvent();
    e1.SetEvent();
    EXPECT_EQ(WaitForEvents(events, 0), 1);
    EXPECT_EQ(WaitForEvents(events, 0), 2);
    EXPECT_EQ(WaitForEvents(events, 20), kWaitTimeout);
}

TEST(EventThreads, WaitForEventsWakesWhenAnotherThreadSignals)
{
    CEvent e0, e1;
    const std::array<CEvent*, 2> events{&e0, &e1};
    std::thread setter([&] {
        SleepMs(30);
        e1.SetEvent();
    });
    const uint32_t start = TickCount();
    EXPECT_EQ(WaitForEvents(events, 5000), 1);
    // Far below the 5000 ms limit, so the wait was ended by the signal.
    EXPECT_LT(TicksSince(start), 2000u);
    // Destroying a thread that is still joinable ends the program, so nothing before this may
    // leave the test early.
    setter.join();
}

TEST(EventThreads, WaitForEventsTimesOut)
{
    CEvent e0;
    const std::array<CEvent*, 1> events{&e0};
    const uint32_t start = TickCount();
    EXPECT_EQ(WaitForEvents(events, 60), kWaitTimeout);
    EXPECT_GE(TicksSince(start), 60u);
}

TEST(SemaphoreThreads, SecondTakeOnOneThreadTimesOutInsteadOfDeadlocking)
{
    CSemaphore lock(1, 1);
    ASSERT_TRUE(lock.Lock(0));
    const uint32_t start = TickCount();
    // The semaphore does not remember which thread took it, so a second take on the same thread
    // waits like any other.
    EXPECT_FALSE(lock.Lock(50));
    EXPECT_GE(TicksSince(start), 50u);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.Unlock());  // not beyond the maximum
    EXPECT_EQ(lock.Count(), 1);
}

TEST(SemaphoreThreads, AnotherThreadMayRelease)
{
    CSemaphore lock(1, 1);
    ASSERT_TRUE(lock.Lock(0));
    std::thread releaser([&] {
        SleepMs(30);
        lock.Unlock();
    });
    EXPECT_TRUE(lock.Lock(5000));
    releaser.join();
}

TEST(SemaphoreThreads, SingleLockReleasesWhenItLeavesScope)
{
    CSemaphore lock(1, 1);
    {
        CSingleLock single(&lock);
        // Building the CSingleLock takes nothing yet; this call does, and the end of the block
        // gives it back.
        EXPECT_TRUE(single.Lock(0));
        EXPECT_TRUE(single.IsLocked());
        EXPECT_FALSE(lock.Lock(0));
    }
    EXPECT_TRUE(lock.Lock(0));
    lock.Unlock();
}

TEST(SemaphoreThreads, UiThreadLockPumpsWhileItWaits)
{
    CSemaphore lock(1, 1);
    ASSERT_TRUE(lock.Lock(0));
    int pumped = 0;
    // From here on this thread counts as the UI thread. The lock stays taken for about 100 ms,
    // which must hold more than two pump turns.
    InstallPumpHook([&] { ++pumped; });
    std::thread releaser([&] {
        SleepMs(100);
        lock.Unlock();
    });
    {
        CSingleLock single(&lock);
        EXPECT_TRUE(single.Lock(5000));
    }
    releaser.join();
    RemovePumpHook();
    EXPECT_GT(pumped, 2);
}

TEST(SemaphoreThreads, UiThreadLockGivesUpAtItsTimeOut)
{
    CSemaphore lock(1, 1);
    ASSERT_TRUE(lock.Lock(0));
    int pumped = 0;
    InstallPumpHook([&] { ++pumped; });
    // The lock is never obtained through single. The Unlock at the end gives back what the test
    // itself took directly.
    CSingleLock single(&lock);
    const uint32_t start = TickCount();
    EXPECT_FALSE(single.Lock(80));
    EXPECT_GE(TicksSince(start), 80u);
    EXPECT_LT(TicksSince(start), 1000u);
    RemovePumpHook();
    EXPECT_GT(pumped, 0);
    lock.Unlock();
}
