#include "comm/ModemDialogue.h"

#include "comm/ComPort.h"
#include "comm/PortTransport.h"
#include "common/FormatText.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "platform/Pump.h"
#include "platform/SerialLine.h"

namespace {

constexpr size_t kLineSize = 254;
constexpr uint32_t kGuardMs = 1000;
constexpr uint32_t kSettleMs = 300;
constexpr uint32_t kDataWaitMs = 10000;
constexpr uint32_t kQuietWithinS = 5;
constexpr uint32_t kQuietS = 2;

} // namespace

size_t CModemDialogue::Command(std::string_view command, std::string& answer, size_t size, CProgressLogDlg* progress)
{
    answer.clear();
    if (m_port.UserStopped(progress))
        return 0;
    LogLine(progress, command);
    if (!m_port.PumpWhileWaiting(kSettleMs, progress)) {
        LogLine(progress, "<CANCELLED>");
        return 0;
    }
    m_port.Purge();
    m_port.WriteCommand(command);

    char line[kLineSize];
    size_t length = 0;
    const CComPort::LineResult result = m_port.ReadLineInto(line, sizeof line, progress, length);
    if (result == CComPort::LineResult::Cancelled) {
        LogLine(progress, "<CANCELLED>");
        return 0;
    }
    if (result != CComPort::LineResult::Line) {
        LogLine(progress, "<NO RESPONSE>");
        return 0;
    }
    if (length == 0) {
        LogLine(progress, "<EMPTY LINE>");
        if (!ReadAnswer(line, sizeof line, length, progress) || length == 0) {
            LogLine(progress, "<NO VALID RESPONSE>");
            return 0;
        }
    }
    if (std::string_view(line, length).starts_with(command)) {
        LogLine(progress, "<ECHO>");
        if (!ReadAnswer(line, sizeof line, length, progress)) {
            LogLine(progress, "<NO VALID RESPONSE>");
            return 0;
        }
    }

    answer.assign(line, std::min(length, size));
    if (answer.starts_with("OK") || answer.starts_with("CONNECT")) {
        LogLine(progress, "<" + answer + ">");
        return answer.size();
    }
    for (const char* failure : {"ERROR", "NO CARRIER", "NO DIALTONE", "BUSY"}) {
        if (answer == failure) {
            LogLine(progress, "<" + answer + ">");
            return 0;
        }
    }
    LogLine(progress, FormatText("rxlen=%zu txlen=%zu", answer.size(), command.size()));
    LogLine(progress, answer);
    return answer.size();
}

bool CModemDialogue::ReadAnswer(char* line, size_t size, size_t& length, CProgressLogDlg* progress)
{
    return m_port.ReadLineInto(line, size, progress, length) == CComPort::LineResult::Line;
}

bool CModemDialogue::AnswersOk(std::string_view command, bool retry, CProgressLogDlg* progress)
{
    std::string answer;
    size_t length = Command(command, answer, kLineSize, progress);
    if (length == 0 && retry)
        length = Command(command, answer, kLineSize, progress);
    return length >= 2 && answer.ends_with("OK");
}

bool CModemDialogue::Dial(CProgressLogDlg* progress)
{
    if (!AnswersOk("AT", true, progress) ||
        (!m_port.m_modemInit.empty() && !AnswersOk(m_port.m_modemInit, false, progress))) {
        m_port.Close();
        return false;
    }
    // Dialling and the carrier take as long as a whole reply may.
    const uint32_t silence = m_port.m_silenceTimeout;
    m_port.m_silenceTimeout = m_port.m_messageTimeout;
    std::string answer;
    Command(m_port.m_dialCommand + m_port.m_phoneNumber, answer, kLineSize, progress);
    m_port.m_silenceTimeout = silence;

    if (answer.starts_with("CONNECT")) {
        m_port.Purge();
        m_port.WaitForQuiet(kQuietWithinS, kQuietS, progress);
        return true;
    }
    if (answer.starts_with("OK")) {
        m_port.WaitForData(kDataWaitMs, progress);
        m_port.WaitForQuiet(kQuietWithinS, kQuietS, progress);
        m_port.Purge();
        return true;
    }
    m_port.Close();
    return false;
}

// Hayes escape: a second of silence on both sides of "+++", then hang up. The modem's guard timer
// starts only when the "+++" has reached it, so an "ATH0" sent exactly a second later may still
// count as data: give it up to another second to answer first.
void CModemDialogue::HangUp()
{
    platform::PumpFor(kGuardMs);
    m_port.WriteRaw("+++", 3);
    platform::PumpFor(kGuardMs);
    m_port.PumpUntil(kGuardMs, nullptr, [this] { return m_port.Transport().BytesWaiting() > 0; });
    m_port.WriteCommand("ATH0");
    m_port.Purge();
}
