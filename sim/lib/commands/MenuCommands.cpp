/*
 * Answers a "g" for the menu with one line per device group that belongs to it. The registered
 * handler recognises the item and its index, MenuLines builds the reply, and a request that is not
 * for the menu goes to the "g" handler found at registration. Replies are counted in the device's
 * menu state, so the same request can give different lines from one time to the next.
 */
#include "commands/MenuCommands.h"

#include "device/SimDevice.h"
#include "device/SimGroup.h"

#include <optional>
#include <string_view>

namespace sim {
namespace {

constexpr std::string_view kMenuItem = "MenuRoot";
constexpr std::string_view kTooOld = "TOO OLD SETTING TOOL";

enum class Form { Names, Typed, Folders };

// The form an index asks for, as this relay's firmware answers it; none for an index it does not
// know as a menu form.
std::optional<Form> FormOf(const MenuForm& menu, const std::string& index)
{
    const Form plain = menu.plainTyped ? Form::Typed : Form::Names;
    if (index.empty())
        return plain;
    if (index == "[1]")
        return Form::Typed;
    if (index == "[3]")
        return menu.folders ? Form::Folders : plain;
    return std::nullopt;
}

// With type 3, folder 2, name "Main" and title "Settings", the line is "Main Settings" as Names,
// "3 Main Settings" as Typed and "3 F2 Main Settings" as Folders.
std::string Line(const CSimGroup& group, Form form)
{
    std::string line;
    if (form != Form::Names)
        line = std::to_string(group.type) + " ";
    if (form == Form::Folders)
        line += "F" + std::to_string(group.folder) + " ";
    line += group.name;
    if (!group.title.empty())
        line += " " + group.title;
    return line;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool HasMenu(const CSimDevice& device)
{
    for (const CSimGroup& group : device.groups) {
        if (group.inMenu)
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> MenuLines(CSimDevice& device, const std::string& form)
{
    MenuForm& menu = device.menu;
    const std::optional<Form> shape = FormOf(menu, form);
    if (!shape.has_value())
        return {};
    // Counted only once the form is known. With tooOld 2 and differs 1, answers 1 and 2 are the
    // refusal, the third has " (1)" on its last line and the fourth is unaltered.
    const int answer = ++menu.answers;
    if (answer <= menu.tooOld)
        return {std::string(kTooOld)};
    std::vector<std::string> lines;
    for (const CSimGroup& group : device.groups) {
        if (group.inMenu)
            lines.push_back(Line(group, *shape));
    }
    if (answer - menu.tooOld <= menu.differs && !lines.empty())
        lines.back() += " (" + std::to_string(answer - menu.tooOld) + ")";
    return lines;
}

void RegisterMenuCommands(CCommandTable& table)
{
    // The handler is copied before Add puts the new one under the same name, so the lambda holds
    // its own callable and not a pointer into the table.
    const CommandHandler* found = table.Find("g");
    const CommandHandler getOther = found != nullptr ? *found : CommandHandler{};
    table.Add("g", [getOther](CCommandContext& command) {
        const std::string arguments = Trimmed(command.Arguments());
        // A relay without menu groups has no menu: its "MenuRoot", if any, is a plain item.
        if (arguments.starts_with(kMenuItem) && HasMenu(command.Device())) {
            const std::string index = arguments.substr(kMenuItem.size());
            // An index such as "[2]" has no form here, so it goes on to the earlier handler
            // instead of getting an empty reply.
            if (FormOf(command.Device().menu, index).has_value()) {
                for (const std::string& line : MenuLines(command.Device(), index))
                    command.AddLine(line);
                return;
            }
        }
        if (getOther)
            getOther(command);
    });
}

} // namespace sim
