// The built program started under a virtual X server with its home, settings and data folders in
// a temporary folder; it closes itself once started (ZOLT_CLOSE_AFTER_START).

#include "ProgramUnderXvfb.h"

#include <QColor>
#include <QImage>
#include <QSet>

#include <functional>

namespace {

using ProgramStart = ProgramUnderXvfb;

} // namespace

TEST_F(ProgramStart, StartsAndEndsCleanlyAndTellsWhatCouldNotBeUsed)
{
    ASSERT_FALSE(s_display.isEmpty()) << "Xvfb (Debian package xvfb) is needed to start the program";
    QByteArray garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.append(static_cast<char>((i * 7919 + 13) % 256));

    struct Case {
        const char* name;
        std::function<QString()> prepare;  // gives the data folder to use, if another
        std::vector<const char*> told;
    };
    const Case cases[] = {
        {"an empty profile", [] { return QString(); }, {}},
        {"a profile full of garbage",
         [&] {
             WriteFile(Profile(), garbage);
             return QString();
         },
         {"The settings file could not be read. It was kept as"}},
        {"an unwritable data folder",
         [&] {
             WriteFile(home.File("blocked"), "a file where the data folder should be");
             return home.File("blocked/data");
         },
         {"cannot be written: the window placement"}},
    };
    for (const Case& c : cases) {
        const QString dataHome = c.prepare();
        const Run run = Start(dataHome);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.errors.toStdString();
        for (const char* text : c.told)
            EXPECT_TRUE(run.errors.contains(QString::fromUtf8(text))) << c.name << "\n" << run.errors.toStdString();
        if (c.told.empty()) {
            EXPECT_FALSE(run.errors.contains("cannot")) << run.errors.toStdString();
            EXPECT_FALSE(run.errors.contains("could not")) << run.errors.toStdString();
        }
    }
    // What the runs kept: the settings, the garbage set aside whole, the window's placement.
    EXPECT_TRUE(QFileInfo::exists(Profile()));
    QFile kept(Profile() + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    EXPECT_EQ(QFileInfo(home.File("data/ZOLT/Zoltcfg/Zoltcfg.pos")).size(), 44);
}

TEST_F(ProgramStart, ShowsTheMainFrameWithItsPanes)
{
    ASSERT_FALSE(s_display.isEmpty()) << "Xvfb (Debian package xvfb) is needed to start the program";
    const QString shot = ScreenshotPath("main-frame.png");
    const Run run = Start({}, {{"ZOLT_SCREENSHOT", shot}});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QImage image(shot);
    ASSERT_FALSE(image.isNull());
    // The caption pane is white; the panes below are not.
    EXPECT_EQ(image.pixelColor(image.width() / 2, 130).rgb(), QColor(Qt::white).rgb());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        colours.insert(image.pixel(image.width() / 3, y));
    EXPECT_GT(colours.size(), 3);
}
