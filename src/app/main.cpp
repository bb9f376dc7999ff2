#include "app/KeyringSecretStore.h"
#include "app/Morvex3App.h"
#include "app/ui/AppWindowAdapter.h"
#include "app/ui/SettingsDlg.h"
#include "common/ui/UiHost.h"

#include "platform/Locale.h"
#include "platform/ui/UiPump.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <memory>

namespace {

// For the start-up tests only: with ZOLT_CLOSE_AFTER_START set, every dialog is closed as soon as
// it shows and the main window once the program runs, so that a test can start the program and
// see it end by itself.
void CloseWhenStartedForTests(QMainWindow& window, QObject& owner)
{
    if (qEnvironmentVariableIsEmpty("ZOLT_CLOSE_AFTER_START"))
        return;
    auto* timer = new QTimer(&owner);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, &window, [&window] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        else if (window.isVisible())
            window.close();
    });
    timer->start();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    platform::UseCNumericLocale();

    CMorvex3App app(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    // The main frame comes with its own issue; until then a plain window stands in for it.
    QMainWindow window;
    window.setWindowTitle(app.GetAppName());
    window.resize(1024, 700);
    CUiHost host;
    host.SetMainWindow(&window);
    SetHost(&host);
    platform::CUiPump pump;
    pump.Install(&window);
    CAppWindowAdapter windowAdapter(window);
    app.SetWindow(&windowAdapter);
    CloseWhenStartedForTests(window, qtApp);

    if (app.InitInstance()) {
        // Built with the frame: the program options, whose passwords live in the keyring.
        CKeyringSecretStore secrets(app.GetAppName());
        CSettingsDlg settingsDlg(*app.Profile(), secrets, &window);
        QApplication::exec();
    }
    const int result = app.ExitInstance();
    SetHost(nullptr);
    return result;
}
