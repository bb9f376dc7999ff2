/*
 * Handles "s" for items that act as commands on another item's list of numbered lines, such as "2:
 * text". The device's line commands tell which item is the target, which kind of change applies
 * and which texts are refused. A line that is taken changes the target and is then kept as the
 * command item's own value; a refused one changes neither. A set that names no line command goes
 * on to the "s" handler registered before.
 */
#include "commands/LineCommands.h"

#include "commands/ItemCommands.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace sim {
namespace {

constexpr std::string_view kClear = "CLEAR";
constexpr std::string_view kUnitTail = " SF=";

// The number a line starts with, when its ": " follows the digits.
std::optional<int> LineNumber(std::string_view line)
{
    size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])) != 0)
        ++digits;
    // The limit of six digits keeps std::stoi from overflowing. "12: abc" gives 12, while "12:abc"
    // and "abc" give none.
    if (digits == 0 || digits > 6 || line.substr(digits, 2) != ": ")
        return std::nullopt;
    return std::stoi(std::string(line.substr(0, digits)));
}

// Only for lines whose number LineNumber has found, since the ": " is taken to be there.
std::string_view AfterNumber(std::string_view line)
{
    return line.substr(line.find(": ") + 2);
}

// The index of the target's line of that number; none when it holds none.
std::optional<size_t> FindLine(const std::vector<std::string>& lines, int number)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line without a number gives an empty optional, which equals no number, so it is passed
        // over.
        if (LineNumber(lines[i]) == number)
            return i;
    }
    return std::nullopt;
}

bool TakeMappingLine(CSimItem& target, int number, const std::string& line)
{
    std::vector<std::string>& lines = target.values;
    if (AfterNumber(line) == kClear) {
        // A line without a number (an empty first line) stays.
        for (size_t i = lines.size(); i-- > 0;) {
            const std::optional<int> n = LineNumber(lines[i]);
            if (n.has_value() && *n >= number)
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        }
    } else if (const std::optional<size_t> at = FindLine(lines, number)) {
        lines[*at] = line;
    } else {
        // A new number goes to the end of the list, whatever its value; the lines are not sorted.
        lines.push_back(line);
    }
    // The length follows the number of lines but stays at least 1 when the list is empty.
    target.length = static_cast<int>(std::max<size_t>(lines.size(), 1));
    return true;
}

bool TakeUnitLine(CSimItem& target, int number, const std::string& line)
{
    // Unlike a mapping line, a unit line can only replace one that exists.
    const std::optional<size_t> at = FindLine(target.values, number);
    if (!at.has_value())
        return false;
    std::string& unit = target.values[*at];
    const size_t tail = unit.find(kUnitTail);
    // The old line's tail from " SF=" on is kept: "2: V SF=10" set to "2: A" becomes "2: A SF=10".
    unit = line + (tail == std::string::npos ? std::string() : unit.substr(tail));
    return true;
}

// True when the command was a line command's.
bool SetLine(CCommandContext& command)
{
    const std::string& arguments = command.Arguments();
    const size_t equals = arguments.find('=');
    if (equals == std::string::npos)
        return false;
    std::string name = arguments.substr(0, equals);
    // "name[0]" means the same as "name" here; with another index the name matches as it stands or
    // goes to the other handler.
    if (name.size() > 3 && name.ends_with("[0]"))
        name.resize(name.size() - 3);
    CSimDevice& device = command.Device();
    const auto found = std::find_if(device.lineCommands.begin(), device.lineCommands.end(),
                                    [&](const SimLineCommand& c) { return c.command == name; });
    if (found == device.lineCommands.end())
        return false;
    const std::string line = UnquotedValue(std::string_view(arguments).substr(equals + 1));
    const std::optional<int> number = LineNumber(line);
    const bool refused = std::any_of(found->refused.begin(), found->refused.end(),
                                     [&](const std::string& text) { return line.find(text) != std::string::npos; });
    CSimItem* target = device.FindItem(found->target);
    CSimItem* item = device.FindItem(found->command);
    // The order matters: the target is changed only once the number is known and no refused text
    // was found anywhere in the line.
    const bool taken = number.has_value() && !refused &&
                       (found->kind == LineCommandKind::Mapping ? TakeMappingLine(*target, *number, line)
                                                                : TakeUnitLine(*target, *number, line));
    if (!taken) {
        command.AddError(kCannotWrite);
        // The command is still counted as handled, so that the ordinary set does not run after the
        // error.
        return true;
    }
    item->values.assign(1, line);
    return true;
}

} // namespace

void RegisterLineCommands(CCommandTable& table)
{
    const CommandHandler* found = table.Find("s");
    const CommandHandler other = found != nullptr ? *found : CommandHandler{};
    table.Add("s", [other](CCommandContext& command) {
        if (!SetLine(command) && other)
            other(command);
    });
}

} // namespace sim
