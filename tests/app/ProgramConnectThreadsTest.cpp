// The built program connecting at start to a simulated relay on 127.0.0.1 (ZOLT_CONNECT_AT_START,
// the Device Setup dialog answered with the configurator's password), as the demo runs it: the
// port comes from the profile the program chose or from its command line; the window is saved as
// a picture once the model is read.

#include "ProgramUnderXvfb.h"

#include "device/DeviceFixture.h"
#include "Simulator.h"

#include <QColor>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

using ProgramConnectThreads = ProgramUnderXvfb;

int GroupRowsTold(const QString& errors)
{
    const QRegularExpressionMatch m =
        QRegularExpression("Connected to the relay: (\\d+) groups in the group list").match(errors);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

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
        std::string error;
        auto device = sim::LoadDeviceFixture(QString(ZOLT_SIM_DEVICES_DIR) + "/" + c.fixture, error);
        ASSERT_TRUE(device.has_value()) << error;
        sim::CSimulator relay(std::move(*device));
        ASSERT_TRUE(relay.StartTcp(0));
        const QByteArray port = QByteArray::number(relay.TcpPort());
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
                               {"ZOLT_SCREENSHOT", shot}},
                              arguments);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_GT(GroupRowsTold(run.errors), 1) << run.errors.toStdString();
        const std::vector<std::string> commands = relay.Transcript().Commands();
        EXPECT_TRUE(std::any_of(commands.begin(), commands.end(),
                                [](const std::string& s) { return s.starts_with("g MenuRoot"); }))
            << "the menu came from this relay";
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
