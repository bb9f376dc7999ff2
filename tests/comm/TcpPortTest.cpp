// The network device port against the relay simulator on 127.0.0.1, and against a bare loopback
// peer where a test needs bytes the relay would not send.

#include "PortTestSupport.h"

#include "RelayOnLine.h"

#include "comm/TcpPort.h"
#include "platform/ListenSocket.h"
#include "platform/TcpSocket.h"

#include <optional>

namespace {

using sim::FaultKind;

std::string Relay(const char* prompt, int maxCommandLength)
{
    return std::string(R"({"identity": ["ZOLT 812"], "prompt": ")") + prompt + R"(", "maxCommandLength": )" +
           std::to_string(maxCommandLength) + R"(,
      "items": [{"name": "Note", "access": "R W", "range": "STRING", "length": 200, "values": ["abcdef"]},
                {"name": "Mode", "access": "R OpW", "range": "ENUM Off On", "values": ["On"]}]})";
}

// A port on this machine that nothing listens on: one a listener had a moment ago.
uint16_t UnusedPort()
{
    platform::CListenSocket listener;
    EXPECT_TRUE(listener.Listen(0));
    return listener.Port();
}

class TcpPortThreads : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        SetTcpTimeouts(8000, 1000, 5000);
    }
    void TearDown() override
    {
        tcp.Close();
        relay.reset();
        PortTest::TearDown();
    }

    void SetTcpTimeouts(uint32_t response, uint32_t silence, uint32_t message)
    {
        CComPort::PortSettings& s = tcp.Settings();
        s.responseTimeoutMs = response;
        s.silenceTimeoutMs = silence;
        s.messageTimeoutMs = message;
    }

    void Aim(std::u16string address, std::string port)
    {
        tcp.Settings().networkAddress = std::move(address);
        tcp.Settings().networkPort = std::move(port);
    }

    // The relay on a loopback port of its own, and the port aimed at it.
    void StartRelay(const char* prompt = "plain", int maxCommandLength = 255)
    {
        relay = StartRelayOnTcp(QByteArray::fromStdString(Relay(prompt, maxCommandLength)));
        ASSERT_NE(relay, nullptr);
        Aim(u"127.0.0.1", std::to_string(relay->TcpPort()));
    }

    bool OpenTcp(CProgressLogDlg* progress = nullptr) { return tcp.Open(u"Network", 0, progress); }

    int Ask(std::string_view command, std::string& reply, bool retry = false, size_t maxLength = 0)
    {
        return tcp.Transact(command, &reply, kStandardPrompt, retry, &dlg, maxLength);
    }

    // How long Open takes, in clock milliseconds.
    uint32_t TimedOpen(bool& opened, CProgressLogDlg* progress = nullptr)
    {
        const uint32_t start = platform::TickCount();
        opened = OpenTcp(progress);
        return platform::TicksSince(start);
    }

    std::unique_ptr<sim::CSimulator> relay;
    CTcpPort tcp;
    CProgressLogDlg dlg;
};

TEST(TcpPortSlots, TheLastNumberOfADottedAddressChoosesTheSlot)
{
    struct Case {
        const char* address;
        std::optional<int> slot;
    };
    const Case cases[] = {
        {"10.0.0.7", 7},
        {"192.168.1.0", 0},
        {"192.168.1.255", 255},
        {"10.0.0.263", 7},           // the remainder of a division by 256
        {"10.0.0.7:23", 7},          // "%d.%d.%d.%d" stops after the fourth number
        {"relay.example", 255},      // a host name
        {"localhost", 255},
        {"10.0.7", 255},             // not four numbers
        {"10.0..7", 255},
        {"10.0.0.-1", std::nullopt}, // a negative remainder names no slot
        {"10.0.0.-256", 0},
        {"10.0.0.99999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTcpPort::SlotOf(c.address), c.slot) << c.address;
}

TEST_F(TcpPortThreads, OpensWithTheProgressWindowThroughTheSlotOfTheAddress)
{
    StartRelay();
    EXPECT_TRUE(tcp.IsSlotIdle(1));
    ASSERT_TRUE(OpenTcp(&dlg));
    EXPECT_TRUE(tcp.IsOpen());
    EXPECT_EQ(tcp.GetPortType(), kPortTypeNetwork);
    std::string name;
    EXPECT_EQ(tcp.GetPortName(name), 9u);
    EXPECT_EQ(name, "127.0.0.1");
    EXPECT_FALSE(tcp.IsSlotIdle(1));
    EXPECT_TRUE(tcp.IsSlotIdle(255));
    EXPECT_GT(tcp.ReceiveBufferSize(), 0);
    EXPECT_LE(tcp.ReceiveBufferSize(), 20000);
    EXPECT_GT(tcp.SendBufferSize(), 0);
    EXPECT_LE(tcp.SendBufferSize(), 20000);

    ASSERT_TRUE(dlg.IsCreated());
    const CProgressLogState::Window window = dlg.State()->WindowState();
    EXPECT_TRUE(window.caption.endsWith(" 127.0.0.1")) << window.caption.toStdString();
    EXPECT_EQ(window.upper.high, 80);
    EXPECT_EQ(window.upper.step, 1);
    EXPECT_TRUE(window.buttonEnabled[CProgressLogState::kStopButton]);
    const auto log = LogTexts(dlg);
    EXPECT_TRUE(Contains(log, "IP=127.0.0.1"));
    EXPECT_TRUE(Contains(log, "PORT=" + std::to_string(relay->TcpPort())));

    std::string reply;
    EXPECT_EQ(Ask("v", reply), kTransactDone);
    EXPECT_EQ(reply, "ZOLT 812");

    // A host name is looked up and shares the last slot.
    tcp.Close();
    Aim(u"localhost", std::to_string(relay->TcpPort()));
    CProgressLogDlg again;
    ASSERT_TRUE(OpenTcp(&again));
    EXPECT_TRUE(Contains(LogTexts(again), "IP=127.0.0.1"));
    EXPECT_FALSE(tcp.IsSlotIdle(255));
    EXPECT_EQ(Ask("g Mode", reply), kTransactDone);
    EXPECT_EQ(reply, "On");
}

TEST_F(TcpPortThreads, ReconnectingWithinTwoSecondsWaitsForTheSlot)
{
    platform::ScopedClockSpeed fast{10};
    StartRelay();
    ASSERT_TRUE(OpenTcp(&dlg));
    tcp.Close();
    EXPECT_TRUE(tcp.HasSocket(1));  // closed, but kept until the slot is stale
    bool opened = false;
    const uint32_t waited = TimedOpen(opened, &dlg);
    ASSERT_TRUE(opened);
    EXPECT_GT(waited, CTcpPort::kSlotReuseMs);
    EXPECT_LT(waited, 60000u);
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply), kTransactDone);

    // A slot idle for longer only costs the moment a new socket takes.
    tcp.Close();
    platform::ScopedClockSpeed realTime{1};
    platform::SetTickCount(platform::TickCount() + CTcpPort::kSlotReuseMs + 100);
    EXPECT_TRUE(tcp.IsSlotIdle(1));
    const uint32_t quick = TimedOpen(opened, &dlg);
    ASSERT_TRUE(opened);
    EXPECT_GE(quick, CTcpPort::kSocketCreateMs);
    EXPECT_LT(quick, CTcpPort::kSlotReuseMs);
    EXPECT_EQ(Ask("g Mode", reply), kTransactDone);
}

TEST_F(TcpPortThreads, OpenFailsOnAddressesAndPortsItCannotUse)
{
    // Every failed attempt on the same address still waits for its slot.
    platform::ScopedClockSpeed fast{10};
    const uint16_t unused = UnusedPort();
    struct Case {
        const char16_t* address;
        std::string port;
    };
    const Case cases[] = {
        {u"", "23"},
        {u"1", "23"},                           // fewer than two characters
        {u"10.0.0.-1", "23"},                   // names no slot
        {u"127.0.0.1", "no-such-service-here"}, // unknown service
        {u"127.0.0.1", "0"},
        {u"127.0.0.1", "70000"},                // beyond the TCP ports
        {u"127.0.0.1", std::to_string(unused)}, // refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.address).toStdString() + " port " + c.port);
        Aim(c.address, c.port);
        bool opened = true;
        EXPECT_LT(TimedOpen(opened), 30000u);
        EXPECT_FALSE(opened);
        EXPECT_FALSE(tcp.IsOpen());
    }
    // With a progress window a refused connect ends when it is refused, not after 80 s.
    Aim(u"127.0.0.1", std::to_string(unused));
    bool opened = true;
    EXPECT_LT(TimedOpen(opened, &dlg), 30000u);
    EXPECT_FALSE(opened);
}

// Connections a listener never takes keep a new connect pending (the kernel drops its SYN while
// the accept queue is full).
class TcpPortPendingThreads : public TcpPortThreads {
protected:
    void SetUp() override
    {
        TcpPortThreads::SetUp();
        ASSERT_TRUE(listener.Listen(0));
        for (int i = 0; i < 32; ++i) {
            fillers.emplace_back();
            fillers.back().StartConnect("127.0.0.1", listener.Port());
        }
        Aim(u"127.0.0.1", std::to_string(listener.Port()));
    }
    platform::CListenSocket listener;
    std::vector<platform::CTcpSocket> fillers;
};

TEST_F(TcpPortPendingThreads, WithoutAWindowTheConnectWaitsFiftyMilliseconds)
{
    bool opened = true;
    const uint32_t spent = TimedOpen(opened);
    EXPECT_FALSE(opened);
    EXPECT_GE(spent, CTcpPort::kSocketCreateMs + CTcpPort::kQuickConnectLimitMs);
    EXPECT_LT(spent, 2000u);
}

TEST_F(TcpPortPendingThreads, StopInTheWindowEndsTheConnect)
{
    platform::ScopedClockSpeed fast{10};
    std::thread stopper([this] {
        platform::SleepMs(500);
        dlg.State()->PressStop();
    });
    bool opened = true;
    const uint32_t spent = TimedOpen(opened, &dlg);
    stopper.join();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(tcp.IsCancelled());
    EXPECT_LT(spent, 30000u);
}

TEST_F(TcpPortThreads, AServiceNameConnectsToItsTcpPort)
{
    // A service with an unprivileged port that is free here.
    for (const char* service : {"http-alt", "webcache", "ircd", "git", "svn", "x11", "postgresql", "mysql"}) {
        const std::optional<uint16_t> port = platform::ResolveTcpService(service);
        if (!port || *port < 1024)
            continue;
        std::optional<sim::CSimDevice> device = RelayDevice(QByteArray::fromStdString(Relay("plain", 255)));
        ASSERT_TRUE(device.has_value());
        relay = std::make_unique<sim::CSimulator>(std::move(*device));
        if (!relay->StartTcp(*port))
            continue;
        Aim(u"127.0.0.1", service);
        ASSERT_TRUE(OpenTcp(&dlg)) << service;
        EXPECT_TRUE(Contains(LogTexts(dlg), "PORT=" + std::to_string(*port)));
        std::string reply;
        EXPECT_EQ(Ask("g Mode", reply), kTransactDone);
        return;
    }
    GTEST_SKIP() << "no unprivileged service port of the service table is free";
}

TEST_F(TcpPortThreads, TransactionsReadEchoReplyAndEveryFormOfPrompt)
{
    platform::ScopedClockSpeed fast{10};
    struct Case {
        const char* prompt;
        bool verified;
    };
    for (const Case& c : {Case{"plain", false}, Case{"checksum", true}, Case{"unverified", false}}) {
        SCOPED_TRACE(c.prompt);
        StartRelay(c.prompt);
        ASSERT_TRUE(OpenTcp(&dlg));
        std::string reply;
        EXPECT_EQ(Ask("g Mode", reply), kTransactDone);
        EXPECT_EQ(reply, "On");
        EXPECT_EQ(tcp.IsChecksumVerified(), c.verified);
        relay->QueueInfoLine("Event 17");
        EXPECT_EQ(Ask("s Note=new", reply), kTransactDone);
        EXPECT_EQ(reply, "");
        EXPECT_EQ(relay->Value("Note"), "new");
        EXPECT_EQ(Ask("", reply), kTransactDone);
        EXPECT_TRUE(tcp.IsResponding());
        EXPECT_FALSE(tcp.HasError());
        tcp.Close();
        // The next relay listens elsewhere, so the slot of 127.0.0.1 waits.
        relay.reset();
    }
}

TEST_F(TcpPortThreads, AWrongChecksumIsNoPrompt)
{
    platform::ScopedClockSpeed fast{10};
    StartRelay("checksum");
    ASSERT_TRUE(OpenTcp());
    relay->Faults().OnCommand(1, {.kind = FaultKind::WrongChecksum});
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply), kTransactRefused);  // the relay still answers the empty line
    EXPECT_EQ(relay->Transcript().Commands(), (std::vector<std::string>{"g Mode", ""}));
}

TEST_F(TcpPortThreads, RefusedAndTooLongCommands)
{
    platform::ScopedClockSpeed fast{10};
    StartRelay("plain", 16);
    ASSERT_TRUE(OpenTcp(&dlg));
    std::string reply;
    EXPECT_EQ(Ask("g Nothing", reply), kTransactRefused);
    EXPECT_EQ(Ask("g Nothing", reply), kTransactRefused);
    EXPECT_EQ(relay->Transcript().CommandCount(), 1);
    EXPECT_TRUE(Contains(LogTexts(dlg), "\"g Nothing\" not available"));
    EXPECT_EQ(Ask("s Note=" + std::string(40, 'y'), reply), kTransactRefused);
    EXPECT_TRUE(Contains(LogTexts(dlg), "ERROR: Too long command line!!"));
    EXPECT_EQ(relay->Value("Note"), "abcdef");
    tcp.Close();
    EXPECT_FALSE(tcp.IsUnavailableItem("g Nothing"));
}

TEST_F(TcpPortThreads, ASilentRelayIsRetriedAndCancelEndsTheWait)
{
    platform::ScopedClockSpeed fast{10};
    StartRelay();
    ASSERT_TRUE(OpenTcp(&dlg));
    relay->Faults().OnCommand(1, {.kind = FaultKind::Silence}, 100);
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply, true), kTransactNoResponse);
    EXPECT_TRUE(Contains(LogTexts(dlg), "NO RESPONSE FROM THE DEVICE -> RETRYING (3/3)"));
    EXPECT_EQ(relay->Transcript().CommandCount(), 5);  // four attempts and the empty line
    EXPECT_FALSE(tcp.IsResponding());
    EXPECT_EQ(Ask("g Mode", reply), kTransactNoResponse);  // at once, until the flags are reset

    // Long waits, so that the window's Stop comes in the middle of them.
    tcp.ResetErrorFlags();
    SetTcpTimeouts(8000, 5000, 20000);
    tcp.Close();
    platform::SetTickCount(platform::TickCount() + CTcpPort::kSlotReuseMs + 100);
    ASSERT_TRUE(OpenTcp(&dlg));
    std::thread stopper([this] {
        platform::SleepMs(2000);
        dlg.State()->PressStop();
    });
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(Ask("g Mode", reply, true), kTransactCancelled);
    stopper.join();
    EXPECT_LT(platform::TicksSince(start), 20000u);
    EXPECT_TRUE(tcp.IsCancelled());
}

TEST_F(TcpPortThreads, RepliesLoseTheirNulBytesAndAreCutWithoutAnError)
{
    platform::ScopedClockSpeed fast{10};
    StartRelay();
    ASSERT_TRUE(OpenTcp());
    // "g Note\r\n" is 8 bytes: the NUL comes between "ab" and "cdef".
    relay->Faults().OnCommand(1, {.kind = FaultKind::AddByte, .at = 10, .added = '\0'});
    std::string reply;
    EXPECT_EQ(Ask("g Note", reply), kTransactDone);
    EXPECT_EQ(reply, "abcdef");

    // The limit counts from the echoed line end: "\r\nabcdef\r\n".
    struct Case {
        size_t maxLength;
        const char* reply;
    };
    for (const Case& c : {Case{0, "abcdef"}, Case{8, "abcde"}, Case{4, "a"}, Case{11, "abcdef"}}) {
        EXPECT_EQ(Ask("g Note", reply, false, c.maxLength), kTransactDone) << c.maxLength;
        EXPECT_EQ(reply, c.reply) << c.maxLength;
        EXPECT_FALSE(tcp.HasError()) << c.maxLength;
    }
}

TEST_F(TcpPortThreads, TheReplyToAnEmptyCommandIsReturnedAsRead)
{
    platform::ScopedClockSpeed fast{10};
    StartRelay();
    ASSERT_TRUE(OpenTcp());
    relay->QueueInfoLine("Event 17");
    ASSERT_TRUE(tcp.WriteCommand(""));
    EXPECT_EQ(tcp.ReadReply(false, nullptr, 0), "**  Event 17\r\n");
    EXPECT_EQ(tcp.TxText(), "\r\n");
}

TEST_F(TcpPortThreads, LinesUpToTheLongestCommandGoOutWhole)
{
    platform::ScopedClockSpeed fast{10};
    StartRelay("plain", 10000);
    ASSERT_TRUE(OpenTcp());
    const std::string value(CComPort::kMaxCommandLength - 7, 'q');
    std::string reply;
    EXPECT_EQ(Ask("s Note=" + value, reply), kTransactDone);
    EXPECT_EQ(relay->Value("Note"), value);
    // A line cut at its first CR LF, and every line ends CR LF, whatever the modem rule says.
    EXPECT_EQ(Ask("s Note=short\r\nignored", reply), kTransactDone);
    EXPECT_EQ(relay->Value("Note"), "short");
    ASSERT_TRUE(tcp.WriteCommand("AT"));
    EXPECT_EQ(tcp.TxText(), "AT\r\n");
    tcp.DisableLineTerminator();
    ASSERT_TRUE(tcp.WriteCommand("v"));
    EXPECT_EQ(tcp.TxText(), "v\r\n");
    ASSERT_TRUE(relay->Transcript().WaitForCommands(4, 20000));

    // One byte more is refused before anything is sent.
    EXPECT_FALSE(tcp.WriteCommand("s Note=" + value + "q"));
    EXPECT_EQ(relay->Transcript().CommandCount(), 4);
}

// A peer that takes nothing for a while: the lines fill both sides' socket buffers, and a single
// send would have left the rest of a line unsent.
TEST_F(TcpPortThreads, AStalledPeerStillGetsEveryByteOfEveryLine)
{
    platform::ScopedClockSpeed fast{10};
    platform::CListenSocket listener;
    ASSERT_TRUE(listener.Listen(0));
    Aim(u"127.0.0.1", std::to_string(listener.Port()));
    SetTcpTimeouts(8000, 20000, 20000);
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += std::string(9990, static_cast<char>('a' + i % 26)) + "\r\n";

    std::string received;
    std::thread peer([&] {
        std::optional<platform::CTcpSocket> socket = listener.Accept(10000);
        if (!socket)
            return;
        platform::SleepMs(500);
        char buffer[65536];
        for (int idle = 0; received.size() < expected.size() && idle < 500;) {
            const int n = socket->Receive(buffer, sizeof buffer, 20);
            if (n > 0)
                received.append(buffer, static_cast<size_t>(n));
            idle = n > 0 ? 0 : idle + 1;
        }
    });
    ASSERT_TRUE(OpenTcp());
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(tcp.WriteCommand(std::string(9990, static_cast<char>('a' + i % 26))));
    peer.join();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

TEST_F(TcpPortThreads, ACutConnectionReadsAsNoResponseUntilReopened)
{
    platform::ScopedClockSpeed fast{10};
    StartRelay();
    ASSERT_TRUE(OpenTcp(&dlg));
    relay->Faults().OnCommand(1, {.kind = FaultKind::CutConnection, .at = 3});
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply, true), kTransactNoResponse);
    EXPECT_EQ(reply, "");
    EXPECT_FALSE(tcp.IsResponding());
    EXPECT_TRUE(tcp.IsOpen());  // the port does not notice by itself

    tcp.Close();
    ASSERT_TRUE(OpenTcp(&dlg));
    EXPECT_EQ(Ask("g Mode", reply), kTransactDone);
    EXPECT_EQ(reply, "On");
}

TEST_F(TcpPortThreads, AnAbortedPortWorksAgainAfterResumeOrReopen)
{
    platform::ScopedClockSpeed fast{10};
    StartRelay();
    ASSERT_TRUE(OpenTcp());
    tcp.Abort();
    std::string reply;
    EXPECT_EQ(Ask("g Mode", reply), kTransactCancelled);
    tcp.ResumeAfterAbort();
    EXPECT_TRUE(tcp.IsOpen());
    EXPECT_EQ(Ask("g Mode", reply), kTransactDone);

    // Closing leaves the abort flag alone; opening again must not inherit it.
    tcp.Abort();
    tcp.Close();
    EXPECT_TRUE(tcp.IsAborted());
    ASSERT_TRUE(OpenTcp());
    EXPECT_FALSE(tcp.IsAborted());
    EXPECT_EQ(Ask("g Mode", reply), kTransactDone);
    EXPECT_EQ(reply, "On");
}

// After a restart the port closes, waits 13.3 s and connects again; a relay that takes
// connections only some time after that is still reached, one that never does is given up.
TEST_F(TcpPortThreads, TheRestartWaitReconnectsToARelayThatListensAgainLater)
{
    platform::CListenSocket listener;
    ASSERT_TRUE(listener.Listen(0));
    const uint16_t relayPort = listener.Port();
    Aim(u"127.0.0.1", std::to_string(relayPort));
    dlg.Create();
    struct Case {
        const char* name;
        std::optional<uint32_t> listensAfterMs;  // after the restart began
        bool running;
    };
    const Case cases[] = {
        {"back 3 s after the pause", 16300, true},
        {"never back", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScopedClockSpeed fast{c.listensAfterMs ? 10.0 : 100.0};
        if (!listener.IsListening()) {
            ASSERT_TRUE(listener.Listen(relayPort));
        }
        ASSERT_TRUE(OpenTcp());
        std::optional<platform::CTcpSocket> first = listener.Accept(5000);
        ASSERT_TRUE(first.has_value());
        // The relay restarts: nothing takes connections until it is up again.
        listener.Close();
        std::optional<platform::CTcpSocket> second;
        std::thread relayUp([&] {
            if (!c.listensAfterMs)
                return;
            platform::SleepMs(*c.listensAfterMs);
            if (listener.Listen(relayPort))
                second = listener.Accept(60000);
        });
        const uint32_t start = platform::TickCount();
        EXPECT_EQ(tcp.WaitForRestart(&dlg, false), c.running);
        const uint32_t waited = platform::TicksSince(start);
        relayUp.join();
        EXPECT_EQ(tcp.IsOpen(), c.running);
        EXPECT_GE(waited, 13300u);
        EXPECT_LT(waited, 13300u + CTcpPort::kConnectLimitMs + 10000u);
        EXPECT_EQ(second.has_value(), c.running);
        tcp.Close();
    }
}

// The raw operations, with the test as the far end.
class TcpPortPeerThreads : public TcpPortThreads {
protected:
    void SetUp() override
    {
        TcpPortThreads::SetUp();
        ASSERT_TRUE(listener.Listen(0));
        Aim(u"127.0.0.1", std::to_string(listener.Port()));
        ASSERT_TRUE(OpenTcp());
        std::optional<platform::CTcpSocket> accepted = listener.Accept(5000);
        ASSERT_TRUE(accepted.has_value());
        peer = std::move(*accepted);
    }
    platform::CListenSocket listener;
    platform::CTcpSocket peer;
};

TEST_F(TcpPortPeerThreads, LinesBytesAndQuietReads)
{
    platform::ScopedClockSpeed fast{10};
    char line[16];
    EXPECT_EQ(tcp.BytesWaiting(), 0);
    ASSERT_EQ(peer.Send(std::string("abc\r\ndef\n")), 9);
    ASSERT_TRUE(tcp.WaitForData(5000));
    EXPECT_NE(tcp.BytesWaiting(), 0);
    EXPECT_EQ(tcp.ReadLineRaw(line, sizeof line), 3);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(tcp.ReadLine(line, sizeof line), 3);
    EXPECT_STREQ(line, "def");
    // A time-out gives nothing, and no error, unlike the serial line.
    EXPECT_EQ(tcp.ReadLineRaw(line, sizeof line), 0);
    EXPECT_FALSE(tcp.HasError());
    // So does a line too long for the buffer.
    ASSERT_EQ(peer.Send(std::string(20, 'x') + "\n"), 21);
    EXPECT_EQ(tcp.ReadLineRaw(line, sizeof line), 0);
    tcp.Purge();

    ASSERT_EQ(peer.Send(std::string("12345678")), 8);
    char bytes[8];
    EXPECT_EQ(tcp.ReadBytes(bytes, 8), 8);
    EXPECT_EQ(std::string(bytes, 8), "12345678");
    EXPECT_EQ(tcp.ReadBytes(bytes, 4), 0);  // nothing more comes
    EXPECT_TRUE(tcp.HasError());
    tcp.ResetErrorFlags();

    ASSERT_EQ(peer.Send(std::string("quiet")), 5);
    char text[64];
    EXPECT_TRUE(tcp.ReadUntilQuiet(text, sizeof text, 5000, 300));
    EXPECT_STREQ(text, "quiet");

    // Purge takes what comes for half a second.
    ASSERT_EQ(peer.Send(std::string("junk")), 4);
    tcp.Purge();
    EXPECT_EQ(tcp.BytesWaiting(), 0);

    // Raw writes go out as given.
    ASSERT_TRUE(tcp.WriteRaw("\x01\x02" "AT", 4));
    char got[8];
    EXPECT_EQ(peer.Receive(got, sizeof got, 5000), 4);
    EXPECT_EQ(std::string(got, 4), "\x01\x02" "AT");

    tcp.Close();
    EXPECT_EQ(tcp.ReadLineRaw(line, sizeof line), 0);
    EXPECT_FALSE(tcp.WriteCommand("v"));
    EXPECT_TRUE(tcp.HasError());
}

} // namespace

namespace {

// Over TCP/IP there is no line whose rate could differ: the searches of the serial port send
// nothing and leave what they would report alone.
TEST_F(TcpPortPeerThreads, TheSerialLineSearchesLeaveANetworkPortAlone)
{
    platform::ScopedClockSpeed fast{10};
    int mode = CComPort::kRunningLoader;
    EXPECT_EQ(tcp.DetectRunningFirmware(&dlg, mode), 0);
    EXPECT_EQ(mode, CComPort::kRunningLoader);
    EXPECT_EQ(tcp.AutoBaudWithBreak(&dlg, 1000), 0);
    EXPECT_EQ(tcp.SetBaudRate(9600), kPortTypeNetwork);
    char got[8];
    EXPECT_EQ(peer.Receive(got, sizeof got, 300), 0);
}

} // namespace
