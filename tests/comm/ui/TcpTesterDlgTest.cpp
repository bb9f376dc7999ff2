// The TCP/IP connection tester's dialog: its edits follow the tester, Start runs it, and closing
// the window during the test ends the test first.

#include "TcpTesterFixture.h"

#include "comm/ui/TcpTesterDlg.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// Checks the dialog on top of a tester that does the actual work. The dialog copies the tester's
// fields into its edits, passes the typed address back and starts the run. `testerHost` stands in
// for the question to the user: it records what was asked, gives a preset answer and can run code
// while the question is open.
class TcpTesterDlgThreads : public TcpTesterFixture {
protected:
    QString Text(int id) const { return static_cast<QLineEdit*>(dlg.Control(id))->text(); }
    bool Enabled(int id) const { return dlg.Control(id)->isEnabled(); }

    // The tester belongs to the base fixture, so it exists before the dialog that refers to it.
    CTcpTesterDlg dlg{tester};
};

TEST_F(TcpTesterDlgThreads, EditsShowTheTestersFieldsAndStartRunsIt)
{
    dlg.OnInitDialog();
    EXPECT_EQ(Text(CTcpTesterDlg::kIdAddress), "127.0.0.1");
    EXPECT_FALSE(Enabled(CTcpTesterDlg::kIdTelnetResult));
    EXPECT_FALSE(Enabled(CTcpTesterDlg::kIdDeviceInfo));

    StartRelay({"SPA", "None"});
    static_cast<QAbstractButton*>(dlg.Control(CTcpTesterDlg::kIdStart))->click();
    EXPECT_EQ(testerHost.asked.size(), 1u);
    EXPECT_EQ(Text(CTcpTesterDlg::kIdTelnetResult), "OK");
    EXPECT_EQ(Text(CTcpTesterDlg::kIdModbusResult), "OK");
    EXPECT_EQ(Text(CTcpTesterDlg::kIdCounterResult), "OK");
    EXPECT_EQ(Text(CTcpTesterDlg::kIdDeviceInfo), "ZOLT 812, sn:812-004711, sw:V6.2.1");
    // The measured times differ from run to run, so the edit is compared with the tester's own
    // text.
    EXPECT_EQ(Text(CTcpTesterDlg::kIdDeviceResponse), tester.State(CTcpTester::kDeviceResponse).text);
    for (int id : {CTcpTesterDlg::kIdAddress, CTcpTesterDlg::kIdTelnetResult, CTcpTesterDlg::kIdModbusResult,
                   CTcpTesterDlg::kIdCounterResult})
        EXPECT_TRUE(Enabled(id)) << id;
    // The two information edits stay disabled even when filled, unlike those of the test steps.
    EXPECT_FALSE(Enabled(CTcpTesterDlg::kIdDeviceInfo));
    EXPECT_FALSE(Enabled(CTcpTesterDlg::kIdDeviceResponse));
}

TEST_F(TcpTesterDlgThreads, TheTypedAddressIsTheOneTested)
{
    // The stored address is emptied before the dialog loads it, so only the typed one can lead to
    // the relay.
    profile->WriteString("Settings", "TcpTesterAddress", "");
    dlg.OnInitDialog();
    EXPECT_EQ(Text(CTcpTesterDlg::kIdAddress), "");
    static_cast<QLineEdit*>(dlg.Control(CTcpTesterDlg::kIdAddress))->setText("127.0.0.1");
    StartRelay();
    testerHost.answer = kResultNo;
    dlg.OnStart();
    // The device information is read before the question, so it is there although the answer No
    // makes the step fail. That is enough to show which address was used.
    EXPECT_EQ(Text(CTcpTesterDlg::kIdDeviceInfo), "ZOLT 812, sn:812-004711, sw:V6.2.1");
    EXPECT_EQ(Text(CTcpTesterDlg::kIdTelnetResult), "FAILED !");
}

// The test pumps while it waits, so Start and the close box stay live meanwhile.
TEST_F(TcpTesterDlgThreads, StartAgainIsIgnoredAndClosingEndsTheRunningTestFirst)
{
    StartRelay();
    QString whileAsked;
    testerHost.whileAsked = [&] {
        dlg.OnStart();  // a second test inside the first would have started over
        whileAsked = Text(CTcpTesterDlg::kIdTelnetResult);
        EXPECT_TRUE(tester.IsRunning());
        // Closing while the test runs does not hide the window at once; it stays visible until the
        // test has ended.
        dlg.reject();
        EXPECT_TRUE(dlg.isVisible());
    };
    dlg.OnInitDialog();
    dlg.show();
    dlg.OnStart();
    // The progress text still belongs to the first run, so the second OnStart did not touch it.
    EXPECT_EQ(whileAsked, "Testing 5/5 ...");
    EXPECT_EQ(testerHost.asked.size(), 1u);
    EXPECT_FALSE(tester.IsRunning());
    // OnStart returns after the first test has unwound, and by then the delayed close has been
    // carried out.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Text(CTcpTesterDlg::kIdTelnetResult), "FAILED !");
    // The test ended before it changed the address item or sent a Modbus request.
    EXPECT_EQ(Value("ModBusTargetAddr"), "247");
    EXPECT_EQ(modbus->Requests(), 0);
}

} // namespace
