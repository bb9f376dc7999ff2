#pragma once
// Where the plugin hosts put their menu entries: the main frame's menu bar, through widgets of
// the user interface. A chosen entry comes back as its command to the frame's command handler.

#include "app/plugins/PluginDescriptor.h"

class IPluginMenus {
public:
    virtual ~IPluginMenus() = default;
    // Builds one host's entries in the popup "Plugins" (found, or created before the last menu).
    virtual void AddPluginMenu(const PluginMenu& menu) = 0;
    // Takes away every entry and popup added, when the hosts go.
    virtual void RemovePluginMenus() = 0;
};
