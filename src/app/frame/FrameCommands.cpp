#include "app/FrameCommands.h"

#include "app/MainFrame.h"
#include "common/AccessLevelCode.h"

#include <algorithm>
#include <array>

namespace {

using S = FrameCommandState;

// --- Enabling rules, each with the commands that use it ---------------------------------------

bool NotBusy(const S& s) { return !s.busy; }
bool NotBusyNorLocked(const S& s) { return !s.busy && !s.locked; }
bool CloseRule(const S& s) { return !s.busy && s.hasModel; }
bool SaveRule(const S& s) { return s.accessLevel >= kAccessOperator && s.hasModel; }
// Communication Settings; Print Setup is the same without the connection.
bool CommSettingsRule(const S& s) { return !s.connected && NotBusyNorLocked(s); }
bool WriteChangedRule(const S& s)
{
    return !s.busy && !(s.accessLevel <= kAccessUser && s.locked) && s.hasModel;
}
// Write All and Write current view: also not while the connected relay holds its write lock.
bool WriteAllRule(const S& s)
{
    return !s.busy && (s.accessLevel > kAccessUser || !s.locked) && s.hasModel &&
           !(s.connected && s.writeLevelCap == kAccessReadOnly);
}
bool RefreshGroupRule(const S& s) { return !s.busy && s.hasModel; }
bool RefreshMenuRule(const S& s) { return s.connected && WriteChangedRule(s); }
bool BootRule(const S& s) { return !s.busy && s.bootPending; }
bool SyncTimeRule(const S& s) { return !s.busy && s.accessLevel >= kAccessOperator && s.connected; }
bool CompareRule(const S& s) { return s.accessLevel > kAccessUser && !s.busy && s.connected; }
bool ConnectRule(const S& s) { return !s.busy && !s.connected; }
bool DisconnectRule(const S& s) { return s.connected && !s.disconnecting; }
bool QuickConnectRule(const S& s) { return ConnectRule(s) && !s.hasModel; }
bool EnableContUpdateRule(const S& s) { return !s.busy && !s.contUpdate; }
bool DisableContUpdateRule(const S& s) { return !s.busy && s.contUpdate; }
bool ConfiguratorModelRule(const S& s) { return s.accessLevel == kAccessConfigurator && s.hasModel; }
bool ConnectedConfiguratorRule(const S& s) { return s.connected && s.accessLevel == kAccessConfigurator; }
// The relay transfers that need configurator rights: ICD, EDS, XRio.
bool ConfiguratorTransferRule(const S& s) { return ConnectedConfiguratorRule(s) && !s.busy; }
bool ConnectedNotBusy(const S& s) { return s.connected && !s.busy; }
// The device library: a new project above operator level, the open document added from
// configurator level on.
bool NewProjectRule(const S& s) { return s.accessLevel > kAccessOperator; }
bool AddDeviceRule(const S& s) { return s.hasModel && s.accessLevel >= kAccessConfigurator; }
bool ListFilledRule(const S& s) { return !s.busy && s.groupListFilled; }
bool ClearMatrixRule(const S& s)
{
    return s.accessLevel == kAccessConfigurator && s.groupListFilled && s.currentGroupType == 4;
}
bool ReleaseLatchesRule(const S& s) { return s.connected && s.hasModel && !s.spaBusMode; }
bool CreateIcdRule(const S& s) { return s.hasPrgVersion; }
bool OptionsFileRule(const S& s) { return s.optionsFile; }
bool GenerateScriptRule(const S& s) { return s.accessLevel >= kAccessConfigurator && s.groupListFilled; }
bool CurrentGroupRule(const S& s) { return s.currentGroupType != -1; }
bool SelectGroupsRule(const S& s) { return s.hasModel && s.anyGroupUnselected; }
bool UnselectGroupsRule(const S& s) { return s.hasModel && s.anyGroupSelected; }
// Print and preview of the active view: a record to print, or groups listed.
bool PrintActiveViewRule(const S& s) { return s.recordLoaded || s.groupListFilled; }
bool PrintAllGroupsRule(const S& s) { return s.groupListFilled; }
bool PrintSelectedGroupsRule(const S& s) { return s.anyGroupSelected; }

// --- Check marks ---------------------------------------------------------------------------------

bool ShowSelectedChecked(const S& s) { return s.showSelectedChecked; }
bool ShowUsedChecked(const S& s) { return s.showUsedSignals; }
bool AvgChecked(const S& s) { return s.showAvg; }
bool RmsChecked(const S& s) { return s.showRms; }
bool MinMaxChecked(const S& s) { return s.showMinMax; }
bool VectorsChecked(const S& s) { return s.showVectors; }

using F = CMainFrame;
using namespace FrameCmd;

constexpr FrameCommand kCommands[] = {
    // File
    {kFileNew, "&New", nullptr, nullptr, nullptr, &F::OnFileNew},
    {kFileOpen, "&Open...", nullptr, NotBusy, nullptr, &F::OnFileOpen},
    {kFileClose, "Close", nullptr, CloseRule, nullptr, &F::OnCloseDocument},
    {kFileSave, "&Save", nullptr, SaveRule, nullptr, &F::OnFileSave},
    {kFileSaveAs, "Save &As...", nullptr, SaveRule, nullptr, &F::OnFileSaveAs},
    {kFileCreate, "Create...", nullptr, OptionsFileRule, nullptr, nullptr},
    {kExportAscii, "Export to ASCII", nullptr, ConfiguratorModelRule, nullptr, &F::OnExportAscii},
    {kGenerateScript, "Generate Telrun-file From Selected Groups", nullptr, GenerateScriptRule, nullptr,
     &F::OnGenerateScript},
    {kPrintAllGroups, "Print All Groups...", nullptr, PrintAllGroupsRule, nullptr, &F::OnPrintAllGroups},
    {kPrintSelectedGroups, "Print Selected Groups...", nullptr, PrintSelectedGroupsRule, nullptr,
     &F::OnPrintSelectedGroups},
    {kFilePrint, "&Print Active View...", nullptr, PrintActiveViewRule, nullptr, &F::OnFilePrint},
    {kFilePrintPreview, "Pre&view Active View", nullptr, PrintActiveViewRule, nullptr, &F::OnFilePrintPreview},
    {kFilePrintSetup, "P&rint Setup...", nullptr, NotBusyNorLocked, nullptr, &F::OnFilePrintSetup},
    {kImportXRio, "Import XRio file...", nullptr, ConfiguratorTransferRule, nullptr, nullptr},
    {kExportXRio, "Export XRio file...", nullptr, ConfiguratorTransferRule, nullptr, nullptr},
    {kAppExit, "E&xit", nullptr, nullptr, nullptr, &F::OnAppExit},
    // Edit
    {kSelectGroups, "Select Group(s)", nullptr, SelectGroupsRule, nullptr, &F::OnSelectGroups},
    {kUnselectGroups, "Unselect Group(s)", nullptr, UnselectGroupsRule, nullptr, &F::OnUnselectGroups},
    {kClearMatrix, "Clear Matrix Connections", nullptr, ClearMatrixRule, nullptr, nullptr},
    {kClearEventBuffer, "Clear Eventbuffer", nullptr, nullptr, nullptr, nullptr},
    {kUndo, "Undo", nullptr, nullptr, nullptr, nullptr},
    // View
    {kViewGroups, "Groups and Parameters", nullptr, nullptr, nullptr, &F::OnViewGroups},
    {kViewRecord, "Disturbance Record", nullptr, nullptr, nullptr, &F::OnViewRecord},
    {kToggleViewMode, "", nullptr, nullptr, nullptr, &F::OnToggleViewMode},
    {kShowSelectedGroups, "Show only selected groups", nullptr, nullptr, ShowSelectedChecked,
     &F::OnShowSelectedGroups},
    {kShowUsedSignals, "Show only used matrix signals", nullptr, nullptr, ShowUsedChecked, &F::OnShowUsedSignals},
    {kShowOutputMatrix, "Show Output Matrix", nullptr, ListFilledRule, nullptr, &F::OnShowOutputMatrix},
    {kShowPhasorDiagram, "Show phasor diagram", nullptr, ListFilledRule, nullptr, &F::OnShowPhasorDiagram},
    {kNextPane, "Next Pane", nullptr, nullptr, nullptr, &F::OnNextPane},
    {kPrevPane, "Prev Pane", nullptr, nullptr, nullptr, &F::OnPrevPane},
    // Settings
    {kProgramSettings, "Program Settings...", nullptr, NotBusyNorLocked, nullptr, &F::OnProgramSettings},
    {kCommSettings, "Communication Settings...", nullptr, CommSettingsRule, nullptr, &F::OnCommSettings},
    {kCommSettingsTool, "Communication settings", nullptr, CommSettingsRule, nullptr, &F::OnCommSettings},
    // Communication
    {kConnect, "Connect Device...", nullptr, ConnectRule, nullptr, &F::OnConnectDevice},
    {kQuickConnect, "Quick connect...", nullptr, QuickConnectRule, nullptr, &F::OnQuickConnect},
    {kDisconnect, "Disconnect Device", nullptr, DisconnectRule, nullptr, &F::OnDisconnectDevice},
    {kEnableContUpdate, "Enable continuous updating", nullptr, EnableContUpdateRule, nullptr, &F::EnableContUpdate},
    {kDisableContUpdate, "Disable continuous updating", nullptr, DisableContUpdateRule, nullptr, &F::DisableContUpdate},
    {kWriteAll, "Write All Settings To Device", nullptr, WriteAllRule, nullptr, &CMainFrame::OnWriteAll},
    {kWriteChanged, "Write Changed Settings To Device", nullptr, WriteChangedRule, nullptr, &CMainFrame::OnWriteChanged},
    {kWriteView, "Write current view to device", nullptr, WriteAllRule, nullptr, &CMainFrame::OnWriteView},
    {kReadAllSettings, "Read all settings from Device", nullptr, NotBusy, nullptr, &CMainFrame::OnReadAllSettings},
    {kRefreshGroup, "Refresh Current Group From Device", nullptr, RefreshGroupRule, nullptr, &CMainFrame::OnRefreshGroup},
    {kRefreshMenu, "Refresh Menu From Device", nullptr, RefreshMenuRule, nullptr, &F::OnRefreshMenu},
    {kBootDevice, "Boot Device", nullptr, BootRule, nullptr, &CMainFrame::OnBootDevice},
    {kSyncTime, "Sync time and date from computer", nullptr, SyncTimeRule, nullptr, &CMainFrame::OnSyncTime},
    {kCompare, "Compare settings between setting tool and connected Device", nullptr, CompareRule, nullptr,
     &CMainFrame::CompareWithDevice},
    {kDiagnostics, "Device diagnostics", nullptr, NotBusy, nullptr, &F::OnDeviceDiagnostics},
    {kRunScript, "Run script-file", nullptr, NotBusy, nullptr, &F::OnRunScript},
    {kTerminal, "Terminal", nullptr, NotBusy, nullptr, &F::OnTerminal},
    {kTcpTester, "TCP/IP connection tester", nullptr, nullptr, nullptr, &F::OnTcpTester},
    {kSearchDevices, "Search and Select Devices", nullptr, NotBusy, nullptr, &F::OnSearchDevices},
    {kDetectExternalIo, "Detect External IO", nullptr, ConnectedConfiguratorRule, nullptr, &F::OnDetectExternalIo},
    {kReleaseLatches, "Release all latches", nullptr, ReleaseLatchesRule, nullptr, &F::OnReleaseLatches},
    {kGetIcd, "Get ICD File...", nullptr, ConfiguratorTransferRule, nullptr, &F::OnGetIcdFile},
    {kGetCidIid, "Get CID/IID File...", nullptr, ConnectedNotBusy, nullptr, &F::OnGetCidIidFile},
    {kCreateIcd, "Create ICD File...", nullptr, CreateIcdRule, nullptr, &F::OnCreateIcdFile},
    {kConfigureScl, "Configure with SCD/CID/IID file...", nullptr, ConnectedConfiguratorRule, nullptr,
     &F::OnConfigureScl},
    {kGetDeviceNetEds, "Get DeviceNet EDS...", nullptr, ConfiguratorTransferRule, nullptr, &F::OnGetDeviceNetEds},
    {kGetEtherNetIpEds, "Get EtherNetIP EDS...", nullptr, ConfiguratorTransferRule, nullptr,
     &F::OnGetEtherNetIpEds},
    // Maintenance
    {kUpdateFirmware, "Update Firmware", nullptr, nullptr, nullptr, nullptr},
    {kUpdateLanguage, "Update Language", nullptr, nullptr, nullptr, nullptr},
    {kUpdateBootCode, "Update Boot-code", nullptr, nullptr, nullptr, nullptr},
    {kSendFont, "Send Font To Device", nullptr, nullptr, nullptr, nullptr},
    {kSendFile, "Send File To Device", nullptr, nullptr, nullptr, nullptr},
    {kGetFiles, "Get files from device", nullptr, nullptr, nullptr, nullptr},
    {kEditBootHeader, "Edit Boot-header", nullptr, nullptr, nullptr, nullptr},
    {kUpdateDefaults, "Update defaults", nullptr, nullptr, nullptr, nullptr},
    {kRemoveLanguagePackets, "Remove language packets and fonts", nullptr, nullptr, nullptr, nullptr},
    {kReadAllDbTexts, "Read all DB texts from device", nullptr, nullptr, nullptr, nullptr},
    {kReadEnglishDbTexts, "Read English DB texts from device", nullptr, nullptr, nullptr, nullptr},
    {kBackupDb, "Backup Device DB", nullptr, nullptr, nullptr, nullptr},
    {kRestoreDb, "Restore Device DB", nullptr, nullptr, nullptr, nullptr},
    {kGenerateLanguagePacket, "Generate Language Packet From Settings", nullptr, nullptr, nullptr, nullptr},
    {kConvertLanguagePacket, "Convert ASCII file to Language Packet", nullptr, nullptr, nullptr, nullptr},
    {kFontConverter, "Font converter", nullptr, nullptr, nullptr, nullptr},
    {kFlashDump, "Flash dump", nullptr, nullptr, nullptr, nullptr},
    {kFlashInfo, "Flash Info", nullptr, nullptr, nullptr, nullptr},
    {kEraseExternalFlash, "Erase External FLASH", nullptr, nullptr, nullptr, nullptr},
    {kEraseInternalFlash, "Erase Internal FLASH", nullptr, nullptr, nullptr, nullptr},
    {kGenerateStageDb, "Generate stage DB file", nullptr, nullptr, nullptr, nullptr},
    // Disturbance records
    {kReadRecord, "Read from device", nullptr, nullptr, nullptr, nullptr},
    {kReadAnyRecord, "Read any from device", nullptr, nullptr, nullptr, nullptr},
    {kReadAllRecords, "Read all from device", nullptr, nullptr, nullptr, nullptr},
    {kOpenRecord, "Open...", nullptr, nullptr, nullptr, nullptr},
    {kOpenRawRecord, "Open raw...", nullptr, nullptr, nullptr, nullptr},
    {kImportRecord, "Import ...", nullptr, nullptr, nullptr, nullptr},
    {kSaveRecordAs, "Save As...", nullptr, nullptr, nullptr, nullptr},
    {kTrigRecording, "Trig new recording", nullptr, nullptr, nullptr, nullptr},
    {kTrigReadSaveClear, "Trig, read, save and clear recording", nullptr, nullptr, nullptr, nullptr},
    {kReadSaveClearAll, "Read, save and clear all disturbance recordings", nullptr, nullptr, nullptr, nullptr},
    {kSendRecordToDevice, "Send record data to device", nullptr, nullptr, nullptr, nullptr},
    {kClearOldestRecord, "Clear oldest record", nullptr, nullptr, nullptr, nullptr},
    {kClearAllRecords, "Clear all records", nullptr, nullptr, nullptr, nullptr},
    {kShowAvg, "Show AVG", nullptr, nullptr, AvgChecked, nullptr},
    {kShowRms, "Show RMS", nullptr, nullptr, RmsChecked, nullptr},
    {kShowMinMax, "Show MIN MAX", nullptr, nullptr, MinMaxChecked, nullptr},
    {kShowVectors, "Show Vectors", nullptr, nullptr, VectorsChecked, nullptr},
    // The record chart's own toolbar commands
    {32834, "Add new display to upper window", nullptr, nullptr, nullptr, nullptr},
    {32835, "Add new display to lower window", nullptr, nullptr, nullptr, nullptr},
    {32836, "Delete selected displays", nullptr, nullptr, nullptr, nullptr},
    {32837, "Spread displays", nullptr, nullptr, nullptr, nullptr},
    {32838, "Shrink displays", nullptr, nullptr, nullptr, nullptr},
    {32839, "Zoom in selected displays", nullptr, nullptr, nullptr, nullptr},
    {32863, "Zoom out selected displays", nullptr, nullptr, nullptr, nullptr},
    {32840, "Add new cursor", nullptr, nullptr, nullptr, nullptr},
    {32841, "Delete cursors", nullptr, nullptr, nullptr, nullptr},
    {32842, "Goto trig point", nullptr, nullptr, nullptr, nullptr},
    {32843, "Show all", nullptr, nullptr, nullptr, nullptr},
    {32845, "Reset all displays", nullptr, nullptr, nullptr, nullptr},
    {32846, "Clear all displays", nullptr, nullptr, nullptr, nullptr},
    {32847, "Scale to fit", nullptr, nullptr, nullptr, nullptr},
    {kLockCursors, "Lock cursor distances", nullptr, nullptr, nullptr, nullptr},
    {kUnlockCursors, "Unlock cursors", nullptr, nullptr, nullptr, nullptr},
    // Device library
    {kNewProject, "New Project", nullptr, NewProjectRule, nullptr, &F::OnNewProject},
    {kAddDeviceToProject, "Add Device to Project", nullptr, AddDeviceRule, nullptr, &F::OnAddDeviceToProject},
    {kOpenDeviceFromProject, "Open Device from Project", nullptr, nullptr, nullptr, &F::OnOpenDeviceFromProject},
    // Help
    {kHelpTopics, "Help Topics", nullptr, nullptr, nullptr, &F::OnHelpTopics},
    {kQuickHelp, "Morvex Help", nullptr, nullptr, nullptr, &F::OnQuickHelp},
    {kVersionInfo, "Version info", nullptr, nullptr, nullptr, &F::OnVersionInfo},
    {kCableManual, "ZK-417 Cable", nullptr, nullptr, nullptr, &F::OnCableManual},
    // Also only when the group has a manual, which the frame asks of the folder.
    {kDeviceManual, "Browse Device Manual", nullptr, CurrentGroupRule, nullptr, &F::OnDeviceManual},
    {kHomepage, "Homepage", nullptr, nullptr, nullptr, &F::OnHomepage},
    {kSupport, "Support", nullptr, nullptr, nullptr, &F::OnSupport},
    {kAppAbout, "&About...", nullptr, nullptr, nullptr, &F::OnAppAbout},
    // Keys of the accelerator table that no window handles
    {32805, "", nullptr, nullptr, nullptr, nullptr},
    {32785, "", nullptr, nullptr, nullptr, nullptr},
    {32786, "", nullptr, nullptr, nullptr, nullptr},
    {57634, "", nullptr, nullptr, nullptr, nullptr},
    {57635, "", nullptr, nullptr, nullptr, nullptr},
    {57637, "", nullptr, nullptr, nullptr, nullptr},
    {57643, "", nullptr, nullptr, nullptr, nullptr},
};

} // namespace

std::span<const FrameCommand> FrameCommandTable()
{
    return kCommands;
}

const FrameCommand* FindFrameCommand(uint32_t id)
{
    const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [id](const FrameCommand& c) { return c.id == id; });
    return found != std::end(kCommands) ? found : nullptr;
}

bool FrameCommandRuleAllows(const FrameCommand& command, const FrameCommandState& state)
{
    return command.enabled == nullptr || command.enabled(state);
}

bool IsFrameCommandEnabled(const FrameCommand& command, const FrameCommandState& state)
{
    return command.handler != nullptr && FrameCommandRuleAllows(command, state);
}
