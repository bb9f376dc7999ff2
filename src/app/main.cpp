#include "app/KeyringSecretStore.h"
#include "app/Morvex3App.h"
#include "app/ui/AppWindowAdapter.h"
#include "app/ui/SettingsDlg.h"
#include "common/ui/UiHost.h"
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
// close would be lost), so that a test can start the program and see it end by itself.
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
        else if (m_running && m_window.isVisible())
            m_window.close();
    }

    QMainWindow& m_window;
    QTimer m_timer;
    bool m_running = false;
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
    // The main frame comes with its own issue; until then a plain window stands in for it.
    QMainWindow window;
    window.setWindowTitle(app.GetAppName());
    window.resize(1024, 700);
    CUiHost host;
    host.SetMainWindow(&window);
    IHost::SetCurrent(&host);
    platform::CUiPump pump;
    pump.Install(&window);
    CAppWindowAdapter windowAdapter(window);
    app.SetWindow(&windowAdapter);
    CCloseWhenStarted closeForTests(window);

    if (app.InitInstance()) {
        // Built with the frame: the program options, whose passwords live in the keyring.
        CKeyringSecretStore secrets(app.GetAppName());
        CSettingsDlg settingsDlg(*app.Profile(), secrets, &window);
        closeForTests.LoopStarts();
        QApplication::exec();
    }
    const int result = app.ExitInstance();
    IHost::SetCurrent(nullptr);
    return result;
}
