/*
 * Wraps the "s" command to catch sets of the port's rate: the value is checked here, stored by the
 * wrapped handler, and made the line's rate only after the answer has gone out, while sets of
 * other names pass straight through.
 */
#include "commands/BitRateCommand.h"

#include "commands/ItemCommands.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <string>

namespace sim {
namespace {

std::optional<uint32_t> Rate(std::string_view text)
{
    uint32_t rate = 0;
    // The whole text must be digits: "9600x" stops early, "+9600" and a number past 32 bits give
    // an error, and 0 is refused too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || rate == 0)
        return std::nullopt;
    return rate;
}

// The rate is one of the words of the item's format text ("ENUM 9600 19200 38400").
bool Offers(const CSimItem& item, std::string_view rate)
{
    if (!item.range.has_value())
        return false;
    std::istringstream words(*item.range);
    for (std::string word; words >> word;) {
        // Compared as text, so "09600" does not match the word "9600" although it reads as the
        // same number.
        if (word == rate)
            return true;
    }
    return false;
}

} // namespace

void RegisterBitRateCommand(CCommandTable& table)
{
    const CommandHandler* found = table.Find("s");
    CommandHandler setItem = found != nullptr ? *found : CommandHandler();
    table.Add("s", [setItem](CCommandContext& command) {
        const std::string& arguments = command.Arguments();
        const size_t equals = arguments.find('=');
        const std::string_view name = std::string_view(arguments).substr(0, equals);
        if (equals == std::string::npos || name != kLocalPortBitRateItem) {
            if (setItem)
                setItem(command);
            else
                command.AddError(kUnknownCommand);
            return;
        }
        const std::string value = UnquotedValue(std::string_view(arguments).substr(equals + 1));
        const CSimItem* item = command.Device().FindItem(name);
        const auto rate = Rate(value);
        if (item == nullptr || !rate || !Offers(*item, value)) {
            command.AddError(kIllegalParameter);
            return;
        }
        if (setItem)
            setItem(command);
        // The wrapped handler returns nothing, so the stored value shows whether it took the set.
        if (item->values.empty() || item->values[0] != value)
            return; // refused, the answer says why
        // The number is captured by value because the change runs after this handler has returned.
        command.AfterAnswer([rate = *rate](CSimDevice& device) { device.line.bitRate = rate; });
    });
}

} // namespace sim
