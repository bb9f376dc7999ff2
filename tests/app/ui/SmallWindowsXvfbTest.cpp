// The splash, Quick Help and Log View windows on a real X server: this test runs itself once
// more under xvfb-run on the xcb platform, where the windows must be mapped and drawn on screen.

#include "app/view/ui/LogViewDlg.h"
#include "app/help/ui/QuickHelpDlg.h"
#include "app/application/ui/SplashWindow.h"

#include "FakeHost.h"
#include "PluginTestSupport.h"
#include "TempFolder.h"
#include "UnderXvfb.h"

#include "platform/ProgramFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

namespace {

// What the X server shows at a point of a window.
QColor OnScreen(QWidget& window, QPoint at)
{
    // Painting reaches the X server only through the event loop, so pending events get up to 20
    // rounds of 20 ms before the shot.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPoint global = window.mapToGlobal(at);
    // Window 0 means the whole screen, hence the global coordinates. The pixel is whatever lies on
    // top there, so a window covering the point would be read instead.
    const QImage shot = window.screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    // The invalid colour returned for a failed shot equals neither red nor white, so the caller's
    // check fails.
    return shot.isNull() ? QColor() : shot.pixelColor(0, 0);
}

void ShowTheWindows()
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    TempFolder temp;
    platform::CProgramFiles::SetProgramFolder(temp.Path());
    FakeHost host;
    IHost::SetCurrent(&host);
    QImage logo(240, 60, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(temp.File("logo1.bmp"), "BMP"));
    ASSERT_TRUE(WriteFile(temp.File("REzeda.riz"), "F1 Help\r\nF10 Write changed\r\n"));
    ASSERT_TRUE(WriteFile(temp.File("run.log"), "001. 12:00:01 - Connecting\r\n002. 12:00:02 - OK\r\n"));

    QWidget main;
    main.resize(600, 400);
    main.show();
    ASSERT_TRUE(WaitExposed(main));
    CSplashWindow::EnableSplash(true);
    CSplashWindow::ShowSplash(&main);
    CSplashWindow* splash = CSplashWindow::Instance();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(WaitExposed(*splash));
    // With the 20 pixels the splash adds to a 240 wide logo, x = 130 is its middle. Both points
    // are read before the other windows open and could cover them.
    EXPECT_EQ(OnScreen(*splash, QPoint(130, 40)), QColor(Qt::red));
    EXPECT_EQ(OnScreen(*splash, QPoint(3, 3)), QColor(Qt::white));

    CQuickHelpDlg help(&main);
    help.show();
    ASSERT_TRUE(WaitExposed(help));
    EXPECT_EQ(help.List()->count(), 2);
    EXPECT_TRUE(help.List()->isVisible());
    help.hide();

    CLogViewDlg log(&main);
    ASSERT_TRUE(log.LoadFile(temp.File("run.log")));
    log.show();
    ASSERT_TRUE(WaitExposed(log));
    EXPECT_EQ(log.List()->count(), 2);
    EXPECT_EQ(log.windowTitle(), temp.File("run.log"));
    log.hide();

    CSplashWindow::EnableSplash(false);
    // The host is a local object, so it must stop being the current one before it goes out of
    // scope.
    IHost::SetCurrent(nullptr);
    platform::CProgramFiles::SetProgramFolder({});
}

} // namespace

TEST(SmallWindowsXvfb, AppearOnAnXServer)
{
    // The same test body runs in both processes: the outer one starts the second run, and the
    // inner one does the work and returns, or it would start yet another.
    if (IsUnderXvfb()) {
        ShowTheWindows();
        return;
    }
    // The text repeats the suite and test names above and has to change with them.
    RunThisTestUnderXvfb("SmallWindowsXvfb.AppearOnAnXServer");
}
