#pragma once
// The program's one clock: a 32-bit millisecond tick count that wraps like the platform's, and the
// sleeps and timed waits that go with it. Tests may run the clock faster than real time so that
// long device waits keep their values in the code and still finish in milliseconds.

#include <chrono>
#include <cstdint>

namespace platform {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Milliseconds since an arbitrary start; wraps at 2^32. Compare ticks only by unsigned difference.
uint32_t TickCount();

// Milliseconds from `since` to now; a wrap in between is harmless.
inline uint32_t TicksSince(uint32_t since) { return TickCount() - since; }

// True once at least `ms` milliseconds have passed since `since`.
inline bool TicksElapsed(uint32_t since, uint32_t ms) { return TicksSince(since) >= ms; }

// Sleeps for `ms` clock milliseconds.
void SleepMs(uint32_t ms);

// The real time that `ms` clock milliseconds take, for timed waits on the standard primitives.
std::chrono::nanoseconds RealDuration(uint32_t ms);

// Test hooks. `factor` > 1 runs the clock that many times faster than real time.
void SetClockSpeed(double factor);
double ClockSpeed();
// Makes the tick count continue from `now` (to test the wrap).
void SetTickCount(uint32_t now);

// Restores the real-time clock when it leaves scope.
class ScopedClockSpeed {
public:
    explicit ScopedClockSpeed(double factor) : m_previous(ClockSpeed()) { SetClockSpeed(factor); }
    ~ScopedClockSpeed() { SetClockSpeed(m_previous); }
    ScopedClockSpeed(const ScopedClockSpeed&) = delete;
    ScopedClockSpeed& operator=(const ScopedClockSpeed&) = delete;

private:
    double m_previous;
};

} // namespace platform
