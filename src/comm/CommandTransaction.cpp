/*
 * Carries one command to the device and turns what comes back into a result code. Run tests the
 * port's flags, unescapes the command into m_command and loops over the attempts, each made by
 * TextAttempt or, in SPA-bus mode, by the bus object. DeviceError sorts replies holding "!! ", and
 * AttemptsUsedUp settles the result when no attempt succeeded. The flags live on the port line and
 * outlast a transaction, so one command's failure decides whether the next is sent. AttemptsUsedUp
 * may call CheckAlive, which goes through Run again with an empty command.
 */
#include "comm/CommandTransaction.h"

#include "comm/CommandEscapes.h"
#include "comm/PasswordMask.h"
#include "comm/PortLine.h"
#include "comm/ReplyReader.h"
#include "comm/SpaBus.h"
#include "comm/TransactionResult.h"
#include "common/FormatText.h"
#include "common/Host.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "platform/Clock.h"

using platform::TickCount;
using platform::TicksElapsed;

namespace {

constexpr int kOneAttempt = 1;
// Counts the first sending too, so the progress lines of a failing command run from (1/3) to
// (3/3).
constexpr int kRetryAttempts = 4;
constexpr size_t kLongestLoggedErrorLine = 400;
constexpr uint32_t kBusyLookMs = 300;
constexpr size_t kAliveReplyLimit = 255;

// This text and the next are compared with the whole reply, less its trailing line ends; the
// too-long text may stand anywhere in the reply.
constexpr std::string_view kIllegalParameter = "!!  #Error: Illegal parameter";
constexpr std::string_view kCannotWrite = "!!  #Error: Cannot write value to parameter";
constexpr std::string_view kTooLongLine = "Too long command line";

constexpr Twin kWriteErrorRetry{"COM WRITE ERROR -> RETRYING", "COM KIRJOITUS VIRHE -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kNoResponseRetry{"NO RESPONSE FROM THE DEVICE -> RETRYING", "LAITE EI VASTAA -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kRetry{"RETRYING", "YRITETÄÄN UUDESTAAN"};
constexpr Twin kDeviceErrorRetry{"DEVICE ERROR -> RETRYING", "LAITE VIRHE -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kDoesNotFitRetry{"REPLY DOES NOT FIT THE COMMAND -> RETRYING",
                                "VASTAUS EI SOVI KOMENTOON -> YRITETÄÄN UUDESTAAN"};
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

// One sending and, when a prompt is given, one reading. Without a prompt no reply is awaited and a
// successful write is already the whole success. A failure that may be repeated leaves its
// explanation in retryText, which Run logs before the next attempt.
int CCommandTransaction::TextAttempt(std::string_view command, std::string_view& reply,
                                     std::optional<std::string_view> prompt, CProgressLogDlg* progress,
                                     size_t maxLength, std::string& retryText)
{
    reply = {};
    if (!m_line.WriteCommand(command)) {
        if (!m_line.IsOpen())
            return kTransactNotOpen;
        retryText = TextOf(kWriteErrorRetry, progress);
        return kAttemptNotWritten;
    }
    if (!prompt) {
        m_line.Flags().error.store(false);
        return kTransactDone;
    }
    reply = m_line.ReadReply(false, progress, maxLength, *prompt);
    m_line.TraceLine("RX", reply);
    const bool userStopped = m_line.UserStopped(progress);
    if (m_line.Flags().abort.load() || !m_line.IsOpen() || m_line.Flags().cancel.load() || userStopped) {
        // An abort is turned into a cancel, which Run tests at its entry, so that later commands
        // are turned away as well.
        if (m_line.Flags().abort.load())
            m_line.Flags().cancel.store(true);
        return kTransactCancelled;
    }
    if (!m_line.Flags().error.load())
        return kTransactDone;
    // Nothing received at all is told apart from a reply that broke off. Both give the same code,
    // but for the second the bytes that did arrive are logged.
    if (m_line.LastReceived().empty()) {
        retryText = TextOf(kNoResponseRetry, progress);
        return kTransactNoResponse;
    }
    if (m_line.IsVerboseTrace() && progress != nullptr) {
        // The mask works on a copy, because the command itself must stay unchanged for the next
        // attempt.
        std::string sent(command);
        m_line.PasswordMask().ApplyToOutgoing(sent);
        progress->AddLine("Tx:" + Visible(sent));
    }
    if (progress != nullptr) {
        progress->AddLine(TextOf(kTimeout, progress));
        progress->AddLine(TextOf(kLastReceived, progress));
        progress->AddLine("\"" + Visible(m_line.LastReceived()) + "\"");
    }
    retryText = TextOf(kRetry, progress);
    return kTransactNoResponse;
}

int CCommandTransaction::Run(std::string_view command, std::string* reply, std::optional<std::string_view> prompt,
                             bool retry, CProgressLogDlg* progress, size_t maxLength)
{
    return Run(command, reply, prompt, retry, progress, maxLength, false);
}

int CCommandTransaction::Run(std::string_view command, std::string* reply, std::optional<std::string_view> prompt,
                             bool retry, CProgressLogDlg* progress, size_t maxLength, const ReplyCheck& check)
{
    return Run(command, reply, prompt, retry, progress, maxLength, false, &check);
}

// A missing or empty check accepts every answer. SPA-bus replies and those whose checksum was
// verified are not put to the check either.
bool CCommandTransaction::Refused(const ReplyCheck* check, std::string_view answer) const
{
    if (check == nullptr || !*check || m_line.IsSpaBusMode() || m_line.Flags().checksumVerified.load())
        return false;
    return !(*check)(answer);
}

int CCommandTransaction::Run(std::string_view command, std::string* reply, std::optional<std::string_view> prompt,
                             bool retry, CProgressLogDlg* progress, size_t maxLength, bool quiet,
                             const ReplyCheck* check)
{
    // The caller's string is filled again only on success, so it stays empty with every other
    // result.
    if (reply != nullptr)
        reply->clear();
    if (!m_line.IsOpen()) {
        m_line.MarkClosed();
        return kTransactNotOpen;
    }
    // The lookup uses the command as the caller wrote it, escapes included, because DeviceError
    // stores it in that form. Looking up the unescaped text would miss commands that hold "$XX".
    if (m_refused.Contains(command))
        return kTransactRefused;
    // These flags still describe the previous command: one that ended in silence left error set
    // and responding off, and nothing more is sent until CheckAlive turns responding on again.
    // They must therefore be tested before the resets below.
    if ((m_line.Flags().error.load() && !m_line.Flags().responding.load()) || m_line.Flags().cancel.load())
        return kTransactNoResponse;
    if (m_line.Flags().abort.load()) {
        m_line.Flags().cancel.store(true);
        m_line.Timeouts().silence = 0;
        return kTransactCancelled;
    }
    m_line.Flags().failure.store(false);
    m_line.Flags().error.store(false);
    m_line.Flags().responding.store(true);

    // Kept in the member so that LoggedCommand can name the command after the loop has ended.
    std::string& sent = m_command;
    sent.assign(command);
    if (sent.find('$') != std::string::npos) {
        if (sent.size() > kLongestEscapedCommand)
            return kTransactRefused;
        CCommandEscapes::Unescape(sent);
    }
    const int attempts = retry ? kRetryAttempts : kOneAttempt;
    m_line.TraceLine("TX", sent);

    Last last = Last::None;
    std::string retryText;
    std::string_view answer;
    int attempt = 0;
    for (; attempt < attempts; ++attempt) {
        if (m_line.Flags().abort.load() || m_line.Flags().cancel.load() || !m_line.IsOpen())
            return kTransactCancelled;
        if (m_line.UserStopped(progress))
            return kTransactCancelled;
        if (attempt > 0 && progress != nullptr && !retryText.empty()) {
            m_line.Purge();
            progress->AddLine(retryText + FormatText(" (%d/%d)", attempt, kRetryAttempts - 1));
        }
        retryText.clear();
        // Only the final attempt decides how the transaction failed: three device errors followed
        // by a silent fourth attempt end as no response, not as a device error.
        last = Last::None;
        bool answered = false;
        const int result = m_line.IsSpaBusMode()
                               ? m_spaBus.Transact(sent, answer, prompt, progress, maxLength, retryText, answered)
                               : TextAttempt(sent, answer, prompt, progress, maxLength, retryText);
        // These two end the transaction at once, whatever attempts are left.
        if (result == kTransactCancelled || result == kTransactNotOpen)
            return result;
        if (result == kAttemptTooLong) {
            answer = {};
            m_line.Flags().failure.store(true);
            last = Last::TooLong;
            continue;
        }
        // TextAttempt has no answered argument, so NotThisCommand can come only from the bus.
        if (result != kTransactDone) {
            if (answered)
                last = Last::NotThisCommand;
            continue;
        }
        // For the empty command an error mark is no failure: the device did answer, so the text is
        // dropped and the attempt counts as a success.
        if (answer.find("!! ") == std::string_view::npos || m_line.IsEmptyCommand()) {
            if (m_line.IsEmptyCommand() && answer.find("!! ") != std::string_view::npos)
                answer = {};
            if (!Refused(check, answer))
                break;
            // The line damaged it: asked again like a reply that did not come.
            m_line.Purge();
            retryText = TextOf(kDoesNotFitRetry, progress);
            last = Last::DoesNotFit;
            continue;
        }
        if (const std::optional<int> end = DeviceError(command, answer, progress, retryText))
            return *end;
        last = Last::DeviceError;
    }

    // A break leaves attempt at the index of the one that succeeded, so it equals attempts only
    // when all failed. A success on the third sending leaves 2, which is reported as
    // kTransactRetried; 0 means the first sending was enough.
    if (attempt == attempts)
        return AttemptsUsedUp(last, progress, quiet);
    if (reply != nullptr) {
        reply->assign(answer);
        CReplyReader::StripInfoLines(*reply);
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
    m_line.Purge();
    m_line.Flags().failure.store(true);
    // A reply of nothing but line ends gives npos, and npos + 1 wraps to 0, so the text compared
    // is empty.
    const std::string_view error = answer.substr(0, answer.find_last_not_of("\r\n") + 1);
    if (error == kIllegalParameter) {
        // From now on Run refuses this command without sending it. The two refusals below are not
        // remembered, so those commands are sent again when next asked for.
        m_refused.Add(command);
        LogLine(progress, Quoted(LoggedCommand(), " not available"));
        return kTransactRefused;
    }
    if (answer.find(kTooLongLine) != std::string_view::npos) {
        LogLine(progress, "ERROR: Too long command line!!");
        return kTransactRefused;
    }
    if (error == kCannotWrite) {
        LogLine(progress, Quoted(LoggedCommand(), TextOf(kFailed, progress)));
        return kTransactRefused;
    }
    LogErrorLines(answer, progress);
    retryText = TextOf(kDeviceErrorRetry, progress);
    return std::nullopt;
}

// Chooses the result when every attempt failed. An answer that could not be used ends as
// kTransactRefused; only when the last attempt brought no answer is the device itself in question.
int CCommandTransaction::AttemptsUsedUp(Last last, CProgressLogDlg* progress, bool quiet)
{
    switch (last) {
    case Last::DeviceError:
    case Last::NotThisCommand:
    case Last::DoesNotFit:
        m_line.Flags().failure.store(true);
        LogLine(progress, Quoted(LoggedCommand(), TextOf(kFailed, progress)));
        return kTransactRefused;
    case Last::TooLong:
        // The device did answer: it stays responding, as after an over-long reply on the serial
        // line, so that the next command is sent rather than refused as to a silent port.
        m_line.Flags().failure.store(true);
        m_line.Flags().error.store(true);
        LogLine(progress, Quoted(LoggedCommand(), TextOf(kFailed, progress)));
        return kTransactRefused;
    case Last::None:
        break;
    }
    // On the text line a reply that failed to come leaves error set, so with error clear the last
    // attempt was one that could not be written.
    if (!m_line.Flags().error.load()) {
        m_line.Flags().responding.store(false);
        return kTransactNotOpen;
    }
    if (progress != nullptr && !quiet)
        progress->AddStatusLine(ProgressStatus::kCommError);
    // This return stops the recursion: the empty command is the one CheckAlive sends, and checking
    // again after its failure would go round without end.
    if (m_line.IsEmptyCommand())
        return kTransactNoResponse;
    // On the text line this runs another transaction, which replaces m_command and resets the
    // flags. Whatever has to name the failed command must be logged before it.
    const bool alive = CheckAlive(false, progress, true);
    m_line.Flags().responding.store(alive);
    return alive ? kTransactRefused : kTransactNoResponse;
}

void CCommandTransaction::LogErrorLines(std::string_view reply, CProgressLogDlg* progress)
{
    if (progress == nullptr)
        return;
    for (size_t at = reply.find("!! "); at != std::string_view::npos; at = reply.find("!! ", at + 1)) {
        const size_t end = std::min(reply.find_first_of("\r\n", at), reply.size());
        // A line of 400 characters or more is left out whole, not cut.
        if (end - at < kLongestLoggedErrorLine) {
            // A device may quote the value it refused, and that value may be a password.
            std::string line(reply.substr(at, end - at));
            m_line.PasswordMask().Apply(line);
            progress->AddLine(line);
        }
    }
}

// Empties the line and looks again every 300 ms until nothing is waiting or the message time-out
// has passed. Both endings count as alive; only an interrupted wait gives false.
bool CCommandTransaction::WaitUntilQuiet(CProgressLogDlg* progress)
{
    const uint32_t start = TickCount();
    do {
        m_line.Purge();
        if (!m_line.PumpWhileWaiting(kBusyLookMs, progress))
            return false;
    } while (m_line.BytesWaiting() > 0 && !TicksElapsed(start, m_line.Timeouts().message));
    return true;
}

bool CCommandTransaction::CheckAlive(bool showMessage, CProgressLogDlg* progress, bool quiet)
{
    if (m_line.Flags().abort.load()) {
        m_line.Flags().cancel.store(true);
        return false;
    }
    if (!m_line.IsOpen())
        return false;
    // Bytes already waiting show that something is sending, so no command is sent into them.
    if (m_line.BytesWaiting() > 0) {
        const bool quiet = WaitUntilQuiet(progress);
        if (quiet)
            m_line.Flags().deviceLost.store(false);
        return quiet;
    }
    m_line.Purge();
    if (m_line.Settings().presumeAlive)
        return true;
    m_line.Flags().failure.store(false);
    m_line.Flags().error.store(false);
    // Must be set before Run is called: with error set and responding off, Run would return at its
    // entry without asking the device.
    m_line.Flags().responding.store(true);
    if (m_line.IsSpaBusMode()) {
        std::string type;
        const bool alive = m_spaBus.Read(type, progress, 0, "F", 1) && !type.empty();
        m_line.Flags().deviceLost.store(!alive && !m_line.Flags().cancel.load());
        return alive;
    }

    std::string reply;
    // The quiet argument holds back only the communication error status in the progress window;
    // the message boxes depend on showMessage.
    const int result = Run("", &reply, kStandardPrompt, false, progress, kAliveReplyLimit, quiet);
    const bool marked = reply.find("** ") != std::string::npos || reply.find("!! ") != std::string::npos;
    const auto tell = [&](const char* text) {
        if (showMessage)
            IHost::Current().ShowSystemMessage(text, "Communication failure", SystemIcon::Warning);
    };
    // A busy device and a cancelled check have not lost the device.
    m_line.Flags().deviceLost.store(false);
    if (result == kTransactDone || result == kTransactRetried) {
        // An empty reply, or one with an information or error mark, is a proper answer to an empty
        // command. Any other text is taken as output of something else, and the device as busy.
        if (reply.empty() || marked)
            return true;
        tell("Device is busy");
        m_line.Purge();
        return false;
    }
    if (result == kTransactCancelled)
        return false;
    if (marked)
        return true;
    m_line.Flags().deviceLost.store(true);
    tell("Device is not responding");
    return false;
}

std::string CCommandTransaction::LoggedCommand() const
{
    std::string command = m_command;
    m_line.PasswordMask().Apply(command);
    return command;
}
