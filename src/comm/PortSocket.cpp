/*
 * Turns what a polled socket reports into event bits. StartConnect settles the connect at once or
 * leaves it pending for PollEvents, which looks for data only after the connect has ended.
 */
#include "comm/PortSocket.h"

#include <algorithm>

bool CPortSocket::StartConnect(const std::string& address, uint16_t port)
{
    const platform::ConnectState state = m_socket.StartConnect(address, port);
    m_connecting = state == platform::ConnectState::Pending;
    if (state == platform::ConnectState::Connected)
        OnConnect(true);
    return state != platform::ConnectState::Failed;
}

void CPortSocket::PollEvents(uint32_t waitMs)
{
    if (m_connecting) {
        const platform::ConnectState state = m_socket.PollConnect(waitMs);
        if (state == platform::ConnectState::Pending)
            return;
        // The connect has ended either way. Data that is already there is noticed by the next
        // poll.
        m_connecting = false;
        OnConnect(state == platform::ConnectState::Connected);
        return;
    }
    if (m_socket.IsConnected() && m_socket.WaitReadable(waitMs))
        OnReceive();
}

void CPortSocket::OnConnect(bool succeeded)
{
    if (!succeeded)
        return;
    m_events.fetch_or(kEventConnected);
    // A connected socket may send at once.
    OnSend();
}

bool CPortSocket::TakeReceiveEvent(uint32_t waitMs)
{
    if ((m_events.load() & kEventReceived) == 0)
        PollEvents(waitMs);
    // Testing and clearing in one atomic step loses no bit set meanwhile. From 0x7 this leaves 0x6
    // and returns true.
    return (m_events.fetch_and(~kEventReceived) & kEventReceived) != 0;
}

int CPortSocket::Receive(void* buffer, size_t max)
{
    return m_socket.Receive(buffer, max, 0);
}

int CPortSocket::GetReceiveBufferSize() const
{
    return std::min(m_socket.ReceiveBufferSize(), kBufferSizeCap);
}

int CPortSocket::GetSendBufferSize() const
{
    return std::min(m_socket.SendBufferSize(), kBufferSizeCap);
}
