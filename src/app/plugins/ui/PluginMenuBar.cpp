/*
 * Turns a plugin's menu steps into Qt popups and actions, walking the steps with a stack of
 * enclosing popups. A popup is looked up by title before one is made, so several plugins can share
 * it. Only what was created here is recorded, and removal deletes just that, so popups that were
 * merely found stay in the menu bar.
 */
#include "app/plugins/ui/PluginMenuBar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace {

QString Title(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The popup of `actions` titled `title` (mnemonic marks aside).
QMenu* FindPopup(const QList<QAction*>& actions, const QString& title)
{
    for (QAction* action : actions) {
        if (action->menu() != nullptr && QString(action->text()).remove('&') == title)
            return action->menu();
    }
    return nullptr;
}

// The popup titled `title` in a menu bar or a popup, or a new one placed before its last item.
template <class Parent>
QMenu* FindOrCreate(Parent& parent, const QString& title, QList<QPointer<QMenu>>& made)
{
    if (QMenu* found = FindPopup(parent.actions(), title))
        return found;
    // The parent is given here because adding or inserting a menu does not take ownership of it.
    auto* popup = new QMenu(title, &parent);
    // With File, Edit and Help in the bar, the new popup lands between Edit and Help.
    const QList<QAction*> items = parent.actions();
    if (items.isEmpty())
        parent.addMenu(popup);
    else
        parent.insertMenu(items.last(), popup);
    made.append(popup);
    return popup;
}

} // namespace

CPluginMenuBar::CPluginMenuBar(QMenuBar& menuBar, std::function<void(uint32_t)> onCommand)
    : m_menuBar(menuBar), m_onCommand(std::move(onCommand))
{
}

CPluginMenuBar::~CPluginMenuBar() = default;

QMenu* CPluginMenuBar::PluginsPopup() const
{
    return FindPopup(m_menuBar.actions(), QString::fromLatin1(kPopupTitle));
}

QMenu* CPluginMenuBar::FindOrCreatePluginsPopup()
{
    return FindOrCreate(m_menuBar, QString::fromLatin1(kPopupTitle), m_menus);
}

QMenu* CPluginMenuBar::FindOrCreatePopup(QMenu& parent, const QString& title)
{
    return FindOrCreate(parent, title, m_menus);
}

void CPluginMenuBar::AddPluginMenu(const PluginMenu& menu)
{
    QMenu* current = FindOrCreatePluginsPopup();
    std::vector<QMenu*> open;
    for (const PluginMenuStep& step : menu.steps) {
        switch (step.kind) {
        case PluginMenuStep::OpenPopup:
            open.push_back(current);
            current = FindOrCreatePopup(*current, Title(step.name));
            break;
        case PluginMenuStep::ClosePopup:
            // A close without a matching open is ignored, and later entries stay in the current
            // popup.
            if (!open.empty()) {
                current = open.back();
                open.pop_back();
            }
            break;
        case PluginMenuStep::Entry: {
            QAction* action = current->addAction(Title(step.name));
            action->setData(static_cast<qulonglong>(step.commandId));
            const uint32_t id = step.commandId;
            // The action is also the connection's context, so the connection ends with it. The
            // lambda holds `this`, so the entries must be gone before this object is.
            QObject::connect(action, &QAction::triggered, action, [this, id] {
                if (m_onCommand)
                    m_onCommand(id);
            });
            m_actions.append(action);
            break;
        }
        }
    }
}

void CPluginMenuBar::RemovePluginMenus()
{
    // The guarded pointer reads null if Qt already deleted the action along with its popup, and
    // deleting null does nothing.
    for (const QPointer<QAction>& action : m_actions)
        delete action.data();
    m_actions.clear();
    // Popups made later sit inside earlier ones: the last first.
    for (auto it = m_menus.rbegin(); it != m_menus.rend(); ++it)
        delete it->data();
    m_menus.clear();
}
