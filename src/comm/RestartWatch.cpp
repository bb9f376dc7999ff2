#include "comm/RestartWatch.h"

#include "comm/CommandTransaction.h"
#include "comm/ComPort.h"
#include "comm/ScopedReadTimeouts.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "platform/Clock.h"
#include "platform/Pump.h"

#include <algorithm>
#include <span>

using platform::TickCount;
using platform::TicksElapsed;

namespace {

constexpr uint32_t kNetworkRestartMs = 13300;
// A relay back from its restart may take connections only a while after the pause: as long as a
// connect with a progress window may take.
constexpr uint32_t kNetworkReopenMs = 80000;
constexpr uint32_t kBreakSearchOnRestartMs = 7000;
constexpr uint32_t kRestartLongestMs = 120000;
constexpr uint32_t kRestartFirstWaitMs = 25000;
constexpr uint32_t kAfterFinishedLineMs = 500;
constexpr uint32_t kAfterStartingLineMs = 15000;
constexpr uint32_t kResetRefusedWaitMs = 80000;
constexpr uint32_t kSettleAfterFinishedMs = 500;
constexpr uint32_t kSettleAfterRestartMs = 2000;
constexpr uint32_t kRestartQuietWithinS = 5;
constexpr uint32_t kRestartQuietS = 1;

constexpr uint32_t kStartupLineTimeoutMs = 250;
constexpr size_t kStartupLineSize = 484;

// Texts a device prints once it has started, and texts it prints while it starts.
constexpr std::string_view kFinishedTexts[] = {
    " are up to date",          "**  NMI saving enabled",          "**  STARTING E2",
    "**  STARTING ST",          "**  Initialization finished",     "**  Start background scheduling",
    "**  LED",
};
constexpr std::string_view kStartingTexts[] = {
    "LCD8XX",
    "**  WARM START",
    "**  Initializing ",
    "**    Block ",
    "**  Initializing DB block ",
    "**  Panel thread created",
    "**  Nonvolatile records",
    "DOWNLOAD DB DATA",
    "NOT INITIALIZED",
    "**  This is first start with a new software",
};

bool ContainsAny(std::string_view line, std::span<const std::string_view> texts)
{
    return std::ranges::any_of(texts, [line](std::string_view text) { return line.find(text) != std::string_view::npos; });
}

// A tick count `ms` from now, and whether such a tick has come; spans stay far below 2^31 ms.
uint32_t TickIn(uint32_t ms)
{
    return TickCount() + ms;
}

bool Reached(uint32_t tick)
{
    return static_cast<int32_t>(TickCount() - tick) >= 0;
}

} // namespace

CRestartWatch::CRestartWatch(CComPort& port, CCommandTransaction& transaction)
    : m_port(port), m_line(port), m_transaction(transaction)
{
}

CRestartWatch::StartupLine CRestartWatch::Classify(std::string_view line)
{
    if (line.starts_with(">") || ContainsAny(line, kFinishedTexts))
        return StartupLine::Finished;
    if (ContainsAny(line, kStartingTexts))
        return StartupLine::Starting;
    return StartupLine::Other;
}

bool CRestartWatch::ScanStartupLines(CProgressLogDlg* progress, uint32_t deadlineTick, bool& linesSeen, bool& finished)
{
    const CScopedReadTimeouts timeouts(m_line.Timeouts(), kStartupLineTimeoutMs);
    char line[kStartupLineSize] = {};
    for (;;) {
        const int length = m_port.ReadLine(line, sizeof line, progress);
        if (m_line.UserStopped(progress))
            return false;
        if (length <= 0)
            return false;
        linesSeen = true;
        const std::string_view text(line, static_cast<size_t>(length));
        if (m_port.IsVerboseTrace())
            LogLine(progress, text);
        switch (Classify(text)) {
        case StartupLine::Finished:
            finished = true;
            return true;
        case StartupLine::Starting:
            return true;
        case StartupLine::Other:
            break;
        }
        if (Reached(deadlineTick))
            return false;
    }
}

std::optional<bool> CRestartWatch::FollowStartup(CProgressLogDlg* progress, bool& finished)
{
    const uint32_t start = TickCount();
    uint32_t waitEnd = TickIn(kRestartFirstWaitMs);
    bool linesSeen = false;  // of the first scan; later scans keep their own
    bool startingSeen = false;
    if (!m_port.IsSpaBusMode()) {
        if (ScanStartupLines(progress, waitEnd, linesSeen, finished)) {
            startingSeen = !finished;
            waitEnd = TickIn(finished ? kAfterFinishedLineMs : kAfterStartingLineMs);
        } else if (m_line.Flags().cancel.load()) {
            return std::nullopt;
        } else if (m_port.IsResetAllowed(progress) == 0) {
            waitEnd = TickIn(kResetRefusedWaitMs);
        }
    }
    while (!Reached(waitEnd) && !TicksElapsed(start, kRestartLongestMs)) {
        if (m_line.CheckStop(progress) != CPortLine::Stop::None)
            return std::nullopt;
        if (m_port.IsSpaBusMode()) {
            if (m_port.CheckAlive(false, progress))
                return true;
            continue;
        }
        if (finished) {
            m_line.PumpWhileWaiting(CPortLine::kPollSliceMs, progress);
            continue;
        }
        // Lines of this scan alone: a device still printing lines it does not classify is
        // given more time, one that has fallen silent is not.
        bool seenNow = false;
        if (ScanStartupLines(progress, waitEnd, seenNow, finished)) {
            if (finished)
                waitEnd = TickIn(kAfterFinishedLineMs);
            else
                waitEnd = startingSeen ? TickCount() : TickIn(kAfterStartingLineMs);
            startingSeen = true;
        } else if (m_line.Flags().cancel.load()) {
            return std::nullopt;
        } else if (seenNow && !startingSeen) {
            waitEnd = TickIn(kAfterStartingLineMs);
        }
    }
    // Lines it does not know (the echo of the restart command among them) do not show a restart.
    return startingSeen || finished;
}

bool CRestartWatch::Wait(CProgressLogDlg* progress, bool lateSearch)
{
    if (m_port.GetPortType() == kPortTypeNetwork) {
        m_port.Close();
        platform::PumpFor(kNetworkRestartMs);
        return m_port.Reopen(kNetworkReopenMs, progress);
    }
    if (!m_port.IsOpen()) {
        m_line.MarkClosed();
        return false;
    }
    const bool searchLate = lateSearch && !m_port.Settings().fixedBitRate;
    if (!lateSearch && !m_port.Settings().fixedBitRate) {
        m_port.AutoBaudWithBreak(progress, kBreakSearchOnRestartMs);
        m_port.LogPortAndRate(progress);
    }
    bool running = false;
    if (progress != nullptr) {
        bool finished = false;
        const std::optional<bool> seen = FollowStartup(progress, finished);
        if (!seen)
            return false;
        running = *seen;
        if (!m_port.IsSpaBusMode()) {
            m_port.WriteCommand("");
            platform::PumpFor(finished ? kSettleAfterFinishedMs : kSettleAfterRestartMs);
            m_port.WaitForQuiet(kRestartQuietWithinS, kRestartQuietS, progress);
        }
        m_port.Purge();
        if (running)
            LogLine(progress, "DEVICE RUNNING");
    }
    const int32_t rate = searchLate ? m_port.FindDeviceBaudRate(progress) : 0;
    if (running) {
        // The waits' own questions to a device that was still silent leave no no-response state
        // behind; a search that found no rate leaves its own.
        if (!searchLate)
            m_port.ResetErrorFlags();
        return true;
    }
    // Silence to the end of every wait is no restart: only a device that answers now runs.
    running = searchLate ? rate != 0 : m_transaction.CheckAliveQuietly(progress);
    if (progress != nullptr) {
        if (running)
            progress->AddLine("DEVICE RUNNING");
        else
            progress->AddStatusLine(ProgressStatus::kCommError);
    }
    return running;
}
