#include "app/application/AppServices.h"
// Maintenance
#include "app/maintenance/ui/SelectDevicesView.h"
#include "app/application/FrameFeatures.h"
#include "app/application/ProgramGroupTypes.h"
#include "app/help/DesktopLauncher.h"
#include "app/plugins/DocumentPluginServices.h"
#include "app/document/DocumentServices.h"
#include "app/frame/FrameEditorLink.h"
#include "app/settings/KeyringSecretStore.h"
#include "app/frame/MainFrame.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/plugins/PluginDriver.h"
#include "app/application/ui/AppWindowAdapter.h"
#include "app/connection/ui/ConnectionDialogViews.h"
#include "app/library/ui/DeviceLibraryViews.h"
#include "app/view/ui/LogViewDlg.h"
#include "app/view/ui/GroupView.h"
#include "app/view/CaptionViewCore.h"
#include "app/view/ui/CaptionView.h"
#include "app/view/ui/FolderButton.h"
#include "app/frame/ui/MainFrameWindow.h"
#include "app/view/ui/ParamView.h"
#include "app/view/ui/Iec103ArcDialogViews.h"
#include "app/view/ui/TextInputView.h"
#include "app/view/ui/LogicDialogViews.h"
#include "app/plugins/ui/PluginMenuBar.h"
#include "common/ui/QtFileChooser.h"
#include "iec61850/ui/SclConfiguratorDialogs.h"
#include "iec61850/ui/SclOptionsDlg.h"
#include "app/settings/ui/SettingsDlg.h"
#include "app/application/ui/SplashWindow.h"
#include "common/Host.h"
#include "common/ProgressLogDlg.h"
#include "common/ProgressLogState.h"
#include "common/QtText.h"
#include "common/ui/UiDialogHost.h"
#include "common/ui/FindControl.h"
#include "common/ui/UiHost.h"
#include "shell/DeviceSetupDlg.h"
#include "shell/FrameServices.h"
#include "loader/ui/BootHeaderView.h"
#include "xrio/ui/XRioDialogViews.h"

#include "platform/Locale.h"
#include "platform/ui/UiPump.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QMainWindow>
#include <QTimer>

#include <memory>

namespace {

// For the demo and the start-up tests. With ZOLT_CONNECT_AT_START set, Connect Device runs as soon
// as the event loop does, and its outcome and the group list's rows are told on the error output;
// with ZOLT_CONNECT_PASSWORD set too, the Device Setup dialog is answered with that password.
// With ZOLT_CLOSE_AFTER_START set, every other dialog is closed as soon as it shows, and the main
// window once the event loop runs (not in a loop of start-up's own, whose close would be lost) and
// the connect asked for has ended, so that a test can start the program and see it end by itself.
// With ZOLT_SCREENSHOT set to a file name, the window is saved there as a picture before it closes.
// With ZOLT_VISIT_FOLDERS set, once connected each of the caption's folder buttons is clicked in
// turn, and the folder the group list then shows and its rows are told on the error output.
class CStartHooks {
public:
    CStartHooks(CMainFrame& frame, CConnectionCommands& connection, CMainFrameWindow& window)
        : m_frame(frame), m_connection(connection), m_window(window), m_connect(!qEnvironmentVariableIsEmpty("ZOLT_CONNECT_AT_START")),
          m_close(!qEnvironmentVariableIsEmpty("ZOLT_CLOSE_AFTER_START")),
          m_password(qEnvironmentVariable("ZOLT_CONNECT_PASSWORD"))
    {
        if (!m_close && m_password.isEmpty())
            return;
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, &window, [this] { Tick(); });
        m_timer.start();
    }
    // Just before the event loop starts.
    void LoopStarts()
    {
        QTimer::singleShot(0, &m_window, [this] {
            m_running = true;
            if (m_connect)
                Connect();
        });
    }

private:
    void Connect()
    {
        m_connection.OnConnectDevice();
        if (m_frame.IsConnected()) {
            qInfo("Connected to the relay: %d groups in the group list", m_window.GroupView()->count());
            if (!qEnvironmentVariableIsEmpty("ZOLT_VISIT_FOLDERS"))
                VisitFolders();
        } else {
            TellWhyNotConnected();
        }
        m_connect = false;
    }
    void VisitFolders()
    {
        for (CFolderButton* button : m_window.CaptionView()->findChildren<CFolderButton*>()) {
            const int folder = CCaptionViewCore::FolderOfControl(button->Control());
            if (!button->isEnabled()) {
                qInfo("Folder %d: its button is disabled", folder);
                continue;
            }
            button->click();
            qInfo("Folder %d: %d groups in folder %d", folder, m_window.GroupView()->count(),
                  m_frame.GroupList().CurrentFolder());
        }
    }
    // The connect's own log, which its window showed.
    void TellWhyNotConnected() const
    {
        qInfo("Not connected to the relay");
        for (const CProgressLogState::LogEntry& entry : m_frame.Progress().State()->LogLines(0))
            qInfo("  %s", qPrintable(entry.text));
    }
    void Tick()
    {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (!AnswerDeviceSetup(*modal) && m_close)
                modal->close();
        } else if (m_close && m_running && !m_connect && m_window.isVisible()) {
            const QString shot = qEnvironmentVariable("ZOLT_SCREENSHOT");
            if (!shot.isEmpty())
                m_window.grab().save(shot);
            m_window.close();
        }
    }
    // True while the dialog is the Device Setup that is (or was just) answered.
    bool AnswerDeviceSetup(QWidget& dialog)
    {
        if (&dialog == m_answered)
            return true;
        if (m_password.isEmpty() || dialog.property("templateId").toInt() != CDeviceSetupDlg::kTemplateId)
            return false;
        auto* edit = qobject_cast<QLineEdit*>(FindControl(dialog, CDeviceSetupDlg::kIdPassword));
        auto* ok = qobject_cast<QAbstractButton*>(FindControl(dialog, CDialogModel::kIdOk));
        if (edit == nullptr || ok == nullptr)
            return false;
        m_answered = &dialog;
        // As typed: the dialog takes what the user edits.
        edit->setText(m_password);
        Q_EMIT edit->textEdited(m_password);
        // Pressed from the event loop: OK runs the dialog's own waits.
        QTimer::singleShot(0, ok, &QAbstractButton::click);
        return true;
    }

    CMainFrame& m_frame;
    CConnectionCommands& m_connection;
    CMainFrameWindow& m_window;
    QTimer m_timer;
    bool m_connect;
    bool m_close;
    QString m_password;
    QPointer<QWidget> m_answered;
    bool m_running = false;
};

// What of the application's services this build has: the document's file opening, the splash
// window and the plugins; the tools' jobs still tell that they are not available.
class CProgramServices : public CDocumentServices {
public:
    CProgramServices(CMorvex3Doc& document, const CMorvex3App& app, CPluginDriver& plugins, CServiceCommands& service)
        : CDocumentServices(document, [&app] { return app.HasSettingsFileArgument(); }), m_plugins(plugins),
          m_service(service)
    {
    }
    void EnableSplash(bool enable) override { CSplashWindow::EnableSplash(enable); }
    void ReleasePlugins() override { m_plugins.ReleasePlugins(); }
    bool RunScriptFile(const QString& path) override { return m_service.RunScriptFile(path); }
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
    // Maintenance: a firmware or language file opened, and the command line's batch runs.
    void SetMaintenance(CMaintenanceCommands* maintenance) { m_maintenance = maintenance; }
    bool UpdateFirmware(const QString& path) override { return m_maintenance->UpdateFirmware(path, false); }
    bool UpdateLanguage(const QString& path) override { return m_maintenance->UpdateLanguage(nullptr, path); }
    bool EditBootHeaderBatch(int32_t vid, const std::string& serialNumber, const std::string& orderCode) override
    {
        return m_maintenance->EditBootHeaderBatch(vid, serialNumber, orderCode);
    }
    bool RunUpdateSafe() override { return m_maintenance->RunUpdateSafe(); }

private:
    CMaintenanceCommands* m_maintenance = nullptr;
    CPluginDriver& m_plugins;
    CServiceCommands& m_service;
    QWidget* m_window = nullptr;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    platform::UseCNumericLocale();
    // Group classes by type and name.
    RegisterProgramGroupTypes();

    CMorvex3App app(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    CMorvex3Doc document;
    CMainFrame frame(document);
    frame.SetApplication(&app);
    // Each feature registers its commands in the frame's table.
    CFrameFeatures features(frame);
    CPluginDriver plugins;
    frame.SetPluginDriver(&plugins);
    CProgramServices services(document, app, plugins, features.service);
    services.SetMaintenance(&features.maintenance);
    // The frame reads its communication settings once the application has chosen the profile.
    services.SetFrameCreation([&frame] { frame.OnCreateClient(); });
    app.SetServices(&services);
    frame.SetAppServices(&services);
    CMainFrameWindow window(frame, &app, nullptr);
    services.SetWindow(&window);
    CDesktopLauncher launcher;
    frame.SetShellLauncher(&launcher);
    CQtFileChooser chooser(&window);
    frame.SetFileChooser(&chooser);
    features.iec61850.SetSclOptionsChooser(&CSclOptionsDlg::Choose);
    features.iec61850.SetSclConfiguratorDialogs(&InstallSclConfiguratorDialogs);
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
    RegisterLoaderDialogViews(dialogs);
    RegisterXRioDialogViews(dialogs);
    // Maintenance
    RegisterMaintenanceDialogViews(dialogs);
    RegisterTextInputView(dialogs);
    RegisterIec103ArcDialogViews(dialogs);
    RegisterLogicDialogViews(dialogs);
    IDialogHost::SetCurrent(&dialogs);
    platform::CUiPump pump;
    pump.Install(&window);
    CAppWindowAdapter windowAdapter(window);
    app.SetWindow(&windowAdapter);
    CStartHooks startHooks(frame, features.connection, window);

    if (app.InitInstance()) {
        // Built with the frame: the program options, whose passwords live in the keyring.
        CKeyringSecretStore secrets(app.GetAppName());
        CSettingsDlg settingsDlg(*app.Profile(), secrets, &window);
        window.SetProgramSettingsDialog([&settingsDlg] { settingsDlg.DoModal(); });
        plugins.StartPlugins();
        startHooks.LoopStarts();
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
