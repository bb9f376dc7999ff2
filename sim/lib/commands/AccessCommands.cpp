/*
 * Turns passwords into access levels, by a dialogue or by a set to a password item; both end in
 * GrantLevel, which writes a choice of the level item. The dialogue is a chain of handlers, each
 * asking its question and naming what answers the next line, so its progress lives in the
 * continuation and not in the device. Sets to other names go on to the "s" handler registered
 * before.
 */
#include "commands/AccessCommands.h"

#include "commands/ItemCommands.h"
#include "device/EnumChoices.h"

#include <string>
#include <vector>

namespace sim {
namespace {

constexpr std::string_view kLoginFailed = "Login incorrect";

bool IsPasswordItem(const CSimDevice& device, std::string_view name)
{
    for (const std::string& item : device.passwordItems) {
        if (item == name)
            return true;
    }
    return false;
}

void Ask(CCommandContext& command, std::string question, LineHandler next)
{
    command.EndWith(std::move(question));
    command.ContinueWith(std::move(next));
}

void Login(CCommandContext& command)
{
    if (!command.Device().login) {
        command.AddError(kUnknownCommand);
        return;
    }
    Ask(command, "User:", [](CCommandContext& user) {
        Ask(user, "Password:", [](CCommandContext& secret) {
            // The password is copied into the next handler, as the next line comes with a context
            // of its own. The user name and the application are neither kept nor checked.
            Ask(secret, "Application:", [password = secret.Arguments()](CCommandContext& application) {
                CSimDevice& device = application.Device();
                // An unknown password also drops the level to the first choice, before the error
                // is given.
                GrantLevel(device, password);
                if (device.passwords.count(password) != 0)
                    application.EndWith("OK");
                else
                    application.AddError(kLoginFailed);
            });
        });
    });
}

// The level item's choice `choice`, or none when there is no such item or choice.
void SetLevel(CSimDevice& device, size_t choice)
{
    CSimItem* level = device.FindItem(device.levelItem);
    if (level == nullptr || !level->range.has_value() || level->values.empty())
        return;
    const std::vector<std::string> choices = EnumChoices(*level->range);
    if (choice < choices.size())
        level->values[0] = choices[choice];
}

} // namespace

void GrantLevel(CSimDevice& device, const std::string& password)
{
    const auto known = device.passwords.find(password);
    // A password stored with 2 picks the third choice; a number past the last leaves the level as
    // it is.
    SetLevel(device, known == device.passwords.end() ? 0 : static_cast<size_t>(known->second));
}

void DropLevel(CSimDevice& device)
{
    SetLevel(device, 0);
}

void RegisterAccessCommands(CCommandTable& table)
{
    const CommandHandler* found = table.Find("s");
    CommandHandler setItem = found != nullptr ? *found : CommandHandler();
    table.Add("s", [setItem](CCommandContext& command) {
        const std::string& arguments = command.Arguments();
        const size_t equals = arguments.find('=');
        std::string_view name = std::string_view(arguments).substr(0, equals);
        // Blanks before "=" are dropped; a name of blanks only becomes empty, as npos + 1 wraps to
        // 0.
        name = name.substr(0, name.find_last_not_of(' ') + 1);
        if (equals != std::string::npos && IsPasswordItem(command.Device(), name)) {
            GrantLevel(command.Device(), UnquotedValue(std::string_view(arguments).substr(equals + 1)));
            return;
        }
        if (setItem)
            setItem(command);
        else
            command.AddError(kUnknownCommand);
    });
    table.Add("login", Login);
}

} // namespace sim
