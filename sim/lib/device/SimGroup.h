#pragma once
// One group of the simulated relay's menu: what "? <group>" describes (its VALUE lines are the
// group's info: item names, marker numbers and type codes with the lines that follow them), and
// the items in list order that "g <group>[1]" (the item table) and "g <group>[2]" (all values)
// give. An entry that is a number is a marker; any other names an item of the relay.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class CSimDevice;

// How the relay lays out its item table and bulk values.
struct GroupTableLayout {
    bool references = false;          // repeated texts as "@k" or "@k" "n" digits
    size_t rangeLineWidth = 200;      // longer format texts go on on "RA1", "RA2" ... lines
    size_t valuesPerLine = 8;         // values on one line; more on "VA1" ... or tab lines
    bool elementLines = false;        // further values each on a plain line of its own
    std::optional<size_t> jumpAfter;  // the table numbers the entries after this many one too high
    std::map<std::string, std::string> storage; // item -> storage type sent instead of its format
};

class CSimGroup {
public:
    std::string name;
    std::string title;                // DESCRIPTION
    std::string unit;
    std::string label;
    std::string access = "R";
    std::string range = "GROUP";      // at least four characters
    int length = 1;                   // LENGTH
    int type = 0;                     // the type of its menu line
    int folder = 1;                   // the menu folder "[3]" gives
    bool inMenu = true;               // false: only described, as the group another one names
    std::vector<std::string> info;    // the VALUE lines
    std::vector<std::string> entries; // the items in list order
    GroupTableLayout table;
    // Fault: this many describes each differ from the one before (the title gets a counter).
    int infoDiffers = 0;
    int describes = 0;                // answered so far

    static bool IsMarker(std::string_view entry);
};

CSimGroup* FindGroup(CSimDevice& device, std::string_view name);

// The format text a storage type stands for in item tables.
std::optional<std::string_view> StorageTypeRange(std::string_view type);

} // namespace sim
