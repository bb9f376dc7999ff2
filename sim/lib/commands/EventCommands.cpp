/*
 * Puts the event queue in front of the table's "g" and "?" commands. Each own function returns
 * true when it has answered and false to let the earlier handler go on, which is also the outcome
 * for a device without an event queue. The queue is asked with the current tick count on each
 * count or fetch. Registration has to follow that of the item commands, because a later Add of the
 * same word would replace these handlers.
 */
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

// "KEYWORD: text", or the keyword alone for an empty text.
std::string KeywordLine(const char* keyword, const std::string& text)
{
    return text.empty() ? std::string(keyword) + ":" : std::string(keyword) + ": " + text;
}

// True when the command was the queue's.
bool GetFromQueue(CCommandContext& command)
{
    if (!command.Device().events.has_value())
        return false;
    CSimEventBuffer& events = *command.Device().events;
    std::string_view name = Trimmed(command.Arguments());
    // The count is read as an item's first element too.
    const bool firstElement = name.size() > 3 && name.substr(name.size() - 3) == "[0]";
    if (firstElement)
        name.remove_suffix(3);
    if (name == events.countItem) {
        command.AddLine(std::to_string(events.Count(platform::TickCount())));
        return true;
    }
    // The element form is for the count alone; the text item with "[0]" goes on to the earlier
    // handler.
    if (name != events.textItem || firstElement)
        return false;
    // An empty queue yields no line; the answer then gets an empty ending.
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
    // Codes are stored without their letter: "E12" looks up "12". An unknown code is passed on, so
    // an item whose name begins with E can still be described.
    const auto found = codes.find(std::string(name.substr(1)));
    if (found == codes.end())
        return false;
    command.AddLine(KeywordLine("DESCRIPTION", found->second.description));
    command.AddLine("UNIT:");
    command.AddLine(KeywordLine("LABEL", found->second.label));
    command.AddLine("LENGTH: 1");
    command.AddLine("ACCESS: R");
    command.AddLine("RANGE: STRING");
    command.AddLine("VALUE:");
    return true;
}

// The describe of the count item shows the count as its value.
bool DescribeCount(CCommandContext& command)
{
    if (!command.Device().events.has_value() || Trimmed(command.Arguments()) != command.Device().events->countItem)
        return false;
    CSimItem* item = command.Device().FindItem(command.Device().events->countItem);
    item->values.assign(1, std::to_string(command.Device().events->Count(platform::TickCount())));
    // False although the item was found: this step just stores the fresh count, and the earlier
    // "?" handler writes the answer from the item.
    return false;
}

bool DescribeCodeOrCount(CCommandContext& command)
{
    // The count is refreshed when the name was not a known event code.
    return DescribeCode(command) || DescribeCount(command);
}

// Differs from WrapHandler in the last case: with no earlier handler, a command that own does not
// take gets no error line.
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
    table.Add("?", Wrapped(table, "?", DescribeCodeOrCount));
}

} // namespace sim
