// The Quick Help, Log View and splash windows on the offscreen platform: what they show, and
// how the splash goes.

#include "app/view/ui/LogViewDlg.h"
#include "app/help/ui/QuickHelpDlg.h"
#include "app/application/ui/SplashWindow.h"

#include "FakeHost.h"
#include "PluginTestSupport.h"
#include "TempFolder.h"

#include "platform/ProgramFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// The fixture gives each test a temporary program folder and a fake host that collects messages,
// both reached by the windows through program-wide settings. SetUp must therefore install them
// before a window is made, and TearDown takes them away while the members still exist. The Quick
// Help and Log View tests write a file to the folder, show the window and compare its list with
// the text. The splash tests go through static functions that keep at most one window, and close
// it by key, by click or by waiting.
class SmallWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CProgramFiles::SetProgramFolder(temp.Path());
        platform::CProgramFiles::SetShareFolder(temp.File("share"));
        IHost::SetCurrent(&host);
    }
    void TearDown() override
    {
        IHost::SetCurrent(nullptr);
        // The switch is static and outlives the test: left on, it would break the check that
        // ShowSplash makes nothing before EnableSplash(true).
        CSplashWindow::EnableSplash(false);
        platform::CProgramFiles::SetProgramFolder({});
        platform::CProgramFiles::SetShareFolder({});
        QApplication::processEvents();
    }
    void SaveImage(const QString& name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(temp.File(name), "BMP"));
    }
    static QStringList Items(const QListWidget* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }

    TempFolder temp;
    FakeHost host;
};

} // namespace

TEST_F(SmallWindowsTest, QuickHelpListsTheHelpLinesWhileOpen)
{
    // The last line has no line end, and the list below is expected without it: three pieces of
    // text, two items.
    ASSERT_TRUE(WriteFile(temp.File("REzeda.riz"), "F1\tHelp\r\nF10\tWrite changed\r\nunended"));
    CQuickHelpDlg dlg;
    dlg.show();
    EXPECT_EQ(Items(dlg.List()), (QStringList{"F1\tHelp", "F10\tWrite changed"}));
    dlg.hide();
    // Hiding empties the list, so the next show has to read the file again; removing the file in
    // between makes use of that.
    EXPECT_EQ(dlg.List()->count(), 0);
    EXPECT_TRUE(host.Messages().empty());

    QFile::remove(temp.File("REzeda.riz"));
    dlg.show();
    EXPECT_EQ(dlg.List()->count(), 0);
    // A missing file leaves the window usable with an empty list and gives exactly one message,
    // which must name the file.
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_NE(host.Messages()[0].text.find("REzeda.riz"), std::string::npos);
    dlg.hide();
}

TEST_F(SmallWindowsTest, LogViewNumbersTheLinesInAFixedBoldFont)
{
    // The blank line gets neither an item nor a number, so the line after it is item 2, not 3. The
    // item number and tab come before the number that the log line itself carries.
    ASSERT_TRUE(WriteFile(temp.File("run.log"), "001. 12:00:01 - Connecting\r\n\r\n002. 12:00:02 - OK\r\n"));
    CLogViewDlg dlg;
    ASSERT_TRUE(dlg.LoadFile(temp.File("run.log")));
    dlg.show();
    EXPECT_EQ(Items(dlg.List()), (QStringList{"1.\t001. 12:00:01 - Connecting", "2.\t002. 12:00:02 - OK"}));
    EXPECT_EQ(dlg.windowTitle(), temp.File("run.log"));
    EXPECT_TRUE(dlg.List()->font().fixedPitch());
    EXPECT_EQ(dlg.List()->font().pixelSize(), 14);
    EXPECT_EQ(dlg.List()->font().weight(), QFont::Bold);
    // The extent is 9 pixels for each character of the longest item, the tab counted as one: 29
    // characters give 261, while the second item would give only 189.
    EXPECT_EQ(dlg.HorizontalExtent(), 9 * int(QString("1.\t001. 12:00:01 - Connecting").size()));
    dlg.List()->setCurrentRow(1);
    EXPECT_EQ(dlg.SelectedText(), "2.\t002. 12:00:02 - OK");
    dlg.hide();
}

TEST_F(SmallWindowsTest, TheSplashShowsTheLogosOnlyWhenEnabled)
{
    QWidget main;
    main.show();
    CSplashWindow::ShowSplash(&main);
    EXPECT_EQ(CSplashWindow::Instance(), nullptr);

    SaveImage("logo1.bmp", QSize(200, 50), Qt::red);
    SaveImage("logo2.bmp", QSize(120, 30), Qt::blue);
    CSplashWindow::EnableSplash(true);
    CSplashWindow::ShowSplash(&main);
    CSplashWindow* splash = CSplashWindow::Instance();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    // The bitmaps are 200 wide and 50 + 30 = 80 high once the lower one is stretched; the window
    // adds 20 to the width and 30 to the height, which leaves the white border probed at (2, 2).
    EXPECT_EQ(splash->size(), QSize(220, 110));
    EXPECT_EQ(splash->BottomBitmap().size(), QSize(200, 30)); // stretched to the top one's width
    const QImage shown = splash->grab().toImage();
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(110, 30), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(110, 85), QColor(Qt::blue));
    CSplashWindow::ShowSplash(&main); // one at most
    EXPECT_EQ(CSplashWindow::Instance(), splash);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The key goes to the main window, not to the splash, and the splash must be gone by the time
    // sendEvent returns.
    QApplication::sendEvent(&main, &key);
    EXPECT_EQ(CSplashWindow::Instance(), nullptr);
}

TEST_F(SmallWindowsTest, AClickClosesTheSplashAndStillReachesTheMainWindow)
{
    CSplashWindow::EnableSplash(true);
    QWidget main;
    QPushButton button("Connect", &main);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    main.show();
    // No logo files: the built-in picture.
    CSplashWindow::ShowSplash(&main);
    ASSERT_NE(CSplashWindow::Instance(), nullptr);
    EXPECT_TRUE(CSplashWindow::Instance()->TopBitmap().isNull());
    EXPECT_FALSE(CSplashWindow::Instance()->BottomBitmap().isNull());

    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // A button emits clicked only when a release follows a press it has received. The single click
    // counted at the end thus proves that closing the splash did not swallow the press.
    QApplication::sendEvent(&button, &press);
    EXPECT_EQ(CSplashWindow::Instance(), nullptr);
    QApplication::sendEvent(&button, &release);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SmallWindowsTest, TheSplashGoesByItselfAfter2500ms)
{
    CSplashWindow::EnableSplash(true);
    QWidget main;
    CSplashWindow::ShowSplash(&main);
    // Instance() becomes null when the splash goes, which may be before the object is deleted; the
    // guarded pointer tells the deletion itself.
    QPointer<CSplashWindow> splash = CSplashWindow::Instance();
    ASSERT_NE(splash, nullptr);
    QElapsedTimer timer;
    timer.start();
    // The 6000 ms limit turns a splash that never goes into a failed check instead of an endless
    // loop.
    while (CSplashWindow::Instance() != nullptr && timer.elapsed() < 6000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(CSplashWindow::Instance(), nullptr);
    // The clock starts after the splash is shown, so it may read a little under 2500; 100 ms are
    // allowed for that.
    EXPECT_GE(timer.elapsed(), 2400);
    // processEvents() does not deliver deferred deletes, so they are sent here before the pointer
    // is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}
