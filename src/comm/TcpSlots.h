#pragma once
// The sockets of the network device port, one slot per device address, and the transport over the
// socket of the slot in use. A relay may take one connection at a time and needs a moment after
// one closes before it takes the next: a slot (chosen by the last number of a dotted address; host
// names share the last slot) gets a new socket only once it has been idle for more than 2000 ms.
// Every use of the connection (sending, reading, purging) stamps its slot's time.

#include "comm/PortSocket.h"
#include "comm/PortTransport.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CTcpSlots : public CPortTransport {
public:
    static constexpr int kSlotCount = 256;
    static constexpr int kHostNameSlot = 255;
    static constexpr uint32_t kSlotReuseMs = 2000;
    static constexpr uint32_t kSocketCreateMs = 100;  // the least time between choosing a slot and its new socket
    static constexpr uint32_t kPurgeMs = 500;
    static constexpr size_t kPurgeChunk = 511;
    static constexpr size_t kLongestDiscard = 20000;  // the socket's receive buffer

    CTcpSlots();
    ~CTcpSlots() override = default;
    CTcpSlots(const CTcpSlots&) = delete;
    CTcpSlots& operator=(const CTcpSlots&) = delete;

    // The slot of an address: the last of four dotted numbers modulo 256, or the host-name slot
    // for anything else; nothing for a number whose remainder is negative.
    static std::optional<int> SlotOf(std::string_view address);
    // Outside 0 to 255: idle.
    bool IsSlotIdle(int index) const;
    bool HasSocket(int index) const;

    // Makes the slot of `address` the one in use and gives it a new socket once it may be used
    // again, pumping while it waits; none when the address names no valid slot.
    CPortSocket* TakeSlot(const std::string& address);
    // Closes the socket in use; it stays in its slot until the slot has gone stale.
    void CloseActive();
    // Deletes the sockets of the slots idle for more than 2000 ms.
    void CloseStaleSlots();
    // The socket of the open connection; none when there is none.
    CPortSocket* ConnectedSocket() const;

    bool IsOpen() const override { return ConnectedSocket() != nullptr; }
    // Sends every byte unless the connection fails or the wait for a full queue ends; whatever
    // stays unsent shows as a missing echo, so the bytes always count as sent.
    bool Send(const char* data, size_t count, uint32_t limitMs, const std::function<bool()>& stopped) override;
    int ReceiveSome(void* buffer, size_t max, uint32_t waitMs) override;
    // Nonzero when received data waits (the receive notification is taken).
    int BytesWaiting() override;
    void DiscardInput() override;
    uint32_t PurgeMs() const override { return kPurgeMs; }

private:
    void StampSlotTime();
    void CloseSlot(int index);
    void WaitUntilSlotIdle(int index);

    int m_activeSlot = kHostNameSlot;
    std::array<std::unique_ptr<CPortSocket>, kSlotCount> m_sockets;
    std::array<uint32_t, kSlotCount> m_slotTimes{};
};
