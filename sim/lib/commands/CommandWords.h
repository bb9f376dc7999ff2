#pragma once
// The words of a command's arguments and the numbers in them, as the relay's commands read them.

#include <charconv>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// A whole unsigned number in `base`; none for an empty text or anything after the digits.
inline std::optional<uint32_t> WordNumber(std::string_view text, int base)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

inline std::vector<std::string> ArgumentWords(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace sim
