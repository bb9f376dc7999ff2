#pragma once
// Keeping the window alive during long operations. The application installs a hook on its
// user-interface thread that runs one turn of its event loop; everywhere else (the worker thread,
// headless code, tests without a window) pumping does nothing but let the clock run.

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

using PumpHook = std::function<void()>;

// Installs the hook; the calling thread becomes the user-interface thread.
void InstallPumpHook(PumpHook hook);
void RemovePumpHook();

// True on the thread that installed the hook.
bool IsUiThread();

// One turn of the event loop on the user-interface thread; nothing on other threads.
void PumpOneMessage();

// How a pumped wait ended.
enum class PumpEnd { Ready, Elapsed, Stopped };

// The program's one cancellable wait: pumps in slices of at most 10 ms for up to `ms` clock
// milliseconds, until `ready` holds or `stopped` does. Both are looked at before every slice and
// once more when the time is up, `stopped` first; either may be empty.
PumpEnd PumpUntil(uint32_t ms, const std::function<bool()>& stopped, const std::function<bool()>& ready = {});

// Keeps pumping for `ms` clock milliseconds.
void PumpFor(uint32_t ms);

// Benchmark hook: told of every wait of `PumpUntil` without a readiness condition (the program's
// fixed pauses, which only time or Stop end) once it ends, on the thread that waited, with the
// clock milliseconds asked for and when it began and ended. None by default.
using PauseObserver = void (*)(uint32_t askedMs, std::chrono::steady_clock::time_point began,
                               std::chrono::steady_clock::time_point ended);
void SetPauseObserver(PauseObserver observer);

} // namespace platform
