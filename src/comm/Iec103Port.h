#pragma once
// The device port through an IEC 60870-5-103 serial link: every block the program writes travels
// as the payload of FT1.2 send/confirm frames with the private ASDU type 135, and the device's
// answer is fetched by class 1 data polls. Inside the tunnel the traffic is SPA-bus framed.
//
// The SPA-bus layer reads the first byte of an answer with ReadBytes; on this link a byte arrives
// only when it is polled for, so the port keeps what the polls brought in and serves ReadBytes and
// ReadLineRaw from it.

#include "comm/ComPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CIec103Port : public CComPort {
public:
    static constexpr uint8_t kAsduType = 0x87;        // private type 135
    static constexpr size_t kAsduHeadSize = 12;
    static constexpr size_t kFrameOverhead = 20;      // frame bytes besides the payload
    // L = payload + 14 must fit its byte: longer blocks go in several frames.
    static constexpr size_t kLongestPayload = 241;

    CIec103Port() = default;

    bool Open(std::u16string_view portName = {}, int32_t bitRate = 0, CProgressLogDlg* progress = nullptr) override;
    // Sends the bytes as send-user-data frames and reads each link acknowledgement unchecked.
    bool WriteRaw(const void* bytes, size_t count) override;
    // Exactly `count` bytes of the device's answers, polled for as needed.
    int ReadBytes(void* buffer, uint32_t count, uint32_t minTimeoutMs = 0, CProgressLogDlg* progress = nullptr) override;
    // The device's whole answer: polls until no frame comes, without leading and trailing line ends.
    int ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress = nullptr) override;

    void ResetLink();
    // One class 1 poll: the ASDU received (empty when none).
    std::vector<uint8_t> RequestData(CProgressLogDlg* progress = nullptr);

    static uint8_t FrameChecksum(const uint8_t* bytes, size_t count);
    // The send-user-data frame carrying `payload` (at most kLongestPayload bytes).
    std::vector<uint8_t> UserDataFrame(std::string_view payload) const;
    uint8_t LinkAddress() const { return m_linkAddress; }

private:
    std::vector<uint8_t> FixedFrame(uint8_t control) const;
    bool SendFrame(const std::vector<uint8_t>& frame);
    void ReadAcknowledgement();
    // Polls once: the payload of a type-135 ASDU (empty for another ASDU), nothing when no frame came.
    std::optional<std::string> PollPayload(CProgressLogDlg* progress);

    uint8_t m_linkAddress = 1;
    const uint8_t m_byte7 = 0x00;
    const uint8_t m_byte1 = 0x03;
    const uint8_t m_byte5 = 0xFF;
    const uint8_t m_byte2 = 0xFE;
    const uint8_t m_byte6 = 0xFF;
    const uint8_t m_byte9 = 0x01;
    const uint8_t m_byte8 = 0xFF;
    std::string m_polled;  // answer bytes fetched but not yet read
};
