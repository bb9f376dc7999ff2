/*
 * Reads one unit line of text into numbers, references and flags by searching for each key rather
 * than by position. Parse looks first for the four parts a line must have and gives nothing when
 * one is missing; the other parts fall back to defaults. The helpers copy a short piece after the
 * key because sscanf needs a terminated string, which a string_view does not promise.
 */
#include "groups/ArcUnitLine.h"

#include <cstdio>
#include <string>

namespace {

std::optional<int> IntAfter(std::string_view line, std::string_view key)
{
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    int value = 0;
    const std::string rest(line.substr(at + key.size(), 16));
    if (std::sscanf(rest.c_str(), "%d", &value) != 1)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ArcReference> ArcUnitLine::ReferenceAfter(std::string_view line, std::string_view key)
{
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    ArcReference reference;
    const std::string rest(line.substr(at + key.size(), 24));
    if (std::sscanf(rest.c_str(), "%d/%d", &reference.list, &reference.entry) != 2)
        return std::nullopt;
    return reference;
}

std::optional<ArcUnitLine> ArcUnitLine::Parse(std::string_view line)
{
    const std::optional<int> address = IntAfter(line, ": A=");
    const std::size_t w = line.find(" W=");
    const std::optional<int> channels = IntAfter(line, " H=");
    const std::optional<ArcReference> type = ReferenceAfter(line, " T=");
    if (!address || w == std::string_view::npos || !channels || !type)
        return std::nullopt;
    ArcUnitLine unit;
    // A line that does not start with a number is still accepted and keeps number 0.
    std::sscanf(std::string(line.substr(0, 16)).c_str(), "%d", &unit.number);
    unit.address = *address;
    const std::string_view version = line.substr(w + 3);
    unit.version = std::string(version.substr(0, version.find(' ')));
    unit.channels = *channels;
    unit.type = *type;
    // The blank in each key matters: " L=" is not found inside " SL=", nor " P=" inside " P1=". A
    // reference that is absent or has only one number stays -1/-1.
    unit.groupL = ReferenceAfter(line, " L=").value_or(ArcReference{});
    unit.groupI = ReferenceAfter(line, " I=").value_or(ArcReference{});
    unit.scheme = ReferenceAfter(line, " P=").value_or(ArcReference{});
    if (const std::size_t c = line.find(" C="); c != std::string_view::npos)
        unit.flags = std::string(line.substr(c + 3, 3));
    return unit;
}
