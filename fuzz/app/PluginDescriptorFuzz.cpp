// Plugin descriptor texts: the tag reader, the values and the menu on any input.

#include "app/plugins/PluginDescriptor.h"
#include "app/plugins/PluginTagReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The same bytes go in turn through the tag reader, the descriptor reader and the menu reader, and
// a result beyond its limit aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadPluginTags(text, [](const PluginTag& tag) {
        // Closing tags are exempt from the length limit.
        if (tag.kind != PluginTag::Close && tag.name.size() > kPluginLongestTag)
            std::abort();
    });
    if (const auto d = ReadPluginDescriptor(text)) {
        if (d->location.size() > PluginDescriptor::kLongestValue)
            std::abort();
    }
    const PluginMenu menu = ReadPluginMenu(text, 15);
    if (menu.entryTexts.size() > kPluginEntryTexts)
        std::abort();
    for (const PluginMenuStep& step : menu.steps) {
        // Bits 8 to 15 of an entry's command must hold the 15 passed to ReadPluginMenu, as in
        // 0x0F02.
        if (step.kind == PluginMenuStep::Entry && ((step.commandId >> 8) & 0xFF) != 15)
            std::abort();
    }
    for (const auto& entry : menu.entryTexts) {
        if (entry.size() > kLongestEntryText)
            std::abort();
    }
    return 0;
}
