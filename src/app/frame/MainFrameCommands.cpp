// The frame's state for its window, and its command table's enabling and dispatch to the handlers
// the features registered.

#include "app/frame/MainFrame.h"

#include "app/application/Morvex3App.h"
#include "app/connection/DeviceConnection.h"
#include "app/document/Morvex3Doc.h"
#include "app/plugins/PluginDriver.h"
#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "groups/EventLogGroup.h"
#include "model/Device.h"
#include "model/DeviceModelState.h"
#include "model/ParamGroup.h"
#include "records/Recorder.h"
#include "shell/ComThreadMailbox.h"
#include "shell/ProgramOptions.h"
#include "shell/VirtualMeasPane.h"

namespace {

constexpr const char* kProductionText = "!!Production Mode!!";

} // namespace

void CMainFrame::OnCreate()
{
    if (m_app != nullptr) {
        m_locked = m_app->IsLocked();
        m_production = m_app->IsProductionMode();
        m_optionsFile = m_app->OptionsFileExists();
    }
    const ProgramOptions options = Options();
    m_contUpdate = options.contUpdate != 0;
    LoadRecorderOptions();
}

void CMainFrame::OnCreateClient()
{
    m_commSettings->LoadSettings();
    if (m_app != nullptr)
        m_connection->SetIec103Option(m_app->IsIec103Mode());
    m_connection->ApplyCommandLinePortOptions();
}

void CMainFrame::DestroyWindow()
{
    // The document's close joins this with its own work.
    m_recorderOptions.Save();
    m_commSettings->SaveSettings();
}

bool CMainFrame::DocumentHasModel() const
{
    return m_document.Device().GetGroupCount() > 1;
}

CParamGroup* CMainFrame::GetCurrentGroup(CMorvex3Doc* document)
{
    if (document == nullptr)
        return nullptr;
    const CDevice& device = document->Device();
    const int index = document->CurrentGroup();
    if (device.GetGroupCount() == 0 || index < 1 || index > device.GetGroupCount() - 1)
        return nullptr;
    return device.GetGroup(index);
}

int CMainFrame::FolderViewFlags(int mask) const
{
    const ProgramOptions options = Options();
    return options.GetFolderViewFlags(mask, m_connected || m_busy, m_document.Device().IsFolderView());
}

void CMainFrame::EnableFolderButtons(bool enable)
{
    m_caption.EnableFolderButtons(enable);
    View().RepaintCaption();
}

void CMainFrame::ShowGroup(int index)
{
    m_document.SetCurrentGroup(index);
    // A folded run opens at the current group when the list is filled again.
    if (m_groupList.RowCount() == 0 || (m_groupList.RowOfGroup(index) < 0 && FolderViewFlags(2) == 0))
        m_groupList.FillGroupList(m_document.Device().GetShowOnlySelGrp());
    int shown = m_document.CurrentGroup();
    if (m_groupList.RowOfGroup(shown) < 0 && m_groupList.RowCount() > 0)
        shown = m_groupList.GroupOfRow(0);
    m_groupList.SelectGroup(shown, false);
    View().SelectGroup(shown);
    View().RepaintParamView();
    View().RepaintCaption();
}

void CMainFrame::ShowRecordView()
{
    m_viewMode = kViewRecord;
    View().ShowViewMode(m_viewMode);
    // The record row polls the recorder faster.
    if (m_connected && !m_busy)
        m_ticks->SetRecorderPollTimer();
}

QString CMainFrame::FrameTitle(const QString& documentName) const
{
    QString program = m_app != nullptr ? m_app->GetAppName() : QString();
    if (m_production)
        program += QStringLiteral("   ") + QString::fromLatin1(kProductionText);
    // Concatenated, not formatted: a '%' in the document's name stays as it is.
    return documentName + QStringLiteral(" - ") + program;
}

// --- The command table ---------------------------------------------------------------------------

FrameCommandState CMainFrame::CommandState() const
{
    FrameCommandState s;
    const CDevice& device = m_document.Device();
    s.connected = m_connected;
    s.busy = m_busy;
    s.disconnecting = m_disconnecting;
    // Maintenance
    s.inOperation = m_connection->IsInOperation();
    s.locked = m_locked;
    s.accessLevel = CAccessState::Current().Level();
    s.writeLevelCap = CDeviceModelState::Current().WriteLevelCap();
    s.bootPending = shell::Mailbox().BootPending.load();
    s.hasModel = DocumentHasModel();
    s.editedUnsaved = m_document.HoldsUnsavedChanges();
    s.groupListFilled = m_groupListFilled;
    s.viewMode = m_viewMode;
    s.contUpdate = m_contUpdate;
    s.optionsFile = m_optionsFile;
    s.hasPrgVersion = device.HasFirmwareVersionItem();
    s.showAvg = m_recorderOptions.showAverage;
    s.showRms = m_recorderOptions.showRms;
    s.showMinMax = m_recorderOptions.showMinMax;
    s.showVectors = m_recorderOptions.showVectors;
    s.showSelectedChecked = device.GetShowOnlySelGrp();
    s.showUsedSignals = device.GetShowOnlyUsedSg();
    const int count = device.GetGroupCount();
    for (int i = 0; i < count; ++i) {
        const bool selected = device.GetGroup(i)->IsSelected();
        s.anyGroupSelected = s.anyGroupSelected || selected;
        s.anyGroupUnselected = s.anyGroupUnselected || (i >= 1 && !selected);
    }
    const CParamGroup* current = GetCurrentGroup(const_cast<CMorvex3Doc*>(&m_document));
    s.currentGroupType = current != nullptr ? current->GetGroupType() : -1;
    auto* events = dynamic_cast<CEventLogGroup*>(device.FindGroupByType(kGroupTypeEventLog));
    s.eventLogHasEvents = events != nullptr && !events->IsEmpty();
    const CComPort* port = m_document.ActivePort();
    s.spaBusMode = port != nullptr && port->IsSpaBusMode();
    s.recordLoaded = m_document.Recorder().IsLoaded();
    s.hasPlayer = device.HasMarker48Item();
    const IVirtualMeasPane* pane = m_document.VirtualMeas();
    s.virtualMeasEnabled = pane != nullptr && pane->IsEnabled();
    s.hasRecorderItems = device.AreRecordsAvailable();
    s.recordListLines = device.GetRecordCount();
    s.hasClearOldestItem = !device.GetClearOldestRecordItem().empty();
    s.hasClearAllItem = !device.GetClearAllRecordsItem().empty();
    s.hasTriggerItem = device.IsManualTriggerAvailable();
    return s;
}

bool CMainFrame::IsCommandEnabled(uint32_t id) const
{
    if (m_handlers.HasRange(id))
        return m_handlers.IsRangeEnabled(id);
    const FrameCommand* command = FindFrameCommand(id);
    if (command == nullptr || !IsFrameCommandEnabled(*command, CommandState(), m_handlers))
        return false;
    // A feature may ask further (the device manual asks its folder once and keeps it in the group).
    return m_handlers.IsAvailable(id);
}

bool CMainFrame::IsCommandChecked(uint32_t id) const
{
    const FrameCommand* command = FindFrameCommand(id);
    return command != nullptr && command->checked != nullptr && command->checked(CommandState());
}

bool CMainFrame::OnCommand(uint32_t id)
{
    bool taken = false;
    if (FindFrameCommand(id) != nullptr) {
        if (IsCommandEnabled(id))
            taken = m_handlers.Run(id);
    } else {
        taken = m_handlers.RunRange(id);
    }
    View().UpdateCommands();
    return taken;
}


// --- Handlers --------------------------------------------------------------------------------------

void CMainFrame::OnFileClose()
{
    m_groupList.ClearList();
    m_groupList.ResetCurrentFolder();
    m_caption.ResetFolderRows();
    EnableFolderButtons(false);
    View().RepaintParamView();
}

void CMainFrame::UpdatePlugins()
{
    if (m_plugins != nullptr)
        m_plugins->UpdatePlugins(m_pluginServices);
}

// --- shell::IFrameServices ------------------------------------------------------------------------

void CMainFrame::UpdateMainWindow()
{
    // Called from the worker too: the window paints from its own event loop, which the long
    // reads keep running, so nothing is handed over from here.
}

CDevice* CMainFrame::ActiveDevice()
{
    return &m_document.Device();
}

void CMainFrame::SelectGroupFolder(int folder)
{
    if (FolderViewFlags(2) != 0)
        m_groupList.ShowFolder(folder);
}
