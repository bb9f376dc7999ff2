/*
 * Waits in short slices, running the installed hook between them when the waiting thread is the
 * user-interface thread. PumpUntil wraps the inner loop and reports pauses to the observer;
 * PumpFor is the same wait without conditions. The hook itself has no lock: the stored thread id
 * decides who may touch it, so installing, calling and removing it belong to one thread.
 */
#include "platform/Pump.h"

#include "platform/Clock.h"

#include <atomic>
#include <thread>

namespace platform {
namespace {

// The hook is written and called only on the user-interface thread; other threads only compare
// their id with the stored one.
PumpHook& Hook()
{
    static PumpHook hook;
    return hook;
}

std::atomic<std::thread::id>& UiThread()
{
    static std::atomic<std::thread::id> id{};
    return id;
}

constexpr uint32_t kPumpSliceMs = 10;

std::atomic<PauseObserver>& Observer()
{
    static std::atomic<PauseObserver> observer{nullptr};
    return observer;
}

PumpEnd Pump(uint32_t ms, const std::function<bool()>& stopped, const std::function<bool()>& ready)
{
    const uint32_t start = TickCount();
    for (;;) {
        // Both conditions come before the time check, so they are evaluated even with ms = 0, and
        // a condition met during the last slice still counts.
        if (stopped && stopped())
            return PumpEnd::Stopped;
        if (ready && ready())
            return PumpEnd::Ready;
        const uint32_t spent = TicksSince(start);
        if (spent >= ms)
            return PumpEnd::Elapsed;
        PumpOneMessage();
        const uint32_t left = ms - spent;
        // A 25 ms wait sleeps at most 10, 10 and 5 ms. The subtraction cannot wrap, as spent is
        // below ms here. Time used by the hook shows up in the next round's spent, so a slow hook
        // can lengthen the wait.
        SleepMs(left < kPumpSliceMs ? left : kPumpSliceMs);
    }
}

} // namespace

void InstallPumpHook(PumpHook hook)
{
    Hook() = std::move(hook);
    UiThread().store(std::this_thread::get_id());
}

void RemovePumpHook()
{
    // Another thread must not clear the hook while its owner may be running it, so its call is
    // ignored.
    if (!IsUiThread())
        return;
    UiThread().store(std::thread::id{});
    Hook() = nullptr;
}

bool IsUiThread()
{
    const std::thread::id ui = UiThread().load();
    // A default id means that no hook is installed, so no thread qualifies.
    return ui != std::thread::id{} && ui == std::this_thread::get_id();
}

void PumpOneMessage()
{
    if (IsUiThread() && Hook())
        Hook()();
}

PumpEnd PumpUntil(uint32_t ms, const std::function<bool()>& stopped, const std::function<bool()>& ready)
{
    // Read once, so replacing the observer during the wait does not affect this report.
    const PauseObserver observer = ready ? nullptr : Observer().load();
    if (observer == nullptr)
        return Pump(ms, stopped, ready);
    const auto began = std::chrono::steady_clock::now();
    const PumpEnd end = Pump(ms, stopped, ready);
    observer(ms, began, std::chrono::steady_clock::now());
    return end;
}

void PumpFor(uint32_t ms)
{
    PumpUntil(ms, {});
}

void SetPauseObserver(PauseObserver observer)
{
    Observer().store(observer);
}

} // namespace platform
