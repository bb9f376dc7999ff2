#pragma once
// What the fuzz targets share: a check that ends the run, and inputs of several texts.

#include <algorithm>
#include <cstdlib>
#include <string_view>

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The text up to the next NUL byte, taken off the input.
inline std::string_view NextPart(std::string_view& input)
{
    const size_t end = std::min(input.find('\0'), input.size());
    const std::string_view part = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    return part;
}
