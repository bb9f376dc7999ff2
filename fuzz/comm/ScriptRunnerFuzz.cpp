// Fuzzes the script runner: the input is a ".run" file, run on a device port that is not open
// (every command fails at once) with a progress window. The clock runs fast and a watchdog presses
// Stop after a while, so that waits and endless loops end. No extra port can reach a device: every
// "COM" name leads to a path that does not exist. Besides the sanitizers it checks that a text
// whose references were all replaced holds no '%' any more, and that a run ends.

#include "../Watchdog.h"

#include "comm/ComPort.h"
#include "comm/ScriptRunner.h"
#include "common/ProgressLogDlg.h"
#include "platform/Clock.h"
#include "platform/PortNameMap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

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
            platform::CPortNameMap::Current().SetOverride(n, "/nonexistent/fuzz-tty");
        return memfd_create("script", 0);
    }();
    return fd;
}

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
        const CFuzzWatchdog watchdog(window, std::chrono::milliseconds(50));
        (void)runner.RunScript(port, &window);
    }
    return 0;
}
