// The guard between the worker's jobs and the changes of the model's structure: shared holders
// run together, a change runs alone, a waiting change keeps new jobs out, and a change waited for
// on the user-interface thread keeps its event loop turning.

#include "model/ModelGuard.h"

#include "platform/Clock.h"
#include "platform/Pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

TEST(ModelGuardThreads, JobsShareTheGuardAndAChangeHasItAlone)
{
    CModelGuard guard;
    {
        CSharedModelLock first(guard, 0);
        CSharedModelLock second(guard, 0);
        EXPECT_TRUE(first.IsLocked());
        EXPECT_TRUE(second.IsLocked());
        EXPECT_EQ(guard.SharedHolders(), 2);
        CModelChangeLock change(guard);
        EXPECT_FALSE(change.Lock(0)) << "not while a job holds it";
    }
    CModelChangeLock change(guard);
    ASSERT_TRUE(change.Lock(0));
    EXPECT_TRUE(guard.IsChangePending());
    CSharedModelLock job(guard, 0);
    EXPECT_FALSE(job.IsLocked()) << "a job is dropped while the change runs";
    change.Unlock();
    EXPECT_FALSE(guard.IsChangePending());
    EXPECT_TRUE(CSharedModelLock(guard, 0).IsLocked());
}

TEST(ModelGuardThreads, AWaitingChangeKeepsNewJobsOutAndGetsTheGuardWhenTheJobEnds)
{
    CModelGuard guard;
    auto job = std::make_unique<CSharedModelLock>(guard, 0);
    ASSERT_TRUE(job->IsLocked());
    std::atomic<bool> changed{false};
    std::thread change([&] {
        CModelChangeLock lock(guard);
        changed.store(lock.Lock(platform::kInfinite));
    });
    while (!guard.IsChangePending())
        platform::SleepMs(1);
    // A stream of polls cannot hold the change off.
    EXPECT_FALSE(CSharedModelLock(guard, 0).IsLocked());
    EXPECT_FALSE(CSharedModelLock(guard, 20).IsLocked());
    job.reset();
    change.join();
    EXPECT_TRUE(changed.load());
    EXPECT_TRUE(CSharedModelLock(guard, 0).IsLocked());
}

TEST(ModelGuardThreads, AChangeOnTheWindowsThreadTurnsItsLoopWhileAJobEnds)
{
    CModelGuard guard;
    std::atomic<int> turns{0};
    platform::InstallPumpHook([&] { turns.fetch_add(1); });
    std::atomic<bool> holding{false};
    std::thread worker([&] {
        CSharedModelLock job(guard, 0);
        holding.store(true);
        platform::SleepMs(200);
    });
    while (!holding.load())
        platform::SleepMs(1);
    CModelChangeLock change(guard);
    EXPECT_TRUE(change.Lock(5000));
    worker.join();
    platform::RemovePumpHook();
    EXPECT_GT(turns.load(), 5) << "the window was kept alive while waiting";

    // A time-out leaves the guard free for the jobs.
    change.Unlock();
    CSharedModelLock job(guard, 0);
    CModelChangeLock other(guard);
    EXPECT_FALSE(other.Lock(30));
    EXPECT_FALSE(guard.IsChangePending());
}

} // namespace
