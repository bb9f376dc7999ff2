#pragma once
// The main frame's menu 118, its two toolbars (118 in the parameter view, 216 in the record view)
// and its accelerator table as plain data, and the pruning of the menu by program mode, edition
// and the files present. The pruning works on the menu through IFrameMenuEditor, so that it runs
// on the window's menu bar and, in tests, on a plain model alike.
//
// The pruning comes in two passes around the translation of the menu: top menus are removed by
// their untranslated captions first, items by command id after it.

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class CMorvex3App;

// One entry of a top menu: a command (text from the command table unless given here) or, with
// id 0, a separator.
struct FrameMenuEntry {
    uint32_t id = 0;
    const char* text = nullptr;
};

struct FrameTopMenu {
    const char* caption;
    std::vector<FrameMenuEntry> entries;
};

// Menu 118, top menus in order. The recent files are listed in the File menu at the entry of
// FrameCmd::kFileMru1.
const std::vector<FrameTopMenu>& FrameMenuLayout();

// Toolbar buttons left to right, 0 a separator.
std::span<const uint32_t> ToolbarButtons(int toolbar);
inline constexpr int kToolbarParameters = 118;
inline constexpr int kToolbarRecord = 216;

// Accelerator table 118: a key in the notation of QKeySequence's portable text and its command.
struct FrameAccelerator {
    const char* key;
    uint32_t id;
};
std::span<const FrameAccelerator> FrameAccelerators();

// What menu pruning needs of a menu.
class IFrameMenuEditor {
public:
    virtual ~IFrameMenuEditor() = default;
    virtual int TopMenuCount() const = 0;
    virtual QString TopMenuText(int position) const = 0;
    virtual void RemoveTopMenu(int position) = 0;
    // An item of top menu `menu`: its command id (0 for a separator), or nothing past the end.
    virtual std::optional<uint32_t> ItemAt(int menu, int position) const = 0;
    virtual void RemoveItem(int menu, int position) = 0;
};

// Removes the items of that command from the first ten top menus, positions 0 to 31, and the
// separators left doubled or leading; separators at the end stay. An absent item is no error.
void RemoveMenuItem(IFrameMenuEditor& menu, uint32_t id);
// Removes the first of the top menus 0 to 9 whose text is exactly `caption`.
void RemoveTopMenu(IFrameMenuEditor& menu, const QString& caption);

// What the pruning asks of the program.
struct MenuPruning {
    bool sysEdition = false;
    bool betaEdition = false;
    bool oemEdition = false;
    bool production = false;
    bool locked = false;
    bool loaderPresent = false;    // "Loader.zef" among the program's data
    bool manualsPresent = false;   // the folder "Manuals"
    bool helpPresent = false;      // the program name with ".hlp"
    bool versionsPresent = false;  // "Versions.pdf"
    bool optionsFile = false;      // "configs/options.xml"
    bool cablePresent = false;     // "ZK417.pdf"

    // The program's own modes and files.
    static MenuPruning Of(const CMorvex3App& app);
};

// Before the translation: the top menus of the edition and of production mode.
void PruneTopMenus(IFrameMenuEditor& menu, const MenuPruning& pruning);
// After it: the items of the edition, the mode and the files that are missing.
void PruneMenuItems(IFrameMenuEditor& menu, const MenuPruning& pruning);
