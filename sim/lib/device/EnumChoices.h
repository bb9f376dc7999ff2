#pragma once
// The choices of a relay's ENUM or SET format text: the words after the keyword, a quoted one kept
// whole without its quotes.

#include <string>
#include <string_view>
#include <vector>

namespace sim {

std::vector<std::string> EnumChoices(std::string_view range);

} // namespace sim
