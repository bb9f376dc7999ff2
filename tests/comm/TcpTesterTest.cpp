// The TCP/IP connection tester against the relay simulator and its Modbus/TCP server on 127.0.0.1.

#include "TcpTesterFixture.h"
#include "TranslationFile.h"

#include "common/LanguageTable.h"
#include "platform/TcpSocket.h"

#include <QRegularExpression>

#include <functional>
#include <thread>

namespace {

using sim::Fault;
using sim::FaultKind;

// Drives one complete test per Run and boils the recorded boxes down to one flag per question.
// Start returns only when the test has ended, which is why the results can be read straight after
// Run.
class TcpTesterThreads : public TcpTesterFixture {
protected:
    // Runs the test, answering its question with `yes`; `whileAsked` runs while it is asked.
    void Run(bool yes = true, std::function<void()> whileAsked = {})
    {
        testerHost.answer = yes ? kResultYes : kResultNo;
        testerHost.whileAsked = std::move(whileAsked);
        // The host outlives a single Run, so boxes from an earlier loop pass have to go before the
        // next question is recorded.
        testerHost.asked.clear();
        tester.Init();
        tester.Start();
        questions.clear();
        // The second line of the box carries the protocol notice and is empty without a protocol
        // change. The comparison is with the English text, so under a translation table the flag
        // is false either way.
        for (const MessageBoxContent& asked : testerHost.asked)
            questions.push_back(asked.lines[1] == u"Protocol is set to ModBusTCPs.");
    }

    QString Text(CTcpTester::Field field) const { return tester.State(field).text; }
    bool Enabled(CTcpTester::Field field) const { return tester.State(field).enabled; }

    // Whether each question asked would also select the Modbus protocol.
    std::vector<bool> questions;
};

TEST(TcpTester, TimesAreRoundedToHundredthsAndTenths)
{
    struct Case {
        uint32_t response, silence, message;
        const char* text;
    };
    // Halves round up on whole milliseconds: 1950 gives 2.0 and 995 gives 1.00, while 1949 and 994
    // stay below. Printing 1.95 or 0.995 as a double would round down, since neither is exact in
    // binary. 99999 shows the carry into a third digit, 100.0.
    const Case cases[] = {
        {1234, 1950, 0, "Response=1.23s    Silence=2.0s    Message=0.0s"},
        {994, 1949, 12345, "Response=0.99s    Silence=1.9s    Message=12.3s"},
        {995, 49, 50, "Response=1.00s    Silence=0.0s    Message=0.1s"},
        {0, 0, 99999, "Response=0.00s    Silence=0.0s    Message=100.0s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTcpTester::FormatTimes(c.response, c.silence, c.message).toStdString(), c.text);
}

TEST(TcpTester, OnlyAWholeAnswerToTheRequestIsAModbusResponse)
{
    // The length field holds 0x0067 = 103 and counts the bytes after the first six, so a whole
    // answer is 6 + 103 = 109 bytes; one byte fewer is refused below.
    std::vector<uint8_t> good = {0x3F, 0x00, 0x00, 0x00, 0x00, 0x67, 0x01, 0x03, 0x64};
    good.resize(109, 0x00);
    EXPECT_TRUE(CTcpTester::IsModbusResponse(good.data(), good.size()));
    EXPECT_FALSE(CTcpTester::IsModbusResponse(good.data(), 108));
    struct Case {
        size_t at;
        uint8_t value;
    };
    // Transaction, protocol, length, unit and function each have to match.
    for (const Case& c : {Case{0, 0x40}, Case{1, 0x01}, Case{3, 0x01}, Case{4, 0x01}, Case{5, 0x03}, Case{6, 0x02},
                          Case{7, 0x83}}) {
        // Each pass spoils one byte of a fresh copy, so a refusal can only come from that byte.
        // 0x83 is function 3 with the high bit set, the form of a Modbus exception reply.
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(CTcpTester::IsModbusResponse(bad.data(), bad.size())) << c.at;
    }
    // The registers' values and the byte count are not looked at.
    good[8] = 0;
    good[50] = 0xFF;
    EXPECT_TRUE(CTcpTester::IsModbusResponse(good.data(), good.size()));
}

TEST_F(TcpTesterThreads, APassingRelayIsOkInEveryStepAndSelectsModbusOnlyWhenNeeded)
{
    struct Case {
        RelayState state;
        const char* protocolAfter;
        const char* countedIn;  // the counters the five requests went to
    };
    // Modbus may already be selected in neither item, in Protocol or in TcpProtocol. Only the
    // first case needs a write; in the third, Protocol stays SPA and the requests are counted by
    // the TcpPort counters.
    const Case cases[] = {
        {{"SPA", "None"}, "ModBusTCPs", "Prtcl"},
        {{"ModBusTCPs", "None"}, "ModBusTCPs", "Prtcl"},
        {{"SPA", "ModBusTCPs"}, "SPA", "TcpPort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state.protocol) + "/" + c.state.tcpProtocol);
        StartRelay(c.state);
        Run();
        EXPECT_EQ(Text(CTcpTester::kAddress), "127.0.0.1");
        EXPECT_EQ(Text(CTcpTester::kTelnetResult), "OK");
        EXPECT_EQ(Text(CTcpTester::kModbusResult), "OK");
        EXPECT_EQ(Text(CTcpTester::kCounterResult), "OK");
        EXPECT_EQ(Text(CTcpTester::kDeviceInfo), "ZOLT 812, sn:812-004711, sw:V6.2.1");
        // The measured times differ from run to run, so only the layout and the number of decimals
        // are checked.
        EXPECT_TRUE(QRegularExpression(R"(^Response=\d+\.\d\ds    Silence=\d+\.\ds    Message=\d+\.\ds$)")
                        .match(Text(CTcpTester::kDeviceResponse))
                        .hasMatch())
            << Text(CTcpTester::kDeviceResponse).toStdString();
        for (CTcpTester::Field field : {CTcpTester::kAddress, CTcpTester::kTelnetResult, CTcpTester::kModbusResult,
                                        CTcpTester::kCounterResult})
            EXPECT_TRUE(Enabled(field)) << field;
        EXPECT_FALSE(Enabled(CTcpTester::kDeviceInfo));
        EXPECT_FALSE(Enabled(CTcpTester::kDeviceResponse));

        // Asked once, before anything was changed, naming the protocol change only when there is one.
        EXPECT_EQ(questions, std::vector<bool>{std::string(c.state.protocol) != "ModBusTCPs" &&
                                               std::string(c.state.tcpProtocol) != "ModBusTCPs"});
        // The relay starts with 247, so 1 proves that the tester wrote it.
        EXPECT_EQ(Value("ModBusTargetAddr"), "1");
        EXPECT_EQ(Value("Protocol"), c.protocolAfter);
        // The value alone cannot tell in the second case, where it is ModBusTCPs before and after;
        // the transcript shows whether a write was sent.
        EXPECT_EQ(Sent("s Protocol=ModBusTCPs"), std::string(c.state.protocol) == "SPA" &&
                                                     std::string(c.state.tcpProtocol) == "None");
        EXPECT_EQ(Value("TcpProtocol"), c.state.tcpProtocol);
        const std::string counted = c.countedIn;
        // All six counters start nonzero and are cleared, also the group that is not in use. The
        // five requests then bring one message counter to 5: PrtclMsgCntr for "Prtcl",
        // TcpPortMsgCntr for "TcpPort". Error and timeout counters stay at 0.
        for (const char* counter : kTesterCounters) {
            const bool messages = std::string_view(counter).ends_with("MsgCntr");
            const bool here = std::string_view(counter).starts_with(counted);
            EXPECT_EQ(Value(counter), messages && here ? "5" : "0") << counter;
        }
        EXPECT_EQ(modbus->Requests(), 5);
        // The tester's password answered the login.
        EXPECT_TRUE(Sent("4"));
        StopRelay();
    }
}

TEST_F(TcpTesterThreads, AFailedModbusTestSkipsTheCounterCheck)
{
    struct Case {
        const char* what;
        std::optional<Fault> fault;  // none: no Modbus server listens
        // Number of the request whose answer is spoiled, counted from 1; the ones before it are
        // answered normally.
        int onRequest = 1;
        const char* modbusResult = "FAILED !";
    };
    // Only the missing server is reported as a failed connect; the other cases connect and then
    // get no answer or a bad one. Dropping one byte leaves 109 - 1 = 108, and byte 5 belongs to
    // the length field.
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
        if (c.fault)
            modbus->Faults().OnCommand(c.onRequest, *c.fault);
        Run();
        EXPECT_EQ(Text(CTcpTester::kTelnetResult), "OK");
        EXPECT_EQ(Text(CTcpTester::kModbusResult), c.modbusResult);
        EXPECT_EQ(Text(CTcpTester::kCounterResult), "");
        // The test ends at the first bad answer: a fault on request 3 leaves the count at 3, not
        // 5.
        EXPECT_EQ(modbus->Requests(), c.fault ? c.onRequest : 0);
        StopRelay();
    }
}

TEST_F(TcpTesterThreads, RequestsCountedNowhereFailTheCounterCheck)
{
    // TcpProtocol already selects Modbus, so Protocol is left at SPA and the requests are not
    // counted by the Prtcl counters; the TcpPort counters that would count them do not exist on
    // this relay.
    StartRelay({"SPA", "ModBusTCPs", false});
    Run();
    EXPECT_EQ(Text(CTcpTester::kTelnetResult), "OK");
    EXPECT_EQ(Text(CTcpTester::kModbusResult), "OK");
    EXPECT_EQ(Text(CTcpTester::kCounterResult), "FAILED !");
    // It started at 17, so 0 shows that the counters were cleared and that no request reached this
    // one.
    EXPECT_EQ(Value("PrtclMsgCntr"), "0");
}

TEST_F(TcpTesterThreads, NothingOnTheRelayChangesWithoutTheUsersYesOrTheRightPassword)
{
    struct Case {
        const char* what;
        bool yes;
        const char* password;
        size_t questions;
    };
    // The login comes before the question: the relay does not know password 5, so that run ends
    // with no box, while answering No takes exactly one.
    const Case cases[] = {
        {"answered No", false, "4", 1},
        {"unknown password", true, "5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile->WriteString("Settings", "TcpTesterPassword", c.password);
        StartRelay();
        // Taken after StartRelay and before Run, so the comparison covers all six counters at
        // their nonzero start values.
        const std::map<std::string, std::string> before = Counters();
        Run(c.yes);
        EXPECT_EQ(questions.size(), c.questions);
        EXPECT_EQ(Text(CTcpTester::kTelnetResult), "FAILED !");
        EXPECT_EQ(Text(CTcpTester::kModbusResult), "");
        EXPECT_EQ(Counters(), before);
        EXPECT_EQ(Value("ModBusTargetAddr"), "247");
        EXPECT_EQ(Value("Protocol"), "SPA");
        EXPECT_EQ(modbus->Requests(), 0);
        StopRelay();
    }
}

TEST_F(TcpTesterThreads, ARelayThatIsNotThereCannotBeConnected)
{
    // No simulator is started here, so relay is null and Value, Counters and Sent must not be used
    // in this test.
    tester.SetTcpPorts(UnusedPort(), UnusedPort());
    Run();
    EXPECT_EQ(Text(CTcpTester::kTelnetResult), "Could not connect");
    EXPECT_EQ(Text(CTcpTester::kModbusResult), "");
    EXPECT_EQ(Text(CTcpTester::kDeviceInfo), "");
    EXPECT_TRUE(Enabled(CTcpTester::kTelnetResult));
    EXPECT_TRUE(questions.empty());
}

// The test pumps while it waits, so a window's Start and close box stay live meanwhile.
TEST_F(TcpTesterThreads, StartAgainIsIgnoredAndStopEndsTheRunningTest)
{
    StartRelay();
    QString whileAsked;
    // The host still answers Yes after the callback, so the unchanged relay below is the work of
    // Stop and not of the answer.
    Run(true, [&] {
        tester.Start();  // a second test inside the first would have started over
        whileAsked = Text(CTcpTester::kTelnetResult);
        EXPECT_TRUE(tester.IsRunning());
        tester.Stop();
    });
    // The question comes up while the Telnet step still shows its last round, and the nested Start
    // has not reset that text.
    EXPECT_EQ(whileAsked, "Testing 5/5 ...");
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(tester.IsRunning());
    EXPECT_EQ(Text(CTcpTester::kTelnetResult), "FAILED !");
    EXPECT_EQ(Value("ModBusTargetAddr"), "247");
    EXPECT_EQ(modbus->Requests(), 0);
}

// The tester logs its relay in with its own password; the password that the program's other ports
// send at their next keep-alive stays the one they had.
TEST_F(TcpTesterThreads, TheTestersLoginLeavesTheProgramsDevicePasswordAlone)
{
    struct Case {
        const char* before;
        const char* sentByTheDocumentsPort;
    };
    // With no password set, the port sends 8531; otherwise it sends the one that was set. Neither
    // is the tester's 4, so a password leaking from the tester would show.
    const Case cases[] = {{"", "s pwd=8531"}, {"2222", "s pwd=2222"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        StartRelay();
        ASSERT_TRUE(CAccessState::Current().SetPassword(c.before));
        Run();
        EXPECT_EQ(Text(CTcpTester::kTelnetResult), "OK");
        EXPECT_TRUE(Sent("4"));
        EXPECT_EQ(CAccessState::Current().Password(), c.before);

        // Stands in for another port of the program: opened after the tester has finished, on the
        // same relay, so its password command lands in the same transcript.
        CTcpPort document;
        CComPort::PortSettings& s = document.Settings();
        s.networkAddress = u"127.0.0.1";
        s.networkPort = std::to_string(relay->TcpPort());
        s.responseTimeoutMs = 8000;
        s.silenceTimeoutMs = 3000;
        s.messageTimeoutMs = 20000;
        document.SetQuickConnectLimit(8000);
        ASSERT_TRUE(document.Open(u"Net", 0, nullptr));
        EXPECT_EQ(document.SendPassword(), 1);
        document.Close();
        EXPECT_TRUE(Sent(c.sentByTheDocumentsPort));
        // The tester's login is the bare command "4", so this looks only for 4 sent as a device
        // password.
        EXPECT_FALSE(Sent("s pwd=4"));
        StopRelay();
    }
}

// The question before the relay is changed is the host's message box, in the words of the
// translation table's section for this window where it has them.
TEST_F(TcpTesterThreads, TheQuestionComesThroughTheHostInTheTranslationTablesWords)
{
    // Covers the caption and the first two lines but not "Do you want to continue?", which
    // therefore stays English in the Finnish case.
    const QByteArray file = "TAG_WINDOW(TCP/IP conn) \"TCP/IP-yhteystesteri\"\r\n"
                      "(The test sets) \"Testi asettaa ModBusTargetAddr = 1 ja nollaa laskurit.\"\r\n"
                      "(Protocol is) \"Protocol asetetaan: ModBusTCPs.\"\r\n";
    const CLanguageTable finnish(WriteTranslationFile(temp, "fi.txt", file));
    ASSERT_TRUE(finnish.IsLoaded());

    struct Case {
        const CLanguageTable* table;
        const char* caption;
        std::array<std::u16string, 3> lines;
    };
    const Case cases[] = {
        {nullptr, "TCP/IP connection tester",
         {u"The test sets ModBusTargetAddr to 1 and clears the counters.", u"Protocol is set to ModBusTCPs.",
          u"Do you want to continue?"}},
        {&finnish, "TCP/IP-yhteystesteri",
         {u"Testi asettaa ModBusTargetAddr = 1 ja nollaa laskurit.", u"Protocol asetetaan: ModBusTCPs.",
          u"Do you want to continue?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        CLanguageTable::SetCurrent(c.table);
        StartRelay();
        Run(false);
        // Reset before the first ASSERT, which may leave the test early; the current table would
        // otherwise keep pointing at the local one.
        CLanguageTable::SetCurrent(nullptr);
        ASSERT_EQ(testerHost.asked.size(), 1u);
        const MessageBoxContent& box = testerHost.asked[0];
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.lines, c.lines);
        EXPECT_EQ(box.icon, kIconQuestion);
        EXPECT_TRUE(box.yes && box.no && !box.cancel && !box.okMode);
        EXPECT_EQ(box.defaultButton, kButtonNo);
        StopRelay();
    }
    // Without a protocol change the second line is empty.
    EXPECT_EQ(CTcpTester::DeviceChangesQuestion(false, &finnish).lines[1], u"");
}

// A relay that takes longer than fifty milliseconds to accept (its accept queue is full at first)
// is still reached.
TEST_F(TcpTesterThreads, ASlowConnectStillReachesTheRelay)
{
    StartRelay();
    // Raises the last limit from the fixture's 8000 to 40000, to leave room for the wait in the
    // accept queue.
    tester.SetTimeouts(20000, 3000, 40000);
    platform::CTcpSocket occupant;
    ASSERT_TRUE(occupant.Connect("127.0.0.1", relay->TcpPort(), 20000));
    // One connection is completed first, then 32 more are only begun, so they crowd the queue
    // without blocking this thread.
    std::vector<platform::CTcpSocket> fillers(32);
    for (platform::CTcpSocket& filler : fillers)
        filler.StartConnect("127.0.0.1", relay->TcpPort());
    // Run blocks this thread, so the queue has to be freed from another one. The waiting
    // connections close before the occupant does.
    std::thread release([&] {
        platform::SleepMs(400);
        for (platform::CTcpSocket& filler : fillers)
            filler.Close();
        occupant.Close();
    });
    Run();
    // The thread uses the sockets by reference, so it must end before they go out of scope;
    // destroying a joinable std::thread would also terminate the program.
    release.join();
    EXPECT_EQ(Text(CTcpTester::kTelnetResult), "OK");
    EXPECT_EQ(Text(CTcpTester::kCounterResult), "OK");
}

} // namespace
