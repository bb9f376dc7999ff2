#include "commands/EventCommands.h"

#include "platform/Clock.h"

#include <string>
#include <string_view>

namespace sim {
namespace {

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Field(std::string_view keyword, std::string_view value)
{
    std::string line(keyword);
    if (!value.empty()) {
        line += ' ';
        line += value;
    }
    return line;
}

// True when the command was the queue's.
bool GetFromQueue(CCommandContext& command)
{
    if (!command.Device().events.has_value())
        return false;
    CSimEventBuffer& events = *command.Device().events;
    const std::string_view name = Trimmed(command.Arguments());
    if (name == events.countItem) {
        command.AddLine(std::to_string(events.Count(platform::TickCount())));
        return true;
    }
    if (name != events.textItem)
        return false;
    if (const auto line = events.Fetch(platform::TickCount()))
        command.AddLine(*line);
    else
        command.EndWith("");
    return true;
}

bool DescribeCode(CCommandContext& command)
{
    if (!command.Device().events.has_value())
        return false;
    const std::string_view name = Trimmed(command.Arguments());
    if (name.size() < 2 || name.front() != 'E')
        return false;
    const auto& codes = command.Device().events->codes;
    const auto found = codes.find(std::string(name.substr(1)));
    if (found == codes.end())
        return false;
    command.AddLine(Field("DESCRIPTION:", found->second.description));
    command.AddLine("UNIT:");
    command.AddLine(Field("LABEL:", found->second.label));
    command.AddLine("LENGTH: 1");
    command.AddLine("ACCESS: R");
    command.AddLine("VALUE:");
    return true;
}

CommandHandler Wrapped(const CCommandTable& table, const char* word, bool (*own)(CCommandContext&))
{
    const CommandHandler* found = table.Find(word);
    const CommandHandler other = found != nullptr ? *found : CommandHandler{};
    return [other, own](CCommandContext& command) {
        if (!own(command) && other)
            other(command);
    };
}

} // namespace

void RegisterEventCommands(CCommandTable& table)
{
    table.Add("g", Wrapped(table, "g", GetFromQueue));
    table.Add("?", Wrapped(table, "?", DescribeCode));
}

} // namespace sim
