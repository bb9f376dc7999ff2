/*
 * Listens on the IPv4 loopback address only, so other machines cannot connect. Listen replaces any
 * earlier socket and records the port or the error; Accept waits for a client and wraps its
 * descriptor in a CTcpSocket.
 */
#include "platform/ListenSocket.h"

#include "platform/posix/FdIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

CListenSocket::~CListenSocket()
{
    Close();
}

bool CListenSocket::Listen(uint16_t port)
{
    Close();
    m_error = 0;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_error = errno;
        return false;
    }
    const int one = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    // Reading the address back gives the real port, which the system picks when `port` is 0.
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_fd, 8) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        // Saved first, because closing the descriptor can change errno.
        const int error = errno;
        Close();
        m_error = error;
        return false;
    }
    m_port = ntohs(sa.sin_port);
    return true;
}

void CListenSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_port = 0;
}

std::optional<CTcpSocket> CListenSocket::Accept(uint32_t timeoutMs)
{
    if (m_fd < 0 || !posix::WaitFd(m_fd, POLLIN, timeoutMs))
        return std::nullopt;
    // The client may have gone since the wait; the non-blocking listener then fails here instead
    // of hanging.
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Small writes go out at once instead of being gathered.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return CTcpSocket(fd);
}

} // namespace platform
