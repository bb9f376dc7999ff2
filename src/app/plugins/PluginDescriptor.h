#pragma once
// What a plugin descriptor file says: the program and its listening port, whether it starts at
// once, its mode, a position and a size, and the menu entries it wants. Every value but the menu
// must be present and well formed, or the descriptor is not taken.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PluginDescriptor {
    static constexpr std::size_t kShortestFile = 10;
    static constexpr std::size_t kLongestFile = 32000;
    // A value is the text after its opening tag up to the next tag.
    static constexpr std::size_t kLongestValue = 512;

    // As written in the file: "\name" is below the folder "Plugins", anything else as it is.
    std::string location;
    int32_t port = 0;
    bool autoStart = false;
    std::string mode;
    int32_t position[2] = {0, 0};
    int32_t size[2] = {0, 0};

    bool IsEmbedded() const { return mode == "Embedded"; }
};

// The values of a descriptor's text; none when one is missing or not well formed.
std::optional<PluginDescriptor> ReadPluginDescriptor(std::string_view text);

// The program a location names: a location beginning with a backslash is taken below the plugin
// folder (each name matched regardless of case), any other as it is.
QString PluginProgramPath(const std::string& location, const QString& pluginFolder);

// One step of building a plugin's menu: open a popup of that name (found or created) inside the
// current one, go back to the popup it was opened in, or add an entry with its command.
struct PluginMenuStep {
    enum Kind { OpenPopup, ClosePopup, Entry };
    Kind kind = Entry;
    std::string name;
    uint32_t commandId = 0;
};

struct PluginMenu {
    std::vector<PluginMenuStep> steps;
    // The text sent for entry n (at most 128 bytes): the element's path and name.
    std::vector<std::string> entryTexts;
};

inline constexpr uint32_t kPluginCommandBase = 0xF1E20000u;
inline constexpr int kPluginEntryTexts = 16;
inline constexpr std::size_t kLongestEntryText = 128;

inline bool IsPluginCommand(uint32_t id) { return (id >> 16) == (kPluginCommandBase >> 16); }

// The menu of the descriptor's elements below "Settings/Morvex3/Menu": an element holding others
// is a popup, an empty element an entry with command base + host index x 256 + entry number. An
// empty element directly below the menu element makes no entry.
PluginMenu ReadPluginMenu(std::string_view text, int hostIndex);
