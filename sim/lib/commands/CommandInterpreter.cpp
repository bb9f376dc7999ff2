/*
 * Turns the bytes of a session into command lines and each line into one answer, and keeps up what
 * the relay sends on its own. FromBelow gathers bytes until a line feed, then FinishLine records
 * the line, picks its faults, has the answer built under the relay's lock and sends it with the
 * lock released. Deferred device changes, a restart and unasked-for events follow the answer in
 * that order. Poll drives what depends on time and returns the milliseconds until it has work
 * again, or infinite. A dialogue and the prompt counter carry over from one line to the next.
 */
#include "commands/CommandInterpreter.h"

#include <algorithm>
#include <utility>

namespace sim {
namespace {

constexpr std::string_view kBlanks = " \t";

// An over-long line: the relay echoes what fitted in its line buffer, breaks the line and says so.
// The client finds no echo and looks for this text instead; its reply, and the checksum, begin at
// the "!! " three bytes before it.
CAnswer TooLongAnswer(const std::string& accepted)
{
    // The offset steps over the echoed text and the two-byte line break after it: with 80 accepted
    // characters the reply begins at 82.
    CAnswer answer(accepted, accepted.size() + 2);
    answer.AddLine("");
    answer.AddLine("!! Too long command line");
    return answer;
}

} // namespace

CCommandInterpreter::CCommandInterpreter(CRelay& relay) : m_relay(relay), m_promptCounter(NextPromptCounter(0))
{
}

void CCommandInterpreter::FromBelow(std::string_view bytes)
{
    if (m_restarting)
        return; // a restarting relay hears nothing
    size_t maxLength = 0;
    {
        // Read once per call and released before the loop, because AnswerLine takes the same
        // mutex. A command that changes the limit affects the next call.
        std::lock_guard lock(m_relay.mutex);
        maxLength = m_relay.device.maxCommandLength;
    }
    for (const char c : bytes) {
        if (c == '\n') {
            FinishLine(maxLength);
        } else if (m_line.size() <= maxLength) { // room for the line and the CR of its terminator
            m_line.push_back(c);
        } else {
            m_overflow = true;
        }
    }
}

void CCommandInterpreter::FinishLine(size_t maxLength)
{
    std::string line = std::exchange(m_line, {});
    const bool overflow = std::exchange(m_overflow, false);
    // After an overflow the last byte kept may be a CR from the middle of the line, so it does not
    // count as part of the terminator.
    const bool crLf = !line.empty() && line.back() == '\r' && !overflow;
    if (crLf)
        line.pop_back();
    // With a limit of 80, m_line keeps up to 81 bytes. 80 characters and a CR pass; 81 characters
    // without a CR fail on size; 81 characters and a CR fail on overflow, as the CR is the 82nd
    // byte.
    const bool tooLong = overflow || line.size() > maxLength;
    if (tooLong)
        line.resize(maxLength);

    const int number = m_relay.transcript.AddCommand(line);
    const std::vector<Fault> faults = m_relay.faults.For(number, line);
    // A silenced line is recorded but not run: the device, the prompt counter and a waiting
    // dialogue stay as they were.
    if (!HasFault(faults, FaultKind::Silence)) {
        SendDown(AnswerLine(line, tooLong, crLf ? "\r\n" : "\n", faults));
        m_promptCounter = NextPromptCounter(m_promptCounter);
        // Comes after SendDown so that a change such as a new bit rate does not touch the answer
        // to the command that asked for it.
        ApplyAfterAnswer();
        if (std::exchange(m_restartPending, false)) {
            m_relay.restarts.fetch_add(1);
            BeginRestart();
        }
        for (const Fault& f : faults) {
            if (f.kind == FaultKind::KeepTalking)
                StartTalking(f);
        }
    }
    // Counts silenced lines too, so the number answered keeps up with the number of commands
    // added.
    m_relay.transcript.AddAnswered();
}

COutput CCommandInterpreter::AnswerLine(const std::string& line, bool tooLong, std::string_view terminator,
                                        const std::vector<Fault>& faults)
{
    std::lock_guard lock(m_relay.mutex);
    // A line that is too long does not reach Execute, so a waiting dialogue goes on waiting. The
    // prompt is read after this step, so a command that changes it already shows the new one.
    const CAnswer answer = tooLong ? TooLongAnswer(line) : Execute(line, terminator);
    COutput output = answer.Render(m_relay.device.prompt, m_promptCounter, faults);
    // The relay takes its time before it answers, as firmware does between line and reply.
    if (m_relay.device.replyDelayMs > 0)
        output.steps.insert(output.steps.begin(), CTimedBytes{m_relay.device.replyDelayMs, {}});
    return output;
}

// Runs with the relay's lock held. The reply the prompt checksum covers starts at the echoed line end.
CAnswer CCommandInterpreter::Execute(const std::string& line, std::string_view terminator)
{
    CAnswer answer(line + std::string(terminator), line.size());
    // A dialogue takes the whole line, whatever it says.
    const LineHandler dialogue = std::exchange(m_continuation, {});
    // "  g  DBText " gives wordStart 2, wordEnd 3 and argumentStart 5: the word "g" and the
    // arguments "DBText ", whose trailing blank is kept for the handler to deal with. For a
    // dialogue all three are npos, which leaves the word empty.
    const size_t wordStart = dialogue ? std::string::npos : line.find_first_not_of(kBlanks);
    const size_t wordEnd = wordStart == std::string::npos ? std::string::npos : line.find_first_of(kBlanks, wordStart);
    const size_t argumentStart = wordEnd == std::string::npos ? std::string::npos : line.find_first_not_of(kBlanks, wordEnd);
    CCommandContext command(wordStart == std::string::npos ? std::string() : line.substr(wordStart, wordEnd - wordStart),
                            dialogue ? line
                            : argumentStart == std::string::npos ? std::string()
                                                                  : line.substr(argumentStart),
                            m_relay.device);
    // Notices wait for the next answer, also to an empty line.
    for (const std::string& info : m_relay.device.TakeInfoLines())
        command.AddInfo(info);
    if (dialogue) {
        dialogue(command);
    } else if (!command.Word().empty()) {
        if (const CommandHandler* handler = m_relay.commands.Find(command.Word()))
            (*handler)(command);
        else
            command.AddError(kUnknownCommand);
    }
    return Finish(std::move(answer), command);
}

CAnswer CCommandInterpreter::Finish(CAnswer answer, CCommandContext& command)
{
    for (const std::string& reply : command.Lines())
        answer.AddLine(reply);
    if (command.Ending().has_value())
        answer.EndWith(*command.Ending());
    // Both are overwritten by each line that runs, so a dialogue lasts for one line unless its
    // handler sets the next.
    m_continuation = command.TakeContinuation();
    m_afterAnswer = command.TakeAfterAnswer();
    // Just noted here; FinishLine starts the silence once this answer has been sent.
    if (command.RestartMs().has_value()) {
        m_restartPending = true;
        m_restartMs = *command.RestartMs();
        m_startupLines = command.StartupLines();
    }
    return answer;
}

void CCommandInterpreter::ApplyAfterAnswer()
{
    // Taken out first so the change runs once. The lock is taken anew, since AnswerLine has let it
    // go.
    const auto change = std::exchange(m_afterAnswer, {});
    if (!change)
        return;
    std::lock_guard lock(m_relay.mutex);
    change(m_relay.device);
}

void CCommandInterpreter::StartTalking(const Fault& fault)
{
    m_talking = true;
    // An interval of 0 would make Poll send an event on each call and ask to be called again at
    // once.
    m_talkIntervalMs = std::max<uint32_t>(fault.ms, 1);
    // A count of 0 or less sets no end to the events.
    m_talkLeft = fault.count;
    m_lastTalk = platform::TickCount();
}

void CCommandInterpreter::BeginRestart()
{
    // m_restartMs and m_startupLines must be set before this. A half-received line is dropped with
    // the restart.
    m_restarting = true;
    m_restartStart = platform::TickCount();
    m_nextStartupLine = 0;
    m_line.clear();
}

uint32_t CCommandInterpreter::PollRestart()
{
    if (m_relay.firmwareBooted.exchange(false)) {
        // The loader's hand-over counted as the restart already.
        std::lock_guard lock(m_relay.mutex);
        // No handler left these values when the firmware booted, so they come from the device.
        m_restartMs = m_relay.device.restartMs;
        m_startupLines = m_relay.device.startupLines;
        BeginRestart();
    }
    if (!m_restarting)
        return platform::kInfinite;
    if (m_startupLines.empty()) {
        const uint32_t since = platform::TicksSince(m_restartStart);
        if (since < m_restartMs)
            return m_restartMs - since;
        m_restarting = false;
        return platform::kInfinite;
    }
    // Lines that are due go out together; each pause counts from the line before it.
    std::string lines;
    uint32_t waitMs = 0;
    while (m_nextStartupLine < m_startupLines.size()) {
        const StartupLine& next = m_startupLines[m_nextStartupLine];
        // With restartMs 2000 and pauses of 100, 0 and 500, the first line is due after 2100 ms,
        // the second goes out with it and the third follows 500 ms later.
        const uint32_t due = next.afterMs + (m_nextStartupLine == 0 ? m_restartMs : 0);
        const uint32_t since = platform::TicksSince(m_restartStart);
        if (since < due) {
            waitMs = due - since;
            break;
        }
        lines += next.text + "\r\n";
        ++m_nextStartupLine;
        m_restartStart = platform::TickCount();
    }
    if (!lines.empty())
        SendDown(COutput::Bytes(std::move(lines)));
    if (m_nextStartupLine < m_startupLines.size())
        return waitMs;
    m_restarting = false;
    return platform::kInfinite;
}

uint32_t CCommandInterpreter::Poll()
{
    const uint32_t restart = PollRestart();
    // Tested after PollRestart, which may just have ended the restart; events planned with a reset
    // wait until then.
    if (m_restarting)
        return restart;
    if (!m_talking)
        return platform::kInfinite;
    const uint32_t since = platform::TicksSince(m_lastTalk);
    if (since < m_talkIntervalMs)
        return m_talkIntervalMs - since;
    // Restarts the interval from now, so a late call sends one event and does not catch up on
    // those missed.
    m_lastTalk = platform::TickCount();
    SendDown(COutput::Bytes("**  Event " + std::to_string(++m_talkNumber) + "\r\n"));
    // A count of 3 reaches 0 with the third event and stops; a count that began at 0 is not
    // decremented.
    if (m_talkLeft > 0 && --m_talkLeft == 0)
        m_talking = false;
    return m_talking ? m_talkIntervalMs : platform::kInfinite;
}

} // namespace sim
