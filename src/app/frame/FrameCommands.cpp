/*
 * Decides which frame commands may be used and dispatches them to their handlers. Each rule is a
 * predicate that reads nothing but a FrameCommandState, and a constant table ties rules and check
 * marks to command ids and labels. IsFrameCommandEnabled joins a row's rule with the answer of the
 * handler registry. The registry holds single commands, whose ids must be in the table, and id
 * ranges, which must start at an id outside it. Run leaves the question of enabling to its caller,
 * while RunRange asks the range's own predicate first.
 */
#include "app/frame/FrameCommands.h"

#include "app/frame/MainFrame.h"

#include "common/AccessLevelCode.h"
#include "model/GroupType.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace {

using S = FrameCommandState;

// --- Enabling rules, each with the commands that use it ---------------------------------------

bool NotBusy(const S& s) { return !s.busy; }
bool NotBusyNorLocked(const S& s) { return !s.busy && !s.locked; }
bool CloseRule(const S& s) { return !s.busy && s.hasModel; }
// Edits that are not saved stay savable at any level (after a failed reconnect the level is the
// user's), or they could only be thrown away.
bool SaveRule(const S& s) { return (s.accessLevel >= kAccessOperator || s.editedUnsaved) && s.hasModel; }
// Communication Settings; Print Setup is the same without the connection.
bool CommSettingsRule(const S& s) { return !s.connected && NotBusyNorLocked(s); }
// The lock holds back only levels up to kAccessUser. With locked set, kAccessUser makes the inner
// bracket true and the rule false, while a level above it passes. No connection is asked for here;
// RefreshMenuRule adds that.
bool WriteChangedRule(const S& s)
{
    return !s.busy && !(s.accessLevel <= kAccessUser && s.locked) && s.hasModel;
}
// Write All and Write current view: also not while the connected relay holds its write lock.
bool WriteAllRule(const S& s)
{
    // The lock test is the one in WriteChangedRule, written the other way round. The last term
    // counts only while connected, so writeLevelCap has no effect on a document held offline.
    return !s.busy && (s.accessLevel > kAccessUser || !s.locked) && s.hasModel &&
           !(s.connected && s.writeLevelCap == kAccessReadOnly);
}
bool RefreshGroupRule(const S& s) { return !s.busy && s.hasModel; }
// Built on the write rule, so a locked program at kAccessUser cannot refresh the menu either.
bool RefreshMenuRule(const S& s) { return s.connected && WriteChangedRule(s); }
bool BootRule(const S& s) { return !s.busy && s.bootPending; }
bool SyncTimeRule(const S& s) { return !s.busy && s.accessLevel >= kAccessOperator && s.connected; }
bool CompareRule(const S& s) { return s.accessLevel > kAccessUser && !s.busy && s.connected; }
bool ConnectRule(const S& s) { return !s.busy && !s.connected; }
// Does not test busy, so a connection can be dropped during a long operation. The disconnecting
// flag keeps a second request out while the first is under way.
bool DisconnectRule(const S& s) { return s.connected && !s.disconnecting; }
// Stricter than ConnectRule: a model already held, for example from an opened file, turns quick
// connect off but leaves the ordinary connect on.
bool QuickConnectRule(const S& s) { return ConnectRule(s) && !s.hasModel; }
// Complements DisableContUpdateRule: when the frame is not busy exactly one of the two is enabled,
// and when it is busy neither is.
bool EnableContUpdateRule(const S& s) { return !s.busy && !s.contUpdate; }
bool DisableContUpdateRule(const S& s) { return !s.busy && s.contUpdate; }
// Tests for equality, so this level alone passes, whereas AddDeviceRule and GenerateScriptRule
// accept kAccessConfigurator and anything above it.
bool ConfiguratorModelRule(const S& s) { return s.accessLevel == kAccessConfigurator && s.hasModel; }
bool ConnectedConfiguratorRule(const S& s) { return s.connected && s.accessLevel == kAccessConfigurator; }
// The relay transfers that need configurator rights: ICD, EDS, XRio.
bool ConfiguratorTransferRule(const S& s) { return ConnectedConfiguratorRule(s) && !s.busy; }
bool ConnectedNotBusy(const S& s) { return s.connected && !s.busy; }
// A record sent into the relay's signal player, which the virtual measurement view then plays.
bool SendRecordRule(const S& s)
{
    // All seven conditions must hold together. A loaded record alone is not enough: the connected
    // device must have the player and the virtual measurement must be enabled.
    return ConnectedNotBusy(s) && s.hasModel && s.accessLevel > kAccessOperator && s.hasPlayer &&
           s.virtualMeasEnabled && s.recordLoaded;
}
// The record commands.
bool ReadRecordRule(const S& s) { return !s.busy && s.hasRecorderItems && s.recordListLines > 0; }
// Adds a level above kAccessUser to the single-record rule, so a user may read one record but not
// all of them in one command.
bool ReadAllRecordsRule(const S& s) { return s.accessLevel > kAccessUser && ReadRecordRule(s); }
bool RecordLoadedRule(const S& s) { return s.recordLoaded; }
bool SaveRecordRule(const S& s) { return !s.busy && s.recordLoaded; }
bool ClearRecordsRule(const S& s)
{
    // Does not ask for a connection. The two clear commands narrow this further, each by its own
    // item, so a model may offer one of them and not the other.
    return s.hasModel && !s.busy && s.accessLevel > kAccessUser && s.recordListLines > 0;
}
bool ClearOldestRule(const S& s) { return ClearRecordsRule(s) && s.hasClearOldestItem; }
bool ClearAllRule(const S& s) { return ClearRecordsRule(s) && s.hasClearAllItem; }
bool TrigRecordingRule(const S& s)
{
    // The record list is not looked at here, so triggering stays possible whether or not records
    // are already listed.
    return !s.busy && s.connected && s.hasModel && s.accessLevel > kAccessUser && s.hasTriggerItem && s.hasRecorderItems;
}
// Requires an empty list on top of the trigger rule. With recordListLines at 1, the plain trigger
// command can still be enabled while this one is not.
bool TrigReadSaveClearRule(const S& s) { return TrigRecordingRule(s) && s.recordListLines == 0; }
// The device library: a new project above operator level, the open document added from
// configurator level on.
bool NewProjectRule(const S& s) { return s.accessLevel > kAccessOperator; }
bool AddDeviceRule(const S& s) { return s.hasModel && s.accessLevel >= kAccessConfigurator; }
// Maintenance: the relay's own tools, not while the frame works or connects nor over a device model.
bool MaintenanceRule(const S& s) { return !s.busy && !s.inOperation && !s.hasModel; }
// The model condition is the reverse of MaintenanceRule: this command works from the loaded
// settings, so it needs the model that the other maintenance tools exclude. For that reason the
// two rules can never both be true.
bool GenerateLanguageRule(const S& s) { return !s.inOperation && s.hasModel; }
bool ListFilledRule(const S& s) { return !s.busy && s.groupListFilled; }
bool ClearMatrixRule(const S& s)
{
    // Depends on the group now shown, so moving to a group of another type turns the command off
    // even at configurator level.
    return s.accessLevel == kAccessConfigurator && s.groupListFilled && s.currentGroupType == kGroupTypeOutputMatrix;
}
bool ClearEventBufferRule(const S& s)
{
    return s.accessLevel >= kAccessOperator && s.hasModel && s.eventLogHasEvents;
}
bool ReleaseLatchesRule(const S& s) { return s.connected && s.hasModel && !s.spaBusMode; }
bool CreateIcdRule(const S& s) { return s.hasPrgVersion; }
bool OptionsFileRule(const S& s) { return s.optionsFile; }
bool GenerateScriptRule(const S& s) { return s.accessLevel >= kAccessConfigurator && s.groupListFilled; }
// A type of -1 counts as having no current group.
bool CurrentGroupRule(const S& s) { return s.currentGroupType != -1; }
// With a mixed selection both this rule and UnselectGroupsRule hold. Each turns off once there is
// nothing left for it to change.
bool SelectGroupsRule(const S& s) { return s.hasModel && s.anyGroupUnselected; }
bool UnselectGroupsRule(const S& s) { return s.hasModel && s.anyGroupSelected; }
// Print and preview of the active view: a record to print, or groups listed.
// In the record row the record's own rule (not busy, a record loaded); elsewhere a record or groups.
bool PrintActiveViewRule(const S& s)
{
    // The record view never falls back to the group list. With no record loaded and the list
    // filled, printing is off in this view but on in any other.
    if (s.viewMode == CMainFrame::kViewRecord)
        return !s.busy && s.recordLoaded;
    // Busy is not tested on this path, so outside the record view printing stays enabled during a
    // long operation.
    return s.recordLoaded || s.groupListFilled;
}
bool PrintAllGroupsRule(const S& s) { return s.groupListFilled; }
bool PrintSelectedGroupsRule(const S& s) { return s.anyGroupSelected; }

// --- Check marks ---------------------------------------------------------------------------------

bool ShowSelectedChecked(const S& s) { return s.showSelectedChecked; }
// The check marks are independent of enabling. The rows that use them carry a null rule, so a
// checked command can still be chosen to take its mark off again.
bool ShowUsedChecked(const S& s) { return s.showUsedSignals; }
bool AvgChecked(const S& s) { return s.showAvg; }
bool RmsChecked(const S& s) { return s.showRms; }
bool MinMaxChecked(const S& s) { return s.showMinMax; }
bool VectorsChecked(const S& s) { return s.showVectors; }

using namespace FrameCmd;

// A row gives the id, the label, a field that is null throughout, the enabling rule and the check
// mark. An ampersand in a label marks the mnemonic letter. Keep ids unique: the lookup stops at
// the first match, so a second row with the same id would never be found. A new command needs its
// row here before a handler can be registered for it.
constexpr FrameCommand kCommands[] = {
    // File
    {kFileNew, "&New", nullptr, nullptr, nullptr},
    {kFileOpen, "&Open...", nullptr, NotBusy, nullptr},
    {kFileClose, "Close", nullptr, CloseRule, nullptr},
    {kFileSave, "&Save", nullptr, SaveRule, nullptr},
    {kFileSaveAs, "Save &As...", nullptr, SaveRule, nullptr},
    {kFileCreate, "Create...", nullptr, OptionsFileRule, nullptr},
    {kExportAscii, "Export to ASCII", nullptr, ConfiguratorModelRule, nullptr},
    {kGenerateScript, "Generate Telrun-file From Selected Groups", nullptr, GenerateScriptRule, nullptr},
    {kPrintAllGroups, "Print All Groups...", nullptr, PrintAllGroupsRule, nullptr},
    {kPrintSelectedGroups, "Print Selected Groups...", nullptr, PrintSelectedGroupsRule, nullptr},
    {kFilePrint, "&Print Active View...", nullptr, PrintActiveViewRule, nullptr},
    {kFilePrintPreview, "Pre&view Active View", nullptr, PrintActiveViewRule, nullptr},
    {kFilePrintSetup, "P&rint Setup...", nullptr, NotBusyNorLocked, nullptr},
    {kImportXRio, "Import XRio file...", nullptr, ConfiguratorTransferRule, nullptr},
    {kExportXRio, "Export XRio file...", nullptr, ConfiguratorTransferRule, nullptr},
    {kAppExit, "E&xit", nullptr, nullptr, nullptr},
    // Edit
    {kSelectGroups, "Select Group(s)", nullptr, SelectGroupsRule, nullptr},
    {kUnselectGroups, "Unselect Group(s)", nullptr, UnselectGroupsRule, nullptr},
    {kClearMatrix, "Clear Matrix Connections", nullptr, ClearMatrixRule, nullptr},
    {kClearEventBuffer, "Clear Eventbuffer", nullptr, ClearEventBufferRule, nullptr},
    {kUndo, "Undo", nullptr, nullptr, nullptr},
    // View
    {kViewGroups, "Groups and Parameters", nullptr, nullptr, nullptr},
    {kViewRecord, "Disturbance Record", nullptr, nullptr, nullptr},
    {kToggleViewMode, "", nullptr, nullptr, nullptr},
    {kShowSelectedGroups, "Show only selected groups", nullptr, nullptr, ShowSelectedChecked},
    {kShowUsedSignals, "Show only used matrix signals", nullptr, nullptr, ShowUsedChecked},
    {kShowOutputMatrix, "Show Output Matrix", nullptr, ListFilledRule, nullptr},
    {kShowPhasorDiagram, "Show phasor diagram", nullptr, ListFilledRule, nullptr},
    {kNextPane, "Next Pane", nullptr, nullptr, nullptr},
    {kPrevPane, "Prev Pane", nullptr, nullptr, nullptr},
    // Settings
    {kProgramSettings, "Program Settings...", nullptr, NotBusyNorLocked, nullptr},
    {kCommSettings, "Communication Settings...", nullptr, CommSettingsRule, nullptr},
    {kCommSettingsTool, "Communication settings", nullptr, CommSettingsRule, nullptr},
    // Communication
    {kConnect, "Connect Device...", nullptr, ConnectRule, nullptr},
    {kQuickConnect, "Quick connect...", nullptr, QuickConnectRule, nullptr},
    {kDisconnect, "Disconnect Device", nullptr, DisconnectRule, nullptr},
    {kEnableContUpdate, "Enable continuous updating", nullptr, EnableContUpdateRule, nullptr},
    {kDisableContUpdate, "Disable continuous updating", nullptr, DisableContUpdateRule, nullptr},
    {kWriteAll, "Write All Settings To Device", nullptr, WriteAllRule, nullptr},
    {kWriteChanged, "Write Changed Settings To Device", nullptr, WriteChangedRule, nullptr},
    {kWriteView, "Write current view to device", nullptr, WriteAllRule, nullptr},
    {kReadAllSettings, "Read all settings from Device", nullptr, NotBusy, nullptr},
    {kRefreshGroup, "Refresh Current Group From Device", nullptr, RefreshGroupRule, nullptr},
    {kRefreshMenu, "Refresh Menu From Device", nullptr, RefreshMenuRule, nullptr},
    {kBootDevice, "Boot Device", nullptr, BootRule, nullptr},
    {kSyncTime, "Sync time and date from computer", nullptr, SyncTimeRule, nullptr},
    {kCompare, "Compare settings between setting tool and connected Device", nullptr, CompareRule, nullptr},
    {kDiagnostics, "Device diagnostics", nullptr, NotBusy, nullptr},
    {kRunScript, "Run script-file", nullptr, NotBusy, nullptr},
    {kTerminal, "Terminal", nullptr, NotBusy, nullptr},
    {kTcpTester, "TCP/IP connection tester", nullptr, MaintenanceRule, nullptr},
    {kSearchDevices, "Search and Select Devices", nullptr, NotBusy, nullptr},
    {kDetectExternalIo, "Detect External IO", nullptr, ConnectedConfiguratorRule, nullptr},
    {kReleaseLatches, "Release all latches", nullptr, ReleaseLatchesRule, nullptr},
    {kGetIcd, "Get ICD File...", nullptr, ConfiguratorTransferRule, nullptr},
    {kGetCidIid, "Get CID/IID File...", nullptr, ConnectedNotBusy, nullptr},
    {kCreateIcd, "Create ICD File...", nullptr, CreateIcdRule, nullptr},
    {kConfigureScl, "Configure with SCD/CID/IID file...", nullptr, ConnectedConfiguratorRule, nullptr},
    {kGetDeviceNetEds, "Get DeviceNet EDS...", nullptr, ConfiguratorTransferRule, nullptr},
    {kGetEtherNetIpEds, "Get EtherNetIP EDS...", nullptr, ConfiguratorTransferRule, nullptr},
    // Maintenance
    {kUpdateFirmware, "Update Firmware", nullptr, MaintenanceRule, nullptr},
    {kUpdateLanguage, "Update Language", nullptr, MaintenanceRule, nullptr},
    {kUpdateBootCode, "Update Boot-code", nullptr, MaintenanceRule, nullptr},
    {kSendFont, "Send Font To Device", nullptr, MaintenanceRule, nullptr},
    {kSendFile, "Send File To Device", nullptr, MaintenanceRule, nullptr},
    {kGetFiles, "Get files from device", nullptr, MaintenanceRule, nullptr},
    {kEditBootHeader, "Edit Boot-header", nullptr, nullptr, nullptr},
    {kUpdateDefaults, "Update defaults", nullptr, nullptr, nullptr},
    {kRemoveLanguagePackets, "Remove language packets and fonts", nullptr, MaintenanceRule, nullptr},
    {kReadAllDbTexts, "Read all DB texts from device", nullptr, MaintenanceRule, nullptr},
    {kReadEnglishDbTexts, "Read English DB texts from device", nullptr, nullptr, nullptr},
    {kBackupDb, "Backup Device DB", nullptr, MaintenanceRule, nullptr},
    {kRestoreDb, "Restore Device DB", nullptr, MaintenanceRule, nullptr},
    {kGenerateLanguagePacket, "Generate Language Packet From Settings", nullptr, GenerateLanguageRule, nullptr},
    {kConvertLanguagePacket, "Convert ASCII file to Language Packet", nullptr, nullptr, nullptr},
    {kFontConverter, "Font converter", nullptr, nullptr, nullptr},
    {kFlashDump, "Flash dump", nullptr, MaintenanceRule, nullptr},
    {kFlashInfo, "Flash Info", nullptr, MaintenanceRule, nullptr},
    {kEraseExternalFlash, "Erase External FLASH", nullptr, MaintenanceRule, nullptr},
    {kEraseInternalFlash, "Erase Internal FLASH", nullptr, MaintenanceRule, nullptr},
    {kGenerateStageDb, "Generate stage DB file", nullptr, nullptr, nullptr},
    // Disturbance records
    {kReadRecord, "Read from device", nullptr, ReadRecordRule, nullptr},
    {kReadAnyRecord, "Read any from device", nullptr, ReadRecordRule, nullptr},
    {kReadAllRecords, "Read all from device", nullptr, ReadAllRecordsRule, nullptr},
    {kOpenRecord, "Open...", nullptr, NotBusy, nullptr},
    {kOpenRawRecord, "Open raw...", nullptr, nullptr, nullptr},
    {kImportRecord, "Import ...", nullptr, RecordLoadedRule, nullptr},
    {kSaveRecordAs, "Save As...", nullptr, SaveRecordRule, nullptr},
    {kTrigRecording, "Trig new recording", nullptr, TrigRecordingRule, nullptr},
    {kTrigReadSaveClear, "Trig, read, save and clear recording", nullptr, TrigReadSaveClearRule, nullptr},
    {kReadSaveClearAll, "Read, save and clear all disturbance recordings", nullptr, ReadRecordRule, nullptr},
    {kSendRecordToDevice, "Send record data to device", nullptr, SendRecordRule, nullptr},
    {kClearOldestRecord, "Clear oldest record", nullptr, ClearOldestRule, nullptr},
    {kClearAllRecords, "Clear all records", nullptr, ClearAllRule, nullptr},
    {kShowAvg, "Show AVG", nullptr, nullptr, AvgChecked},
    {kShowRms, "Show RMS", nullptr, nullptr, RmsChecked},
    {kShowMinMax, "Show MIN MAX", nullptr, nullptr, MinMaxChecked},
    {kShowVectors, "Show Vectors", nullptr, nullptr, VectorsChecked},
    // The record chart's own toolbar commands
    {32834, "Add new display to upper window", nullptr, SaveRecordRule, nullptr},
    {32835, "Add new display to lower window", nullptr, SaveRecordRule, nullptr},
    {32836, "Delete selected displays", nullptr, SaveRecordRule, nullptr},
    {32837, "Spread displays", nullptr, SaveRecordRule, nullptr},
    {32838, "Shrink displays", nullptr, SaveRecordRule, nullptr},
    {32839, "Zoom in selected displays", nullptr, SaveRecordRule, nullptr},
    {32863, "Zoom out selected displays", nullptr, SaveRecordRule, nullptr},
    {32840, "Add new cursor", nullptr, SaveRecordRule, nullptr},
    {32841, "Delete cursors", nullptr, SaveRecordRule, nullptr},
    {32842, "Goto trig point", nullptr, SaveRecordRule, nullptr},
    {32843, "Show all", nullptr, SaveRecordRule, nullptr},
    {32845, "Reset all displays", nullptr, SaveRecordRule, nullptr},
    {32846, "Clear all displays", nullptr, SaveRecordRule, nullptr},
    {32847, "Scale to fit", nullptr, SaveRecordRule, nullptr},
    {kLockCursors, "Lock cursor distances", nullptr, nullptr, nullptr},
    {kUnlockCursors, "Unlock cursors", nullptr, nullptr, nullptr},
    // Device library
    {kNewProject, "New Project", nullptr, NewProjectRule, nullptr},
    {kAddDeviceToProject, "Add Device to Project", nullptr, AddDeviceRule, nullptr},
    {kOpenDeviceFromProject, "Open Device from Project", nullptr, nullptr, nullptr},
    // Help
    {kHelpTopics, "Help Topics", nullptr, nullptr, nullptr},
    {kQuickHelp, "Morvex Help", nullptr, nullptr, nullptr},
    {kVersionInfo, "Version info", nullptr, nullptr, nullptr},
    {kCableManual, "ZK-417 Cable", nullptr, nullptr, nullptr},
    // Also only when the group has a manual, which the help commands ask of the folder.
    {kDeviceManual, "Browse Device Manual", nullptr, CurrentGroupRule, nullptr},
    {kHomepage, "Homepage", nullptr, nullptr, nullptr},
    {kSupport, "Support", nullptr, nullptr, nullptr},
    {kAppAbout, "&About...", nullptr, nullptr, nullptr},
    // Keys of the accelerator table that no window handles
    {32805, "", nullptr, nullptr, nullptr},
    {32785, "", nullptr, nullptr, nullptr},
    {32786, "", nullptr, nullptr, nullptr},
    {57634, "", nullptr, nullptr, nullptr},
    {57635, "", nullptr, nullptr, nullptr},
    {57637, "", nullptr, nullptr, nullptr},
    {57643, "", nullptr, nullptr, nullptr},
};

} // namespace

// The span views a constant array with static lifetime, so it and pointers to its rows stay valid
// for the whole run.
std::span<const FrameCommand> FrameCommandTable()
{
    return kCommands;
}

const FrameCommand* FindFrameCommand(uint32_t id)
{
    // A linear scan in table order, so rows can be grouped by menu and need not be sorted by id.
    const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [id](const FrameCommand& c) { return c.id == id; });
    // An id without a row gives null, which callers must test before using the result.
    return found != std::end(kCommands) ? found : nullptr;
}

bool FrameCommandRuleAllows(const FrameCommand& command, const FrameCommandState& state)
{
    // The null test has to come first, since it keeps a row without a rule from being called
    // through a null pointer.
    return command.enabled == nullptr || command.enabled(state);
}

bool IsFrameCommandEnabled(const FrameCommand& command, const FrameCommandState& state,
                           const CFrameCommandHandlers& handlers)
{
    // Both sides must agree. The row for kFileNew has no rule, yet it is still disabled when Has
    // answers false for its id. IsAvailable is not called here.
    return handlers.Has(command.id) && FrameCommandRuleAllows(command, state);
}

void CFrameCommandHandlers::Register(uint32_t id, Handler handler, Available available)
{
    // Catches an id that was never given a row. The check exists only in builds with assertions
    // on; with NDEBUG the registration goes through.
    assert(FindFrameCommand(id) != nullptr);
    // Assigning through the id replaces an earlier registration, so the last one wins. The handler
    // must be callable because Run does not test it, while the availability predicate may be left
    // empty.
    m_entries[id] = Entry{std::move(handler), std::move(available)};
}

bool CFrameCommandHandlers::IsAvailable(uint32_t id) const
{
    const auto found = m_entries.find(id);
    // No predicate means available, but no registration means not available. The order matters:
    // the entry may be read only after the end test.
    return found != m_entries.end() && (!found->second.available || found->second.available());
}

// The result tells whether a handler was found, not whether its work succeeded. Neither the table
// rule nor the availability predicate is consulted, so a caller that needs them must ask
// beforehand.
bool CFrameCommandHandlers::Run(uint32_t id) const
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return false;
    found->second.handler();
    return true;
}

// Serves ids that have no row in the table. The predicate is required here, unlike the one in
// Register: IsRangeEnabled calls it without testing for an empty one.
void CFrameCommandHandlers::RegisterRange(uint32_t first, uint32_t last, RangeHandler handler, Available enabled)
{
    // Both bounds belong to the range, so first equal to last registers a single id. The table
    // lookup covers the first id alone.
    assert(first <= last && FindFrameCommand(first) == nullptr);
    m_ranges.push_back(Range{first, last, std::move(handler), std::move(enabled)});
}

const CFrameCommandHandlers::Range* CFrameCommandHandlers::FindRange(uint32_t id) const
{
    // Ranges are tried in the order they were registered, so the earlier one wins where two
    // overlap. With 100 to 110 registered before 105 to 120, id 107 goes to the first and 115 to
    // the second.
    for (const Range& range : m_ranges) {
        if (id >= range.first && id <= range.last)
            return &range;
    }
    return nullptr;
}

bool CFrameCommandHandlers::IsRangeEnabled(uint32_t id) const
{
    const Range* range = FindRange(id);
    // An id outside the registered ranges counts as disabled, and the null test also guards the
    // call to the predicate.
    return range != nullptr && range->enabled();
}

bool CFrameCommandHandlers::RunRange(uint32_t id) const
{
    // Covers two cases with one answer: an id in no range and a range whose predicate says no. The
    // caller cannot tell them apart from the false it gets.
    if (!IsRangeEnabled(id))
        return false;
    // The check above has already found a range for this id, so the result is used without a null
    // test. The handler receives the id itself and can tell the commands of its range apart by it.
    FindRange(id)->handler(id);
    return true;
}
