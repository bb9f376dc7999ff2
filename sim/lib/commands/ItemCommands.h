#pragma once
// The relay's item and identity commands: "g" (get), "s" (set), "?" (describe) and "v" (identify).
// A set of an unknown item or element is an illegal parameter; one of a read-only item, or of a
// value outside the item's range or choices, cannot be written.

#include "commands/CommandTable.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

void RegisterItemCommands(CCommandTable& table);

// The item and element that "name" or "name[n]" addresses; none when the name is no item or the
// index lies beyond its elements.
struct Element {
    CSimItem* item = nullptr;
    size_t index = 0;
    bool indexed = false;
};
std::optional<Element> FindElement(CSimDevice& device, std::string_view text);

// A long text cut at blanks into parts of at most `width` characters where it can be (a part
// without a blank in reach runs on to the next blank); the blanks at the cuts are dropped.
std::vector<std::string> SplitAtBlanks(const std::string& text, size_t width);

// A set value as the client sends it: one that holds a blank comes between double quotes.
std::string UnquotedValue(std::string_view value);

} // namespace sim
