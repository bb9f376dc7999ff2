#pragma once
// The two requests by which a plugin reads and sets item values. A set is checked against the
// login level in force and the item's access words before it goes the way of a value typed in
// the parameter view.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class IPluginServices;

namespace PluginRequests {
inline constexpr std::size_t kLongestName = 32;
inline constexpr std::size_t kLongestSet = 900;
inline constexpr std::size_t kLongestValueText = 128000;

// The payload of the value frame that answers a get ("name=first line of the value"); none when
// the request is refused.
std::optional<std::string> AnswerGet(IPluginServices& services, std::string_view payload);

// Whether the value of a set ("name=value" or "name[element]=value") was stored.
bool AnswerSet(IPluginServices& services, std::string_view payload);
} // namespace PluginRequests
