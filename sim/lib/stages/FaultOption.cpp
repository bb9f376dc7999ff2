/*
 * Parses the values of --fault and --chance into a number and a fault, and lists the fault kinds
 * for --help from the same table. ParseOption does the shared work: Parts checks the form, Number
 * reads the first field, and ParseKind looks up the name and its optional pause. The first check
 * that fails writes the message and ends the parse; on success `error` is left untouched.
 */
#include "stages/FaultOption.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <cmath>
#include <vector>

namespace sim {
namespace {

// The three flags are, in order: allowed in the text protocol, allowed on SPA-bus, takes a pause.
// They decide what ParseKind accepts as well as what the help says, so a new kind needs them
// right. LineNoise has no entry and so cannot be asked for by name.
constexpr FaultKindName kNames[] = {
    {"silence", FaultKind::Silence, true, true, false, "no answer at all"},
    {"delay", FaultKind::DelayFirstByte, true, false, true, "the whole answer comes <ms> late (200)"},
    {"gap", FaultKind::Gap, true, false, true, "the answer pauses <ms> in its middle (200)"},
    {"drop-byte", FaultKind::DropByte, true, false, false, "a byte in the middle of the answer is lost"},
    {"add-byte", FaultKind::AddByte, true, false, false, "a '#' appears in the middle of the answer"},
    {"garble-byte", FaultKind::GarbleByte, true, false, false, "a byte in the middle of the answer has its low bit flipped"},
    {"no-echo", FaultKind::NoEcho, true, false, false, "the command line is not echoed"},
    {"no-prompt", FaultKind::NoPrompt, true, false, false, "the answer ends without its prompt"},
    {"broken-prompt", FaultKind::BrokenPrompt, true, false, false, "the prompt loses its final blank"},
    {"wrong-checksum", FaultKind::WrongChecksum, true, true, false, "the checksum of the prompt or SPA-bus reply is one off"},
    {"control-bytes", FaultKind::ControlBytes, true, false, false, "a BEL right after the echo"},
    {"cut-reply", FaultKind::CutReply, true, false, false, "the answer stops in its middle"},
    {"cut-connection", FaultKind::CutConnection, true, false, false, "the answer stops in its middle and TCP hangs up"},
    {"keep-talking", FaultKind::KeepTalking, true, false, true, "after the answer an information line every <ms> (200), ten times"},
    {"no-ack", FaultKind::NoAcknowledge, false, true, false, "a SPA-bus write is refused"},
    {"foreign-address", FaultKind::ForeignAddress, false, true, false, "the SPA-bus reply names another slave address"},
};

// Keeps empty parts: "3:gap:500" gives "3", "gap" and "500", "3:" gives "3" and an empty part, and
// an empty text gives one empty part. The parts are views into `text` and must not outlive it.
std::vector<std::string_view> Split(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (size_t colon; (colon = text.find(':')) != std::string_view::npos; text.remove_prefix(colon + 1))
        parts.push_back(text.substr(0, colon));
    parts.push_back(text);
    return parts;
}

template <class T>
std::optional<T> Number(std::string_view text)
{
    T value{};
    const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "5x" stops early, and a value too large for T reports an
    // error. A minus sign is refused for unsigned types.
    if (text.empty() || result != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "<kind>[:<ms>]" from the parts behind the first.
std::optional<Fault> ParseKind(const std::vector<std::string_view>& parts, bool spaBus, std::string& error)
{
    // Relies on Parts having checked that there are two or three parts, so parts[1] exists.
    const FaultKindName* found = nullptr;
    for (const FaultKindName& name : kNames) {
        if (parts[1] == name.name)
            found = &name;
    }
    if (found == nullptr) {
        error = "unknown fault \"" + std::string(parts[1]) + "\" (see --help)";
        return std::nullopt;
    }
    // Only the flag of the protocol in use counts: "no-ack" passes with `spaBus` and is refused
    // without it, "gap" the other way round.
    if (spaBus ? !found->spaBus : !found->textProtocol) {
        error = "the fault \"" + std::string(found->name) + "\" is not one of " +
                (spaBus ? "a SPA-bus slave" : "the text protocol (only with --spa)");
        return std::nullopt;
    }
    // Fields not named keep their defaults, so "3:gap" pauses for 200 ms and acts in the middle of
    // the answer.
    Fault fault{.kind = found->kind};
    if (parts.size() == 3) {
        const auto ms = Number<uint32_t>(parts[2]);
        // A third part is an error for kinds without a pause, even when it is a valid number. An
        // empty one, as in "3:gap:", fails as a number, while 0 is accepted.
        if (!found->takesMs || !ms.has_value() || *ms > 600000) {
            error = found->takesMs ? "the pause of \"" + std::string(found->name) + "\" must be 0 to 600000 ms"
                                   : "the fault \"" + std::string(found->name) + "\" takes no pause";
            return std::nullopt;
        }
        fault.ms = *ms;
    }
    return fault;
}

std::optional<std::vector<std::string_view>> Parts(std::string_view text, const char* option, std::string& error)
{
    std::vector<std::string_view> parts = Split(text);
    if (parts.size() < 2 || parts.size() > 3) {
        error = std::string(option) + " needs the form " +
                (std::string_view(option) == "--fault" ? "<n>:<kind>[:<ms>]" : "<p>:<kind>[:<ms>]");
        return std::nullopt;
    }
    return parts;
}

// "<number>:<kind>[:<ms>]" of `option`, the number passing `valid`.
template <class T, class Valid>
std::optional<std::pair<T, Fault>> ParseOption(std::string_view text, const char* option, bool spaBus,
                                               std::string& error, Valid valid, const char* what)
{
    const auto parts = Parts(text, option, error);
    if (!parts.has_value())
        return std::nullopt;
    // Checked before the kind, so "0:nonsense" given to --fault is reported for its number and not
    // for its name.
    const auto number = Number<T>((*parts)[0]);
    if (!number.has_value() || !valid(*number)) {
        error = std::string(option) + " needs " + what + ", not \"" + std::string((*parts)[0]) + "\"";
        return std::nullopt;
    }
    const auto fault = ParseKind(*parts, spaBus, error);
    if (!fault.has_value())
        return std::nullopt;
    return std::pair<T, Fault>{*number, *fault};
}

} // namespace

std::span<const FaultKindName> FaultKindNames()
{
    return kNames;
}

std::string FaultKindsHelp()
{
    std::string help;
    for (const FaultKindName& name : kNames) {
        std::string head = "  " + std::string(name.name) + (name.takesMs ? ":<ms>" : "");
        // Pads the names to a column of 22 characters: "  gap:<ms>" has 10 and gets 12 blanks. A
        // longer name would still keep one blank before its help text.
        head.resize(std::max<size_t>(head.size() + 1, 22), ' ');
        // Only kinds limited to SPA-bus are marked; those limited to the text protocol get no
        // remark.
        const char* where = name.textProtocol && name.spaBus ? "" : name.spaBus ? " (SPA-bus only)" : "";
        help += head + name.help + where + "\n";
    }
    return help;
}

// Negative numbers do parse as int, so it is the check for 1 or more that turns them away.
std::optional<FaultOnCommand> ParseFaultOnCommand(std::string_view text, bool spaBus, std::string& error)
{
    const auto parsed = ParseOption<int>(text, "--fault", spaBus, error, [](int n) { return n >= 1; },
                                         "a command number from 1");
    if (!parsed.has_value())
        return std::nullopt;
    return FaultOnCommand{parsed->first, parsed->second};
}

std::optional<FaultByChance> ParseFaultByChance(std::string_view text, bool spaBus, std::string& error)
{
    // Both ends are allowed: 0 and 1 are valid probabilities. A "nan" fails both comparisons and
    // is refused.
    const auto parsed = ParseOption<double>(text, "--chance", spaBus, error,
                                            [](double p) { return p >= 0.0 && p <= 1.0; }, "a probability from 0 to 1");
    if (!parsed.has_value())
        return std::nullopt;
    return FaultByChance{parsed->first, parsed->second};
}

} // namespace sim
