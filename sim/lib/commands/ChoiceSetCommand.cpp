/*
 * Wraps "s" so that a value of the form "#n" is turned into the item's n-th choice and stored
 * here, without calling the wrapped handler; a line without such a number, or whose element is not
 * found or has no choices, goes on to that handler unchanged.
 */
#include "commands/ChoiceSetCommand.h"

#include "commands/ItemCommands.h"
#include "device/EnumChoices.h"

#include <charconv>
#include <optional>
#include <string>

namespace sim {
namespace {

// The n of "#n"; none for any other value.
std::optional<size_t> ChoiceNumber(std::string_view value)
{
    // A lone "#" is too short; "#1a" and "#-1" fail below, where digits must run to the end.
    if (value.size() < 2 || value.front() != '#')
        return std::nullopt;
    size_t number = 0;
    const auto [end, error] = std::from_chars(value.data() + 1, value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return number;
}

bool HasChoices(const CSimItem& item)
{
    const std::string keyword = item.TypeKeyword();
    return keyword == "ENUM" || keyword == "SET";
}

} // namespace

void RegisterChoiceSetCommand(CCommandTable& table)
{
    const CommandHandler* found = table.Find("s");
    CommandHandler setItem = found != nullptr ? *found : CommandHandler();
    table.Add("s", [setItem](CCommandContext& command) {
        const std::string& arguments = command.Arguments();
        const size_t equals = arguments.find('=');
        const auto number = equals == std::string::npos
                                ? std::nullopt
                                : ChoiceNumber(UnquotedValue(std::string_view(arguments).substr(equals + 1)));
        const auto element = number ? FindElement(command.Device(), std::string_view(arguments).substr(0, equals))
                                    : std::nullopt;
        if (!element || !HasChoices(*element->item)) {
            if (setItem)
                setItem(command);
            else
                command.AddError(kUnknownCommand);
            return;
        }
        const std::vector<std::string> choices = EnumChoices(element->item->range.value_or(""));
        // With three choices "#2" is the last and "#3" is illegal. This comes before the write
        // check, so a bad number for a read-only item gets this error.
        if (*number >= choices.size() || element->index >= element->item->values.size()) {
            command.AddError(kIllegalParameter);
            return;
        }
        if (!element->item->IsWritable()) {
            command.AddError(kCannotWrite);
            return;
        }
        // The choice's text is stored, not its number, and success adds no reply line.
        element->item->values[element->index] = choices[*number];
    });
}

} // namespace sim
