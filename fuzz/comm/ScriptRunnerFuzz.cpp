// Fuzzes the script runner: the input is a ".run" file, run on a device port that is not open
// (every command fails at once) with a progress window. The clock runs fast and a watchdog presses
// Stop after a while, so that waits and endless loops end. No extra port can reach a device: every
// "COM" name leads to a path that does not exist. Besides the sanitizers it checks that a text
// whose references were all replaced holds no '%' any more, and that a run ends.

#include "comm/ComPort.h"
#include "comm/ScriptRunner.h"
#include "common/ProgressLogDlg.h"
#include "platform/Clock.h"
#include "platform/PortNameMap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int MemoryFile()
{
    static const int fd = [] {
        for (int n = 1; n <= platform::kMaxComNumber; ++n)
            platform::CPortNameMap::Instance().SetOverride(n, "/nonexistent/fuzz-tty");
        return memfd_create("script", 0);
    }();
    return fd;
}

// Presses Stop on the window once `realMs` have passed, unless the run ended before.
class Watchdog {
public:
    Watchdog(CProgressLogDlg& window, std::chrono::milliseconds realMs)
        : m_thread([this, &window, realMs] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, realMs, [this] { return m_finished; }))
                  window.State()->PressStop();
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const platform::ScopedClockSpeed fast(1000.0);
    const int fd = MemoryFile();
    Check(fd >= 0);
    Check(ftruncate(fd, 0) == 0);
    Check(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));

    CScriptRunner runner;
    if (!runner.LoadScript(QString("/proc/self/fd/%1").arg(fd)))
        return 0;
    for (const std::string& line : runner.Lines()) {
        std::string text = line.substr(0, CScriptRunner::kLongestText);
        if (runner.SubstituteVariables(text))
            Check(text.find('%') == std::string::npos);
    }

    CComPort port;
    CProgressLogDlg window;
    window.Create();
    window.ClearLog();
    {
        const Watchdog watchdog(window, std::chrono::milliseconds(50));
        (void)runner.RunScript(port, &window);
    }
    return 0;
}
