/*
 * Renames menus and dialog controls in place: the table's entries are taken in order, and each
 * gives its text to the first widget whose present text starts with the entry's key. Both
 * functions return at once for a null widget or a table that is not loaded. As matching goes by
 * the text now shown, a widget already renamed is found again only if its new text still starts
 * with the key.
 */
#include "common/ui/WindowTranslation.h"

#include "common/LanguageTable.h"
#include "common/QtText.h"
#include "common/WindowText.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kMaxMenuPositions = 50;
constexpr int kMaxControlId = 1999;

// Drops one '&' at the very start only: "&File" gives "File", but "E&xit" stays whole, so a key
// for it has to carry the '&' too.
std::string StripAmpersand(const QString& text)
{
    return QStringToUtf8(text.startsWith('&') ? text.mid(1) : text);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The text a control shows; nothing for controls that translation leaves alone.
std::optional<QString> ControlText(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return std::nullopt;
}

void SetControlText(QWidget* w, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
}

} // namespace

void TranslateMenu(const CLanguageTable& table, QMenuBar* menu)
{
    if (!table.IsLoaded() || menu == nullptr)
        return;
    const QList<QAction*> top = menu->actions();
    int line = 0;
    std::string key, text;
    // Nothing in the loop changes line, so it relies on FindTag to move past each tag it finds.
    while (table.FindTag(line, "MENU", key, text)) {
        QAction* found = nullptr;
        for (int i = 0; i < std::min<int>(kMaxMenuPositions, static_cast<int>(top.size())); ++i) {
            if (StartsWith(StripAmpersand(top[i]->text()), key)) {
                found = top[i];
                break;
            }
        }
        if (found == nullptr)
            continue;
        found->setText(Utf8ToQString(text));
        QMenu* popup = found->menu();
        if (popup == nullptr)
            continue;
        std::string itemKey;
        int index = 0;
        std::vector<std::string> lines;
        // Items are read with a copy of the position, so the search for the next menu goes on from
        // this menu's tag.
        int itemLine = line;
        while (table.ReadItem(itemLine, itemKey, index, lines, 1) > 0) {
            for (QAction* item : popup->actions()) {
                if (!item->isSeparator() && StartsWith(StripAmpersand(item->text()), itemKey)) {
                    item->setText(Utf8ToQString(lines.front()));
                    break;
                }
            }
        }
    }
}

void TranslateWindow(const CLanguageTable& table, QWidget* window)
{
    if (!table.IsLoaded() || window == nullptr)
        return;
    const std::optional<WindowSection> section =
        FindWindowSection(table, QStringToUtf8(window->windowTitle().left(254)));
    if (!section)
        return;
    window->setWindowTitle(Utf8ToQString(section->caption));
    // Controls in the order of their ids, as the dialog template numbers them.
    std::multimap<int, QWidget*> controls;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // A child without the property, or with one that is no number, leaves ok false and is
        // passed over.
        bool ok = false;
        const int id = child->property("controlId").toInt(&ok);
        if (ok && id >= 1 && id <= kMaxControlId && ControlText(child))
            controls.emplace(id, child);
    }
    int line = section->line;
    std::string itemKey;
    int index = 0;
    std::vector<std::string> lines;
    while (table.ReadItem(line, itemKey, index, lines, 1) > 0) {
        // An empty key starts every text and would rename the first control.
        if (itemKey.empty())
            continue;
        // The lowest id wins when several texts start with the key; the break leaves the others
        // for later entries.
        for (const auto& [id, control] : controls) {
            if (StartsWith(QStringToUtf8(*ControlText(control)), itemKey)) {
                SetControlText(control, Utf8ToQString(lines.front()));
                break;
            }
        }
    }
}
