/*
 * Turns real time from the steady clock into a millisecond tick count that can run faster or be
 * moved. A single mutex-guarded state holds a base point in real time, the ticks at that point and
 * a speed. Readers extrapolate from the base, while the setters first move the base to the present
 * and then change the speed or the count.
 */
#include "platform/Clock.h"

#include <mutex>
#include <thread>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The clock maps real time onto tick milliseconds: ticks = baseTicks + (real - baseReal) * speed.
struct ClockState {
    std::mutex mutex;
    SteadyClock::time_point baseReal = SteadyClock::now();
    double baseTicks = 0.0;
    double speed = 1.0;

    double TicksAt(SteadyClock::time_point t) const
    {
        // With baseTicks 5000 and speed 100, 20 real milliseconds after the base give 7000.
        const std::chrono::duration<double, std::milli> real = t - baseReal;
        return baseTicks + real.count() * speed;
    }
};

ClockState& State()
{
    static ClockState state;
    return state;
}

} // namespace

uint32_t TickCount()
{
    ClockState& s = State();
    const auto now = SteadyClock::now();
    std::lock_guard lock(s.mutex);
    const double ticks = s.TicksAt(now);
    // Going through 64 bits makes the count wrap: 4294967301.7 ticks become 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
}

std::chrono::nanoseconds RealDuration(uint32_t ms)
{
    const double speed = ClockSpeed();
    // At speed 100, 500 clock milliseconds take 5 real ones.
    const double ns = static_cast<double>(ms) * 1.0e6 / speed;
    return std::chrono::nanoseconds(static_cast<int64_t>(ns));
}

void SleepMs(uint32_t ms)
{
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(RealDuration(ms));
}

void SetClockSpeed(double factor)
{
    // Written as a negation so that NaN, like zero and negative factors, falls back to 1.
    if (!(factor > 0.0))
        factor = 1.0;
    ClockState& s = State();
    const auto now = SteadyClock::now();
    std::lock_guard lock(s.mutex);
    // Rebase under the old speed before storing the new one, or the time already passed would be
    // rescaled and the count would jump.
    s.baseTicks = s.TicksAt(now);
    s.baseReal = now;
    s.speed = factor;
}

double ClockSpeed()
{
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    return s.speed;
}

void SetTickCount(uint32_t now)
{
    ClockState& s = State();
    const auto real = SteadyClock::now();
    std::lock_guard lock(s.mutex);
    // Keep the high part so that the count only ever moves forward modulo 2^32.
    const auto current = static_cast<uint64_t>(s.TicksAt(real));
    // With current 0x100000010 and now 5, next is 0x100000005, which lies behind, so it becomes
    // 0x200000005.
    uint64_t next = (current & ~uint64_t{0xFFFFFFFFu}) | now;
    if (next < current)
        next += uint64_t{1} << 32;
    s.baseTicks = static_cast<double>(next);
    s.baseReal = real;
}

} // namespace platform
