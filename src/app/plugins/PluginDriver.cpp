/*
 * Owns the plugin hosts and decides on each update what they do: load, hear of a new group, be
 * polled or be let go. UpdatePlugins guards Service with m_servicing, so the host list is not
 * changed by a nested call while it is being walked. A release wanted meanwhile is kept in
 * m_releasePending and done at the end.
 */
#include "app/plugins/PluginDriver.h"

#include "app/plugins/PluginMenus.h"
#include "app/plugins/PluginServices.h"
#include "platform/ProgramFiles.h"

#include <QDir>

CPluginDriver::CPluginDriver(IPluginLauncher* launcher)
    : m_launcher(launcher != nullptr ? *launcher : m_processLauncher)
{
}

CPluginDriver::~CPluginDriver()
{
    // The menu bar may be gone by now; the hosts' entries go with it.
    m_menus = nullptr;
    // With the flag still set, ReleasePlugins would only put the release off.
    m_servicing = false;
    ReleasePlugins();
}

void CPluginDriver::UpdatePlugins(IPluginServices* document)
{
    if (m_servicing) {
        if (document == nullptr || !document->HasDeviceModel())
            m_releasePending = true;
        return;
    }
    m_servicing = true;
    Service(document);
    m_servicing = false;
    if (m_releasePending)
        ReleasePlugins();
}

void CPluginDriver::Service(IPluginServices* document)
{
    // The release is noted here and carried out by UpdatePlugins once m_servicing is off.
    if (document == nullptr || !document->HasDeviceModel()) {
        if (m_loaded)
            m_releasePending = true;
        return;
    }
    if (!m_loaded) {
        StartPlugins();
        return;
    }
    const int group = document->CurrentGroup();
    if (group != m_lastGroup) {
        // Stored before the name is fetched, so a group without a name is not asked about again on
        // each tick. Polling waits for the next update.
        m_lastGroup = group;
        if (const auto name = document->CurrentGroupName()) {
            for (const auto& host : m_hosts)
                host->SendGroupName(*name);
        }
        return;
    }
    for (const auto& host : m_hosts)
        host->Poll(*document);
}

void CPluginDriver::StartPlugins()
{
    m_lastGroup = -1;
    const auto folder = platform::CProgramFiles::FindData(QStringLiteral("Plugins"));
    if (!folder)
        return;
    QDir dir(*folder);
    dir.setNameFilters({QStringLiteral("*.xml")});
    dir.setFilter(QDir::Files | QDir::Hidden);
    // A fixed order gives the hosts the same indexes, and so the same command ids, for the same
    // set of loadable files.
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QStringList files = dir.entryList();
    int index = 0;
    for (const QString& name : files) {
        if (static_cast<int>(m_hosts.size()) >= kMaxHosts)
            break;
        auto host = std::make_unique<CPluginHost>(m_launcher);
        if (host->Load(dir.filePath(name), m_ownerWindow)) {
            // The index must be set before AddMenu, which builds the command ids from it. A host
            // that fails to load uses up no index but still takes one of the 16 places.
            host->SetHostIndex(index++);
            if (host->IsAutoStart())
                host->Launch(0);
            host->AddMenu(m_menus);
        }
        m_hosts.push_back(std::move(host));
    }
    // True as soon as descriptor files exist, even if none could be loaded; without files the
    // folder is searched again on the next update.
    m_loaded = !files.isEmpty();
}

void CPluginDriver::ReleasePlugins()
{
    if (m_servicing) {
        m_releasePending = true;
        return;
    }
    m_releasePending = false;
    const bool hadHosts = !m_hosts.empty();
    m_hosts.clear();
    m_loaded = false;
    if (hadHosts && m_menus != nullptr)
        m_menus->RemovePluginMenus();
}

void CPluginDriver::NotifyPluginsCommand(uint32_t id)
{
    if (!m_loaded)
        return;
    for (const auto& host : m_hosts)
        host->OnMenuCommand(id);
}
