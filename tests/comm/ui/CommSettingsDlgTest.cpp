// The communication settings dialog over its holder: controls, Apply and Cancel, the timer.

#include "comm/ui/CommSettingsDlg.h"

#include "CommSettingsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Works the settings dialog through its control ids as a user would and checks the controls and
// the settings holder behind it. Each test builds a holder over the fixture's port list, puts a
// dialog on it and calls OnInitDialog before touching a control, since that call loads the
// controls. Button 1 takes the controls into the holder and button 2 drops them. Tests assign
// `present` to plug and unplug ports.
class CommSettingsDlg : public CommSettingsFixture {
protected:
    template <class W>
    W* Get(CCommSettingsDlg& dlg, int id)
    {
        // The cast gives null both for an unknown id and for a control of another class; the id
        // goes into the failure message.
        W* widget = qobject_cast<W*>(dlg.Control(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
};

TEST_F(CommSettingsDlg, NetworkDisablesTheSerialControls)
{
    CCommSettings settings(ports);
    CCommSettingsDlg dlg(settings);
    dlg.OnInitDialog();
    auto* port = Get<QComboBox>(dlg, 1001);
    EXPECT_EQ(port->count(), 3);  // COM1, COM3, Network
    EXPECT_EQ(port->itemText(1), "COM3");
    auto* autoPort = Get<QCheckBox>(dlg, 1094);
    // Auto selection is switched on first so that the change to Network has something to clear.
    autoPort->setChecked(true);
    EXPECT_FALSE(Get<QLineEdit>(dlg, 1049)->isEnabled());

    port->setCurrentText("Network");
    EXPECT_FALSE(autoPort->isChecked());
    EXPECT_FALSE(autoPort->isEnabled());
    EXPECT_FALSE(Get<QComboBox>(dlg, 1002)->isEnabled());
    EXPECT_FALSE(Get<QCheckBox>(dlg, 1088)->isEnabled());
    EXPECT_FALSE(Get<QLineEdit>(dlg, 1051)->isEnabled());
    // This edit goes the opposite way to the serial controls and becomes usable with Network.
    EXPECT_TRUE(Get<QLineEdit>(dlg, 1049)->isEnabled());

    // The SPA-bus address only with SPA-bus mode.
    EXPECT_FALSE(Get<QLineEdit>(dlg, 1050)->isEnabled());
    Get<QCheckBox>(dlg, 1087)->setChecked(true);
    EXPECT_TRUE(Get<QLineEdit>(dlg, 1050)->isEnabled());
    EXPECT_TRUE(Get<QCheckBox>(dlg, 1092)->isEnabled());
}

TEST_F(CommSettingsDlg, EachTimeoutEditIsNamedByItsOwnLabel)
{
    CCommSettings settings(ports);
    CCommSettingsDlg dlg(settings);
    dlg.OnInitDialog();
    const QList<QLabel*> labels = dlg.findChildren<QLabel*>();
    const auto labelOf = [&](int id) {
        QWidget* edit = dlg.Control(id);
        // The label is found by its buddy link, not by its position or order. An edit that no
        // label points to gives an empty string, which matches none of the expected names.
        const auto found = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == edit; });
        return found == labels.end() ? QString() : (*found)->text();
    };
    struct Case {
        int id;
        const char* label;
    } const cases[] = {{1008, "Response:"}, {1187, "Silence:"}, {1009, "Message:"}};
    for (const Case& c : cases)
        EXPECT_EQ(labelOf(c.id), c.label) << c.id;
}

TEST_F(CommSettingsDlg, ModemMultipliesTheResponseTimeout)
{
    CCommSettings settings(ports);
    CCommSettingsDlg dlg(settings);
    dlg.OnInitDialog();
    auto* modem = Get<QCheckBox>(dlg, 1088);
    auto* response = Get<QLineEdit>(dlg, 1008);
    // click() acts like the user and sends the clicked signal as well as changing the check mark.
    modem->click();
    // The modem makes the timeout five times as long, 8000 * 5 = 40000, and switching it off
    // restores 8000 exactly. The phone number edit is enabled along with it.
    EXPECT_EQ(response->text(), "40000");
    EXPECT_TRUE(Get<QLineEdit>(dlg, 1052)->isEnabled());
    modem->click();
    EXPECT_EQ(response->text(), "8000");
    EXPECT_FALSE(Get<QLineEdit>(dlg, 1052)->isEnabled());
}

TEST_F(CommSettingsDlg, ApplyTakesTheControlsCancelDoesNot)
{
    CCommSettings settings(ports);
    CCommSettingsDlg dlg(settings);
    dlg.OnInitDialog();
    Get<QLineEdit>(dlg, 1052)->setText("0401234567");
    Get<QPushButton>(dlg, 2)->click();
    // The typed number was dropped and the holder still has its earlier one.
    EXPECT_EQ(settings.Settings().phoneNum, "132");
    // The same dialog is initialised again, which loads the controls afresh from the holder.
    dlg.OnInitDialog();
    Get<QLineEdit>(dlg, 1052)->setText("0401234567");
    Get<QComboBox>(dlg, 1001)->setCurrentText("COM3");
    Get<QPushButton>(dlg, 1)->click();
    EXPECT_EQ(settings.Settings().phoneNum, "0401234567");
    EXPECT_EQ(settings.GetPortName(), "COM3");
}

TEST_F(CommSettingsDlg, RestoreDefaultsShowsTheDefaultsAndStaysAfterCancel)
{
    // The stored values are written before the holder is built, so the dialog opens with them
    // instead of the defaults.
    profile->WriteString("Communication", "Port", "COM3");
    profile->WriteString("Communication", "PhoneNum", "555");
    profile->WriteInt("Communication", "SpaBusMode", 1);
    CCommSettings settings(ports);
    CCommSettingsDlg dlg(settings);
    dlg.OnInitDialog();
    EXPECT_EQ(Get<QComboBox>(dlg, 1001)->currentText(), "COM3");
    Get<QPushButton>(dlg, 1004)->click();
    EXPECT_EQ(Get<QComboBox>(dlg, 1001)->currentText(), "COM1");
    EXPECT_FALSE(Get<QCheckBox>(dlg, 1087)->isChecked());
    // The phone number is not among the values restored: the stored "555" stays while the port and
    // the SPA-bus mode go back.
    EXPECT_EQ(Get<QLineEdit>(dlg, 1052)->text(), "555");
    Get<QPushButton>(dlg, 2)->click();
    // Restoring had already reached the holder, so Cancel does not bring COM3 back.
    EXPECT_EQ(settings.GetPortName(), "COM1");
    EXPECT_EQ(settings.Settings().spaBusMode, 0);
}

TEST_F(CommSettingsDlg, NewlyPluggedPortIsSelectedWithAutoPortSelection)
{
    CCommSettings settings(ports);
    CCommSettingsDlg dlg(settings);
    dlg.OnInitDialog();
    dlg.show();
    Get<QCheckBox>(dlg, 1094)->setChecked(true);
    present = {1, 3, 104};
    dlg.OnTimer();
    auto* port = Get<QComboBox>(dlg, 1001);
    EXPECT_EQ(port->currentText(), "COM104");
    // COM1, COM3, COM104 and Network.
    EXPECT_EQ(port->count(), 4);

    // Without auto selection the previous choice stays.
    Get<QCheckBox>(dlg, 1094)->setChecked(false);
    // A choice is made by hand so that a further new port, COM105, could visibly displace it.
    port->setCurrentText("COM1");
    present = {1, 3, 104, 105};
    dlg.OnTimer();
    EXPECT_EQ(port->currentText(), "COM1");
    // A vanished port goes from the list at the next refill.
    present = {1};
    // The port list is scanned again before the refill, so the dialog sees that only COM1 is left.
    ports.ScanSerialPorts();
    dlg.FillPortList();
    // COM1 and Network remain.
    EXPECT_EQ(port->count(), 2);
    dlg.hide();
}

} // namespace
