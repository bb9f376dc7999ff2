/*
 * Helpers for the relay's menu groups: telling marker entries from item names, finding a group by
 * name, and turning a storage type into the range text it stands for. They keep no state of their
 * own.
 */
#include "device/SimGroup.h"

#include "device/SimDevice.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sim {

// "12" is a marker; "0", "012" and an empty entry are not, as a leading zero rules it out.
bool CSimGroup::IsMarker(std::string_view entry)
{
    return !entry.empty() && entry.front() != '0' &&
           std::all_of(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; });
}

CSimGroup* FindGroup(CSimDevice& device, std::string_view name)
{
    const auto it = std::find_if(device.groups.begin(), device.groups.end(),
                                 [name](const CSimGroup& g) { return g.name == name; });
    // Points at the device's own element, so changes through it reach the device, and it is valid
    // only as long as that element stays in place.
    return it == device.groups.end() ? nullptr : &*it;
}

std::optional<std::string_view> StorageTypeRange(std::string_view type)
{
    // The relay's firmware keeps clear of the last values of each type.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kRanges = {{
        {"u8", "RANGE 0 255"},
        {"i8", "RANGE -128 127"},
        {"u16", "RANGE 0 64000"},
        {"i16", "RANGE -32000 32000"},
        {"u32", "RANGE 0 4200000000"},
        {"i32", "RANGE -2100000000 2100000000"},
        {"u32.1", "RANGE 0 420000000.0"},
        {"u32.2", "RANGE 0 42000000.00"},
        {"u32.3", "RANGE 0 4200000.000"},
        {"i32.1", "RANGE -210000000.0 210000000.0"},
        {"i32.2", "RANGE -21000000.00 21000000.00"},
        {"i32.3", "RANGE -2100000.000 2100000.000"},
    }};
    // Matches the exact, case-sensitive name. The views refer to string literals, so they may be
    // kept.
    for (const auto& [name, range] : kRanges) {
        if (name == type)
            return range;
    }
    return std::nullopt;
}

} // namespace sim
