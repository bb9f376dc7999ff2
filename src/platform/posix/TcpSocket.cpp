/*
 * Wraps one IPv4 TCP socket and looks up host and service names. StartConnect begins a connection
 * without waiting and PollConnect completes it; Connect runs the two in turn. They share m_fd and
 * m_connected: while a connection is pending the descriptor is open but the flag is still false.
 * Timed waits, reads and whole writes go through the posix helpers, while SendSome, Peek and
 * PeerOpen call the socket directly and return at once.
 */
#include "platform/TcpSocket.h"

#include "platform/posix/FdIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

// Takes over the descriptor, which Close will later close. A negative one gives an unconnected
// object.
CTcpSocket::CTcpSocket(int connectedFd) : m_fd(connectedFd), m_connected(connectedFd >= 0) {}

CTcpSocket::~CTcpSocket()
{
    Close();
}

// The source is emptied, or its destructor would close the descriptor that now belongs here.
CTcpSocket::CTcpSocket(CTcpSocket&& other) noexcept : m_fd(other.m_fd), m_connected(other.m_connected)
{
    other.m_fd = -1;
    other.m_connected = false;
}

CTcpSocket& CTcpSocket::operator=(CTcpSocket&& other) noexcept
{
    // Without this test, moving an object onto itself would close its own descriptor.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_connected = other.m_connected;
        other.m_fd = -1;
        other.m_connected = false;
    }
    return *this;
}

void CTcpSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_connected = false;
}

// Drops the current connection first. The address must be in dotted form, as ResolveHostName
// returns it; a host name fails in inet_pton. After Pending, call PollConnect until it gives
// another state.
ConnectState CTcpSocket::StartConnect(const std::string& address, uint16_t port)
{
    Close();
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
        return ConnectState::Failed;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return ConnectState::Failed;
    const int one = 1;
    // Turns off Nagle's algorithm, so a small message leaves at once instead of waiting for
    // earlier data to be acknowledged. The connection works without it, so the result is ignored.
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
        m_connected = true;
        return ConnectState::Connected;
    }
    // The usual answer of a non-blocking socket: the handshake goes on in the kernel.
    if (errno == EINPROGRESS)
        return ConnectState::Pending;
    Close();
    return ConnectState::Failed;
}

// Pending leaves the socket open, so the call can be repeated with a short wait. Failed has closed
// it, and a new StartConnect is needed.
ConnectState CTcpSocket::PollConnect(uint32_t waitMs)
{
    if (m_fd < 0)
        return ConnectState::Failed;
    if (m_connected)
        return ConnectState::Connected;
    if (!posix::WaitFd(m_fd, POLLOUT, waitMs))
        return ConnectState::Pending;
    // A socket also becomes writable when its connection attempt fails; only SO_ERROR tells the
    // two apart.
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        Close();
        return ConnectState::Failed;
    }
    m_connected = true;
    return ConnectState::Connected;
}

// A connection still pending after timeoutMs is given up and its socket closed.
bool CTcpSocket::Connect(const std::string& address, uint16_t port, uint32_t timeoutMs)
{
    ConnectState state = StartConnect(address, port);
    if (state == ConnectState::Pending)
        state = PollConnect(timeoutMs);
    if (state != ConnectState::Connected)
        Close();
    return state == ConnectState::Connected;
}

int CTcpSocket::Send(const void* data, size_t count, uint32_t stallMs)
{
    if (!IsConnected())
        return -1;
    return posix::WriteAllFd(m_fd, data, count, stallMs, true);
}

// Hands over only what the kernel's send buffer takes now. The result may be less than count, and
// the caller must send the rest later; 0 means the buffer is full, -1 an error.
int CTcpSocket::SendSome(const void* data, size_t count)
{
    if (!IsConnected())
        return -1;
    if (count == 0)
        return 0;
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that would end the process. MSG_DONTWAIT covers a descriptor given to the
        // constructor, which may be a blocking one.
        const ssize_t n = ::send(m_fd, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? 0 : -1;
    }
}

// The end flag from ReadFd becomes -1, so a caller can tell a closed connection from a read that
// merely brought nothing.
int CTcpSocket::Receive(void* buffer, size_t max, uint32_t timeoutMs)
{
    if (!IsConnected())
        return -1;
    bool eof = false;
    const int n = posix::ReadFd(m_fd, buffer, max, timeoutMs, &eof);
    return eof ? -1 : n;
}

// The bytes stay queued for the next Receive. No data, end of stream and an error all give 0;
// PeerOpen tells the first from the second.
int CTcpSocket::Peek(void* buffer, size_t max)
{
    if (!IsConnected() || max == 0)
        return 0;
    const ssize_t n = ::recv(m_fd, buffer, max, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 ? static_cast<int>(n) : 0;
}

int CTcpSocket::BytesWaiting() const
{
    if (!IsConnected())
        return 0;
    int n = 0;
    return ioctl(m_fd, FIONREAD, &n) == 0 ? n : 0;
}

bool CTcpSocket::WaitReadable(uint32_t waitMs)
{
    return IsConnected() && posix::WaitFd(m_fd, POLLIN, waitMs);
}

// Looks at one byte without taking it. Zero bytes means the peer has ended its side, and EAGAIN
// that it is only quiet. Unread data counts as open even if the peer closed after sending it.
bool CTcpSocket::PeerOpen()
{
    if (!IsConnected())
        return false;
    char c;
    const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return true;
    if (n == 0)
        return false;
    return errno == EAGAIN || errno == EINTR;
}

// Needs an open descriptor, and StartConnect makes a new one, so sizes set before it do not carry
// over.
void CTcpSocket::SetBufferSizes(int receiveBytes, int sendBytes)
{
    if (m_fd < 0)
        return;
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
    setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof sendBytes);
}

namespace {
// Linux reports twice the size asked for (the rest is its own bookkeeping); give the usable half.
int UsableBufferSize(int fd, int option)
{
    // For example, after a request for 65536 the kernel reports 131072, and 65536 is returned.
    int size = 0;
    socklen_t len = sizeof size;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, option, &size, &len) != 0)
        return 0;
    return size / 2;
}
} // namespace

int CTcpSocket::ReceiveBufferSize() const
{
    return UsableBufferSize(m_fd, SO_RCVBUF);
}

int CTcpSocket::SendBufferSize() const
{
    return UsableBufferSize(m_fd, SO_SNDBUF);
}

// Asks for IPv4 only, because StartConnect takes nothing else, and uses the first address found.
std::optional<std::string> ResolveHostName(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    const auto* sa = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // The address is in network order, so its bytes in memory are already the four numbers from
    // left to right on any machine.
    const auto* b = reinterpret_cast<const unsigned char*>(&sa->sin_addr);
    std::string text = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                       std::to_string(b[3]);
    freeaddrinfo(found);
    return text;
}

// The _r form keeps its strings in the local buffer, so only the port is copied out. An entry too
// large for the buffer counts as not found.
std::optional<uint16_t> ResolveTcpService(const std::string& name)
{
    servent entry{};
    servent* result = nullptr;
    char buffer[1024];
    if (getservbyname_r(name.c_str(), "tcp", &entry, buffer, sizeof buffer, &result) != 0 || result == nullptr)
        return std::nullopt;
    return ntohs(static_cast<uint16_t>(result->s_port));
}

} // namespace platform
