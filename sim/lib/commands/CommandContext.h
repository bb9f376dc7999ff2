#pragma once
// One command line being answered: its command word and arguments, the relay's state, and the
// reply lines the handler gives. Handlers run with the relay's lock held.

#include "device/SimDevice.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// The relay's error texts that the client knows by their exact wording.
inline constexpr std::string_view kIllegalParameter = "Illegal parameter";
inline constexpr std::string_view kCannotWrite = "Cannot write value to parameter";
// Not given by the client's text; any other error line makes it retry.
inline constexpr std::string_view kUnknownCommand = "Unknown command";

class CCommandContext;
// What answers the next line of a dialogue, whatever that line says.
using LineHandler = std::function<void(CCommandContext&)>;

class CCommandContext {
public:
    CCommandContext(std::string word, std::string arguments, CSimDevice& device);

    const std::string& Word() const { return m_word; }
    // The text after the command word and its blanks.
    const std::string& Arguments() const { return m_arguments; }
    CSimDevice& Device() { return m_device; }

    // A reply line. Bytes that cannot travel in a reply are sent as "$" and two hex digits.
    void AddLine(std::string_view text);
    // An error line: "!!  #Error: " and the message.
    void AddError(std::string_view message);
    // An information line: "**  " and the text.
    void AddInfo(std::string_view text);

    // The answer ends with `text` instead of the prompt (a question of a dialogue; empty: with
    // nothing).
    void EndWith(std::string text) { m_ending = std::move(text); }
    // The next line goes to `handler`, its whole text as the arguments and no command word.
    void ContinueWith(LineHandler handler) { m_continuation = std::move(handler); }
    // After this answer the relay restarts: it hears nothing for `silentMs`, then sends its
    // start-up lines, and hears again after the last.
    void Restart(uint32_t silentMs, std::vector<StartupLine> startupLines)
    {
        m_restartMs = silentMs;
        m_startupLines = std::move(startupLines);
    }
    // Changes the relay's state once the answer has gone out (a new bit rate of its line).
    void AfterAnswer(std::function<void(CSimDevice&)> change) { m_afterAnswer = std::move(change); }

    const std::vector<std::string>& Lines() const { return m_lines; }
    const std::optional<std::string>& Ending() const { return m_ending; }
    LineHandler TakeContinuation() { return std::exchange(m_continuation, {}); }
    const std::optional<uint32_t>& RestartMs() const { return m_restartMs; }
    const std::vector<StartupLine>& StartupLines() const { return m_startupLines; }
    std::function<void(CSimDevice&)> TakeAfterAnswer() { return std::exchange(m_afterAnswer, {}); }

private:
    std::string m_word;
    std::string m_arguments;
    CSimDevice& m_device;
    std::vector<std::string> m_lines;
    std::optional<std::string> m_ending;
    LineHandler m_continuation;
    std::optional<uint32_t> m_restartMs;
    std::vector<StartupLine> m_startupLines;
    std::function<void(CSimDevice&)> m_afterAnswer;
};

} // namespace sim
