/*
 * Sends the plugins' menu commands to the frame's plugin driver.
 */
#include "app/plugins/PluginCommands.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/plugins/PluginDescriptor.h"
#include "app/plugins/PluginDriver.h"

void RegisterPluginCommands(CFrameCommandHandlers& handlers, CPluginCommands& commands)
{
    CPluginCommands* c = &commands;
    // One handler covers 0xF1E20000 to 0xF1E2FFFF, the same ids that IsPluginCommand accepts.
    handlers.RegisterRange(
        kPluginCommandBase, kPluginCommandBase | 0xFFFFu, [c](uint32_t id) { c->OnPluginCommand(id); },
        [c] { return c->HasPlugins(); });
}

bool CPluginCommands::HasPlugins() const
{
    return m_frame.PluginDriver() != nullptr;
}

void CPluginCommands::OnPluginCommand(uint32_t id)
{
    // Relies on HasPlugins holding, since the driver pointer is used directly.
    m_frame.PluginDriver()->NotifyPluginsCommand(id);
    m_frame.UpdatePlugins();
}
