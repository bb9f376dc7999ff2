/*
 * Decides from the shared flags and the progress window whether an operation may start, go on or
 * be repeated. The waits run CheckStop through PumpUntil, so a stop on an open line leaves the
 * cancel flag set, and CanRepeat then refuses another try.
 */
#include "comm/PortLine.h"

#include "common/ProgressLogDlg.h"

void CPortLine::MarkClosed()
{
    Flags().error.store(true);
    Flags().responding.store(false);
}

bool CPortLine::FailClosed()
{
    if (IsOpen())
        return false;
    MarkClosed();
    return true;
}

bool CPortLine::CanRepeat()
{
    const StatusFlags& flags = Flags();
    // An error alone allows a repeat while the device still responds; an error without a response
    // does not.
    return !flags.cancel.load() && !(flags.error.load() && !flags.responding.load());
}

bool CPortLine::IsEmptyCommand() const
{
    const std::string_view sent = TxText();
    return sent.empty() || sent == "\r\n";
}

CPortLine::Stop CPortLine::CheckStop(CProgressLogDlg* progress)
{
    if (Flags().abort.load()) {
        if (IsOpen()) {
            Flags().cancel.store(true);
            // The silence time-out stays 0 after this call until it is set anew.
            Timeouts().silence = 0;
        }
        return Stop::Aborted;
    }
    return UserStopped(progress) ? Stop::Cancelled : Stop::None;
}

bool CPortLine::UserStopped(CProgressLogDlg* progress)
{
    if (progress == nullptr || !progress->IsCancelled())
        return false;
    Flags().cancel.store(true);
    Flags().userAbort.store(true);
    return true;
}

CPortLine::PumpEnd CPortLine::PumpUntil(uint32_t ms, CProgressLogDlg* progress, const std::function<bool()>& ready)
{
    return platform::PumpUntil(ms, [&] { return CheckStop(progress) != Stop::None; }, ready);
}

bool CPortLine::PumpWhileWaiting(uint32_t ms, CProgressLogDlg* progress)
{
    return PumpUntil(ms, progress, nullptr) != PumpEnd::Stopped;
}
