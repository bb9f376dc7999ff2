// The frame's client made with the first document: the communication settings come from the
// profile the program chose, then the command line's port options change them.

#include "app/document/DocumentServices.h"
#include "app/frame/MainFrame.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "comm/CommSettings.h"
#include "platform/Profile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Checks when the frame takes its communication settings from the profile, how the command line
// changes them and that they survive closing the window. The fixture fills a profile file but does
// not make it the current one; tests that need it do so themselves, because the moment matters.
// OnCreateClient is the step that reads the profile and applies the options, so the profile and
// the application must be set before it.
class FrameCreation : public ::testing::Test {
protected:
    FrameCreation()
    {
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        profile->WriteString("Communication", "Port", "COM5");
        profile->WriteString("Communication", "Speed", "19200");
        profile->WriteString("Communication", "NetAddr", "192.168.4.4");
        profile->WriteString("Communication", "NetPort", "4001");
    }
    // The current profile is a plain pointer to the member below, so it is cleared before the
    // members are destroyed.
    ~FrameCreation() override { platform::CProfile::SetCurrent(nullptr); }

    // Declared before the profile so that the folder outlives the object that uses a file in it.
    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
    CMorvex3Doc document;
};

} // namespace

TEST_F(FrameCreation, TheProfileChosenAfterTheFrameWasBuiltGivesItsSettings)
{
    CMainFrame frame(document);  // built before the program has a profile, as at start-up
    CMorvex3App app(temp.File("bin/Zoltcfg"), {});
    frame.SetApplication(&app);
    // The frame's own default: neither setting the application nor building the frame has read a
    // profile.
    ASSERT_EQ(frame.CommSettings().GetPortName(), "COM1");
    platform::CProfile::SetCurrent(profile.get());

    // Made with the first File New only, and only once.
    CDocumentServices services(document, [] { return false; });
    int made = 0;
    // The frame's client is made inside FileNew through this callback, by which time the profile
    // is current.
    services.SetFrameCreation([&] {
        ++made;
        frame.OnCreateClient();
    });
    ASSERT_TRUE(services.FileNew());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(frame.CommSettings().GetPortName(), "COM5");
    EXPECT_EQ(frame.CommSettings().GetSpeed(), 19200);
    // The profile still says COM5, so a second reading of it would show up as COM5 in place of
    // COM2.
    frame.CommSettings().SetPortName("COM2");
    ASSERT_TRUE(services.FileNew());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(frame.CommSettings().GetPortName(), "COM2") << "a later File New leaves the settings alone";
}

TEST_F(FrameCreation, TheSettingsChangedWhileTheProgramRanAreKeptWhenTheWindowCloses)
{
    platform::CProfile::SetCurrent(profile.get());
    {
        // This frame is closed and destroyed before the next is built, so the new values reach the
        // next one through the profile.
        CMainFrame frame(document);
        frame.OnCreateClient();
        frame.CommSettings().SetPortName("Network");
        frame.CommSettings().SetNetPort("4100");
        frame.DestroyWindow();
    }
    CMainFrame next(document);
    next.OnCreateClient();
    EXPECT_EQ(next.CommSettings().GetPortName(), "Network");
    EXPECT_EQ(next.CommSettings().Settings().netPort, "4100");
    EXPECT_EQ(next.CommSettings().GetSpeed(), 19200) << "what was not changed stays";
}

TEST_F(FrameCreation, TheCommandLinesPortOptionsChangeTheSettings)
{
    platform::CProfile::SetCurrent(profile.get());
    struct Case {
        QStringList arguments;
        const char* port;
        int speed;
        // Compared with IsPortFromCommandLine, but it follows the rate: true for an accepted -br,
        // false for -COM3 without one.
        bool fixedRate;
        const char* address;
        // An -ip with its address attached and no -port gives 23, not the profile's 4001. That
        // holds even in the last case, where -COM3 keeps the serial port selected.
        const char* tcpPort;
    };
    const Case cases[] = {
        {{}, "COM5", 19200, false, "192.168.4.4", "4001"},
        {{"-br9600"}, "COM5", 9600, true, "192.168.4.4", "4001"},
        {{"-COM4", "-br", "115200"}, "COM4", 115200, true, "192.168.4.4", "4001"},
        // Out of range: the profile's rate stays and is searched for after a restart.
        {{"-br1199"}, "COM5", 19200, false, "192.168.4.4", "4001"},
        {{"relay.zf2", "-ip10.0.0.5"}, "Network", 19200, false, "10.0.0.5", "23"},
        {{"-ip10.0.0.5", "-port1023"}, "Network", 19200, false, "10.0.0.5", "1023"},
        // A blank after -ip: the network port, but neither address nor TCP port changes.
        {{"-ip", "10.0.0.5", "-port1023"}, "Network", 19200, false, "192.168.4.4", "4001"},
        {{"-COM3", "-ip10.0.0.5"}, "COM3", 19200, false, "10.0.0.5", "23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // A new frame for each case, and no choice carries over: the fourth case expects COM5
        // again after the third chose COM4.
        CMainFrame frame(document);
        CMorvex3App app(temp.File("bin/Zoltcfg"), c.arguments);
        // The arguments reach the frame through the application, so this must come before
        // OnCreateClient.
        frame.SetApplication(&app);
        frame.OnCreateClient();
        const CCommSettings::Values& v = frame.CommSettings().Settings();
        EXPECT_EQ(v.port, c.port);
        EXPECT_EQ(frame.CommSettings().GetSpeed(), c.speed);
        EXPECT_EQ(frame.Connection().IsPortFromCommandLine(), c.fixedRate);
        EXPECT_EQ(v.netAddr, c.address);
        EXPECT_EQ(v.netPort, c.tcpPort);
        // The application is declared after the frame and destroyed before it, so the frame must
        // let go of it first.
        frame.SetApplication(nullptr);
    }
}

TEST_F(FrameCreation, TheIec103SwitchChoosesTheTunnelPort)
{
    for (const bool tunnel : {false, true}) {
        CMainFrame frame(document);
        CMorvex3App app(temp.File("bin/Zoltcfg"), tunnel ? QStringList{"-103"} : QStringList{});
        frame.SetApplication(&app);
        frame.OnCreateClient();
        CComPort* expected = tunnel ? static_cast<CComPort*>(&document.Iec103Port()) : &document.SerialPort();
        // The same port name is asked for in both rounds, so only the switch can change which port
        // object comes back.
        EXPECT_EQ(frame.Connection().SelectActivePort("COM1"), expected) << tunnel;
        frame.SetApplication(nullptr);
    }
}
