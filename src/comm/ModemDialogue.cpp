/*
 * Holds a line-by-line exchange with a Hayes modem over the port line it was given. Dial sends its
 * steps through AnswersOk and Command, which write one line, pass over an empty line or an echo,
 * and hand back the text that follows. Success is judged from that text alone. While dialling,
 * Dial borrows the silence time-out that the port's other operations share; a failed dial closes
 * the line. HangUp relies on timing and reads no answer.
 */
#include "comm/ModemDialogue.h"

#include "comm/PortLine.h"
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

void CModemDialogue::SetNumber(std::string initString, std::string dialCommand, std::string phoneNumber)
{
    m_initString = std::move(initString);
    m_dialCommand = std::move(dialCommand);
    m_phoneNumber = std::move(phoneNumber);
}

size_t CModemDialogue::Command(std::string_view command, std::string& answer, size_t size, CProgressLogDlg* progress)
{
    answer.clear();
    if (m_line.UserStopped(progress))
        return 0;
    LogLine(progress, command);
    if (!m_line.PumpWhileWaiting(kSettleMs, progress)) {
        LogLine(progress, "<CANCELLED>");
        return 0;
    }
    // Bytes left over from before would otherwise be read as the answer to this command.
    m_line.Purge();
    m_line.WriteCommand(command);

    char line[kLineSize];
    size_t length = 0;
    const CPortLine::LineResult result = m_line.ReadLineInto(line, sizeof line, progress, length);
    if (result == CPortLine::LineResult::Cancelled) {
        LogLine(progress, "<CANCELLED>");
        return 0;
    }
    if (result != CPortLine::LineResult::Line) {
        LogLine(progress, "<NO RESPONSE>");
        return 0;
    }
    // An answer sent as CR LF "OK" CR LF arrives as an empty line and then "OK", so one empty line
    // is passed over.
    if (length == 0) {
        LogLine(progress, "<EMPTY LINE>");
        if (!ReadAnswer(line, sizeof line, length, progress) || length == 0) {
            LogLine(progress, "<NO VALID RESPONSE>");
            return 0;
        }
    }
    // A modem with echo on returns the command first. Only its beginning is compared, so extra
    // bytes behind the echo do no harm.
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
    // These results return 0 although their text stays in `answer`. Other unknown text returns its
    // length, so a caller must test the text and not just the length.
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
    return m_line.ReadLineInto(line, size, progress, length) == CPortLine::LineResult::Line;
}

bool CModemDialogue::AnswersOk(std::string_view command, bool retry, CProgressLogDlg* progress)
{
    std::string answer;
    // A length of 0 also stands for a refusal such as ERROR, so `retry` repeats the command then
    // too. After a cancel in the progress window the second call returns before it sends anything.
    size_t length = Command(command, answer, kLineSize, progress);
    if (length == 0 && retry)
        length = Command(command, answer, kLineSize, progress);
    return length >= 2 && answer.ends_with("OK");
}

bool CModemDialogue::Dial(CProgressLogDlg* progress)
{
    // An empty init string skips its step. Only the plain "AT" gets a second try.
    if (!AnswersOk("AT", true, progress) ||
        (!m_initString.empty() && !AnswersOk(m_initString, false, progress))) {
        m_line.Close();
        return false;
    }
    // Dialling and the carrier take as long as a whole reply may.
    const uint32_t silence = m_line.Timeouts().silence;
    m_line.Timeouts().silence = m_line.Timeouts().message;
    std::string answer;
    Command(m_dialCommand + m_phoneNumber, answer, kLineSize, progress);
    // Put back after success and failure alike, before the waits below run.
    m_line.Timeouts().silence = silence;

    if (answer.starts_with("CONNECT")) {
        m_line.Purge();
        m_line.WaitForQuiet(kQuietWithinS, kQuietS, progress);
        return true;
    }
    // OK alone does not tell that data is flowing, so the first bytes get up to 10 seconds to
    // come. Whatever arrives is dropped once the line is quiet. The results of these waits do not
    // change the outcome.
    if (answer.starts_with("OK")) {
        m_line.WaitForData(kDataWaitMs, progress);
        m_line.WaitForQuiet(kQuietWithinS, kQuietS, progress);
        m_line.Purge();
        return true;
    }
    m_line.Close();
    return false;
}

// Hayes escape: a second of silence on both sides of "+++", then hang up. The modem's guard timer
// starts only when the "+++" has reached it, so an "ATH0" sent exactly a second later may still
// count as data: give it up to another second to answer first.
void CModemDialogue::HangUp()
{
    platform::PumpFor(kGuardMs);
    // Sent raw because WriteCommand would add a line terminator, and the escape must stand alone.
    m_line.WriteRaw("+++", 3);
    platform::PumpFor(kGuardMs);
    m_line.PumpUntil(kGuardMs, nullptr, [this] { return m_line.BytesWaiting() > 0; });
    m_line.WriteCommand("ATH0");
    m_line.Purge();
}
