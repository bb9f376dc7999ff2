/*
 * Walks the descriptor once, tag by tag, with the open elements kept in one path string that
 * serves as the stack: opening appends to it, closing cuts it back.
 */
#include "app/plugins/PluginTagReader.h"

bool ReadPluginTags(std::string_view descriptor, const std::function<void(const PluginTag&)>& visit)
{
    std::string path;
    std::size_t pos = descriptor.find('<');
    while (pos != std::string_view::npos) {
        const std::size_t end = descriptor.find('>', pos + 1);
        if (end == std::string_view::npos || end - pos - 1 > kPluginLongestTag)
            return false;
        const std::string_view tag = descriptor.substr(pos + 1, end - pos - 1);
        const std::size_t next = descriptor.find('<', end + 1);
        if (tag.starts_with('?')) {
            // skipped
        } else if (tag.starts_with('/')) {
            const std::string_view name = tag.substr(1);
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos || std::string_view(path).substr(slash + 1) != name)
                return false;
            // Visited before the cut, so closing "Port" still shows "/Settings/Port" and leaves
            // "/Settings". The path is a view of the local string, good only during the call.
            visit({PluginTag::Close, name, path, {}});
            path.erase(slash);
        } else if (tag.size() >= 2 && tag.ends_with(" /")) {
            visit({PluginTag::Empty, tag.substr(0, tag.size() - 2), path, {}});
        } else {
            // An opening tag needs a later '<' to bound its text.
            if (next == std::string_view::npos)
                return false;
            path += '/';
            path += tag;
            visit({PluginTag::Open, tag, path, descriptor.substr(end + 1, next - end - 1)});
        }
        pos = next;
    }
    return true;
}
