// The built program started under a virtual X server with its home, settings and data folders in
// a temporary folder; it closes itself once started (ZOLT_CLOSE_AFTER_START).

#include "TempFolder.h"

#include <QDir>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kRunMs = 60000;

class ProgramStart : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        s_server = std::make_unique<QProcess>();
        s_server->setStandardErrorFile(QProcess::nullDevice());
        // The server picks a free display itself and tells its number on the output.
        s_server->start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        if (s_server->waitForReadyRead(20000))
            s_display = ":" + QString::fromLatin1(s_server->readLine()).trimmed();
    }
    static void TearDownTestSuite()
    {
        if (s_server != nullptr) {
            s_server->kill();
            s_server->waitForFinished(5000);
            s_server.reset();
        }
    }

    struct Run {
        int exitCode = -1;
        QString errors;
    };

    // Starts the program with the folders of the temporary home; `dataHome` in place of its data
    // folder when given.
    Run Start(const QString& dataHome = {}, const QString& screenshot = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No keyring reachable, and no session bus started on the display's behalf either.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        env.insert("HOME", home.Path());
        env.insert("XDG_CONFIG_HOME", home.File("config"));
        env.insert("XDG_DATA_HOME", dataHome.isEmpty() ? home.File("data") : dataHome);
        env.insert("XDG_RUNTIME_DIR", runtime.Path());
        env.insert("DISPLAY", s_display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ZOLT_CLOSE_AFTER_START", "1");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        if (!screenshot.isEmpty())
            env.insert("ZOLT_SCREENSHOT", screenshot);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(ZOLT_PROGRAM, {});
        Run run;
        if (!program.waitForFinished(kRunMs)) {
            program.kill();
            program.waitForFinished();
            run.errors = "did not end: " + QString::fromLocal8Bit(program.readAllStandardError());
            return run;
        }
        run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
        run.errors = QString::fromLocal8Bit(program.readAllStandardError());
        return run;
    }
    QString Profile() const { return home.File("config/ZOLT/Zoltcfg.ini"); }

    TempFolder home;
    TempFolder runtime;
    static inline std::unique_ptr<QProcess> s_server;
    static inline QString s_display;
};

bool Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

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
             Write(Profile(), garbage);
             return QString();
         },
         {"The settings file could not be read. It was kept as"}},
        {"an unwritable data folder",
         [&] {
             Write(home.File("blocked"), "a file where the data folder should be");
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
    // Kept beside the test programs, for a look at what the window shows.
    QDir().mkpath("screenshots");
    const QString shot = QDir::current().absoluteFilePath("screenshots/main-frame.png");
    QFile::remove(shot);
    const Run run = Start({}, shot);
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
