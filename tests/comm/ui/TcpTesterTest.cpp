// The TCP/IP connection tester against the relay simulator and its Modbus/TCP server on 127.0.0.1.

#include "PortTestSupport.h"

#include "device/DeviceFixture.h"
#include "device/ModbusServer.h"
#include "Simulator.h"

#include "comm/AccessState.h"
#include "comm/ui/TcpTesterDlg.h"
#include "platform/ListenSocket.h"
#include "platform/TcpSocket.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <map>

namespace {

using sim::Fault;
using sim::FaultKind;

// Runs the connection tester's dialog against a simulated relay and its Modbus/TCP server on the
// loopback address. A RelayState is turned into a device description, StartRelay parses it, starts
// both servers on free ports and tells the dialog their numbers. Run then loads the dialog and
// starts the test, while a QuestionAnswerer presses a button in the message box that would
// otherwise block it. The outcome is read from the dialog's edits and from the relay's items,
// transcript and request count.
struct RelayState {
    const char* protocol = "SPA";
    const char* tcpProtocol = "None";
    // When false, the relay has none of the three TcpPort counters.
    bool tcpCounters = true;
};

std::string Relay(const RelayState& state)
{
    // The counters start with values other than zero, so a test can see whether they were cleared.
    // The raw string is broken off where the two protocol names are put in.
    std::string items = R"({"name": "DeviceType", "values": ["ZOLT 812"]},
        {"name": "SerNo", "values": ["812-004711"]},
        {"name": "PrgVersion", "values": ["V6.2.1"]},
        {"name": "NetRoot", "values": ["Net"]},
        {"name": "MenuRoot", "values": ["Main"]},
        {"name": "AccessLevel", "range": "ENUM USER OPERATOR CONFIGURATOR", "values": ["USER"]},
        {"name": "ModBusTargetAddr", "access": "R W", "values": ["247"]},
        {"name": "PrtclMsgCntr", "access": "R W", "values": ["17"]},
        {"name": "PrtclErrorCntr", "access": "R W", "values": ["3"]},
        {"name": "PrtclTimeoutCntr", "access": "R W", "values": ["2"]},
        {"name": "Protocol", "access": "R W", "values": [")" + std::string(state.protocol) + R"("]},
        {"name": "TcpProtocol", "access": "R W", "values": [")" + std::string(state.tcpProtocol) + R"("]})";
    // The added items begin with a comma because they continue the list above.
    if (state.tcpCounters)
        items += R"(, {"name": "TcpPortMsgCntr", "access": "R W", "values": ["9"]},
            {"name": "TcpPortErrorCntr", "access": "R W", "values": ["1"]},
            {"name": "TcpPortTimeoutCntr", "access": "R W", "values": ["1"]})";
    return R"({"identity": ["ZOLT 812"], "passwords": {"8531": 0, "4": 2}, "items": [)" + items + "]}";
}

const char* const kCounters[] = {"PrtclMsgCntr",   "PrtclErrorCntr",   "PrtclTimeoutCntr",
                                 "TcpPortMsgCntr", "TcpPortErrorCntr", "TcpPortTimeoutCntr"};

// Answers every question box that comes up with one button, recording the texts asked. The boxes
// run their own event loop, so this fires only while one is up; `whileAsked` runs before the click.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(QMessageBox::StandardButton button, std::function<void()> whileAsked = {})
    {
        // The callback is copied into the connection. The timer is a member, so the connection
        // that uses `this` ends together with the object.
        QObject::connect(&m_timer, &QTimer::timeout, [this, button, whileAsked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No modal window, or one that is not a message box, is left alone until the next
            // tick.
            if (box == nullptr)
                return;
            // The text is taken before the click, because the click ends the box.
            texts.push_back(box->text().toStdString());
            if (whileAsked)
                whileAsked();
            // The box must offer this button, as button() returns null for one it does not have.
            box->button(button)->click();
        });
        m_timer.start(20);
    }
    std::vector<std::string> texts;

private:
    QTimer m_timer;
};

class TcpTesterThreads : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        // The dialog reads both settings from the profile, so they are in place before
        // OnInitDialog is called.
        profile->WriteString("Settings", "TcpTesterAddress", "127.0.0.1");
        profile->WriteString("Settings", "TcpTesterPassword", "4");
        dlg.SetTimeouts(20000, 3000, 8000);
    }
    void TearDown() override
    {
        // The server was built on a reference to the relay and goes first.
        modbus.reset();
        relay.reset();
        // A passed login leaves its password in this process-wide object, and the next test must
        // not inherit it.
        CAccessState::Instance().Reset();
        PortTest::TearDown();
    }

    void StartRelay(const RelayState& state = {}, bool withModbus = true)
    {
        std::string error;
        auto device = sim::ParseDeviceFixture(QByteArray::fromStdString(Relay(state)), "relay", error);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(device.has_value()) << error;
        relay = std::make_unique<sim::CSimulator>(std::move(*device));
        // Port 0 lets the system pick a free port, which is read back below.
        ASSERT_TRUE(relay->StartTcp(0));
        // The server object is made even when it is not started, so its request count can still be
        // read and is then 0.
        modbus = std::make_unique<sim::CModbusServer>(*relay);
        if (withModbus) {
            ASSERT_TRUE(modbus->Start(0));
        }
        // Without a server the dialog gets a port on which nothing listens, which makes the
        // connection fail.
        dlg.SetTcpPorts(relay->TcpPort(), withModbus ? modbus->Port() : UnusedPort());
    }

    static uint16_t UnusedPort()
    {
        // The system assigns a free port to the listener, which closes it again when the function
        // returns, leaving a number that nobody answers on.
        platform::CListenSocket listener;
        EXPECT_TRUE(listener.Listen(0));
        return listener.Port();
    }

    void Run(QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        // The answerer lives until OnStart has returned, so it covers each box the test may show.
        QuestionAnswerer answerer(answer);
        dlg.OnInitDialog();
        dlg.OnStart();
        // Replaces the questions of an earlier run, so a test with several cases sees those of the
        // latest one.
        questions = answerer.texts;
    }

    QString Text(int id) const { return static_cast<QLineEdit*>(dlg.Control(id))->text(); }
    bool Enabled(int id) const { return dlg.Control(id)->isEnabled(); }
    // An item the relay does not have gives "(none)", which differs from each value the tests
    // expect.
    std::string Value(const char* item) const { return relay->Value(item).value_or("(none)"); }
    std::map<std::string, std::string> Counters() const
    {
        std::map<std::string, std::string> values;
        for (const char* counter : kCounters)
            values[counter] = Value(counter);
        return values;
    }
    bool Sent(const std::string& command) const
    {
        const std::vector<std::string> commands = relay->Transcript().Commands();
        // The whole command has to match; a longer command that merely contains the text does not
        // count.
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    std::unique_ptr<sim::CModbusServer> modbus;
    CTcpTesterDlg dlg;
    std::vector<std::string> questions;
};

TEST(TcpTester, TimesAreRoundedToHundredthsAndTenths)
{
    struct Case {
        uint32_t response, silence, message;
        const char* text;
    };
    // Halves round up: 995 ms becomes 1.00 and 50 ms becomes 0.1, while 994 and 49 round down. The
    // response has two decimals and the other two times one, and rounding carries over into the
    // whole seconds, as 99999 ms gives 100.0.
    const Case cases[] = {
        {1234, 1950, 0, "Response=1.23s    Silence=2.0s    Message=0.0s"},
        {994, 1949, 12345, "Response=0.99s    Silence=1.9s    Message=12.3s"},
        {995, 49, 50, "Response=1.00s    Silence=0.0s    Message=0.1s"},
        {0, 0, 99999, "Response=0.00s    Silence=0.0s    Message=100.0s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTcpTesterDlg::FormatTimes(c.response, c.silence, c.message).toStdString(), c.text);
}

TEST(TcpTester, OnlyAWholeAnswerToTheRequestIsAModbusResponse)
{
    // A reply to a read of 50 registers. The length field 0x67 counts the 103 bytes behind it:
    // unit, function, byte count 0x64 and 100 data bytes. With the 6 bytes up to the end of that
    // field the frame has 109 bytes.
    std::vector<uint8_t> good = {0x3F, 0x00, 0x00, 0x00, 0x00, 0x67, 0x01, 0x03, 0x64};
    good.resize(109, 0x00);
    EXPECT_TRUE(CTcpTesterDlg::IsModbusResponse(good.data(), good.size()));
    // One byte short of the whole frame.
    EXPECT_FALSE(CTcpTesterDlg::IsModbusResponse(good.data(), 108));
    struct Case {
        size_t at;
        uint8_t value;
    };
    // Transaction, protocol, length, unit and function each have to match.
    for (const Case& c : {Case{0, 0x40}, Case{1, 0x01}, Case{3, 0x01}, Case{4, 0x01}, Case{5, 0x03}, Case{6, 0x02},
                          Case{7, 0x83}}) {
        // Each case starts from the good frame and spoils a single byte, so a rejection can come
        // only from that field. The last one, 0x83, is function 3 with the exception bit set.
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(CTcpTesterDlg::IsModbusResponse(bad.data(), bad.size())) << c.at;
    }
    // The registers' values and the byte count are not looked at.
    good[8] = 0;
    good[50] = 0xFF;
    EXPECT_TRUE(CTcpTesterDlg::IsModbusResponse(good.data(), good.size()));
}

TEST_F(TcpTesterThreads, APassingRelayIsOkInEveryStepAndSelectsModbusOnlyWhenNeeded)
{
    struct Case {
        RelayState state;
        const char* protocolAfter;
        const char* countedIn;  // the counters the five requests went to
    };
    // The protocol is switched only when neither setting is ModBusTCPs yet, which is the first
    // row. In the third row the TCP protocol already is, so Protocol stays SPA and the requests
    // are counted in the TcpPort counters.
    const Case cases[] = {
        {{"SPA", "None"}, "ModBusTCPs", "Prtcl"},
        {{"ModBusTCPs", "None"}, "ModBusTCPs", "Prtcl"},
        {{"SPA", "ModBusTCPs"}, "SPA", "TcpPort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state.protocol) + "/" + c.state.tcpProtocol);
        StartRelay(c.state);
        Run();
        EXPECT_EQ(Text(CTcpTesterDlg::kIdAddress), "127.0.0.1");
        EXPECT_EQ(Text(CTcpTesterDlg::kIdTelnetResult), "OK");
        EXPECT_EQ(Text(CTcpTesterDlg::kIdModbusResult), "OK");
        EXPECT_EQ(Text(CTcpTesterDlg::kIdCounterResult), "OK");
        EXPECT_EQ(Text(CTcpTesterDlg::kIdDeviceInfo), "ZOLT 812, sn:812-004711, sw:V6.2.1");
        // The times are measured and vary, so only the format is checked.
        EXPECT_TRUE(QRegularExpression(R"(^Response=\d+\.\d\ds    Silence=\d+\.\ds    Message=\d+\.\ds$)")
                        .match(Text(CTcpTesterDlg::kIdDeviceResponse))
                        .hasMatch())
            << Text(CTcpTesterDlg::kIdDeviceResponse).toStdString();
        for (int id : {CTcpTesterDlg::kIdAddress, CTcpTesterDlg::kIdTelnetResult, CTcpTesterDlg::kIdModbusResult,
                       CTcpTesterDlg::kIdCounterResult})
            EXPECT_TRUE(Enabled(id)) << id;
        EXPECT_FALSE(Enabled(CTcpTesterDlg::kIdDeviceInfo));
        EXPECT_FALSE(Enabled(CTcpTesterDlg::kIdDeviceResponse));

        // Asked once, before anything was changed, naming the protocol change only when there is one.
        ASSERT_EQ(questions.size(), 1u);
        // Both sides are truth values: the question mentions the change exactly when the tester is
        // going to make it, which is the first row alone.
        EXPECT_EQ(questions[0].find("Protocol is set to ModBusTCPs") != std::string::npos,
                  std::string(c.state.protocol) != "ModBusTCPs" && std::string(c.state.tcpProtocol) != "ModBusTCPs");
        // The address item goes from 247 to 1, the unit number that the Modbus replies must carry.
        EXPECT_EQ(Value("ModBusTargetAddr"), "1");
        EXPECT_EQ(Value("Protocol"), c.protocolAfter);
        // The value of Protocol alone would not tell whether it was written in the second row,
        // where it was ModBusTCPs from the start, so the transcript is searched for the command.
        EXPECT_EQ(Sent("s Protocol=ModBusTCPs"), std::string(c.state.protocol) == "SPA" &&
                                                     std::string(c.state.tcpProtocol) == "None");
        EXPECT_EQ(Value("TcpProtocol"), c.state.tcpProtocol);
        const std::string counted = c.countedIn;
        for (const char* counter : kCounters) {
            const bool messages = std::string_view(counter).ends_with("MsgCntr");
            const bool here = std::string_view(counter).starts_with(counted);
            // All six counters were cleared first, so the five requests stand out. In the first
            // row PrtclMsgCntr goes from 17 to 0 and then to 5, TcpPortMsgCntr from 9 to 0, and
            // the error and timeout counters end at 0.
            EXPECT_EQ(Value(counter), messages && here ? "5" : "0") << counter;
        }
        EXPECT_EQ(modbus->Requests(), 5);
        // The tester's password answered the login and is now the device password.
        EXPECT_TRUE(Sent("4"));
        EXPECT_EQ(CAccessState::Instance().Password(), "4");
        relay.reset();
        modbus.reset();
    }
}

TEST_F(TcpTesterThreads, AFailedModbusTestSkipsTheCounterCheck)
{
    struct Case {
        const char* what;
        std::optional<Fault> fault;  // none: no Modbus server listens
        // The number of the request that meets the fault. The test stops there, so it is also the
        // number of requests the server sees.
        int onRequest = 1;
        const char* modbusResult = "FAILED !";
    };
    // The faults cover no answer at all, a reply without its last byte, a changed byte in the
    // length field and a connection cut in the middle of a reply. They hit different requests, so
    // later ones are shown to be checked as well as the first.
    const Case cases[] = {
        {"no server", std::nullopt, 1, "Could not connect"},
        {"silent", Fault{.kind = FaultKind::Silence}, 1},
        {"108 bytes", Fault{.kind = FaultKind::DropByte, .at = -1}, 3},
        {"wrong length", Fault{.kind = FaultKind::GarbleByte, .at = 5}, 5},
        {"hung up", Fault{.kind = FaultKind::CutConnection, .at = 60}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartRelay({}, c.fault.has_value());
        // Set after StartRelay, because that call creates the server the fault belongs to.
        if (c.fault)
            modbus->Faults().OnCommand(c.onRequest, *c.fault);
        Run();
        EXPECT_EQ(Text(CTcpTesterDlg::kIdTelnetResult), "OK");
        EXPECT_EQ(Text(CTcpTesterDlg::kIdModbusResult), c.modbusResult);
        // The counter step is left empty and not marked as failed, because it was not run.
        EXPECT_EQ(Text(CTcpTesterDlg::kIdCounterResult), "");
        // In the "108 bytes" row the first two requests pass, the third fails and no fourth is
        // sent, so the count is 3.
        EXPECT_EQ(modbus->Requests(), c.fault ? c.onRequest : 0);
        relay.reset();
        modbus.reset();
    }
}

TEST_F(TcpTesterThreads, RequestsCountedNowhereFailTheCounterCheck)
{
    // The TCP protocol is the one that takes the requests, but its counters do not exist on this
    // relay.
    StartRelay({"SPA", "ModBusTCPs", false});
    Run();
    EXPECT_EQ(Text(CTcpTesterDlg::kIdTelnetResult), "OK");
    EXPECT_EQ(Text(CTcpTesterDlg::kIdModbusResult), "OK");
    // The Modbus step passes because the replies are good. The counters are a separate check, and
    // no counter shows the five requests.
    EXPECT_EQ(Text(CTcpTesterDlg::kIdCounterResult), "FAILED !");
    // Cleared from 17 and not raised since.
    EXPECT_EQ(Value("PrtclMsgCntr"), "0");
}

TEST_F(TcpTesterThreads, NothingOnTheRelayChangesWithoutTheUsersYesOrTheRightPassword)
{
    struct Case {
        const char* what;
        QMessageBox::StandardButton answer;
        const char* password;
        size_t questions;
    };
    // With No the test gets as far as the question and stops there. With the unknown password it
    // fails before that, so no question comes up.
    const Case cases[] = {
        {"answered No", QMessageBox::No, "4", 1},
        {"unknown password", QMessageBox::Yes, "5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile->WriteString("Settings", "TcpTesterPassword", c.password);
        StartRelay();
        // Taken before the run. Since the counters start above zero, even clearing them would show
        // in the comparison.
        const std::map<std::string, std::string> before = Counters();
        Run(c.answer);
        EXPECT_EQ(questions.size(), c.questions);
        EXPECT_EQ(Text(CTcpTesterDlg::kIdTelnetResult), "FAILED !");
        EXPECT_EQ(Text(CTcpTesterDlg::kIdModbusResult), "");
        EXPECT_EQ(Counters(), before);
        EXPECT_EQ(Value("ModBusTargetAddr"), "247");
        EXPECT_EQ(Value("Protocol"), "SPA");
        EXPECT_EQ(modbus->Requests(), 0);
        relay.reset();
        modbus.reset();
    }
}

TEST_F(TcpTesterThreads, ARelayThatIsNotThereCannotBeConnected)
{
    // No relay is started in this test, so both ports lead nowhere.
    dlg.SetTcpPorts(UnusedPort(), UnusedPort());
    Run();
    EXPECT_EQ(Text(CTcpTesterDlg::kIdTelnetResult), "Could not connect");
    EXPECT_EQ(Text(CTcpTesterDlg::kIdModbusResult), "");
    EXPECT_EQ(Text(CTcpTesterDlg::kIdDeviceInfo), "");
    // The first step did run, so its edit is enabled and shows the reason, while the later ones
    // stay empty.
    EXPECT_TRUE(Enabled(CTcpTesterDlg::kIdTelnetResult));
    EXPECT_TRUE(questions.empty());
}

// The test pumps while it waits, so Start and the close box stay live meanwhile.
TEST_F(TcpTesterThreads, StartAgainIsIgnoredAndClosingEndsTheRunningTestFirst)
{
    StartRelay();
    QString whileAsked;
    // This runs inside the message box's event loop, with the outer OnStart still waiting further
    // up the stack.
    QuestionAnswerer answerer(QMessageBox::Yes, [&] {
        dlg.OnStart();  // a second test inside the first would have started over
        whileAsked = Text(CTcpTesterDlg::kIdTelnetResult);
        EXPECT_TRUE(dlg.IsRunning());
        dlg.reject();
        // The close is put off, because the running test still has to return through the dialog.
        EXPECT_TRUE(dlg.isVisible());
    });
    dlg.OnInitDialog();
    dlg.show();
    dlg.OnStart();
    // The text read after the second OnStart is still the first run's progress.
    EXPECT_EQ(whileAsked, "Testing 5/5 ...");
    EXPECT_EQ(answerer.texts.size(), 1u);
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    // Although the box is answered with Yes, the close has ended the test, so the step fails and
    // the relay keeps its 247.
    EXPECT_EQ(Text(CTcpTesterDlg::kIdTelnetResult), "FAILED !");
    EXPECT_EQ(Value("ModBusTargetAddr"), "247");
    EXPECT_EQ(modbus->Requests(), 0);
}

// A relay that takes longer than fifty milliseconds to accept (its accept queue is full at first)
// is still reached.
TEST_F(TcpTesterThreads, ASlowConnectStillReachesTheRelay)
{
    StartRelay();
    // The third limit is raised from 8000 to 40000, to leave room for the connection that is held
    // up.
    dlg.SetTimeouts(20000, 3000, 40000);
    platform::CTcpSocket occupant;
    ASSERT_TRUE(occupant.Connect("127.0.0.1", relay->TcpPort(), 20000));
    // One established connection keeps the relay busy and 32 started ones crowd its queue, so the
    // tester's own connection has to wait.
    std::vector<platform::CTcpSocket> fillers(32);
    for (platform::CTcpSocket& filler : fillers)
        filler.StartConnect("127.0.0.1", relay->TcpPort());
    // The sockets are freed from a second thread, because Run blocks this one. It waits first, so
    // the tester begins while the queue is still full.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        for (platform::CTcpSocket& filler : fillers)
            filler.Close();
        occupant.Close();
    });
    Run();
    // The thread uses the sockets by reference, so it has to finish before they go out of scope.
    release.join();
    EXPECT_EQ(Text(CTcpTesterDlg::kIdTelnetResult), "OK");
    EXPECT_EQ(Text(CTcpTesterDlg::kIdCounterResult), "OK");
}

} // namespace
