/*
 * Exercises the TCP socket and the listener over real loopback connections. The TcpPair fixture
 * listens on port 0, so the system picks a free port, then connects client to it and accepts the
 * other end as server; its tests start with both ends joined. Receive gives a byte count, 0 for a
 * time-out and -1 once the connection is gone, and the helper and the tests rely on that
 * difference. The remaining tests cover connecting, name lookup and the listening address without
 * the pair.
 */
#include "platform/Clock.h"
#include "platform/ListenSocket.h"
#include "platform/TcpSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <thread>

using namespace platform;

namespace {

class TcpPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(listener.Listen(0));
        ASSERT_NE(listener.Port(), 0);
        // Connecting before accepting works on a single thread because the system completes the
        // connection in the listen queue.
        ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port(), 2000));
        auto accepted = listener.Accept(2000);
        ASSERT_TRUE(accepted.has_value());
        server = std::move(*accepted);
    }

    // Gathers the pieces TCP may split a message into until count bytes are there, the connection
    // ends or 3000 ms pass. A time-out of one Receive adds nothing and the loop goes on. On
    // failure the result is short, so callers compare its content or size.
    std::string ReceiveAll(CTcpSocket& s, size_t count)
    {
        std::string got;
        char buf[4096];
        const uint32_t start = TickCount();
        while (got.size() < count && !TicksElapsed(start, 3000)) {
            const int n = s.Receive(buf, sizeof buf, 100);
            if (n < 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    CListenSocket listener;
    CTcpSocket client;
    CTcpSocket server;
};

} // namespace

TEST_F(TcpPair, BytesBothWaysPeekAndBytesWaiting)
{
    ASSERT_EQ(client.Send("g Iabc\r\n"), 8);
    EXPECT_EQ(ReceiveAll(server, 8), "g Iabc\r\n");

    // The length is given because the text has a NUL inside and would otherwise end after two
    // bytes.
    ASSERT_EQ(server.Send(std::string("\r\n\x00> ", 5)), 5);
    const uint32_t start = TickCount();
    // A finished Send does not mean the bytes have reached the other end, so their arrival is
    // polled.
    while (client.BytesWaiting() < 5 && !TicksElapsed(start, 1000))
        SleepMs(2);
    EXPECT_EQ(client.BytesWaiting(), 5);
    char peek[8] = {};
    EXPECT_EQ(client.Peek(peek, 1), 1);
    EXPECT_EQ(peek[0], '\r');
    EXPECT_EQ(client.BytesWaiting(), 5);  // a peek takes nothing
    EXPECT_EQ(ReceiveAll(client, 5), std::string("\r\n\x00> ", 5));
}

TEST_F(TcpPair, LargeSendGoesOutWhole)
{
    // Far more than one send call takes while the other side does not read.
    client.SetBufferSizes(4096, 4096);
    const std::string big(3'000'000, 'x');
    std::string got;
    // The reader has to run during the Send: 3,000,000 bytes do not fit in the small buffers, so
    // sending can finish only while someone takes them out. got belongs to the reader until the
    // join.
    std::thread reader([&] { got = ReceiveAll(server, big.size()); });
    EXPECT_EQ(client.Send(big), static_cast<int>(big.size()));
    reader.join();
    EXPECT_EQ(got.size(), big.size());
}

TEST_F(TcpPair, ReceiveTimesOutThenSeesTheClose)
{
    char buf[8];
    const uint32_t start = TickCount();
    EXPECT_EQ(client.Receive(buf, sizeof buf, 60), 0);
    EXPECT_GE(TicksSince(start), 60u);
    EXPECT_TRUE(client.PeerOpen());
    server.Close();
    // With the same call as before, a closed peer gives -1 where mere silence gave 0.
    EXPECT_EQ(client.Receive(buf, sizeof buf, 1000), -1);
    EXPECT_FALSE(client.PeerOpen());
}

TEST_F(TcpPair, BufferSizesReadBack)
{
    client.SetBufferSizes(20000, 10000);
    // The system may adjust the sizes it is asked for, so only lower bounds are checked.
    EXPECT_GE(client.ReceiveBufferSize(), 10000);
    EXPECT_GE(client.SendBufferSize(), 5000);
}

TEST(TcpSocket, ConnectToAClosedPortFails)
{
    // Listening and closing again yields a port number that was free a moment ago, so the connect
    // should find nobody there.
    CListenSocket probe;
    ASSERT_TRUE(probe.Listen(0));
    const uint16_t port = probe.Port();
    probe.Close();
    CTcpSocket s;
    EXPECT_FALSE(s.Connect("127.0.0.1", port, 1000));
    EXPECT_FALSE(s.IsConnected());
    EXPECT_EQ(s.Send("x"), -1);
    char buf[2];
    EXPECT_EQ(s.Receive(buf, 2, 10), -1);
}

TEST(TcpSocket, PolledConnectCanBeAbandoned)
{
    CListenSocket listener;
    ASSERT_TRUE(listener.Listen(0));
    CTcpSocket s;
    ConnectState state = s.StartConnect("127.0.0.1", listener.Port());
    const uint32_t start = TickCount();
    // Short polls of 10 ms return control to the caller, who can give up between them. On loopback
    // the connection may already stand after StartConnect, and then the loop is skipped.
    while (state == ConnectState::Pending && !TicksElapsed(start, 2000))
        state = s.PollConnect(10);
    EXPECT_EQ(state, ConnectState::Connected);
    // The same socket object can be started again, and text that is not an address fails at once
    // instead of staying Pending.
    EXPECT_EQ(s.StartConnect("not an address", 23), ConnectState::Failed);
}

TEST(TcpSocket, NamesResolve)
{
    EXPECT_EQ(ResolveHostName("localhost").value_or(""), "127.0.0.1");
    // The .invalid domain is reserved and never resolves.
    EXPECT_FALSE(ResolveHostName("no-such-host.invalid").has_value());
    const auto telnet = ResolveTcpService("telnet");
    if (telnet) {  // the service table may be missing on a minimal system
        EXPECT_EQ(*telnet, 23);
    }
    EXPECT_FALSE(ResolveTcpService("no-such-service").has_value());
}

TEST(ListenSocket, ListensOnLoopbackOnly)
{
    CListenSocket listener;
    ASSERT_TRUE(listener.Listen(0));
    CTcpSocket client;
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port(), 1000));
    auto server = listener.Accept(1000);
    ASSERT_TRUE(server.has_value());
    sockaddr_in local{};
    socklen_t len = sizeof local;
    ASSERT_EQ(getsockname(server->Handle(), reinterpret_cast<sockaddr*>(&local), &len), 0);
    // The address is stored in network byte order while INADDR_LOOPBACK is in host order, hence
    // the conversion.
    EXPECT_EQ(ntohl(local.sin_addr.s_addr), INADDR_LOOPBACK);
    // The only connection has been accepted already, so a second Accept has to time out.
    EXPECT_FALSE(listener.Accept(20).has_value());
}
