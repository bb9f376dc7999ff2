#pragma once
// The socket of the network device port. The port never blocks on it: it polls for what the
// socket can do, and the poll sets the event bits that the port's wait loops test: data received,
// ready to send, connected (a failed connect sets nothing). Only the received bit is ever taken
// back, by TakeReceiveEvent. Whichever thread holds the port lock polls, so a reader needs no
// other thread's event loop to learn that data came.

#include "platform/TcpSocket.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class CPortSocket {
public:
    static constexpr uint32_t kEventReceived = 0x1;
    static constexpr uint32_t kEventReadyToSend = 0x2;
    static constexpr uint32_t kEventConnected = 0x4;
    // The buffer sizes the port reports are capped at this.
    static constexpr int kBufferSizeCap = 20000;

    CPortSocket() = default;
    CPortSocket(const CPortSocket&) = delete;
    CPortSocket& operator=(const CPortSocket&) = delete;
    ~CPortSocket() = default;   // the socket closes itself

    // Starts connecting to a dotted IPv4 address; false when it failed at once.
    bool StartConnect(const std::string& address, uint16_t port);
    // Looks at the socket for up to `waitMs` and sets the bits of what it reports.
    void PollEvents(uint32_t waitMs = 0);
    uint32_t Events() const { return m_events.load(); }
    // A connect was started and has neither succeeded nor failed yet.
    bool IsConnecting() const { return m_connecting; }
    bool IsConnected() const { return (m_events.load() & kEventConnected) != 0 && m_socket.IsConnected(); }

    // True, clearing the bit, when data was received (waiting up to `waitMs` for it).
    bool TakeReceiveEvent(uint32_t waitMs = 0);
    // What waits, at most `max` bytes: the count, 0 for nothing, -1 when the peer closed or failed.
    int Receive(void* buffer, size_t max);
    int Peek(void* buffer, size_t max) { return m_socket.Peek(buffer, max); }
    // Sends what the queue takes now: the count, 0 when it is full, -1 when the connection failed.
    int Send(const void* data, size_t count) { return m_socket.SendSome(data, count); }

    void SetBufferSizes(int receiveBytes, int sendBytes) { m_socket.SetBufferSizes(receiveBytes, sendBytes); }
    int GetReceiveBufferSize() const;
    int GetSendBufferSize() const;

    void Close() { m_socket.Close(); }

private:
    void OnReceive() { m_events.fetch_or(kEventReceived); }
    void OnSend() { m_events.fetch_or(kEventReadyToSend); }
    void OnConnect(bool succeeded);

    platform::CTcpSocket m_socket;
    bool m_connecting = false;
    std::atomic<uint32_t> m_events{0};
};
