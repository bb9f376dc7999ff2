/*
 * Puts two filters in front of existing handlers while the device's player is enabled. The one for
 * "s" takes over the player's items, logs them and lets an allocation produce its reply lines. The
 * one for "mem" lets a write into a player buffer through only at the calibration level and when
 * the player finds no problem with it. A filter that returns true has dealt with the command;
 * false leaves it to the wrapped handler.
 */
#include "commands/PlayerCommands.h"

#include "commands/CommandWords.h"

#include <array>
#include <cstdlib>
#include <string>

namespace sim {
namespace {

constexpr std::string_view kAllocate = "AllocateADCPlayerBuffers";
constexpr std::array<std::string_view, 5> kLogged = {"ClearADCPlayerBuffers", "StartADCPlayer", "ClearADCPlayerSequence",
                                                     "AddADCPlayerSequence", "ADCPlayerRepeat"};
constexpr std::string_view kBelowLevel = "Access denied";
constexpr std::string_view kOverrun = "Player buffer overrun";

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

struct PlayerSet {
    std::string name;
    int index = -1;  // -1: none given
    std::string value;
    bool valid = true;
};

// "Name[i]=value" or "Name=value".
PlayerSet ParseSet(std::string_view arguments)
{
    PlayerSet set;
    const size_t equals = arguments.find('=');
    // Without '=' the whole text becomes the target and the set is marked invalid, but the name is
    // still filled in, because Set decides by it whether the command is a player item at all.
    std::string_view target = Trim(arguments.substr(0, equals));
    set.value = equals == std::string_view::npos ? std::string() : std::string(Trim(arguments.substr(equals + 1)));
    set.valid = equals != std::string_view::npos && !set.value.empty();
    const size_t open = target.find('[');
    set.name = std::string(target.substr(0, open));
    if (open != std::string_view::npos) {
        // "StartADCPlayer[2]" gives index 2. Text after the bracket or an unreadable number leaves
        // -1 and makes the set invalid, which keeps it apart from a set without brackets.
        const auto index = target.back() == ']' ? WordNumber(target.substr(open + 1, target.size() - open - 2), 10)
                                                : std::nullopt;
        set.valid = set.valid && index.has_value() && *index < CSimPlayer::kSlots;
        set.index = index.has_value() ? static_cast<int>(*index) : -1;
    }
    return set;
}

bool IsNumber(const std::string& text)
{
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    // The whole text must be used up: "1.5" and "1e3" pass, "1.5x" does not. An empty text fails
    // because strtod then stops where it began.
    return end != text.c_str() && *end == '\0';
}

bool IsPlayerItem(std::string_view name)
{
    if (name == kAllocate)
        return true;
    for (std::string_view item : kLogged) {
        if (name == item)
            return true;
    }
    return false;
}

// An "s" of a player item; false when it is none.
bool Set(CCommandContext& command)
{
    CSimPlayer& player = command.Device().player;
    if (!player.Enabled())
        return false;
    const PlayerSet set = ParseSet(command.Arguments());
    // The name is tested before the value, so that a malformed set of some other item still
    // reaches its own handler and gets its error there.
    if (!IsPlayerItem(set.name))
        return false;
    if (!set.valid || !IsNumber(set.value)) {
        command.AddError(kIllegalParameter);
        return true;
    }
    // Logged before the allocation is tried, so an allocation refused below is in the log too. An
    // entry reads "StartADCPlayer[2]=1", or has no brackets when no index was given.
    player.log.push_back(set.name + (set.index >= 0 ? "[" + std::to_string(set.index) + "]" : "") + "=" + set.value);
    if (set.name != kAllocate)
        return true;
    const auto samples = WordNumber(set.value, 10);
    std::vector<std::string> lines;
    // The bound keeps the cast to int exact, and the order of the tests means that Allocate sees
    // only a given slot and a readable count.
    if (set.index < 0 || !samples.has_value() || *samples > 0x7FFFFFFF ||
        !player.Allocate(set.index, static_cast<int>(*samples), lines)) {
        command.AddError(kIllegalParameter);
        return true;
    }
    for (const std::string& line : lines)
        command.AddLine(line);
    return true;
}

bool AtLevel(CSimDevice& device, const std::string& level)
{
    const CSimItem* item = device.FindItem(device.levelItem);
    // Compared as text, so "2" and "02" are different levels. An unknown item or one without
    // values counts as not at the level.
    return item != nullptr && !item->values.empty() && item->values[0] == level;
}

// A "mem" that touches a player buffer, refused when it must be; false lets it through.
bool RefuseWrite(CCommandContext& command)
{
    CSimDevice& device = command.Device();
    if (!device.player.Enabled())
        return false;
    const std::vector<std::string> words = ArgumentWords(command.Arguments());
    // An address alone carries no values to write, so there is nothing to check.
    if (words.size() < 2)
        return false;
    const size_t colon = words[0].find(':');
    // "1:8000 12 34" is space 1, address 0x8000 and two values; "8000 12 34" means the same, as
    // the space defaults to 1.
    const auto space = colon == std::string::npos ? std::optional<uint32_t>(1) : WordNumber(words[0].substr(0, colon), 10);
    const auto address = WordNumber(colon == std::string::npos ? words[0] : words[0].substr(colon + 1), 16);
    if (!space.has_value() || !address.has_value())
        return false;
    bool touches = false;
    const std::string problem = device.player.CheckWrite(static_cast<int>(*space), *address, words.size() - 1, touches);
    if (!touches)
        return false;
    // The level comes before the overrun: a write that fails both is answered and recorded as
    // below the level.
    if (!AtLevel(device, device.player.calibrationLevel)) {
        device.player.refusedWrites.push_back("below the calibration level: " + words[0]);
        command.AddError(kBelowLevel);
        return true;
    }
    if (problem.empty())
        return false;
    device.player.refusedWrites.push_back(problem);
    command.AddError(kOverrun);
    return true;
}

} // namespace

void RegisterPlayerCommands(CCommandTable& table)
{
    table.Add("s", WrapHandler(table, "s", Set));
    table.Add("mem", WrapHandler(table, "mem", RefuseWrite));
}

} // namespace sim
