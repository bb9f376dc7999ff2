// The communication settings holder: its profile values, getters and the dialog's rules.

#include "comm/CommSettings.h"

#include "CommSettingsFixture.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

using CommSettings = CommSettingsFixture;

// Runs twice over one profile: a holder built on the empty profile gives the defaults and saves
// them, then three keys are overwritten and a second holder must read them. The inner block ends
// the first holder's life before the profile is edited, so the later checks cannot be met by
// values it still keeps.
TEST_F(CommSettings, ValuesComeFromTheProfileAndGoBackWhole)
{
    {
        CCommSettings defaults(ports);
        EXPECT_EQ(defaults.GetPortName(), "COM1");
        EXPECT_EQ(defaults.GetSpeed(), 38400);
        EXPECT_EQ(defaults.GetNetAddress(), "192.168.0.1");
        // The profile holds this time-out and the message time-out in seconds while the getters
        // give milliseconds, so 10000 here is ten seconds.
        EXPECT_EQ(defaults.GetSilenceTimeout(), 10000u);
        EXPECT_EQ(defaults.GetMessageTimeout(), 100000u);
        EXPECT_EQ(defaults.Settings().modemInit, "ATx3");
        EXPECT_EQ(defaults.Settings().dirMode, 1);
        defaults.SaveSettings();
    }
    // Counts every key that a save writes to the section, so a setting added to or taken from the
    // saved set has to change this number too.
    EXPECT_EQ(profile->Keys("Communication").size(), 23);

    profile->WriteString("Communication", "Port", "Network");
    profile->WriteString("Communication", "NetPort", "telnet");
    profile->WriteInt("Communication", "SpaBusMode", 1);
    CCommSettings settings(ports);
    EXPECT_EQ(settings.GetPortName(), "Network");
    std::string netPort;
    // The getter fills the string and returns its length, 6 for "telnet".
    EXPECT_EQ(settings.GetNetPort(netPort), 6u);
    EXPECT_EQ(netPort, "telnet");
    EXPECT_EQ(settings.Settings().spaBusMode, 1);
}

// Each case writes the three keys first and then builds its own holder, so a value mended in one
// case cannot reach the next.
TEST_F(CommSettings, GettersMendTimeoutsThatCannotWork)
{
    struct Case {
        const char* response;
        uint32_t responseMs;
        const char* seconds;
        uint32_t secondsMs;
    };
    // The response time-out is in milliseconds: 100 is still kept, while 99 and an empty text fall
    // back to the default 8000. The other two are in seconds: 1 becomes 1000 ms, but 0 and an
    // empty text become 500 ms, not their defaults.
    const Case cases[] = {
        {"8000", 8000, "10", 10000}, {"100", 100, "1", 1000}, {"99", 8000, "0", 500}, {"", 8000, "", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        profile->WriteString("Communication", "ResponseTimeout", c.response);
        profile->WriteString("Communication", "SilenceTimeout", c.seconds);
        profile->WriteString("Communication", "MsgTimeout", c.seconds);
        CCommSettings settings(ports);
        EXPECT_EQ(settings.GetResponseTimeout(), c.responseMs);
        EXPECT_EQ(settings.GetSilenceTimeout(), c.secondsMs);
        EXPECT_EQ(settings.GetMessageTimeout(), c.secondsMs);
        // A mended response time-out is written back at once.
        EXPECT_EQ(profile->GetString("Communication", "ResponseTimeout").toUInt(), c.responseMs);
    }
}

TEST_F(CommSettings, SpaAddressAndNetAddressSetters)
{
    CCommSettings settings(ports);
    settings.SetSpaAddress(12);
    EXPECT_EQ(settings.Settings().spaBusMode, 1);
    EXPECT_EQ(settings.GetSpaAddress(), "12");
    // An address that is not accepted switches SPA-bus mode off and leaves the last good address,
    // so "12" survives the 900. The 0 after it must not switch the mode on again.
    settings.SetSpaAddress(900);
    EXPECT_EQ(settings.Settings().spaBusMode, 0);
    EXPECT_EQ(settings.GetSpaAddress(), "12");
    settings.SetSpaAddress(0);
    EXPECT_EQ(settings.Settings().spaBusMode, 0);
    settings.SetNetAddress(10, 0, 0, 42);
    EXPECT_EQ(settings.GetNetAddress(), "10.0.0.42");
}

// A plain TEST without the fixture, because ControlsFor is static and works from its arguments
// alone, with no profile or port table.
TEST(CommSettingsControls, NetworkDisablesTheSerialControlsAndModemSpaAndDisconnectTheirOwn)
{
    struct Case {
        const char* port;
        bool modem, spa, disconnect;
        CCommSettings::ControlStates states;
    };
    // The third case asks for the modem over the network and must not get it, as the modem hangs
    // on a serial port. The fifth asks for SPA-bus over the network and does get it. States left
    // out of an initializer are expected at their default.
    const Case cases[] = {
        {"COM1", false, false, false, {.network = false, .serial = true}},
        {"COM1", true, false, false, {.network = false, .serial = true, .modem = true}},
        {"Network", true, false, false, {.network = true, .serial = false, .modem = false}},
        {"COM3", false, true, true, {.serial = true, .spaBus = true, .disconnectMinutes = true}},
        {"Network", false, true, false, {.network = true, .spaBus = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + (c.modem ? " modem" : "") + (c.spa ? " spa" : ""));
        const auto s = CCommSettings::ControlsFor(c.port, c.modem, c.spa, c.disconnect);
        EXPECT_EQ(s.network, c.states.network);
        EXPECT_EQ(s.serial, c.states.serial);
        EXPECT_EQ(s.modem, c.states.modem);
        EXPECT_EQ(s.spaBus, c.states.spaBus);
        EXPECT_EQ(s.disconnectMinutes, c.states.disconnectMinutes);
    }
}

TEST_F(CommSettings, ModemMultipliesTheResponseTimeoutInWholeNumbers)
{
    CCommSettings settings(ports);
    // Switching the modem on multiplies the time-out by five, 8000 to 40000, and switching it off
    // divides by five again.
    settings.UseModem(true);
    EXPECT_EQ(settings.Settings().responseTimeout, "40000");
    EXPECT_EQ(settings.Settings().enableModem, 1);
    settings.UseModem(false);
    EXPECT_EQ(settings.Settings().responseTimeout, "8000");
    EXPECT_EQ(settings.Settings().enableModem, 0);
    // The modem is already off in these values, yet UseModem(false) still divides: the call scales
    // whatever time-out it finds, whatever the state before. 8004 / 5 is 1600.8, and the fraction
    // is cut to give 1600.
    CCommSettings::Values odd = settings.Settings();
    odd.responseTimeout = "8004";
    settings.SetValues(odd);
    settings.UseModem(false);
    EXPECT_EQ(settings.Settings().responseTimeout, "1600");
}

TEST_F(CommSettings, RestoreDefaultsKeepsModemSpaAddressAndDisconnect)
{
    profile->WriteString("Communication", "Port", "COM3");
    profile->WriteString("Communication", "PhoneNum", "555");
    profile->WriteString("Communication", "SpaAddr", "7");
    profile->WriteInt("Communication", "SpaBusMode", 1);
    profile->WriteInt("Communication", "EnableDisConTimeout", 1);
    // The default is 1, so a 0 in the profile lets the check below tell a restored value from one
    // that was merely kept.
    profile->WriteInt("Communication", "DirMode", 0);
    profile->WriteInt("Communication", "EnableModem", 1);
    profile->WriteString("Communication", "ResponseTimeout", "40000");
    CCommSettings settings(ports);
    settings.RestoreDefaults();
    const auto& v = settings.Settings();
    EXPECT_EQ(v.port, "COM1");
    EXPECT_EQ(v.spaBusMode, 0);
    EXPECT_EQ(v.dirMode, 1);
    // The plain default comes back, not the fivefold value, although the modem itself stays
    // enabled.
    EXPECT_EQ(v.responseTimeout, "8000");
    EXPECT_EQ(v.phoneNum, "555");
    EXPECT_EQ(v.enableModem, 1);
    EXPECT_EQ(v.spaAddr, "7");
    EXPECT_EQ(v.enableDisConTimeout, 1);
}

TEST_F(CommSettings, PortListRefillsForANewPortAnEmptyChoiceAndAfterFifteenSeconds)
{
    CCommSettings settings(ports);
    // The fixture's numbers 1 and 3 become COM1 and COM3, and Network follows the serial ports.
    // This first fill is also the list that the refreshes below are compared with.
    EXPECT_EQ(settings.FillPortList(), (std::vector<QString>{"COM1", "COM3", "Network"}));
    // Nothing new, a choice made, the list fresh: nothing to do.
    EXPECT_FALSE(settings.RefreshPortList(QString("COM1"), true).has_value());
    // Nothing chosen: refilled only with auto selection, which takes the highest serial port.
    EXPECT_FALSE(settings.RefreshPortList(std::nullopt, false).has_value());
    auto refill = settings.RefreshPortList(std::nullopt, true);
    ASSERT_TRUE(refill.has_value());
    EXPECT_EQ(refill->select, QString("COM3"));

    // A newly plugged port is chosen with auto selection; without it the choice stays.
    present = {1, 3, 104};
    // The fixture's scan reads the vector at each call, and the test does not scan here itself, so
    // the refresh has to notice port 104 on its own.
    refill = settings.RefreshPortList(QString("COM1"), true);
    ASSERT_TRUE(refill.has_value());
    EXPECT_EQ(refill->ports, (std::vector<QString>{"COM1", "COM3", "COM104", "Network"}));
    EXPECT_EQ(refill->select, QString("COM104"));
    present = {1, 3, 104, 105};
    refill = settings.RefreshPortList(QString("COM1"), false);
    ASSERT_TRUE(refill.has_value());
    EXPECT_EQ(refill->select, QString("COM1"));

    // A vanished port goes from the list at the refill after fifteen seconds.
    present = {1};
    ports.ScanSerialPorts();
    // The scan no longer finds COM3, COM104 and COM105, but a port that has gone does not cause a
    // refill by itself; only the age of the list does.
    EXPECT_FALSE(settings.RefreshPortList(QString("COM1"), false).has_value());
    // Moves the program's clock ahead instead of waiting, by just the time after which the list
    // counts as old.
    platform::SetTickCount(platform::TickCount() + CCommSettings::kRefillAfterMs);
    refill = settings.RefreshPortList(QString("COM1"), false);
    ASSERT_TRUE(refill.has_value());
    EXPECT_EQ(refill->ports, (std::vector<QString>{"COM1", "Network"}));
    EXPECT_EQ(refill->select, QString("COM1"));

    // With no serial port at all, auto selection has nothing to choose.
    present = {};
    ports.ScanSerialPorts();
    // No more time has to pass here: an empty choice with auto selection is enough for a refill.
    // Network is never picked automatically, so the selection stays empty.
    refill = settings.RefreshPortList(std::nullopt, true);
    ASSERT_TRUE(refill.has_value());
    EXPECT_EQ(refill->ports, (std::vector<QString>{"Network"}));
    EXPECT_FALSE(refill->select.has_value());
}

} // namespace
