#include "app/AppServices.h"
#include "app/DesktopLauncher.h"
#include "app/DocumentPluginServices.h"
#include "app/DocumentServices.h"
#include "app/FrameEditorLink.h"
#include "app/KeyringSecretStore.h"
#include "app/MainFrame.h"
#include "app/Morvex3App.h"
#include "app/Morvex3Doc.h"
#include "app/PluginDriver.h"
#include "app/ui/AppWindowAdapter.h"
#include "app/ui/ConnectionDialogViews.h"
#include "app/ui/DeviceLibraryViews.h"
#include "app/ui/LogViewDlg.h"
#include "app/ui/MainFrameWindow.h"
#include "app/ui/ParamView.h"
#include "app/ui/PluginMenuBar.h"
#include "common/ui/QtFileChooser.h"
#include "app/ui/SettingsDlg.h"
#include "app/ui/SplashWindow.h"
#include "common/Host.h"
#include "common/QtText.h"
#include "common/ui/UiDialogHost.h"
#include "common/ui/UiHost.h"
#include "shell/FrameServices.h"
#include "groups/FrameOnlyGroup.h"
#include "model/GroupTypeRegistry.h"

#include "platform/Locale.h"
#include "platform/ui/UiPump.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <memory>

namespace {

// For the start-up tests only: with ZOLT_CLOSE_AFTER_START set, every dialog is closed as soon as
// it shows, and the main window once the event loop runs (not in a loop of start-up's own, whose
// close would be lost), so that a test can start the program and see it end by itself. With
// ZOLT_SCREENSHOT set to a file name, the window is saved there as a picture before it closes.
class CCloseWhenStarted {
public:
    explicit CCloseWhenStarted(QMainWindow& window) : m_window(window)
    {
        if (qEnvironmentVariableIsEmpty("ZOLT_CLOSE_AFTER_START"))
            return;
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, &window, [this] { Tick(); });
        m_timer.start();
    }
    // Just before the event loop starts.
    void LoopStarts()
    {
        QTimer::singleShot(0, &m_window, [this] { m_running = true; });
    }

private:
    void Tick()
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        else if (m_running && m_window.isVisible()) {
            const QString shot = qEnvironmentVariable("ZOLT_SCREENSHOT");
            if (!shot.isEmpty())
                m_window.grab().save(shot);
            m_window.close();
        }
    }

    QMainWindow& m_window;
    QTimer m_timer;
    bool m_running = false;
};

// What of the application's services this build has: the document's file opening, the splash
// window and the plugins; the tools' jobs still tell that they are not available.
class CProgramServices : public CDocumentServices {
public:
    CProgramServices(CMorvex3Doc& document, const CMorvex3App& app, CPluginDriver& plugins)
        : CDocumentServices(document, [&app] { return app.HasSettingsFileArgument(); }), m_plugins(plugins)
    {
    }
    void EnableSplash(bool enable) override { CSplashWindow::EnableSplash(enable); }
    void ReleasePlugins() override { m_plugins.ReleasePlugins(); }
    // A ".log" file opened from the command line or the window: the numbered log view.
    void ShowLogFile(const QString& path) override
    {
        CLogViewDlg dialog(m_window);
        if (!dialog.LoadFile(path)) {
            IHost::Current().ShowSystemMessage(QStringToUtf8(path) + "\nThe file could not be read.", "Log View",
                                               SystemIcon::Warning);
            return;
        }
        dialog.DoModal();
    }
    void SetWindow(QWidget* window) { m_window = window; }

private:
    CPluginDriver& m_plugins;
    QWidget* m_window = nullptr;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    platform::UseCNumericLocale();
    // Group classes by type and name; the special groups register theirs here as they come.
    RegisterModelGroupTypes();
    RegisterFrameOnlyGroup();

    CMorvex3App app(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    CMorvex3Doc document;
    CMainFrame frame(document);
    frame.SetApplication(&app);
    CPluginDriver plugins;
    frame.SetPluginDriver(&plugins);
    CProgramServices services(document, app, plugins);
    app.SetServices(&services);
    frame.SetAppServices(&services);
    CMainFrameWindow window(frame, &app, nullptr);
    services.SetWindow(&window);
    CDesktopLauncher launcher;
    frame.SetShellLauncher(&launcher);
    CQtFileChooser chooser(&window);
    frame.SetFileChooser(&chooser);
    plugins.SetMenus(&window.PluginMenus());
    // The editor writes through the frame's connection; plugins set values as the editor does.
    CFrameEditorLink editorLink(frame);
    window.ParamView()->Editor().SetFrame(&editorLink);
    CDocumentPluginServices pluginServices(document, frame, window.ParamView()->Editor());
    frame.SetPluginServices(&pluginServices);
    shell::IFrameServices::SetCurrent(&frame);
    CUiHost host;
    host.SetMainWindow(&window);
    IHost::SetCurrent(&host);
    CUiDialogHost dialogs;
    dialogs.SetMainWindow(&window);
    RegisterConnectionDialogViews(dialogs);
    RegisterDeviceLibraryViews(dialogs);
    IDialogHost::SetCurrent(&dialogs);
    platform::CUiPump pump;
    pump.Install(&window);
    CAppWindowAdapter windowAdapter(window);
    app.SetWindow(&windowAdapter);
    CCloseWhenStarted closeForTests(window);

    if (app.InitInstance()) {
        // Built with the frame: the program options, whose passwords live in the keyring.
        CKeyringSecretStore secrets(app.GetAppName());
        CSettingsDlg settingsDlg(*app.Profile(), secrets, &window);
        window.SetProgramSettingsDialog([&settingsDlg] { settingsDlg.DoModal(); });
        plugins.StartPlugins();
        closeForTests.LoopStarts();
        QApplication::exec();
        window.SetProgramSettingsDialog({});
    }
    const int result = app.ExitInstance();
    plugins.SetMenus(nullptr);
    frame.SetPluginServices(nullptr);
    window.ParamView()->Editor().SetFrame(nullptr);
    frame.SetFileChooser(nullptr);
    frame.SetShellLauncher(nullptr);
    IDialogHost::SetCurrent(nullptr);
    IHost::SetCurrent(nullptr);
    shell::IFrameServices::SetCurrent(nullptr);
    return result;
}
