#include "comm/TcpSlots.h"

#include "platform/Clock.h"
#include "platform/Pump.h"

#include <charconv>

using platform::TickCount;
using platform::TicksSince;

CTcpSlots::CTcpSlots()
{
    // No slot has been used yet: each may be taken at once.
    m_slotTimes.fill(TickCount() - kSlotReuseMs - 1);
}

std::optional<int> CTcpSlots::SlotOf(std::string_view address)
{
    const char* at = address.data();
    const char* const end = at + address.size();
    int last = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != '.')
                return kHostNameSlot;
            ++at;
        }
        while (at != end && (*at == ' ' || *at == '\t'))
            ++at;
        const auto [next, error] = std::from_chars(at, end, last);
        if (error == std::errc::result_out_of_range)
            return std::nullopt;
        if (error != std::errc())
            return kHostNameSlot;
        at = next;
    }
    const int slot = last % kSlotCount;
    if (slot < 0)
        return std::nullopt;
    return slot;
}

bool CTcpSlots::IsSlotIdle(int index) const
{
    if (index < 0 || index >= kSlotCount)
        return true;
    return TicksSince(m_slotTimes[static_cast<size_t>(index)]) > kSlotReuseMs;
}

bool CTcpSlots::HasSocket(int index) const
{
    return index >= 0 && index < kSlotCount && m_sockets[static_cast<size_t>(index)] != nullptr;
}

void CTcpSlots::StampSlotTime()
{
    m_slotTimes[static_cast<size_t>(m_activeSlot)] = TickCount();
}

void CTcpSlots::CloseSlot(int index)
{
    std::unique_ptr<CPortSocket>& socket = m_sockets[static_cast<size_t>(index)];
    if (!socket)
        return;
    socket.reset();
    m_slotTimes[static_cast<size_t>(index)] = TickCount();
}

// A stale slot loses its socket but keeps its time: it has been idle long enough already.
void CTcpSlots::CloseStaleSlots()
{
    for (int i = 0; i < kSlotCount; ++i) {
        if (IsSlotIdle(i))
            m_sockets[static_cast<size_t>(i)].reset();
    }
}

void CTcpSlots::CloseActive()
{
    if (CPortSocket* socket = m_sockets[static_cast<size_t>(m_activeSlot)].get())
        socket->Close();
}

void CTcpSlots::WaitUntilSlotIdle(int index)
{
    while (!IsSlotIdle(index))
        platform::PumpFor(kSlotReuseMs + 1 - TicksSince(m_slotTimes[static_cast<size_t>(index)]));
}

CPortSocket* CTcpSlots::TakeSlot(const std::string& address)
{
    const uint32_t start = TickCount();
    const std::optional<int> slot = SlotOf(address);
    if (!slot)
        return nullptr;
    m_activeSlot = *slot;
    // An address used within the last 2000 ms waits for its slot, and once more after its old
    // socket is gone, so that the relay has had its pause after the last connection.
    WaitUntilSlotIdle(*slot);
    CloseSlot(*slot);
    WaitUntilSlotIdle(*slot);
    StampSlotTime();
    const uint32_t spent = TicksSince(start);
    if (spent < kSocketCreateMs)
        platform::PumpFor(kSocketCreateMs - spent);
    std::unique_ptr<CPortSocket>& socket = m_sockets[static_cast<size_t>(*slot)];
    socket = std::make_unique<CPortSocket>();
    return socket.get();
}

CPortSocket* CTcpSlots::ConnectedSocket() const
{
    CPortSocket* socket = m_sockets[static_cast<size_t>(m_activeSlot)].get();
    return socket != nullptr && socket->IsConnected() ? socket : nullptr;
}

bool CTcpSlots::Send(const char* data, size_t count, uint32_t limitMs, const std::function<bool()>& stopped)
{
    if (CPortSocket* socket = ConnectedSocket()) {
        size_t sent = 0;
        platform::PumpUntil(limitMs, stopped, [&] {
            const int n = socket->Send(data + sent, count - sent);
            if (n > 0)
                sent += static_cast<size_t>(n);
            return n < 0 || sent == count;
        });
    }
    StampSlotTime();
    return true;
}

int CTcpSlots::ReceiveSome(void* buffer, size_t max, uint32_t waitMs)
{
    CPortSocket* socket = ConnectedSocket();
    int n = 0;
    if (socket != nullptr && socket->TakeReceiveEvent(waitMs))
        n = socket->Receive(buffer, max);
    StampSlotTime();
    return n > 0 ? n : 0;
}

int CTcpSlots::BytesWaiting()
{
    CPortSocket* socket = ConnectedSocket();
    char c = '\0';
    return socket != nullptr && socket->TakeReceiveEvent() && socket->Peek(&c, 1) > 0 ? 1 : 0;
}

// What the socket holds now, but no more than its buffer: a peer that never stops sending cannot
// keep a purge from ending.
void CTcpSlots::DiscardInput()
{
    char discard[kPurgeChunk];
    for (size_t taken = 0; taken < kLongestDiscard;) {
        const int n = ReceiveSome(discard, sizeof discard, 0);
        if (n <= 0)
            break;
        taken += static_cast<size_t>(n);
    }
}
