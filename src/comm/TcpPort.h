#pragma once
// The device port over TCP/IP: the relay's command interpreter on a TCP connection (by default
// the Telnet port 23). Only the raw operations and the reply reader differ from the serial port,
// so the transaction layer and every device command work on it unchanged.
//
// A relay may take one connection at a time and needs a moment after one closes before it takes
// the next. The port therefore keeps a socket slot per device address (256, chosen by the last
// number of a dotted address; host names share the last slot) and connects to an address only
// once its slot has been idle for more than 2000 ms.
//
// The address and the TCP port (a number or a service name) are the network address and network
// port of the settings. Bit rate, line settings and modem are not used.

#include "comm/ComPort.h"
#include "comm/PortSocket.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CTcpPort : public CComPort {
public:
    static constexpr int kSlotCount = 256;
    static constexpr int kHostNameSlot = 255;
    static constexpr uint32_t kSlotReuseMs = 2000;
    static constexpr uint32_t kSocketCreateMs = 100;     // the least time between choosing a slot and its new socket
    static constexpr uint32_t kConnectLimitMs = 80000;   // with a progress window
    static constexpr uint32_t kQuickConnectLimitMs = 50; // without one
    static constexpr int kAskedReceiveBuffer = 20000;
    static constexpr int kAskedSendBuffer = 10000;
    static constexpr uint32_t kPurgeMs = 500;
    static constexpr size_t kReceiveChunk = 512;
    static constexpr size_t kPurgeChunk = 511;

    CTcpPort();
    ~CTcpPort() override;

    // Connects to the network address at the network port; the bit rate is ignored and a given
    // name is kept as the port name. With a progress window the connect may take 80 s and the
    // window's Stop ends it; without one it may take 50 ms, or what SetQuickConnectLimit set.
    bool Open(std::u16string_view portName = {}, int32_t bitRate = 0, CProgressLogDlg* progress = nullptr) override;
    // Closes the connection; its socket stays in its slot until the slot has gone stale. Unlike
    // the serial port it leaves the abort flag alone.
    void Close() override;
    // Reads and discards for 500 ms.
    void Purge() override;
    // Nonzero when received data waits.
    int BytesWaiting() override;
    int ReadBytes(void* buffer, uint32_t count, uint32_t minTimeoutMs = 0, CProgressLogDlg* progress = nullptr) override;
    // One line up to LF, without its line end: its length, or 0 on a time-out, cancel, a closed
    // port or a full buffer. Sets no error flag.
    int ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress = nullptr) override;
    // The reply reader of the serial port with the socket's differences: no separate wait for the
    // first byte, NUL bytes dropped, a reply over the limit cut without an error, and the reply to
    // an empty command returned as read.
    std::string_view ReadReply(bool tolerant, CProgressLogDlg* progress, size_t maxLength,
                               std::string_view prompt = kStandardPrompt) override;
    PortType GetPortType() const override { return kPortTypeNetwork; }
    // The network address.
    size_t GetPortName(std::string& out) const override;

    // The slot of an address: the last of four dotted numbers modulo 256, or the host-name slot
    // for anything else; nothing for a number whose remainder is negative.
    static std::optional<int> SlotOf(std::string_view address);
    // Outside 0 to 255: idle.
    bool IsSlotIdle(int index) const;
    bool HasSocket(int index) const;

    // The longest a connect without a progress window may take. Fifty milliseconds suit a relay
    // on the local segment; a caller that reaches relays through routers gives more.
    void SetQuickConnectLimit(uint32_t ms) { m_quickConnectLimit = ms; }

    // The buffer sizes of the connection, as the system gave them (at most 20000).
    int32_t ReceiveBufferSize() const { return m_receiveBufferSize; }
    int32_t SendBufferSize() const { return m_sendBufferSize; }

protected:
    bool LineIsOpen() const override { return ConnectedSocket() != nullptr; }
    int ReadSome(void* buffer, size_t max, uint32_t waitMs) override;
    // Sends all of a line, pumping while the socket's queue is full; stamps the slot.
    bool SendBytes(const char* data, size_t count) override;
    // The relay's network interpreter takes every line with CR LF, modem commands included.
    std::string_view CommandTerminator(std::string_view) const override { return "\r\n"; }

private:
    // A new socket in the slot of `address` once the slot may be used again; none when the
    // address names no valid slot.
    CPortSocket* GetSocket(const std::string& address);
    // Resolves the address and the network port and connects within `limitMs`.
    bool Connect(CPortSocket& socket, const std::string& address, uint32_t limitMs, CProgressLogDlg* progress);
    // The network port as a number, or the port of the TCP service it names.
    std::optional<uint16_t> NetworkPortNumber() const;
    void StampSlotTime();
    void CloseSlot(int index);
    void CloseStaleSlots();
    void DeleteSockets();
    void WaitUntilSlotIdle(int index);
    void PrepareProgress(CProgressLogDlg* progress, const std::string& address, uint32_t limitMs);
    // The socket of the open connection; none when there is none.
    CPortSocket* ConnectedSocket() const;
    // Sends every byte unless the connection fails, the message time-out passes or the port is
    // aborted, pumping while the socket's queue is full.
    void SendAll(CPortSocket& socket, const char* data, size_t count);

    int32_t m_receiveBufferSize = 0;
    int32_t m_sendBufferSize = 0;
    int m_activeSlot = kHostNameSlot;
    uint32_t m_quickConnectLimit = kQuickConnectLimitMs;
    std::array<std::unique_ptr<CPortSocket>, kSlotCount> m_sockets;
    std::array<uint32_t, kSlotCount> m_slotTimes{};
};
