// The built program connecting at start to the relay simulator's program on 127.0.0.1 (started
// as the demo starts it, so that this process has no threads of its own when it starts the
// others; ZOLT_CONNECT_AT_START,
// the Device Setup dialog answered with the configurator's password), as the demo runs it: the
// port comes from the profile the program chose or from its command line; the window is saved as
// a picture once the model is read. The large relay's folders are then each reached by a click on
// the caption's button (ZOLT_VISIT_FOLDERS), as the demo's user reaches them.

#include "ProgramUnderXvfb.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <set>

namespace {

using ProgramConnectThreads = ProgramUnderXvfb;

// The X client libraries are not built with ThreadSanitizer and tell of races of their own there:
// under it the program draws on the offscreen platform, so that only its own threads are judged.
#if defined(__SANITIZE_THREAD__)
constexpr const char* kPlatform = "offscreen";
#else
constexpr const char* kPlatform = "xcb";
#endif

// zolt-relaysim serving `fixture` on TCP; its port, or 0 when it did not start.
uint16_t StartRelay(QProcess& relay, const char* fixture)
{
    relay.start(ZOLT_RELAYSIM_PROGRAM,
                {"--device", QString(ZOLT_SIM_DEVICES_DIR) + "/" + fixture, "--tcp", "0"});
    if (!relay.waitForStarted(10000))
        return 0;
    while (!relay.canReadLine() && relay.waitForReadyRead(10000)) {
    }
    const QRegularExpressionMatch tcp =
        QRegularExpression("^tcp 127\\.0\\.0\\.1:(\\d+)$").match(QString::fromLatin1(relay.readLine()).trimmed());
    return tcp.hasMatch() ? static_cast<uint16_t>(tcp.captured(1).toUInt()) : 0;
}

void StopRelay(QProcess& relay)
{
    relay.write("stop\n");
    if (!relay.waitForFinished(10000))
        relay.kill();
}

int GroupRowsTold(const QString& errors)
{
    const QRegularExpressionMatch m =
        QRegularExpression("Connected to the relay: (\\d+) groups in the group list").match(errors);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The folders a shipped relay puts the groups of its menu in (a group left out of the menu, such
// as the one a matrix group names for its items, is in none).
std::set<int> FoldersOf(const char* fixture)
{
    QFile file(QString(ZOLT_SIM_DEVICES_DIR) + "/" + fixture);
    std::set<int> folders;
    if (!file.open(QIODevice::ReadOnly))
        return folders;
    for (const QJsonValue value : QJsonDocument::fromJson(file.readAll()).object().value("groups").toArray()) {
        const QJsonObject group = value.toObject();
        if (group.value("menu").toBool(true))
            folders.insert(group.value("folder").toInt());
    }
    return folders;
}

} // namespace

TEST_F(ProgramConnectThreads, EveryFolderOfTheConnectedRelayIsReachedByItsButton)
{
    ASSERT_FALSE(s_display.isEmpty()) << "Xvfb (Debian package xvfb) is needed to start the program";
    const char* fixture = "station-large.json";
    const std::set<int> folders = FoldersOf(fixture);
    ASSERT_GT(folders.size(), 2u);
    QProcess relay;
    const uint16_t tcpPort = StartRelay(relay, fixture);
    ASSERT_NE(tcpPort, 0) << relay.readAllStandardError().toStdString();
    ASSERT_TRUE(WriteFile(Profile(), "[Settings]\nEnableFolderView=1\n"));
    const QString shot = ScreenshotPath("folders.png");
    const Run run = Start({},
                          {{"ZOLT_CONNECT_AT_START", "1"}, {"ZOLT_CONNECT_PASSWORD", "2222"},
                           {"ZOLT_VISIT_FOLDERS", "1"}, {"ZOLT_SCREENSHOT", shot}, {"QT_QPA_PLATFORM", kPlatform}},
                          {"-ip127.0.0.1", "-port" + QString::number(tcpPort)});
    StopRelay(relay);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Its click shows the folder's own groups in the list.
    for (const int folder : folders) {
        const QRegularExpression told(QString("Folder %1: [1-9][0-9]* groups in folder %1\n").arg(folder));
        EXPECT_TRUE(run.errors.contains(told)) << folder << "\n" << run.errors.toStdString();
    }
    EXPECT_FALSE(run.errors.contains("its button is disabled")) << run.errors.toStdString();
    EXPECT_FALSE(QImage(shot).isNull());
}

TEST_F(ProgramConnectThreads, ConnectsAtStartThroughTheProfileOrTheCommandLineAndShowsTheModel)
{
    ASSERT_FALSE(s_display.isEmpty()) << "Xvfb (Debian package xvfb) is needed to start the program";
    struct Case {
        const char* fixture;
        bool portOnCommandLine;  // else in the profile
        const char* screenshot;
    };
    // The large relay's groups have folders: the caption pane shows its folder buttons.
    const Case cases[] = {{"feeder-815.json", false, "connected-by-profile.png"},
                          {"station-large.json", true, "connected.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        QProcess relay;
        const uint16_t tcpPort = StartRelay(relay, c.fixture);
        ASSERT_NE(tcpPort, 0) << relay.readAllStandardError().toStdString();
        const QByteArray port = QByteArray::number(tcpPort);
        // Without the command line's port the profile's would lead nowhere: no serial relay, and
        // nothing on TCP port 1.
        const QByteArray communication = c.portOnCommandLine
                                             ? "Port=COM1\nNetAddr=127.0.0.1\nNetPort=1\n"
                                             : "Port=Network\nNetAddr=127.0.0.1\nNetPort=" + port + "\n";
        ASSERT_TRUE(WriteFile(Profile(), "[Communication]\n" + communication + "[Settings]\nEnableFolderView=1\n"));
        const QStringList arguments =
            c.portOnCommandLine ? QStringList{"-ip127.0.0.1", "-port" + QString::fromLatin1(port)} : QStringList{};

        const QString shot = ScreenshotPath(c.screenshot);
        const Run run = Start({},
                              {{"ZOLT_CONNECT_AT_START", "1"}, {"ZOLT_CONNECT_PASSWORD", "2222"},
                               {"ZOLT_SCREENSHOT", shot}, {"QT_QPA_PLATFORM", kPlatform}},
                              arguments);
        StopRelay(relay);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_GT(GroupRowsTold(run.errors), 1) << run.errors.toStdString();
        QImage image(shot);
        ASSERT_FALSE(image.isNull());
        // Drawn panes: the group list's and the page's texts and boxes, the caption's lines.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 50)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8);
    }
}
