// Pruning the frame's menu by program mode, edition and the files present, on a plain model of
// the menu: which top menus and items stay, and how the separators around removed items go.

#include "app/frame/FrameCommands.h"
#include "app/frame/FrameMenu.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace FrameCmd;

// Stands in for the real menu with plain vectors, so that pruning can be checked without a window.
// The default constructor copies the program's full layout for the tests of modes, editions and
// files; the other one makes a single File menu for the separator tests. Pruning works through the
// interface's overrides, by position, and the tests then read what is left through Captions, Has
// and Find or straight from the vectors.
class CMenuModel : public IFrameMenuEditor {
public:
    struct Menu {
        QString caption;
        // Command ids in menu order; 0 is a separator.
        std::vector<uint32_t> items;
    };

    CMenuModel()
    {
        for (const FrameTopMenu& top : FrameMenuLayout()) {
            Menu menu{top.caption, {}};
            for (const FrameMenuEntry& entry : top.entries)
                menu.items.push_back(entry.id);
            menus.push_back(menu);
        }
    }
    explicit CMenuModel(std::vector<uint32_t> items) { menus.push_back({"File", std::move(items)}); }

    int TopMenuCount() const override { return static_cast<int>(menus.size()); }
    QString TopMenuText(int position) const override { return menus[static_cast<std::size_t>(position)].caption; }
    // Later menus move down by one, so a caller that removes while going upwards must look at the
    // same position again. The position must exist; it is not checked here.
    void RemoveTopMenu(int position) override { menus.erase(menus.begin() + position); }
    // Gives nothing for a position outside the menu, which lets a caller walk the items without
    // asking for their count. The menu index itself is not checked.
    std::optional<uint32_t> ItemAt(int menu, int position) const override
    {
        const auto& items = menus[static_cast<std::size_t>(menu)].items;
        if (position < 0 || position >= static_cast<int>(items.size()))
            return std::nullopt;
        return items[static_cast<std::size_t>(position)];
    }
    void RemoveItem(int menu, int position) override
    {
        auto& items = menus[static_cast<std::size_t>(menu)].items;
        // As with the top menus, the items behind the removed one move up to fill its place.
        items.erase(items.begin() + position);
    }

    std::vector<QString> Captions() const
    {
        std::vector<QString> captions;
        for (const Menu& menu : menus)
            captions.push_back(menu.caption);
        return captions;
    }
    // Looks through all menus, so a false result means the command is gone everywhere, not just
    // moved.
    bool Has(uint32_t id) const
    {
        return std::any_of(menus.begin(), menus.end(), [id](const Menu& m) {
            return std::find(m.items.begin(), m.items.end(), id) != m.items.end();
        });
    }
    // The pointer leads into the vector and holds only until menus are added or removed; null when
    // no caption matches.
    const Menu* Find(const QString& caption) const
    {
        auto found = std::find_if(menus.begin(), menus.end(), [&](const Menu& m) { return m.caption == caption; });
        return found != menus.end() ? &*found : nullptr;
    }

    std::vector<Menu> menus;
};

// Sets only the file flags. Production, locked and the editions keep their defaults, which is what
// the ordinary edition's test relies on.
MenuPruning AllFilesPresent()
{
    MenuPruning p;
    p.loaderPresent = p.manualsPresent = p.helpPresent = p.versionsPresent = p.optionsFile = p.cablePresent =
        true;
    return p;
}

// Top menus go first because they are recognised by their original captions; the items are found
// by id and can wait.
void Prune(CMenuModel& menu, const MenuPruning& pruning)
{
    PruneTopMenus(menu, pruning);
    PruneMenuItems(menu, pruning);
}

TEST(MenuPruning, ProductionModeOnASysEditionKeepsFiveMenus)
{
    MenuPruning pruning = AllFilesPresent();
    pruning.production = true;
    pruning.sysEdition = true;
    CMenuModel menu;
    Prune(menu, pruning);
    EXPECT_EQ(menu.Captions(), (std::vector<QString>{"File", "Settings", "Communication", "Help", "Tools"}));
    const auto* help = menu.Find("Help");
    // Stops the test here if the menu is missing, before the pointer is used below.
    ASSERT_NE(help, nullptr);
    // Quick Help is the program's own addition.
    EXPECT_EQ(help->items,
              (std::vector<uint32_t>{kHelpTopics, kQuickHelp, kVersionInfo, kCableManual, 0, kAppAbout}));
}

TEST(MenuPruning, TheOrdinaryEditionHasNoToolsMenuAndNoSysItems)
{
    CMenuModel menu;
    Prune(menu, AllFilesPresent());
    EXPECT_EQ(menu.Find("Tools"), nullptr);
    EXPECT_NE(menu.Find("Disturbance Record"), nullptr);
    // These are missing although every file is present, so it is the edition that removes them.
    for (uint32_t id : {kTcpTester, kGenerateStageDb, kSendFile, kGenerateLanguagePacket})
        EXPECT_FALSE(menu.Has(id)) << id;
    for (uint32_t id : {kUpdateFirmware, kDeviceManual, kFileCreate, kHelpTopics})
        EXPECT_TRUE(menu.Has(id)) << id;
}

TEST(MenuPruning, TopMenusGoByTheirUntranslatedCaptions)
{
    CMenuModel menu;
    PruneTopMenus(menu, AllFilesPresent());
    // What the translation does next no longer matters to the Tools menu.
    for (auto& m : menu.menus)
        m.caption = "Työkalut:" + m.caption;
    PruneMenuItems(menu, AllFilesPresent());
    // One menu fewer than the layout: Tools, removed by the first step while its caption was still
    // the original. The second step took no further menu away.
    EXPECT_EQ(menu.menus.size(), FrameMenuLayout().size() - 1);
}

struct FileCase {
    const char* name;
    // A pointer to a flag of MenuPruning, so that each case can name the one file it takes away.
    bool MenuPruning::*missing;
    std::vector<uint32_t> gone;
};

class MissingFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(MissingFileTest, RemovesTheItemsThatNeedTheFile)
{
    MenuPruning pruning = AllFilesPresent();
    // Without the sys edition an item such as kSendFile would be gone anyway, and the Loader case
    // would prove nothing about the file.
    pruning.sysEdition = true;
    pruning.*(GetParam().missing) = false;
    CMenuModel menu;
    Prune(menu, pruning);
    for (uint32_t id : GetParam().gone)
        EXPECT_FALSE(menu.Has(id)) << id;
    // These two need none of the files, so they must stay in every case; this catches pruning that
    // removes too much.
    EXPECT_TRUE(menu.Has(kUpdateFirmware));
    EXPECT_TRUE(menu.Has(kUpdateLanguage));
}

INSTANTIATE_TEST_SUITE_P(
    Files, MissingFileTest,
    ::testing::Values(FileCase{"Loader", &MenuPruning::loaderPresent,
                               {kEditBootHeader, kUpdateDefaults, kFlashDump, kRemoveLanguagePackets,
                                kEraseExternalFlash, kEraseInternalFlash, kBackupDb, kSendFont, kSendFile, kGetFiles}},
                      FileCase{"Manuals", &MenuPruning::manualsPresent, {kDeviceManual}},
                      FileCase{"Help", &MenuPruning::helpPresent, {kHelpTopics}},
                      FileCase{"Versions", &MenuPruning::versionsPresent, {kVersionInfo}},
                      FileCase{"Options", &MenuPruning::optionsFile, {kFileCreate}},
                      FileCase{"Cable", &MenuPruning::cablePresent, {kCableManual}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuPruning, LockedAndOemEditionsLoseTheirItems)
{
    MenuPruning pruning = AllFilesPresent();
    pruning.locked = true;
    pruning.oemEdition = true;
    CMenuModel menu;
    Prune(menu, pruning);
    // Both flags are set at once, so the test shows what they remove together, not which flag
    // removes which item.
    for (uint32_t id : {kUpdateFirmware, kRestoreDb, kDiagnostics, kGenerateScript, kHomepage, kSupport,
                        kDeviceManual})
        EXPECT_FALSE(menu.Has(id)) << id;
    EXPECT_TRUE(menu.Has(kConnect));
}

struct SeparatorCase {
    const char* name;
    // Item ids before and after the removal, with 0 as the separator; the other numbers are
    // arbitrary.
    std::vector<uint32_t> before;
    uint32_t removed;
    std::vector<uint32_t> after;
};

class SeparatorTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(SeparatorTest, RemovingAnItemLeavesNoDoubledOrLeadingSeparator)
{
    CMenuModel menu(GetParam().before);
    // Every occurrence goes, and separators are then tidied. Taking 2 out of {1, 0, 2, 0, 3} would
    // leave two zeros side by side, so one goes too: {1, 0, 3}. Out of {2, 0, 3} it would leave a
    // zero in front, which is dropped: {3}.
    RemoveMenuItem(menu, GetParam().removed);
    EXPECT_EQ(menu.menus[0].items, GetParam().after);
}

// The last argument turns each case's name into part of the test's name, so the names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Menus, SeparatorTest,
    ::testing::Values(SeparatorCase{"Between", {1, 0, 2, 0, 3}, 2, {1, 0, 3}},
                      SeparatorCase{"Leading", {2, 0, 3}, 2, {3}},
                      // Separators at the end stay.
                      SeparatorCase{"Trailing", {1, 0, 2}, 2, {1, 0}},
                      SeparatorCase{"Absent", {1, 0, 3}, 2, {1, 0, 3}},
                      SeparatorCase{"Repeated", {1, 2, 0, 2, 3}, 2, {1, 0, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
