// "Select Device" over the device search: what it shows while and after searching, OK and the
// list's double click, and the close box during the search.

#include "DeviceSearchFixture.h"

#include "comm/ui/SelectDeviceDlg.h"
#include "platform/Pump.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>

namespace {

// Runs the device selection dialog over a device search whose port leads to simulated relays.
// MakeDialog creates the search and then the dialog that refers to it; the dialog's Search blocks
// until the search ends and fills the list with one text line for each device found. OK or a
// double click reads the port, speed and SPA address back out of the chosen line and puts them
// into the settings.
class SelectDeviceDlgThreads : public DeviceSearchFixture {
protected:
    QListWidget* List() const { return qobject_cast<QListWidget*>(dlg->Control(CSelectDeviceDlg::kListId)); }
    std::string Selected() const
    {
        // Qt keeps the current item apart from the selection, so both are checked. With no item,
        // or one that is current but not selected, the result is empty.
        const QListWidgetItem* item = List()->currentItem();
        return item != nullptr && item->isSelected() ? item->text().toStdString() : std::string();
    }
    void MakeDialog()
    {
        search = Search();
        dlg = std::make_unique<CSelectDeviceDlg>(*search);
    }

    // Declared before the dialog and so destroyed after it, because the dialog holds a reference
    // to the search.
    std::unique_ptr<CDeviceSearch> search;
    std::unique_ptr<CSelectDeviceDlg> dlg;
};

} // namespace

TEST_F(SelectDeviceDlgThreads, TheListShowsTheLinesFoundAndOkTakesTheSelectedOne)
{
    AddRelay(4, RelayAt(9600, "812-0004"));
    profile->WriteString("Communication", "Port", "COM4");
    MakeDialog();
    // There is nothing to choose before the search, so OK and the list start disabled.
    EXPECT_FALSE(dlg->Control(1)->isEnabled());
    EXPECT_FALSE(dlg->Control(CSelectDeviceDlg::kListId)->isEnabled());
    // The bar follows the search, the label names the port searched last.
    int steps = 0;
    // valueChanged comes only when the value really changes, so this counts the bar's visible
    // steps.
    QObject::connect(qobject_cast<QProgressBar*>(dlg->Control(CSelectDeviceDlg::kProgressId)),
                     &QProgressBar::valueChanged, [&steps] { ++steps; });
    dlg->Search();

    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(Selected(), "COM4 9600 ZOLT 812 (812-0004) North Bay 7");
    EXPECT_GT(steps, 20);
    // The search went on to the last port although the relay had been found on COM4.
    EXPECT_EQ(qobject_cast<QLabel*>(dlg->Control(CSelectDeviceDlg::kPortLabelId))->text(), "COM20");
    EXPECT_TRUE(dlg->Control(1)->isEnabled());
    EXPECT_TRUE(dlg->Control(2)->isEnabled());
    EXPECT_TRUE(dlg->Control(CSelectDeviceDlg::kListId)->isEnabled());
    EXPECT_TRUE(dlg->Control(CSelectDeviceDlg::kProgressId)->isHidden());
    EXPECT_TRUE(dlg->Control(CSelectDeviceDlg::kMessageId)->isHidden());
    EXPECT_EQ(dlg->Control(CSelectDeviceDlg::kListId)->y(), 13);

    // Another port is set first, so finding COM4 afterwards proves that OK wrote it.
    settings().SetPortName("COM9");
    dlg->OnOK();
    EXPECT_EQ(settings().GetPortName(), "COM4");
    EXPECT_EQ(settings().GetSpeed(), 9600);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(SelectDeviceDlgThreads, OkWithoutASelectionChangesNothingAndADoubleClickChooses)
{
    MakeDialog();
    settings().SetPortName("COM9");
    // The line is put in by hand without a search and no row is made current, so OK accepts the
    // dialog but has nothing to take over.
    List()->addItem("COM3 19200 SPA=12 ZOLT 812 (1) a b");
    dlg->OnOK();
    EXPECT_EQ(settings().GetPortName(), "COM9");
    EXPECT_EQ(dlg->result(), QDialog::Accepted);

    List()->setCurrentRow(0);
    // The signal is sent directly in place of a mouse event. From this line come the port COM3
    // and, out of "SPA=12", the address "12".
    Q_EMIT List()->itemDoubleClicked(List()->item(0));
    EXPECT_EQ(settings().GetPortName(), "COM3");
    EXPECT_EQ(settings().GetSpaAddress(), "12");
}

TEST_F(SelectDeviceDlgThreads, ClosingTheWindowStopsTheSearch)
{
    // A relay that answers only at 2400, the last rate: the close box comes during the first wait.
    AddRelay(3, RelayAt(2400, "812-0003"));
    MakeDialog();
    port.onOpen = [&] {
        // The zero timer puts the close off until events are next processed, so it arrives during
        // the search's wait and not inside the port's open call.
        if (port.opens.back().first == "COM3")
            QTimer::singleShot(0, dlg.get(), [&] { dlg->close(); });
    };
    // The search runs in this same thread, so Qt's events, and with them the timer above, get
    // their turn only when its waits pump them.
    platform::InstallPumpHook([] { QCoreApplication::processEvents(); });
    dlg->show();
    dlg->Search();
    platform::RemovePumpHook();

    EXPECT_EQ(List()->count(), 0);
    // Only the first rate was tried. The search would have needed to go on to 2400 to find the
    // relay.
    EXPECT_EQ(port.RatesOpened("COM3"), (std::vector<int32_t>{38400}));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}
