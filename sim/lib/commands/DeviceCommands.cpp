/*
 * Handlers for the relay's memory, restart, error list and card formatting. Each reads its
 * arguments from the command context, acts on the device there and leaves its reply lines in the
 * context; the interpreter holds the relay's lock meanwhile. Reset just asks for a restart, which
 * the interpreter begins after the answer. The "s" handler takes one item and passes the rest to
 * the handler registered before it.
 */
#include "commands/DeviceCommands.h"

#include "commands/AccessCommands.h"
#include "commands/CommandWords.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace sim {
namespace {

// A longer dump is refused, not cut short.
constexpr size_t kLongestDump = 1024;

std::optional<uint32_t> Number(std::string_view text, int base)
{
    return WordNumber(text, base);
}

std::vector<std::string> Words(const std::string& text)
{
    return ArgumentWords(text);
}

void Dump(CCommandContext& command)
{
    const std::vector<std::string> words = Words(command.Arguments());
    // The address is hexadecimal and the count decimal: "bytes 10 10" shows ten bytes from 0x10.
    const auto address = words.size() == 3 && words[0] == "bytes" ? Number(words[1], 16) : std::nullopt;
    const auto count = words.size() == 3 ? Number(words[2], 10) : std::nullopt;
    // The missing values are tested first, as the later terms read them. The sum is 64 bits wide
    // because address FFFFFFFF plus 1 would wrap to 0 in 32 bits and pass the limit.
    if (!address || !count || *count == 0 || *count > kLongestDump ||
        uint64_t{*address} + *count > CSimMemory::kAddressLimit) {
        command.AddError(kIllegalParameter);
        return;
    }
    // Holds even an eight-digit address with its colon and closing null.
    char text[16];
    std::snprintf(text, sizeof text, "%06X:", static_cast<unsigned>(*address));
    std::string line = text;
    for (uint32_t i = 0; i < *count; ++i) {
        std::snprintf(text, sizeof text, " %02X", command.Device().memory.Read(CSimMemory::kDefaultSpace, *address + i));
        line += text;
    }
    command.AddLine(line);
}

void WriteMemory(CCommandContext& command)
{
    const std::vector<std::string> words = Words(command.Arguments());
    if (words.size() < 2) {
        command.AddError(kIllegalParameter);
        return;
    }
    const size_t colon = words[0].find(':');
    // The space is decimal, the address hexadecimal: "2:1F00 0A FF" writes 0A to 1F00 and FF to
    // 1F01 in space 2. A colon with nothing before it is refused, since an empty text is no
    // number.
    const auto space = colon == std::string::npos ? std::optional<uint32_t>(CSimMemory::kDefaultSpace)
                                                  : Number(std::string_view(words[0]).substr(0, colon), 10);
    const auto address = Number(colon == std::string::npos ? words[0] : words[0].substr(colon + 1), 16);
    // All bytes are parsed and the range is checked before the first write, so a refused command
    // leaves the memory as it was.
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i < words.size(); ++i) {
        // Exactly two digits: "5" and "005" are both refused, which also keeps the value within a
        // byte.
        const auto byte = words[i].size() == 2 ? Number(words[i], 16) : std::nullopt;
        if (!byte) {
            command.AddError(kIllegalParameter);
            return;
        }
        bytes.push_back(static_cast<uint8_t>(*byte));
    }
    if (!space || !address || uint64_t{*address} + bytes.size() > CSimMemory::kAddressLimit) {
        command.AddError(kIllegalParameter);
        return;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        command.Device().memory.Write(static_cast<int>(*space), *address + static_cast<uint32_t>(i), bytes[i]);
}

void Reset(CCommandContext& command)
{
    CSimDevice& device = command.Device();
    DropLevel(device);  // a restarted relay is back at its lowest level
    command.EndWith("");
    command.Restart(device.restartMs, device.startupLines);
    // The rate changes between the answer and the start-up lines: the answer goes out at the old
    // rate, the start-up lines come at the new one. It is captured by value because the change
    // runs after this handler has returned.
    if (device.restartBitRate.has_value())
        command.AfterAnswer([rate = *device.restartBitRate](CSimDevice& d) { d.line.bitRate = rate; });
}

void ListErrors(CCommandContext& command)
{
    for (const std::string& line : command.Device().systemErrors)
        command.AddLine(line);
}

void ClearErrors(CCommandContext& command) { command.Device().systemErrors.clear(); }

constexpr std::string_view kFormatItem = "FormatDeviceB=";

// The E2PROM formats of the relay's cards: 8 the CPU card, 9 the transformer card.
void Format(CCommandContext& command, const CommandHandler& setItem)
{
    // Compares the start of the arguments, so the other items of "s" still reach the earlier
    // handler. The card must be the whole rest: "8 " with a blank is refused.
    const std::string& arguments = command.Arguments();
    if (!arguments.starts_with(kFormatItem)) {
        if (setItem)
            setItem(command);
        else
            command.AddError(kUnknownCommand);
        return;
    }
    const std::string card = arguments.substr(kFormatItem.size());
    if (card != "8" && card != "9") {
        command.AddError(kIllegalParameter);
        return;
    }
    // The reply is all that happens; nothing in the device changes.
    command.AddLine(std::string(card == "8" ? "CPU" : "Trafo") + " card E2PROM formatted successfully");
}

} // namespace

void RegisterDeviceCommands(CCommandTable& table)
{
    table.Add("dump", Dump);
    table.Add("mem", WriteMemory);
    table.Add("reset", Reset);
    table.Add("errors", ListErrors);
    table.Add("cse", ClearErrors);
    const CommandHandler* found = table.Find("s");
    // Copies the earlier "s" handler before Add overwrites the entry it sits in.
    table.Add("s", [setItem = found != nullptr ? *found : CommandHandler()](CCommandContext& command) {
        Format(command, setItem);
    });
}

} // namespace sim
