/*
 * Holds the window's menus, toolbars and shortcut keys as tables of command ids, and takes out of
 * a live menu what the edition, the mode or the files present do not allow. MenuPruning::Of
 * gathers those facts once; PruneTopMenus and PruneMenuItems then act on them through
 * IFrameMenuEditor alone, so the shared layout stays as built. The removals work by id or caption,
 * and one that is already gone is simply not found, so overlapping conditions do no harm.
 */
#include "app/frame/FrameMenu.h"

#include "app/frame/FrameCommands.h"
#include "app/application/Morvex3App.h"
#include "platform/ProgramFiles.h"

#include <QFile>

#include <algorithm>
#include <initializer_list>

namespace {

using namespace FrameCmd;

// An upper bound: the layout has nine top menus, and the loops take the smaller of this and the
// real count.
constexpr int kPrunedTopMenus = 10;
// An item must stand at positions 0 to 31 to be removed. The layout's Communication menu has 38
// entries with its separators, and no pruned id stands among its last six.
constexpr int kPrunedPositions = 32;

// The maintenance items that need the loader file.
constexpr uint32_t kLoaderItems[] = {kEditBootHeader, kUpdateDefaults,  kFlashDump, kRemoveLanguagePackets,
                                     kEraseExternalFlash, kEraseInternalFlash, kBackupDb, kSendFont,
                                     kSendFile, kGetFiles};
constexpr uint32_t kOemItems[] = {kDeviceManual, kSupport, kHomepage, kGenerateLanguagePacket,
                                  kConvertLanguagePacket};
// kGenerateLanguagePacket is in the OEM list too, and the other two are in the loader list; one
// list that applies is enough to remove an item.
constexpr uint32_t kBetaOrSysItems[] = {kGenerateLanguagePacket, kSendFile, kGetFiles};
// kTcpTester stands in the Communication menu, so dropping the Tools menu does not take it away;
// the other four stand in Tools.
constexpr uint32_t kSysItems[] = {kEditBootHeader, kReadEnglishDbTexts, kGenerateStageDb, kUpdateDefaults,
                                  kTcpTester};
// Spread over three menus: kGenerateScript is in File, kConvertLanguagePacket in Tools, the rest
// in Communication.
constexpr uint32_t kLockedItems[] = {kUpdateFirmware, kUpdateLanguage, kUpdateBootCode, kReadAllDbTexts,
                                     kBackupDb, kRestoreDb, kDiagnostics, kGenerateScript,
                                     kConvertLanguagePacket};
constexpr uint32_t kProductionItems[] = {kDeviceManual, kSupport, kHomepage};

// 0 marks a separator, here as in the menus.
constexpr uint32_t kToolbar118[] = {
    kFileOpen, kFileSave, kFilePrint, 0, kCommSettingsTool, kProgramSettings, 0, kConnect, kDisconnect, 0,
    kEnableContUpdate, kDisableContUpdate, 0, kWriteAll, kWriteView, kWriteChanged, kRefreshGroup,
    kReadAllSettings, 0, kBootDevice, kSyncTime, kCompare, 0, kShowPhasorDiagram, kShowOutputMatrix, kViewRecord,
    0, kSelectGroups, kUnselectGroups, 0, kReleaseLatches, kClearMatrix, kClearEventBuffer, 0, kDeviceManual,
    kUndo, kSendRecordToDevice};
// The bare numbers, here and among the accelerators, have no constant in FrameCmd.
constexpr uint32_t kToolbar216[] = {
    32834, 32835, 32836, 0, 32842, 32837, 32838, 32843, 0, 32839, 32863, 32847, 0, 32840, 32841, kLockCursors,
    kUnlockCursors, 0, 32845, 32846, 0, kViewGroups, 0, kConnect, kDisconnect, kReadRecord, kClearOldestRecord, 0,
    kTrigRecording, kTrigReadSaveClear, kReadSaveClearAll, 0, kSendRecordToDevice};

// A command can have several keys, as kWriteChanged has F10 and Ctrl+F10, so a search by id may
// meet more than one row.
constexpr FrameAccelerator kAccelerators[] = {
    {"Ctrl+N", kFileNew},        {"Ctrl+O", kFileOpen},          {"Ctrl+S", kFileSave},
    {"Ctrl+P", kFilePrint},      {"Ctrl+R", kReadRecord},        {"Ctrl+T", kTerminal},
    {"Ctrl+Tab", kToggleViewMode}, {"F1", kHelpTopics},         {"F5", kConnect},
    {"Ctrl+F5", kDisconnect},    {"F6", kNextPane},              {"Shift+F6", kPrevPane},
    {"F8", kRefreshGroup},       {"F9", kBootDevice},            {"F10", kWriteChanged},
    {"Ctrl+F10", kWriteChanged}, {"F11", kQuickConnect},         {"Alt++", kSelectGroups},
    {"Num++", kSelectGroups},    {"Alt+-", kUnselectGroups},     {"Num+-", kUnselectGroups},
    {"F7", 32805},               {"Esc", 32785},                 {"Return", 32786},
    {"Ctrl+C", 57634},           {"Ctrl+Ins", 57634},            {"Ctrl+V", 57637},
    {"Shift+Ins", 57637},        {"Ctrl+X", 57635},              {"Shift+Del", 57635},
    {"Ctrl+Z", 57643},           {"Alt+Backspace", 57643},
};

// Keeps the order and the zeros of the list; the texts start null and are set by Rename where a
// menu needs its own wording.
std::vector<FrameMenuEntry> Entries(std::initializer_list<uint32_t> ids)
{
    std::vector<FrameMenuEntry> entries;
    for (uint32_t id : ids)
        entries.push_back({id, nullptr});
    return entries;
}

// Changes this one menu only: kOpenRecord gets its own text under File and keeps a null one under
// Disturbance Record. An id the menu lacks changes nothing.
void Rename(FrameTopMenu& menu, uint32_t id, const char* text)
{
    for (FrameMenuEntry& entry : menu.entries) {
        if (entry.id == id)
            entry.text = text;
    }
}

// Rename works on menus.back(), so it must come after its menu is added and before the next one
// is. The captions are also what PruneTopMenus searches for, so a changed caption must be changed
// there too.
std::vector<FrameTopMenu> BuildLayout()
{
    std::vector<FrameTopMenu> menus;
    menus.push_back({"File", Entries({kFileNew, kFileOpen, kFileClose, kFileSave, kFileSaveAs, 0, kFileCreate, 0,
                                      kOpenRecord, kSaveRecordAs, 0, kExportAscii, kGenerateScript, 0,
                                      kPrintAllGroups, kPrintSelectedGroups, kFilePrint, kFilePrintPreview,
                                      kFilePrintSetup, 0, kFileMru1, 0, kAppExit})});
    // The File menu's record entries read otherwise than the record menu's.
    Rename(menus.back(), kOpenRecord, "Open Disturbance Record...");
    Rename(menus.back(), kSaveRecordAs, "Save Disturbance Record As...");
    menus.push_back({"Edit", Entries({kSelectGroups, kUnselectGroups, 0, kClearMatrix, kClearEventBuffer})});
    menus.push_back({"View", Entries({kViewGroups, kViewRecord, 0, kShowSelectedGroups, kShowUsedSignals, 0,
                                      kShowOutputMatrix, kShowPhasorDiagram})});
    menus.push_back({"Settings", Entries({kProgramSettings, kCommSettings})});
    menus.push_back({"Communication",
                     Entries({kConnect, kQuickConnect, kDisconnect, 0, kWriteAll, kWriteChanged, kWriteView,
                              kReadAllSettings, kRefreshGroup, kRefreshMenu, 0, kBootDevice, kSyncTime, kDiagnostics,
                              kReleaseLatches, 0, kRunScript, kTerminal, kTcpTester, kSearchDevices,
                              kDetectExternalIo, 0, kUpdateFirmware, kUpdateLanguage, kUpdateBootCode, kBackupDb,
                              kRestoreDb, kReadAllDbTexts, 0, kGetIcd, kGetCidIid, kCreateIcd, kConfigureScl,
                              kGetDeviceNetEds, kGetEtherNetIpEds, 0, kImportXRio, kExportXRio})});
    menus.push_back({"Disturbance Record",
                     Entries({kReadRecord, kReadAnyRecord, kReadAllRecords, 0, kOpenRecord, kOpenRawRecord,
                              kImportRecord, kSaveRecordAs, 0, kTrigRecording, kClearOldestRecord, kClearAllRecords,
                              0, kShowAvg, kShowRms, kShowMinMax, kShowVectors})});
    menus.push_back({"Device Library", Entries({kNewProject, kAddDeviceToProject, kOpenDeviceFromProject})});
    // Quick Help has no entry of its own in menu 118; it sits under Help Topics here so that it
    // can be reached at all.
    menus.push_back({"Help", Entries({kHelpTopics, kQuickHelp, kVersionInfo, kCableManual, kDeviceManual, 0,
                                      kHomepage, kSupport, 0, kAppAbout})});
    Rename(menus.back(), kQuickHelp, "Quick Help");
    menus.push_back({"Tools", Entries({kEditBootHeader, kUpdateDefaults, kReadEnglishDbTexts, kGenerateStageDb, 0,
                                       kSendFont, kSendFile, kGetFiles, kRemoveLanguagePackets, 0,
                                       kGenerateLanguagePacket, kConvertLanguagePacket, kFontConverter, 0,
                                       kFlashDump, kFlashInfo, kEraseExternalFlash, kEraseInternalFlash})});
    return menus;
}

void RemoveItems(IFrameMenuEditor& menu, std::span<const uint32_t> ids)
{
    for (uint32_t id : ids)
        RemoveMenuItem(menu, id);
}

// Being found is not enough: the file must also open for reading. QFile closes it again when it
// goes out of scope.
bool CanRead(const std::optional<QString>& path)
{
    if (!path)
        return false;
    QFile file(*path);
    return file.open(QIODevice::ReadOnly);
}

} // namespace

const std::vector<FrameTopMenu>& FrameMenuLayout()
{
    // Built on the first call, once even with several threads, and kept until the program ends, so
    // callers may hold the reference.
    static const std::vector<FrameTopMenu> layout = BuildLayout();
    return layout;
}

std::span<const uint32_t> ToolbarButtons(int toolbar)
{
    if (toolbar == kToolbarRecord)
        return kToolbar216;
    // Any other number lands here, so an unknown toolbar gets these buttons and not an empty span.
    return kToolbar118;
}

std::span<const FrameAccelerator> FrameAccelerators()
{
    return kAccelerators;
}

// Goes on after a hit, since a command can stand in two menus, and clears separators left leading
// or adjacent in the same pass. Say Help holds Cable Manual, 0, Homepage, 0, About at positions 3
// to 7 and Homepage is removed: the separator at 4 is kept, the second one moves up from 6 to 5,
// which is lastKept + 1, and goes too.
void RemoveMenuItem(IFrameMenuEditor& menu, uint32_t id)
{
    const int menus = std::min(kPrunedTopMenus, menu.TopMenuCount());
    for (int m = 0; m < menus; ++m) {
        int lastKept = -1;
        // The menu's length is not asked, so ItemAt is called past the end of a short menu; an
        // answer of 0 there would count as a separator.
        for (int position = 0; position < kPrunedPositions; ++position) {
            if (menu.ItemAt(m, position) == id)
                menu.RemoveItem(m, position);
            // Read afresh, because a removal just above has moved the next entry into this
            // position.
            if (menu.ItemAt(m, position) != 0u)
                continue;
            const bool doubled = menu.ItemAt(m, position + 1) == 0u;
            if (doubled || position == 0 || position == lastKept + 1)
                menu.RemoveItem(m, position);
            else
                lastKept = position;
        }
    }
}

void RemoveTopMenu(IFrameMenuEditor& menu, const QString& caption)
{
    const int menus = std::min(kPrunedTopMenus, menu.TopMenuCount());
    for (int m = 0; m < menus; ++m) {
        if (menu.TopMenuText(m) == caption) {
            menu.RemoveTopMenu(m);
            // The later menus have moved down one index and the count is out of date, so the loop
            // must not go on.
            return;
        }
    }
}

MenuPruning MenuPruning::Of(const CMorvex3App& app)
{
    using platform::CProgramFiles;
    MenuPruning pruning;
    pruning.sysEdition = app.IsSysEdition();
    pruning.betaEdition = app.IsBetaEdition();
    pruning.oemEdition = app.IsOemEdition();
    pruning.production = app.IsProductionMode();
    pruning.locked = app.IsLocked();
    pruning.loaderPresent = CanRead(CProgramFiles::FindData("Loader.zef"));
    // Being found is enough here; CanRead would refuse a folder, which QFile cannot open.
    pruning.manualsPresent = CProgramFiles::FindData("Manuals").has_value();
    pruning.helpPresent = CanRead(CProgramFiles::FindData(app.GetAppName() + ".hlp"));
    pruning.versionsPresent = CanRead(CProgramFiles::FindData("Versions.pdf"));
    pruning.optionsFile = app.OptionsFileExists();
    pruning.cablePresent = CanRead(CProgramFiles::FindData("ZK417.pdf"));
    return pruning;
}

// The captions must match those of BuildLayout exactly; one that differs removes nothing.
void PruneTopMenus(IFrameMenuEditor& menu, const MenuPruning& pruning)
{
    if (!pruning.sysEdition)
        RemoveTopMenu(menu, "Tools");
    if (pruning.production) {
        for (const char* caption : {"Disturbance Record", "Device Library", "Edit", "View"})
            RemoveTopMenu(menu, caption);
        // These stand in Help, which production mode keeps.
        RemoveItems(menu, kProductionItems);
    }
}

// Conditions only take away, so an item stays when all of them let it: kSendFile needs the loader
// file and also a beta or sys edition. The order of the steps does not change which commands
// remain.
void PruneMenuItems(IFrameMenuEditor& menu, const MenuPruning& pruning)
{
    if (!pruning.loaderPresent)
        RemoveItems(menu, kLoaderItems);
    if (!pruning.manualsPresent)
        RemoveMenuItem(menu, kDeviceManual);
    if (pruning.oemEdition)
        RemoveItems(menu, kOemItems);
    if (!pruning.betaEdition && !pruning.sysEdition)
        RemoveItems(menu, kBetaOrSysItems);
    if (!pruning.sysEdition)
        RemoveItems(menu, kSysItems);
    if (pruning.locked)
        RemoveItems(menu, kLockedItems);
    // Unconditional, so the item goes in the sys edition too, where kSysItems is not applied.
    RemoveMenuItem(menu, kGenerateStageDb);
    if (!pruning.helpPresent)
        RemoveMenuItem(menu, kHelpTopics);
    if (!pruning.versionsPresent)
        RemoveMenuItem(menu, kVersionInfo);
    // kFileCreate stands alone between two separators in File, so removing it takes the second
    // separator along.
    if (!pruning.optionsFile)
        RemoveMenuItem(menu, kFileCreate);
    if (!pruning.cablePresent)
        RemoveMenuItem(menu, kCableManual);
}
