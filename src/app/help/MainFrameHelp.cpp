// The frame's help commands: the help topics, the device's manual, the support links and the two
// PDFs of the current folder.

#include "app/frame/MainFrame.h"

#include "app/help/HelpTopics.h"
#include "app/help/ManualLauncher.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/help/ShellLauncher.h"
#include "app/help/SupportLinks.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "platform/Profile.h"

// Opens the help at the frame's stored context and uses that context up. Without a launcher it
// returns early and the context is kept.
void CMainFrame::OnHelpTopics()
{
    if (m_launcher == nullptr)
        return;
    const QString program = m_app != nullptr ? m_app->GetAppName() : QString();
    // Zero and negative values both select the default topic; 103 passes through unchanged.
    uint32_t context = m_helpContext > 0 ? static_cast<uint32_t>(m_helpContext) : 0;
    CHelpTopics::ShowTopic(*m_launcher, CHelpTopics::HelpFile(program), context);
    // Stores the 0 that ShowTopic left in the local copy.
    m_helpContext = static_cast<int>(context);
}

void CMainFrame::OpenHelpFile(const QString& name)
{
    // Shared by the two PDF commands, so the launcher test stands in one place.
    if (m_launcher != nullptr)
        CSupportLinks::OpenCurrentFolderFile(*m_launcher, name);
}

void CMainFrame::OnVersionInfo()
{
    OpenHelpFile(QStringLiteral("Versions.pdf"));
}

void CMainFrame::OnCableManual()
{
    OpenHelpFile(QStringLiteral("ZK417.pdf"));
}

void CMainFrame::OnHomepage()
{
    if (m_launcher != nullptr)
        m_launcher->OpenUrl(CSupportLinks::Homepage());
}

void CMainFrame::OnSupport()
{
    if (m_launcher == nullptr)
        return;
    // An empty document is never asked for its device; the mail address builder gets null instead.
    const CDevice* device = m_document.IsEmpty() ? nullptr : &m_document.Device();
    m_launcher->OpenUrl(CSupportLinks::SupportMail(device, m_document.GetPathName(), m_document.IsSaved()));
}

namespace {

// Internal linkage keeps this apart from the helper of the same name in HelpCommands.cpp.
QString ManualViewer(CMorvex3App* app)
{
    return CManualLauncher::ViewerSetting(app != nullptr ? app->Profile() : platform::CProfile::Current());
}

} // namespace

bool CMainFrame::DeviceManualAvailable()
{
    // Looked up on every call, so the answer follows the group selected now.
    CParamGroup* group = GetCurrentGroup();
    if (m_launcher == nullptr || group == nullptr)
        return false;
    return CManualLauncher(*m_launcher, QString(), ManualViewer(m_app)).HasManual(m_document.Device(), *group);
}

void CMainFrame::OnDeviceManual()
{
    const CParamGroup* group = GetCurrentGroup();
    // Both are dereferenced below, so the command does nothing without a launcher or a current
    // group.
    if (m_launcher == nullptr || group == nullptr)
        return;
    CManualLauncher(*m_launcher, QString(), ManualViewer(m_app)).Browse(m_document.Device(), *group);
}
