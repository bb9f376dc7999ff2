/*
 * Serves the help commands by gathering what they need from the frame and handing it to the shell
 * launcher or the frame's view. Registration binds the command ids to one CHelpCommands object,
 * whose methods fetch launcher, document and current group anew on every call. Commands that open
 * a file, link or manual do nothing while the frame has no launcher. The Quick Help window and the
 * About box go through the view and need none.
 */
#include "app/help/HelpCommands.h"

#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/help/HelpTopics.h"
#include "app/help/ManualLauncher.h"
#include "app/help/ShellLauncher.h"
#include "app/help/SupportLinks.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "platform/Profile.h"

namespace {

// Without an application object, the viewer setting is read from the current profile.
QString ManualViewer(CMorvex3App* app)
{
    return CManualLauncher::ViewerSetting(app != nullptr ? app->Profile() : platform::CProfile::Current());
}

} // namespace

void RegisterHelpCommands(CFrameCommandHandlers& handlers, CHelpCommands& commands)
{
    using namespace FrameCmd;
    // The handlers copy this raw pointer, so the commands object must live as long as they can be
    // called.
    CHelpCommands* c = &commands;
    handlers.Register(kHelpTopics, [c] { c->OnHelpTopics(); });
    handlers.Register(kQuickHelp, [c] { c->OnQuickHelp(); });
    handlers.Register(kVersionInfo, [c] { c->OnVersionInfo(); });
    handlers.Register(kCableManual, [c] { c->OnCableManual(); });
    // The one command here with an enabling test, as it depends on the current group.
    handlers.Register(kDeviceManual, [c] { c->OnDeviceManual(); }, [c] { return c->DeviceManualAvailable(); });
    handlers.Register(kHomepage, [c] { c->OnHomepage(); });
    handlers.Register(kSupport, [c] { c->OnSupport(); });
    handlers.Register(kAppAbout, [c] { c->OnAppAbout(); });
}

void CHelpCommands::OnHelpTopics()
{
    IShellLauncher* launcher = m_frame.ShellLauncher();
    if (launcher == nullptr)
        return;
    const QString program = m_frame.App() != nullptr ? m_frame.App()->GetAppName() : QString();
    // A negative context becomes 0, the default topic; a plain cast would turn -1 into 4294967295.
    uint32_t context = m_frame.HelpContext() > 0 ? static_cast<uint32_t>(m_frame.HelpContext()) : 0;
    CHelpTopics::ShowTopic(*launcher, CHelpTopics::HelpFile(program), context);
    // ShowTopic has set the context to 0, so a topic applies to one help call and the next opens
    // the default unless the frame sets another.
    m_frame.SetHelpContext(static_cast<int>(context));
}

void CHelpCommands::OnQuickHelp()
{
    m_frame.View().RunQuickHelp();
}

void CHelpCommands::OnAppAbout()
{
    m_frame.View().RunAboutDialog();
}

void CHelpCommands::OpenHelpFile(const QString& name)
{
    if (IShellLauncher* launcher = m_frame.ShellLauncher())
        CSupportLinks::OpenCurrentFolderFile(*launcher, name);
}

void CHelpCommands::OnVersionInfo()
{
    OpenHelpFile(QStringLiteral("Versions.pdf"));
}

void CHelpCommands::OnCableManual()
{
    OpenHelpFile(QStringLiteral("ZK417.pdf"));
}

void CHelpCommands::OnHomepage()
{
    if (IShellLauncher* launcher = m_frame.ShellLauncher())
        launcher->OpenUrl(CSupportLinks::Homepage());
}

void CHelpCommands::OnSupport()
{
    IShellLauncher* launcher = m_frame.ShellLauncher();
    if (launcher == nullptr)
        return;
    const CMorvex3Doc& document = m_frame.Document();
    // The device is taken only from a document that isn't empty; otherwise the mail is built with
    // a null device.
    const CDevice* device = document.IsEmpty() ? nullptr : &document.Device();
    launcher->OpenUrl(CSupportLinks::SupportMail(device, document.GetPathName(), document.IsSaved()));
}

bool CHelpCommands::DeviceManualAvailable()
{
    IShellLauncher* launcher = m_frame.ShellLauncher();
    CParamGroup* group = m_frame.GetCurrentGroup();
    if (launcher == nullptr || group == nullptr)
        return false;
    const CManualLauncher manuals(*launcher, QString(), ManualViewer(m_frame.App()));
    return manuals.HasManual(m_frame.Document().Device(), *group);
}

void CHelpCommands::OnDeviceManual()
{
    IShellLauncher* launcher = m_frame.ShellLauncher();
    const CParamGroup* group = m_frame.GetCurrentGroup();
    // Repeats the test of DeviceManualAvailable, since both pointers are dereferenced below.
    if (launcher == nullptr || group == nullptr)
        return;
    CManualLauncher(*launcher, QString(), ManualViewer(m_frame.App())).Browse(m_frame.Document().Device(), *group);
}
