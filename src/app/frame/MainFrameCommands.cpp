// The frame's state for its window, its command table's enabling and dispatch, and the command
// handlers that need nothing of the connection.

#include "app/frame/MainFrame.h"

#include "app/application/AppServices.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/plugins/PluginDriver.h"
#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "model/Device.h"
#include "model/DeviceModelState.h"
#include "model/ParamGroup.h"
#include "shell/ComThreadMailbox.h"
#include "shell/ProgramOptions.h"

namespace {

constexpr const char* kProductionText = "!!Production Mode!!";
constexpr const char* kDefaultTcpPort = "23";

} // namespace

void CMainFrame::OnCreate()
{
    if (m_app != nullptr) {
        m_locked = m_app->IsLocked();
        m_production = m_app->IsProductionMode();
        m_optionsFile = m_app->OptionsFileExists();
    }
    const ProgramOptions options = m_options != nullptr ? *m_options : ProgramOptions::Current();
    m_contUpdate = options.contUpdate != 0;
    LoadRecorderOptions();
}

void CMainFrame::OnCreateClient()
{
    m_commSettings->LoadSettings();
    if (m_app != nullptr)
        m_iec103Option = m_app->IsIec103Mode();
    ApplyCommandLinePortOptions();
}

void CMainFrame::ApplyCommandLinePortOptions()
{
    if (m_app == nullptr)
        return;
    CCommSettings::Values values = m_commSettings->Settings();
    if (std::string rate; m_app->GetBaudRateOption(rate)) {
        m_portFromCommandLine = true;
        values.speed = QString::fromStdString(rate);
    }
    if (std::string port; m_app->GetComPortOption(port))
        values.port = QString::fromStdString(port);
    if (std::string address; m_app->GetIpAddressOption(address)) {
        values.netAddr = QString::fromStdString(address);
        std::string tcpPort;
        if (!m_app->GetTcpPortOption(tcpPort))
            tcpPort = kDefaultTcpPort;
        values.netPort = QString::fromStdString(tcpPort);
    }
    m_commSettings->SetValues(values);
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
    const ProgramOptions options = m_options != nullptr ? *m_options : ProgramOptions::Current();
    return options.GetFolderViewFlags(mask, m_connected || m_busy, m_document.Device().IsFolderView());
}

void CMainFrame::EnableFolderButtons(bool enable)
{
    m_caption.EnableFolderButtons(enable);
    View().RepaintCaption();
}

void CMainFrame::ShowRecordView()
{
    m_viewMode = kViewRecord;
    View().ShowViewMode(m_viewMode);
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
    s.locked = m_locked;
    s.accessLevel = CAccessState::Current().Level();
    s.writeLevelCap = CDeviceModelState::Current().WriteLevelCap();
    s.bootPending = shell::Mailbox().BootPending.load();
    s.hasModel = DocumentHasModel();
    s.groupListFilled = m_groupListFilled;
    s.viewMode = m_viewMode;
    s.contUpdate = m_contUpdate;
    s.optionsFile = m_optionsFile;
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
    const CComPort* port = m_document.ActivePort();
    s.spaBusMode = port != nullptr && port->IsSpaBusMode();
    return s;
}

bool CMainFrame::IsCommandEnabled(uint32_t id) const
{
    if (id >= FrameCmd::kFileMru1 && id <= FrameCmd::kFileMruLast)
        return m_app != nullptr && !m_busy;
    const FrameCommand* command = FindFrameCommand(id);
    if (command == nullptr || !IsFrameCommandEnabled(*command, CommandState()))
        return false;
    // Whether the group has a manual is asked of the folder once and kept in the group.
    return id != FrameCmd::kDeviceManual || const_cast<CMainFrame*>(this)->DeviceManualAvailable();
}

bool CMainFrame::IsCommandChecked(uint32_t id) const
{
    const FrameCommand* command = FindFrameCommand(id);
    return command != nullptr && command->checked != nullptr && command->checked(CommandState());
}

bool CMainFrame::OnCommand(uint32_t id)
{
    bool taken = false;
    if (id >= FrameCmd::kFileMru1 && id <= FrameCmd::kFileMruLast) {
        if (IsCommandEnabled(id)) {
            OnOpenRecentFile(static_cast<int>(id - FrameCmd::kFileMru1));
            taken = true;
        }
    } else if (const FrameCommand* command = FindFrameCommand(id)) {
        if (IsCommandEnabled(id)) {
            (this->*command->handler)();
            taken = true;
        }
    } else if ((id >> 16) == kPluginCommandTag && m_plugins != nullptr) {
        m_plugins->NotifyPluginsCommand(id);
        m_plugins->UpdatePlugins(m_pluginServices);
        taken = true;
    }
    View().UpdateCommands();
    return taken;
}


// --- Handlers --------------------------------------------------------------------------------------

void CMainFrame::OnFileNew()
{
    if (m_services != nullptr && m_services->SaveModified())
        m_services->FileNew();
}

void CMainFrame::OnFileClose()
{
    m_groupList.ClearList();
    m_groupList.ResetCurrentFolder();
    m_caption.ResetFolderRows();
    EnableFolderButtons(false);
    View().RepaintParamView();
}

void CMainFrame::OnFilePrintSetup()
{
    View().RunPrintSetup();
}

void CMainFrame::OnAppAbout()
{
    View().RunAboutDialog();
}

void CMainFrame::OnAppExit()
{
    View().CloseWindow();
}

void CMainFrame::OnProgramSettings()
{
    View().RunProgramSettings();
}

void CMainFrame::OnQuickHelp()
{
    View().RunQuickHelp();
}

void CMainFrame::OnSelectGroups()
{
    m_groupList.MarkSelected(true);
}

void CMainFrame::OnUnselectGroups()
{
    m_groupList.MarkSelected(false);
    if (m_document.Device().GetShowOnlySelGrp())
        m_groupList.FillGroupList(true);
    View().RepaintParamView();
}

void CMainFrame::OnShowSelectedGroups()
{
    CDevice& device = m_document.Device();
    device.SetShowOnlySelGrp(!device.GetShowOnlySelGrp());
    m_groupList.FillGroupList(device.GetShowOnlySelGrp());
    View().RepaintParamView();
}

void CMainFrame::OnShowUsedSignals()
{
    CDevice& device = m_document.Device();
    device.SetShowOnlyUsedSg(!device.GetShowOnlyUsedSg());
    View().RepaintParamView();
}

void CMainFrame::OnToggleViewMode()
{
    if (m_viewMode == kViewParameters)
        ShowRecordView();
    else
        ShowParameterView();
}

void CMainFrame::OnNextPane()
{
    View().ActivatePane(1);
}

void CMainFrame::OnPrevPane()
{
    View().ActivatePane(-1);
}

void CMainFrame::OnOpenRecentFile(int index)
{
    const QStringList& entries = m_app->RecentFiles().Entries();
    if (index >= 0 && index < entries.size())
        m_app->OpenDocumentFile(entries[index]);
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
