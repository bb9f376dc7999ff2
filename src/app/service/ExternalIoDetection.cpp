/*
 * Runs a search for external IO devices by polling the device over its port. Run takes a guard
 * shared by every detection and then the port lock, sets up the progress window, lets Start launch
 * the search and calls Poll until the device reports the end, the user stops it or an exchange
 * fails. Traffic goes through Exchange, whose m_failed flag ends the loops and decides the outcome
 * in Finish. The progress and device counts carry over from one poll to the next and are not
 * reset, so an object serves one Run.
 */
#include "app/service/ExternalIoDetection.h"

#include "comm/ComPort.h"
#include "common/AccessLevelCode.h"
#include "common/FormatText.h"
#include "common/LogText.h"
#include "common/Utf8.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/Semaphore.h"
#include "platform/SingleLock.h"
#include "shell/ComThreadMailbox.h"

#include <charconv>

namespace {

// The reply read as a whole number; 0 when it is none.
int Number(const std::string& reply)
{
    // from_chars does not skip leading white space, so it is passed over here. Parsing stops at
    // the first character that is no digit: " 42\r" gives 42.
    std::size_t begin = reply.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return 0;
    // A number too large for int leaves this 0 unchanged.
    int value = 0;
    std::from_chars(reply.data() + begin, reply.data() + reply.size(), value);
    return value;
}

// The time is given to the pumping and again to the sleep, so the whole pause is longer than ms.
void PumpAndSleep(uint32_t ms)
{
    platform::PumpFor(ms);
    platform::SleepMs(ms);
}

} // namespace

bool CExternalIoDetection::IsEnabled(bool connected, int accessLevel)
{
    return connected && accessLevel == kAccessConfigurator;
}

std::pair<int, int> CExternalIoDetection::ProgressBars(int reply)
{
    // Widened before multiplying, as a reply above 2147483 times 1000 would overflow a 32-bit int.
    // A reply of 3000 gives 3000000 / 6265 = 478, so the bars get 47 and 8; 6265 gives 100 and 0.
    const int permille = static_cast<int>(static_cast<long long>(reply) * 1000 / kFullProgress);
    return {permille / 10, permille % 10};
}

CExternalIoDetection::CExternalIoDetection(CComPort& port, CProgressLogDlg& progress, int language)
    : m_port(port), m_progress(progress), m_language(language)
{
}

// The reply is filled in on failure and cancellation too, so callers look at the step before using
// it. A cancellation does not set m_failed; other unsuccessful results do.
CExternalIoDetection::Step CExternalIoDetection::Exchange(const std::string& command, std::string* reply)
{
    std::u16string text;
    const int result = m_port.Command(command, &text, kStandardPrompt, true, &m_progress);
    if (reply != nullptr)
        *reply = Utf16ToUtf8(text);
    if (result == kTransactCancelled)
        return Step::Cancelled;
    if (!TransactionSucceeded(result)) {
        m_failed = true;
        return Step::Failed;
    }
    return Step::Done;
}

void CExternalIoDetection::Log(const char* english)
{
    m_progress.AddLine(LogText(&m_progress, english, ""));
}

void CExternalIoDetection::ResetBars()
{
    m_progress.EnableClose(true);
    m_progress.EnableStop(false);
    m_progress.SetPos(0);
    m_progress.SetSubPos(0);
}

// False only for a cancellation. After a failed exchange it still returns true, and m_failed then
// makes Run skip polling and go straight to Finish.
bool CExternalIoDetection::Start()
{
    std::string running;
    if (Exchange("g ExtIODetectionRun", &running) == Step::Cancelled)
        return false;
    if (Number(running) == 1 && Exchange("s ExtIODetectionRun=0") == Step::Cancelled)
        return false;
    PumpAndSleep(20);
    const Step started = Exchange("s ExtIODetectionRun=1");
    if (started == Step::Cancelled)
        return false;
    if (started == Step::Done)
        Log("DETECTION OF EXTERNAL IO DEVICES STARTED");
    PumpAndSleep(10);
    return true;
}

void CExternalIoDetection::ListNewDevices(int count)
{
    std::string address, speed, parity, protocol;
    // Starts after the devices already shown: with 2 listed and a count of 4 it asks for indexes 2
    // and 3, shown as devices 3 and 4.
    for (int i = m_listed; i < count && !m_failed; ++i) {
        const std::pair<const char*, std::string*> asks[] = {
            {"g ExtIODevAddr[%d]", &address},
            {"g ExtIODevSpeed[%d]", &speed},
            {"g ExtIODevParity[%d]", &parity},
            {"g ExtIODevProt[%d]", &protocol},
        };
        for (const auto& [pattern, reply] : asks) {
            PumpAndSleep(10);
            if (!m_progress.IsCancelled())
                Exchange(FormatText(pattern, i), reply);
        }
        m_progress.AddLine(LogText(&m_progress,
                                   FormatText("Device no %d: protocol:%s address:%s bps:%s parity:%s", i + 1,
                                              protocol.c_str(), address.c_str(), speed.c_str(), parity.c_str()),
                                   ""));
    }
    m_listed = count;
}

bool CExternalIoDetection::Poll()
{
    std::string reply;
    if (!m_progress.IsCancelled() && Exchange("g ExtIODetectionProgress", &reply) == Step::Done) {
        const auto [upper, lower] = ProgressBars(Number(reply));
        const int permille = upper * 10 + lower;
        // Both bars are set only on a change; the starting value 0 matches the bars as Run sets
        // them.
        if (permille != m_lastProgress) {
            m_lastProgress = permille;
            m_progress.SetPos(permille / 10);
            m_progress.SetSubPos(permille % 10);
        }
    }
    PumpAndSleep(10);
    if (!m_progress.IsCancelled() && Exchange("g ExtIODetectionDevs", &reply) == Step::Done && Number(reply) > m_listed)
        ListNewDevices(Number(reply));
    PumpAndSleep(10);
    // Asked after the device count, so devices counted in this round are listed before the polling
    // ends. The step must be Done, because an empty reply would also read as 0.
    if (!m_progress.IsCancelled() && Exchange("g ExtIODetectionRun", &reply) == Step::Done && Number(reply) == 0)
        return false;
    if (m_progress.IsCancelled()) {
        // Cleared before the stop command, which is sent with this same window.
        m_progress.ClearCancel();
        // A Stop that came during an exchange cancelled the port too; the search must still be
        // ended on the device, or it would go on searching after the window says stopped.
        if (m_port.IsCancelled())
            m_port.ResetErrorFlags();
        // Even a cancellation counts as a failure here: m_stopped stays false, so Run goes on to
        // Finish, which requests the disconnection.
        if (Exchange("s ExtIODetectionRun=0") != Step::Done) {
            m_failed = true;
            platform::PumpFor(200);
            return false;
        }
        ResetBars();
        Log("DETECTION OF EXTERNAL IO DEVICES STOPPED");
        m_stopped = true;
        return false;
    }
    return true;
}

CExternalIoDetection::Outcome CExternalIoDetection::Finish()
{
    if (m_port.IsCancelled())
        m_port.ResetErrorFlags();
    ResetBars();
    if (m_failed) {
        // Only a request is left in the mailbox, as Run still holds the port lock at this point.
        shell::Mailbox().DisconnectRequest.store(true);
        return Outcome::Failed;
    }
    Log("DETECTION OF EXTERNAL IO DEVICES STOPPED");
    return Outcome::Finished;
}

CExternalIoDetection::Outcome CExternalIoDetection::Run(const PortLockWait& wait)
{
    // A semaphore is not tied to a thread, so a second start reached through pumped messages on
    // the same thread is turned away at once, where a recursive mutex would let it in.
    static platform::CSemaphore guard(1, 1);
    platform::CSingleLock running(&guard);
    if (!running.Lock(0))
        return Outcome::NotStarted;
    platform::CSingleLock lock(&m_port.PortLock());
    if (!(wait ? wait(m_port, lock) : lock.Lock(kPortLockWaitMs)))
        return Outcome::NotStarted;

    if (!m_progress.IsCreated())
        m_progress.Create();
    m_progress.SetLanguage(m_language);
    m_progress.EnableStop(true);
    std::string portName;
    m_port.GetPortName(portName);
    m_progress.SetOperation(kOperation, portName);
    m_progress.SetRange(0, 100);
    m_progress.SetSubRange(0, 10);
    m_progress.SetPos(0);
    m_progress.SetSubPos(0);

    if (!Start()) {
        shell::Mailbox().DisconnectRequest.store(true);
        m_progress.DestroyWindow();
        return Outcome::Cancelled;
    }
    while (!m_failed && Poll()) {
    }
    if (m_stopped)
        return Outcome::Stopped;
    return Finish();
}
