/*
 * Splits a range such as ENUM OFF "ON LINE" into the choices after its first blank, here OFF and
 * ON LINE. Blanks within quotes do not split, empty words are dropped, and a range without a blank
 * gives no choices.
 */
#include "device/EnumChoices.h"

#include <utility>

namespace sim {

std::vector<std::string> EnumChoices(std::string_view range)
{
    std::vector<std::string> choices;
    const size_t start = range.find(' ');
    std::string current;
    bool quoted = false;
    for (const char c : start == std::string_view::npos ? std::string_view() : range.substr(start + 1)) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            if (!current.empty())
                choices.push_back(std::exchange(current, {}));
        } else {
            current += c;
        }
    }
    if (!current.empty())
        choices.push_back(current);
    return choices;
}

} // namespace sim
