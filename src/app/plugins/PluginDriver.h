#pragma once
// The application's plugin driver: it loads up to 16 plugin hosts from the descriptor files of
// the folder "Plugins" once a document with a device model is there, tells the plugins which
// group the user is looking at, lets every host serve its connection on each timer tick, passes
// the plugins' menu commands on, and lets the hosts go when the document goes.
//
// The application object owns one; the frame's timer calls UpdatePlugins with the document, and
// its command handler passes commands for which IsPluginCommand holds to NotifyPluginsCommand,
// followed by UpdatePlugins. A request may wait in a modal confirmation whose message loop runs
// the timer again: such nested calls serve nothing, and a release asked for meanwhile happens
// once the serving has returned.

#include "app/plugins/PluginHost.h"
#include "app/plugins/PluginLauncher.h"

#include <cstdint>
#include <memory>
#include <vector>

class IPluginMenus;
class IPluginServices;

class CPluginDriver {
public:
    static constexpr int kMaxHosts = 16;

    // Without a launcher, plugins start as processes of their own.
    explicit CPluginDriver(IPluginLauncher* launcher = nullptr);
    ~CPluginDriver();
    CPluginDriver(const CPluginDriver&) = delete;
    CPluginDriver& operator=(const CPluginDriver&) = delete;

    // Where the hosts put their menu entries (none: no menus).
    void SetMenus(IPluginMenus* menus) { m_menus = menus; }
    // The parameter pane's window, owner of embedded plugins.
    void SetOwnerWindow(PluginOwnerWindow window) { m_ownerWindow = window; }

    void UpdatePlugins(IPluginServices* document);
    void StartPlugins();
    void ReleasePlugins();
    void NotifyPluginsCommand(uint32_t id);

    bool HostsLoaded() const { return m_loaded; }
    int HostCount() const { return static_cast<int>(m_hosts.size()); }
    CPluginHost* GetHost(int i) const { return m_hosts.at(static_cast<std::size_t>(i)).get(); }
    int LastReportedGroup() const { return m_lastGroup; }

private:
    void Service(IPluginServices* document);

    CProcessLauncher m_processLauncher;
    IPluginLauncher& m_launcher;
    IPluginMenus* m_menus = nullptr;
    PluginOwnerWindow m_ownerWindow = 0;
    std::vector<std::unique_ptr<CPluginHost>> m_hosts;
    bool m_loaded = false;
    int m_lastGroup = -1;
    bool m_servicing = false;
    bool m_releasePending = false;
};
