#include "comm/CommandTransaction.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/Host.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "platform/Clock.h"

using platform::TickCount;
using platform::TicksElapsed;

namespace {

constexpr int kOneAttempt = 1;
constexpr int kRetryAttempts = 4;
constexpr size_t kLongestLoggedErrorLine = 400;
constexpr uint32_t kBusyLookMs = 300;
constexpr size_t kAliveReplyLimit = 255;
constexpr uint32_t kKeepAliveIdleMs = 20000;

constexpr std::string_view kIllegalParameter = "!!  #Error: Illegal parameter";
constexpr std::string_view kCannotWrite = "!!  #Error: Cannot write value to parameter";
constexpr std::string_view kTooLongLine = "Too long command line";

constexpr Twin kWriteErrorRetry{"COM WRITE ERROR -> RETRYING", "COM KIRJOITUS VIRHE -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kNoResponseRetry{"NO RESPONSE FROM THE DEVICE -> RETRYING", "LAITE EI VASTAA -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kRetry{"RETRYING", "YRITETÄÄN UUDESTAAN"};
constexpr Twin kDeviceErrorRetry{"DEVICE ERROR -> RETRYING", "LAITE VIRHE -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kTimeout{"TIMEOUT!", "AIKAKATKO!"};
constexpr Twin kLastReceived{"LAST RECEIVED BYTES:", "VIIMEISET VASTAANOTETUT TAVUT:"};
constexpr Twin kFailed{" FAILED!", " EI ONNISTUNUT"};

// CR, LF and TAB as the log shows them.
std::string Visible(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\r': out += "<CR>"; break;
        case '\n': out += "<LF>"; break;
        case '\t': out += "<TAB>"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string Quoted(std::string_view command, std::string_view after)
{
    std::string text;
    text.append("\"").append(command).append("\"").append(after);
    return text;
}

} // namespace

int CCommandTransaction::TextAttempt(std::string_view command, std::string_view& reply,
                                     std::optional<std::string_view> prompt, CProgressLogDlg* progress,
                                     size_t maxLength, std::string& retryText)
{
    reply = {};
    if (!m_port.WriteCommand(command)) {
        if (!m_port.IsOpen())
            return kTransactNotOpen;
        retryText = TextOf(kWriteErrorRetry, progress);
        return kAttemptNotWritten;
    }
    if (!prompt) {
        m_port.m_error.store(false);
        return kTransactDone;
    }
    reply = m_port.ReadReply(false, progress, maxLength, *prompt);
    m_port.TraceLine("RX", reply);
    const bool userStopped = m_port.UserStopped(progress);
    if (m_port.m_abort.load() || !m_port.IsOpen() || m_port.m_cancel.load() || userStopped) {
        if (m_port.m_abort.load())
            m_port.m_cancel.store(true);
        return kTransactCancelled;
    }
    if (!m_port.m_error.load())
        return kTransactDone;
    if (m_port.m_lastRxBytes.empty()) {
        retryText = TextOf(kNoResponseRetry, progress);
        return kTransactNoResponse;
    }
    if (m_port.IsVerboseTrace() && progress != nullptr) {
        std::string sent(command);
        m_port.PasswordMask().ApplyToOutgoing(sent);
        progress->AddLine("Tx:" + Visible(sent));
    }
    if (progress != nullptr) {
        progress->AddLine(TextOf(kTimeout, progress));
        progress->AddLine(TextOf(kLastReceived, progress));
        progress->AddLine("\"" + Visible(m_port.m_lastRxBytes) + "\"");
    }
    retryText = TextOf(kRetry, progress);
    return kTransactNoResponse;
}

int CCommandTransaction::Run(std::string_view command, std::string* reply, std::optional<std::string_view> prompt,
                             bool retry, CProgressLogDlg* progress, size_t maxLength)
{
    if (reply != nullptr)
        reply->clear();
    if (!m_port.IsOpen()) {
        m_port.MarkClosed();
        return kTransactNotOpen;
    }
    if (m_port.IsUnavailableItem(command))
        return kTransactRefused;
    if ((m_port.m_error.load() && !m_port.m_responding.load()) || m_port.m_cancel.load())
        return kTransactNoResponse;
    if (m_port.m_abort.load()) {
        m_port.m_cancel.store(true);
        m_port.m_silenceTimeout = 0;
        return kTransactCancelled;
    }
    m_port.m_failure.store(false);
    m_port.m_error.store(false);
    m_port.m_responding.store(true);

    std::string& sent = m_port.m_command;
    sent.assign(command);
    if (sent.find('$') != std::string::npos) {
        // No caller sends longer escaped commands; one that did would go out half-unescaped.
        if (sent.size() > CComPort::kLongestEscapedCommand)
            return kTransactRefused;
        CComPort::UnescapeHex(sent);
    }
    const int attempts = retry ? kRetryAttempts : kOneAttempt;
    m_port.TraceLine("TX", sent);

    Last last = Last::None;
    std::string retryText;
    std::string_view answer;
    int attempt = 0;
    for (; attempt < attempts; ++attempt) {
        if (m_port.m_abort.load() || m_port.m_cancel.load() || !m_port.IsOpen())
            return kTransactCancelled;
        if (m_port.UserStopped(progress))
            return kTransactCancelled;
        if (attempt > 0 && progress != nullptr && !retryText.empty()) {
            m_port.Purge();
            progress->AddLine(retryText + FormatText(" (%d/%d)", attempt, kRetryAttempts - 1));
        }
        retryText.clear();
        last = Last::None;
        m_port.m_attemptAnswered = false;
        const int result = m_port.m_spaBusMode ? m_port.SpaTransact(sent, answer, prompt, progress, maxLength, retryText)
                                               : TextAttempt(sent, answer, prompt, progress, maxLength, retryText);
        if (result == kTransactCancelled || result == kTransactNotOpen)
            return result;
        if (result == kAttemptTooLong) {
            answer = {};
            m_port.m_failure.store(true);
            last = Last::TooLong;
            continue;
        }
        if (result != kTransactDone) {
            if (m_port.m_attemptAnswered)
                last = Last::NotThisCommand;
            continue;
        }
        if (answer.find("!! ") == std::string_view::npos || m_port.IsEmptyCommand()) {
            if (m_port.IsEmptyCommand() && answer.find("!! ") != std::string_view::npos)
                answer = {};
            break;
        }
        if (const std::optional<int> end = DeviceError(command, answer, progress, retryText))
            return *end;
        last = Last::DeviceError;
    }

    if (attempt == attempts)
        return AttemptsUsedUp(last, progress);
    if (reply != nullptr) {
        reply->assign(answer);
        CComPort::StripInfoLines(*reply);
    }
    if (attempt == 0)
        return kTransactDone;
    if (progress != nullptr)
        progress->AddStatusLine(ProgressStatus::kOk);
    return kTransactRetried;
}

// The device's own texts are matched whole, whether or not the relay ends its last line before
// the prompt. Any other error is logged and retried.
std::optional<int> CCommandTransaction::DeviceError(std::string_view command, std::string_view answer,
                                                    CProgressLogDlg* progress, std::string& retryText)
{
    m_port.Purge();
    m_port.m_failure.store(true);
    const std::string_view error = answer.substr(0, answer.find_last_not_of("\r\n") + 1);
    if (error == kIllegalParameter) {
        m_port.AddUnavailableItem(command);
        LogLine(progress, Quoted(m_port.LoggedCommand(), " not available"));
        return kTransactRefused;
    }
    if (answer.find(kTooLongLine) != std::string_view::npos) {
        LogLine(progress, "ERROR: Too long command line!!");
        return kTransactRefused;
    }
    if (error == kCannotWrite) {
        LogLine(progress, Quoted(m_port.LoggedCommand(), TextOf(kFailed, progress)));
        return kTransactRefused;
    }
    LogErrorLines(answer, progress);
    retryText = TextOf(kDeviceErrorRetry, progress);
    return std::nullopt;
}

int CCommandTransaction::AttemptsUsedUp(Last last, CProgressLogDlg* progress)
{
    switch (last) {
    case Last::DeviceError:
    case Last::NotThisCommand:
        m_port.m_failure.store(true);
        LogLine(progress, Quoted(m_port.LoggedCommand(), TextOf(kFailed, progress)));
        return kTransactRefused;
    case Last::TooLong:
        // The device did answer: it stays responding, as after an over-long reply on the serial
        // line, so that the next command is sent rather than refused as to a silent port.
        m_port.m_failure.store(true);
        m_port.m_error.store(true);
        LogLine(progress, Quoted(m_port.LoggedCommand(), TextOf(kFailed, progress)));
        return kTransactRefused;
    case Last::None:
        break;
    }
    if (!m_port.m_error.load()) {
        m_port.m_responding.store(false);
        return kTransactNotOpen;
    }
    if (progress != nullptr && !m_quiet)
        progress->AddStatusLine(ProgressStatus::kCommError);
    if (m_port.IsEmptyCommand())
        return kTransactNoResponse;
    const bool alive = CCommandTransaction(m_port, true).CheckAlive(false, progress);
    m_port.m_responding.store(alive);
    return alive ? kTransactRefused : kTransactNoResponse;
}

void CCommandTransaction::LogErrorLines(std::string_view reply, CProgressLogDlg* progress)
{
    if (progress == nullptr)
        return;
    for (size_t at = reply.find("!! "); at != std::string_view::npos; at = reply.find("!! ", at + 1)) {
        const size_t end = std::min(reply.find_first_of("\r\n", at), reply.size());
        if (end - at < kLongestLoggedErrorLine) {
            // A device may quote the value it refused, and that value may be a password.
            std::string line(reply.substr(at, end - at));
            m_port.PasswordMask().Apply(line);
            progress->AddLine(line);
        }
    }
}

bool CCommandTransaction::WaitUntilQuiet(CProgressLogDlg* progress)
{
    const uint32_t start = TickCount();
    do {
        m_port.Purge();
        if (!m_port.PumpWhileWaiting(kBusyLookMs, progress))
            return false;
    } while (m_port.BytesWaiting() > 0 && !TicksElapsed(start, m_port.m_messageTimeout));
    return true;
}

bool CCommandTransaction::CheckAlive(bool showMessage, CProgressLogDlg* progress)
{
    if (m_port.m_abort.load()) {
        m_port.m_cancel.store(true);
        return false;
    }
    if (!m_port.IsOpen())
        return false;
    if (m_port.BytesWaiting() > 0) {
        const bool quiet = WaitUntilQuiet(progress);
        if (quiet)
            m_port.m_deviceLost.store(false);
        return quiet;
    }
    m_port.Purge();
    if (m_port.m_settings.presumeAlive)
        return true;
    m_port.m_failure.store(false);
    m_port.m_error.store(false);
    m_port.m_responding.store(true);
    if (m_port.m_spaBusMode) {
        std::string type;
        const bool alive = m_port.SpaRead(type, progress, 0, "F", 1) && !type.empty();
        m_port.m_deviceLost.store(!alive && !m_port.m_cancel.load());
        return alive;
    }

    std::string reply;
    const int result = Run("", &reply, kStandardPrompt, false, progress, kAliveReplyLimit);
    const bool marked = reply.find("** ") != std::string::npos || reply.find("!! ") != std::string::npos;
    const auto tell = [&](const char* text) {
        if (showMessage)
            IHost::Current().ShowSystemMessage(text, "Communication failure", SystemIcon::Warning);
    };
    // A busy device and a cancelled check have not lost the device.
    m_port.m_deviceLost.store(false);
    if (result == kTransactDone || result == kTransactRetried) {
        if (reply.empty() || marked)
            return true;
        tell("Device is busy");
        m_port.Purge();
        return false;
    }
    if (result == kTransactCancelled)
        return false;
    if (marked)
        return true;
    m_port.m_deviceLost.store(true);
    tell("Device is not responding");
    return false;
}

int CCommandTransaction::KeepAlive()
{
    if (m_port.GetIdleTime() <= kKeepAliveIdleMs)
        return 1;
    if (!CheckAlive(true, nullptr))
        return 0;
    m_port.SendPassword();
    return 1;
}
