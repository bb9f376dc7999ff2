#pragma once
// The device port over TCP/IP: the relay's command interpreter on a TCP connection (by default
// the Telnet port 23). Its bytes go through the socket of the relay's slot (see CTcpSlots); only
// the connect, the line end of command lines, the line reader and the reply reader differ from
// the serial port, so the transaction layer and every device command work on it unchanged.
//
// The address and the TCP port (a number or a service name) are the network address and network
// port of the settings. Bit rate, line settings and modem are not used.

#include "comm/ComPort.h"
#include "comm/TcpSlots.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CTcpPort : public CComPort {
public:
    static constexpr int kSlotCount = CTcpSlots::kSlotCount;
    static constexpr int kHostNameSlot = CTcpSlots::kHostNameSlot;
    static constexpr uint32_t kSlotReuseMs = CTcpSlots::kSlotReuseMs;
    static constexpr uint32_t kSocketCreateMs = CTcpSlots::kSocketCreateMs;
    static constexpr uint32_t kConnectLimitMs = 80000;   // with a progress window
    static constexpr uint32_t kQuickConnectLimitMs = 50; // without one
    static constexpr int kAskedReceiveBuffer = 20000;
    static constexpr int kAskedSendBuffer = 10000;
    static constexpr uint32_t kPurgeMs = CTcpSlots::kPurgeMs;
    static constexpr size_t kReceiveChunk = 512;
    static constexpr size_t kPurgeChunk = CTcpSlots::kPurgeChunk;

    CTcpPort();
    ~CTcpPort() override;

    // Connects to the network address at the network port; the bit rate is ignored and a given
    // name is kept as the port name. With a progress window the connect may take 80 s and the
    // window's Stop ends it; without one it may take 50 ms, or what SetQuickConnectLimit set.
    bool Open(std::u16string_view portName = {}, int32_t bitRate = 0, CProgressLogDlg* progress = nullptr) override;
    // Closes the connection; its socket stays in its slot until the slot has gone stale. Unlike
    // the serial port it leaves the abort flag alone.
    void Close() override;
    // Connects again until the relay takes the connection or `withinMs` has passed, each attempt
    // after its slot's pause, without changing the progress window; its Stop ends the tries.
    bool Reopen(uint32_t withinMs, CProgressLogDlg* progress) override;
    // The relay's network interpreter takes every line with CR LF, modem commands included,
    // whatever the line-terminator flag says.
    bool WriteCommand(std::string_view command) override;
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

    static std::optional<int> SlotOf(std::string_view address) { return CTcpSlots::SlotOf(address); }
    bool IsSlotIdle(int index) const { return m_slots.IsSlotIdle(index); }
    bool HasSocket(int index) const { return m_slots.HasSocket(index); }

    // The longest a connect without a progress window may take. Fifty milliseconds suit a relay
    // on the local segment; a caller that reaches relays through routers gives more.
    void SetQuickConnectLimit(uint32_t ms) { m_quickConnectLimit = ms; }

    // The buffer sizes of the connection, as the system gave them (at most 20000).
    int32_t ReceiveBufferSize() const { return m_receiveBufferSize; }
    int32_t SendBufferSize() const { return m_sendBufferSize; }

private:
    // Takes the slot of the address and connects within `limitMs`, the progress window's Stop
    // ending the wait; `announce`: logs the address and port in it.
    bool OpenConnection(uint32_t limitMs, CProgressLogDlg* progress, bool announce);
    // Resolves the address and the network port and connects within `limitMs`.
    bool Connect(CPortSocket& socket, const std::string& address, uint32_t limitMs, CProgressLogDlg* progress,
                 bool announce);
    // The network port as a number, or the port of the TCP service it names.
    std::optional<uint16_t> NetworkPortNumber() const;
    void PrepareProgress(CProgressLogDlg* progress, const std::string& address, uint32_t limitMs);

    CTcpSlots& m_slots;
    int32_t m_receiveBufferSize = 0;
    int32_t m_sendBufferSize = 0;
    uint32_t m_quickConnectLimit = kQuickConnectLimitMs;
};
