// The communication settings: their profile values, getters and the dialog's rules.

#include "comm/ui/CommSettingsDlg.h"

#include "common/PortPresenceTable.h"
#include "platform/Profile.h"

#include "TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

class CommSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        platform::CProfile::SetCurrent(profile.get());
        ports.ScanSerialPorts();
    }
    void TearDown() override { platform::CProfile::SetCurrent(nullptr); }

    template <class W>
    W* Get(CCommSettingsDlg& dlg, int id)
    {
        W* widget = qobject_cast<W*>(dlg.Control(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }

    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
    std::vector<int> present{1, 3};
    CPortPresenceTable ports{[this] { return std::optional<std::vector<int>>(present); }};
};

TEST_F(CommSettings, ValuesComeFromTheProfileAndGoBackWhole)
{
    {
        CCommSettingsDlg defaults(ports);
        EXPECT_EQ(defaults.GetPortName(), "COM1");
        EXPECT_EQ(defaults.GetSpeed(), 38400);
        EXPECT_EQ(defaults.GetNetAddress(), "192.168.0.1");
        EXPECT_EQ(defaults.GetSilenceTimeout(), 10000u);
        EXPECT_EQ(defaults.GetMessageTimeout(), 100000u);
        EXPECT_EQ(defaults.Settings().modemInit, "ATx3");
        EXPECT_EQ(defaults.Settings().dirMode, 1);
        defaults.SaveSettings();
    }
    EXPECT_EQ(profile->Keys("Communication").size(), 23);

    profile->WriteString("Communication", "Port", "Network");
    profile->WriteString("Communication", "NetPort", "telnet");
    profile->WriteInt("Communication", "SpaBusMode", 1);
    CCommSettingsDlg dlg(ports);
    EXPECT_EQ(dlg.GetPortName(), "Network");
    std::string netPort;
    EXPECT_EQ(dlg.GetNetPort(netPort), 6u);
    EXPECT_EQ(netPort, "telnet");
    EXPECT_EQ(dlg.Settings().spaBusMode, 1);
}

TEST_F(CommSettings, GettersMendTimeoutsThatCannotWork)
{
    struct Case {
        const char* response;
        uint32_t responseMs;
        const char* seconds;
        uint32_t secondsMs;
    };
    const Case cases[] = {
        {"8000", 8000, "10", 10000}, {"100", 100, "1", 1000}, {"99", 8000, "0", 500}, {"", 8000, "", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        profile->WriteString("Communication", "ResponseTimeout", c.response);
        profile->WriteString("Communication", "SilenceTimeout", c.seconds);
        profile->WriteString("Communication", "MsgTimeout", c.seconds);
        CCommSettingsDlg dlg(ports);
        EXPECT_EQ(dlg.GetResponseTimeout(), c.responseMs);
        EXPECT_EQ(dlg.GetSilenceTimeout(), c.secondsMs);
        EXPECT_EQ(dlg.GetMessageTimeout(), c.secondsMs);
        // A mended response time-out is written back at once.
        EXPECT_EQ(profile->GetString("Communication", "ResponseTimeout").toUInt(), c.responseMs);
    }
}

TEST_F(CommSettings, SpaAddressAndNetAddressSetters)
{
    CCommSettingsDlg dlg(ports);
    dlg.SetSpaAddress(12);
    EXPECT_EQ(dlg.Settings().spaBusMode, 1);
    EXPECT_EQ(dlg.GetSpaAddress(), "12");
    dlg.SetSpaAddress(900);
    EXPECT_EQ(dlg.Settings().spaBusMode, 0);
    EXPECT_EQ(dlg.GetSpaAddress(), "12");
    dlg.SetSpaAddress(0);
    EXPECT_EQ(dlg.Settings().spaBusMode, 0);
    dlg.SetNetAddress(10, 0, 0, 42);
    EXPECT_EQ(dlg.GetNetAddress(), "10.0.0.42");
}

TEST_F(CommSettings, NetworkDisablesTheSerialControls)
{
    CCommSettingsDlg dlg(ports);
    dlg.OnInitDialog();
    auto* port = Get<QComboBox>(dlg, 1001);
    EXPECT_EQ(port->count(), 3);  // COM1, COM3, Network
    EXPECT_EQ(port->itemText(1), "COM3");
    auto* autoPort = Get<QCheckBox>(dlg, 1094);
    autoPort->setChecked(true);
    EXPECT_FALSE(Get<QLineEdit>(dlg, 1049)->isEnabled());

    port->setCurrentText("Network");
    EXPECT_FALSE(autoPort->isChecked());
    EXPECT_FALSE(autoPort->isEnabled());
    EXPECT_FALSE(Get<QComboBox>(dlg, 1002)->isEnabled());
    EXPECT_FALSE(Get<QCheckBox>(dlg, 1088)->isEnabled());
    EXPECT_FALSE(Get<QLineEdit>(dlg, 1051)->isEnabled());
    EXPECT_TRUE(Get<QLineEdit>(dlg, 1049)->isEnabled());

    // The SPA-bus address only with SPA-bus mode.
    EXPECT_FALSE(Get<QLineEdit>(dlg, 1050)->isEnabled());
    Get<QCheckBox>(dlg, 1087)->setChecked(true);
    EXPECT_TRUE(Get<QLineEdit>(dlg, 1050)->isEnabled());
    EXPECT_TRUE(Get<QCheckBox>(dlg, 1092)->isEnabled());
}

TEST_F(CommSettings, ModemMultipliesTheResponseTimeout)
{
    CCommSettingsDlg dlg(ports);
    dlg.OnInitDialog();
    auto* modem = Get<QCheckBox>(dlg, 1088);
    auto* response = Get<QLineEdit>(dlg, 1008);
    modem->click();
    EXPECT_EQ(response->text(), "40000");
    EXPECT_TRUE(Get<QLineEdit>(dlg, 1052)->isEnabled());
    modem->click();
    EXPECT_EQ(response->text(), "8000");
    EXPECT_FALSE(Get<QLineEdit>(dlg, 1052)->isEnabled());
}

TEST_F(CommSettings, ApplyTakesTheControlsCancelDoesNot)
{
    CCommSettingsDlg dlg(ports);
    dlg.OnInitDialog();
    Get<QLineEdit>(dlg, 1052)->setText("0401234567");
    Get<QPushButton>(dlg, 2)->click();
    EXPECT_EQ(dlg.Settings().phoneNum, "132");
    dlg.OnInitDialog();
    Get<QLineEdit>(dlg, 1052)->setText("0401234567");
    Get<QComboBox>(dlg, 1001)->setCurrentText("COM3");
    Get<QPushButton>(dlg, 1)->click();
    EXPECT_EQ(dlg.Settings().phoneNum, "0401234567");
    EXPECT_EQ(dlg.GetPortName(), "COM3");
}

TEST_F(CommSettings, RestoreDefaultsKeepsModemSpaAddressAndDisconnect)
{
    profile->WriteString("Communication", "Port", "COM3");
    profile->WriteString("Communication", "PhoneNum", "555");
    profile->WriteString("Communication", "SpaAddr", "7");
    profile->WriteInt("Communication", "SpaBusMode", 1);
    profile->WriteInt("Communication", "EnableDisConTimeout", 1);
    profile->WriteInt("Communication", "DirMode", 0);
    CCommSettingsDlg dlg(ports);
    dlg.OnInitDialog();
    Get<QPushButton>(dlg, 1004)->click();
    Get<QPushButton>(dlg, 1)->click();
    const auto& v = dlg.Settings();
    EXPECT_EQ(v.port, "COM1");
    EXPECT_EQ(v.spaBusMode, 0);
    EXPECT_EQ(v.dirMode, 1);
    EXPECT_EQ(v.phoneNum, "555");
    EXPECT_EQ(v.spaAddr, "7");
    EXPECT_EQ(v.enableDisConTimeout, 1);
}

TEST_F(CommSettings, NewlyPluggedPortIsSelectedWithAutoPortSelection)
{
    CCommSettingsDlg dlg(ports);
    dlg.OnInitDialog();
    dlg.show();
    Get<QCheckBox>(dlg, 1094)->setChecked(true);
    present = {1, 3, 104};
    dlg.OnTimer();
    auto* port = Get<QComboBox>(dlg, 1001);
    EXPECT_EQ(port->currentText(), "COM104");
    EXPECT_EQ(port->count(), 4);

    // Without auto selection the previous choice stays.
    Get<QCheckBox>(dlg, 1094)->setChecked(false);
    port->setCurrentText("COM1");
    present = {1, 3, 104, 105};
    dlg.OnTimer();
    EXPECT_EQ(port->currentText(), "COM1");
    // A vanished port goes from the list at the next refill.
    present = {1};
    ports.ScanSerialPorts();
    dlg.FillPortList();
    EXPECT_EQ(port->count(), 2);
    dlg.hide();
}

TEST(PortPresenceTable, ScanKeepsNewPortsAndForgetsVanishedOnes)
{
    std::optional<std::vector<int>> now = std::vector<int>{2, 5};
    CPortPresenceTable table([&] { return now; });
    EXPECT_EQ(table.ScanSerialPorts(0), 5);
    EXPECT_TRUE(table.IsPresent(2));
    EXPECT_EQ(table.ScanSerialPorts(0), 0);
    now = std::vector<int>{2, 5, 9, 1024, 0};
    EXPECT_EQ(table.ScanSerialPorts(1), 0);  // mode 1 only forgets
    EXPECT_FALSE(table.IsPresent(9));
    std::string name;
    EXPECT_TRUE(table.GetNewSerialPort(name));
    EXPECT_EQ(name, "COM9");
    now = std::vector<int>{9};
    EXPECT_EQ(table.ScanSerialPorts(0), 0);
    EXPECT_EQ(table.PresentPorts(), std::vector<int>{9});
    // A list that cannot be read changes nothing.
    now = std::nullopt;
    EXPECT_FALSE(table.GetNewSerialPort(name));
    EXPECT_EQ(table.PresentPorts(), std::vector<int>{9});
}

} // namespace
