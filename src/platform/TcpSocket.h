#pragma once
// A TCP stream socket: a non-blocking connect that the caller polls (so it can pump and cancel
// while waiting), a send that goes on until everything is sent, receives with a time-out and a
// peek. Addresses are IPv4 texts; names are resolved separately.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class ConnectState { Connected, Pending, Failed };

class CTcpSocket {
public:
    CTcpSocket() = default;
    ~CTcpSocket();
    CTcpSocket(CTcpSocket&& other) noexcept;
    CTcpSocket& operator=(CTcpSocket&& other) noexcept;
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // Starts connecting to a dotted IPv4 address; poll with PollConnect.
    ConnectState StartConnect(const std::string& address, uint16_t port);
    // Waits up to `waitMs` for the connect started before to finish.
    ConnectState PollConnect(uint32_t waitMs);
    // StartConnect and PollConnect in one, for callers with nothing to do meanwhile.
    bool Connect(const std::string& address, uint16_t port, uint32_t timeoutMs);

    bool IsConnected() const { return m_fd >= 0 && m_connected; }
    void Close();

    // Sends every byte (waiting up to `stallMs` each time the socket's queue is full).
    // The count sent, -1 when nothing could be sent.
    int Send(const void* data, size_t count, uint32_t stallMs = 5000);
    int Send(const std::string& text) { return Send(text.data(), text.size()); }
    // Sends what the socket's queue takes now: the count, 0 when the queue is full, -1 when the
    // connection failed.
    int SendSome(const void* data, size_t count);

    // Waits up to `timeoutMs` for data and reads what is there. Count, 0 on time-out, -1 when
    // the peer closed the connection or it failed.
    int Receive(void* buffer, size_t max, uint32_t timeoutMs);
    // Copies waiting bytes without taking them; 0 when none wait.
    int Peek(void* buffer, size_t max);
    // Bytes that can be read at once.
    int BytesWaiting() const;
    // Waits up to `waitMs` until a read would not block: data waits, or the peer closed or failed.
    bool WaitReadable(uint32_t waitMs);
    // True while the peer has not closed (checked without taking data).
    bool PeerOpen();

    // Asks for buffer sizes and reads back what the system gives.
    void SetBufferSizes(int receiveBytes, int sendBytes);
    int ReceiveBufferSize() const;
    int SendBufferSize() const;

    int Handle() const { return m_fd; }

private:
    friend class CListenSocket;
    explicit CTcpSocket(int connectedFd);

    int m_fd = -1;
    bool m_connected = false;
};

// The first IPv4 address of a host name as "%u.%u.%u.%u"; nothing when it cannot be resolved.
std::optional<std::string> ResolveHostName(const std::string& name);
// The port of a TCP service name ("telnet" is 23); nothing when the service is unknown.
std::optional<uint16_t> ResolveTcpService(const std::string& name);

} // namespace platform
