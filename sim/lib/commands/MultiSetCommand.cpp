/*
 * Writes consecutive elements of one item from a single line. The target before '=' is looked up
 * as an element, the rest is split into values, and the checks all come before the first write, so
 * a refusal leaves the item as it was.
 */
#include "commands/MultiSetCommand.h"

#include "commands/ItemCommands.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sim {
namespace {

// The values between ';', a quoted value kept whole.
std::vector<std::string> SplitValues(std::string_view text)
{
    std::vector<std::string> values;
    std::string current;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            values.push_back(UnquotedValue(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last value has no ';' behind it and is added here. An empty text therefore gives one
    // empty value, and "1;" gives "1" and an empty one.
    values.push_back(UnquotedValue(current));
    return values;
}

void SetMultiple(CCommandContext& command)
{
    if (!command.Device().multiSet) {
        command.AddError(kUnknownCommand);
        return;
    }
    const std::string& arguments = command.Arguments();
    const size_t equals = arguments.find('=');
    const auto first = equals == std::string::npos
                           ? std::nullopt
                           : FindElement(command.Device(), std::string_view(arguments).substr(0, equals));
    if (!first.has_value()) {
        command.AddError(kIllegalParameter);
        return;
    }
    const std::vector<std::string> values = SplitValues(std::string_view(arguments).substr(equals + 1));
    std::vector<std::string>& elements = first->item->values;
    // The values must end within the item: with 8 elements, three values from index 6 would need 9
    // and are refused.
    if (first->index + values.size() > elements.size()) {
        command.AddError(kIllegalParameter);
        return;
    }
    const auto refused = [&first](const std::string& value) { return !first->item->Accepts(value); };
    if (!first->item->IsWritable() || std::any_of(values.begin(), values.end(), refused)) {
        command.AddError(kCannotWrite);
        return;
    }
    for (size_t i = 0; i < values.size(); ++i)
        elements[first->index + i] = values[i];
    command.AddLine(std::to_string(values.size()));
}

} // namespace

void RegisterMultiSetCommand(CCommandTable& table)
{
    table.Add("sm", SetMultiple);
}

} // namespace sim
