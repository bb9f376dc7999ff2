/*
 * Serves the disturbance recorder through "g" and "s" handlers that wrap the ones registered
 * before. Both split the item reference from the command and compare its name with the names the
 * device's recorder holds, then leave the work to the recorder. They return false for what is not
 * theirs, which passes the command on, and true once they have answered, even with an error.
 */
#include "commands/RecordCommands.h"

#include <charconv>
#include <optional>
#include <string>

namespace sim {
namespace {

struct Reference {
    std::string name;
    std::optional<int> index;
};

// "name" or "name[n]".
Reference ParseReference(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    const size_t open = text.find('[');
    Reference ref{std::string(text.substr(0, open)), std::nullopt};
    // "Rec[2]" gives "Rec" and 2. With no closing bracket, or with anything but a number inside as
    // in "Rec[2x]", the index stays empty, and Get then passes the command on.
    if (open == std::string_view::npos || text.back() != ']')
        return ref;
    const std::string_view digits = text.substr(open + 1, text.size() - open - 2);
    int index = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (ec == std::errc() && end == digits.data() + digits.size())
        ref.index = index;
    return ref;
}

// A "g" of a recorder item; false when it is none.
bool Get(CCommandContext& command)
{
    CSimRecorder& recorder = command.Device().recorder;
    const Reference ref = ParseReference(command.Arguments());
    if (!recorder.Enabled() || !ref.index.has_value())
        return false;
    const int n = *ref.index;
    std::vector<std::string> lines;
    if (ref.name == recorder.listItem && n == 2)
        lines = recorder.ListLines();
    else if (ref.name == recorder.infoItem && n <= CSimRecorder::kMaxPosition)
        lines = recorder.InfoLines(n);
    else if (ref.name == recorder.dataItem && n <= CSimRecorder::kMaxPosition) {
        // Counted for each data request that gets here, whether or not the record has lines.
        ++recorder.dataReads;
        lines = recorder.DataLines(n);
        // The samples end with the prompt on the line end of the last one: "> " has no line end.
        if (!lines.empty() && command.Device().prompt == PromptChecksum::None)
            command.EndWith("> ");
    } else
        return false;
    for (const std::string& line : lines)
        command.AddLine(line);
    return true;
}

// An "s" of a recorder command item; false when it is none.
bool Set(CCommandContext& command)
{
    CSimRecorder& recorder = command.Device().recorder;
    const std::string& arguments = command.Arguments();
    const size_t equals = arguments.find('=');
    if (!recorder.Enabled() || equals == std::string::npos)
        return false;
    // Only the name is used, so an index in front of '=' has no effect on which command runs.
    const std::string name = ParseReference(std::string_view(arguments).substr(0, equals)).name;
    if (name != recorder.clearOldestItem && name != recorder.clearAllItem && name != recorder.triggerItem)
        return false;
    // The text after '=' must be exactly "#1"; even a space before it is refused. The error still
    // returns true, or the wrapped handler would answer the same command again.
    if (arguments.substr(equals + 1) != "#1") {
        command.AddError(kCannotWrite);
        return true;
    }
    if (name == recorder.clearOldestItem)
        recorder.ClearOldest();
    else if (name == recorder.clearAllItem)
        recorder.ClearAll();
    else
        recorder.Trigger();
    return true;
}

} // namespace

void RegisterRecordCommands(CCommandTable& table)
{
    table.Add("g", WrapHandler(table, "g", Get));
    table.Add("s", WrapHandler(table, "s", Set));
}

} // namespace sim
