// The plugins' popup in a menu bar: where it goes, the entries' commands, and that the entries
// go with the hosts.

#include "app/plugins/ui/PluginMenuBar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

QStringList Titles(const QList<QAction*>& actions)
{
    QStringList titles;
    for (const QAction* a : actions)
        titles << a->text();
    return titles;
}

PluginMenu Menu(const char* popup, std::initializer_list<std::pair<const char*, uint32_t>> entries)
{
    PluginMenu menu;
    menu.steps.push_back({PluginMenuStep::OpenPopup, popup, 0});
    for (const auto& [name, id] : entries)
        menu.steps.push_back({PluginMenuStep::Entry, name, id});
    menu.steps.push_back({PluginMenuStep::ClosePopup, popup, 0});
    return menu;
}

} // namespace

TEST(PluginMenuBar, BuildsThePluginsPopupBeforeTheLastMenu)
{
    QMenuBar bar;
    bar.addMenu("&File");
    bar.addMenu("&Help");
    std::vector<uint32_t> chosen;
    CPluginMenuBar menus(bar, [&](uint32_t id) { chosen.push_back(id); });

    menus.AddPluginMenu(Menu("Analyser", {{"Run", 0xF1E20000u}, {"Stop", 0xF1E20001u}}));
    menus.AddPluginMenu(Menu("Exporter", {{"Export", 0xF1E20100u}}));
    menus.AddPluginMenu(Menu("Analyser", {{"Again", 0xF1E20200u}})); // found, not made twice
    EXPECT_EQ(Titles(bar.actions()), (QStringList{"&File", "Plugins", "&Help"}));
    QMenu* plugins = menus.PluginsPopup();
    ASSERT_NE(plugins, nullptr);
    // A new popup goes before the last item of the popup it is made in.
    EXPECT_EQ(Titles(plugins->actions()), (QStringList{"Exporter", "Analyser"}));
    QMenu* analyser = plugins->actions().at(1)->menu();
    ASSERT_NE(analyser, nullptr);
    EXPECT_EQ(Titles(analyser->actions()), (QStringList{"Run", "Stop", "Again"}));

    analyser->actions().at(1)->trigger();
    plugins->actions().at(0)->menu()->actions().at(0)->trigger();
    EXPECT_EQ(chosen, (std::vector<uint32_t>{0xF1E20001u, 0xF1E20100u}));

    // When the hosts go their entries go; the next hosts' entries are there once.
    menus.RemovePluginMenus();
    EXPECT_EQ(Titles(bar.actions()), (QStringList{"&File", "&Help"}));
    menus.AddPluginMenu(Menu("Analyser", {{"Run", 0xF1E20000u}}));
    ASSERT_NE(menus.PluginsPopup(), nullptr);
    EXPECT_EQ(menus.PluginsPopup()->actions().at(0)->menu()->actions().size(), 1);
}

TEST(PluginMenuBar, AnExistingPluginsMenuIsUsedAndKept)
{
    QMenuBar bar;
    QMenu* own = bar.addMenu("&Plugins");
    own->addAction("Manage");
    bar.addMenu("&Help");
    CPluginMenuBar menus(bar, {});
    PluginMenu menu = Menu("Tool", {{"Go", 0xF1E20000u}});
    menus.AddPluginMenu(menu);
    EXPECT_EQ(menus.PluginsPopup(), own);
    EXPECT_EQ(Titles(own->actions()), (QStringList{"Tool", "Manage"}));
    menus.RemovePluginMenus();
    EXPECT_EQ(Titles(own->actions()), QStringList{"Manage"});
    EXPECT_EQ(Titles(bar.actions()), (QStringList{"&Plugins", "&Help"}));
}
