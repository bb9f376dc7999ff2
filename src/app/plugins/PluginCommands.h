#pragma once
// The plugins' menu entries: ids the hosts number themselves (PluginDescriptor's command base),
// passed on to the plugins, which are then served at once.

#include <cstdint>

class CFrameCommandHandlers;
class CMainFrame;

class CPluginCommands {
public:
    explicit CPluginCommands(CMainFrame& frame) : m_frame(frame) {}

    // A plugin's entry was chosen.
    void OnPluginCommand(uint32_t id);
    // Only while the frame has a plugin driver.
    bool HasPlugins() const;

private:
    CMainFrame& m_frame;
};

void RegisterPluginCommands(CFrameCommandHandlers& handlers, CPluginCommands& commands);
