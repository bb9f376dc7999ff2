#pragma once
// The plain tag reader of plugin descriptor files. Only elements count: a tag is the text between
// '<' and the next '>' (at most 128 bytes, attributes included in the name); "/name" closes the
// element, a tag ending in " /" is an empty element named by what comes before, a tag beginning
// with '?' is skipped. Each element adds "/" and its name to the path; closing must name the
// element last opened. The reading ends at the first tag that breaks a rule.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct PluginTag {
    enum Kind { Open, Close, Empty };
    Kind kind = Open;
    std::string_view name;
    // The path with the element: "/Settings/Morvex3/Port"; an empty element leaves it as it was.
    std::string_view path;
    // Of an opening tag: the bytes after it up to the next '<'.
    std::string_view text;
};

inline constexpr std::size_t kPluginLongestTag = 128;

// Calls `visit` for every tag in order; false when the reading ended at a broken rule.
bool ReadPluginTags(std::string_view descriptor, const std::function<void(const PluginTag&)>& visit);
