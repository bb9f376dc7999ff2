#pragma once
// One command line being answered: its command word and arguments, the relay's state, and the
// reply lines the handler gives. Handlers run with the relay's lock held.

#include "SimDevice.h"

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The relay's error texts that the client knows by their exact wording.
inline constexpr std::string_view kIllegalParameter = "Illegal parameter";
inline constexpr std::string_view kCannotWrite = "Cannot write value to parameter";
// Not given by the client's text; any other error line makes it retry.
inline constexpr std::string_view kUnknownCommand = "Unknown command";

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

    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::string m_word;
    std::string m_arguments;
    CSimDevice& m_device;
    std::vector<std::string> m_lines;
};

} // namespace sim
