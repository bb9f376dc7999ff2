#pragma once
// The plugins' entries in the main frame's menu bar: the popup "Plugins" (found, or created
// before the last menu), a popup per submenu element of a descriptor, and an entry per empty
// element, whose command goes to the frame's command handler. When the hosts go, what was added
// goes with them, so that the next document's hosts do not add their entries a second time.

#include "app/plugins/PluginMenus.h"

#include <QList>
#include <QPointer>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

class CPluginMenuBar : public IPluginMenus {
public:
    static constexpr const char* kPopupTitle = "Plugins";

    CPluginMenuBar(QMenuBar& menuBar, std::function<void(uint32_t)> onCommand);
    ~CPluginMenuBar() override;
    CPluginMenuBar(const CPluginMenuBar&) = delete;
    CPluginMenuBar& operator=(const CPluginMenuBar&) = delete;

    void AddPluginMenu(const PluginMenu& menu) override;
    void RemovePluginMenus() override;

    // The top-level popup "Plugins", if there is one.
    QMenu* PluginsPopup() const;

private:
    QMenu* FindOrCreatePluginsPopup();
    QMenu* FindOrCreatePopup(QMenu& parent, const QString& title);

    QMenuBar& m_menuBar;
    std::function<void(uint32_t)> m_onCommand;
    QList<QPointer<QMenu>> m_menus;
    QList<QPointer<QAction>> m_actions;
};
