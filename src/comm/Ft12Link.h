#pragma once
// An IEC 60870-5-103 serial link (FT1.2 frames, 8 data bits, even parity) as the transport of a
// device port. Every block sent becomes the payload of SEND/CONFIRM frames with the private ASDU
// type 135, each link acknowledgement read unchecked; the device answers only when polled, so the
// bytes received are the payloads of the type-135 ASDUs that class 1 data polls bring in.
//
// A poll goes on over several short reads, so that the port's waits stay responsive: its answer
// is collected as it arrives, and a device silent for the answer time-out is polled afresh.

#include "comm/Ft12FrameCollector.h"
#include "comm/SerialTransport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CFt12Link : public CPortTransport {
public:
    static constexpr size_t kFrameOverhead = 20;  // frame bytes besides the payload
    // L = payload + 14 must fit its byte: longer blocks go in several frames.
    static constexpr size_t kLongestPayload = 241;
    static constexpr size_t kFixedFrameSize = 5;

    // How a poll ended.
    enum class PollEnd {
        Waiting,   // the answer is still coming
        Frame,     // a variable frame came (its type-135 payload is now received)
        NoFrame,   // the device answered with something else: it has nothing more to send
        NoAnswer,  // nothing complete came within the answer time-out
    };

    // `answerTimeout`: how long an answer may pause before the link gives it up; `stopped`
    // ends the link's own waits (for an acknowledgement).
    CFt12Link(std::function<uint32_t()> answerTimeout, std::function<bool()> stopped);

    platform::CSerialLine& Line() { return m_serial.Line(); }
    void SetLinkAddress(uint8_t address) { m_linkAddress = address; }
    uint8_t LinkAddress() const { return m_linkAddress; }

    static uint8_t FrameChecksum(const uint8_t* bytes, size_t count);
    // The send-user-data frame carrying `payload` (at most kLongestPayload bytes).
    std::vector<uint8_t> UserDataFrame(std::string_view payload) const;

    // Sends the reset-of-remote-link frame and reads the 5-byte answer unchecked.
    void ResetLink();
    // Goes on with the poll under way, or starts one (purging the line first): reads what its
    // answer sends within `waitMs`.
    PollEnd Poll(uint32_t waitMs);
    // The payload bytes received and not yet read.
    std::string TakeReceived();

    bool IsOpen() const override { return m_serial.IsOpen(); }
    // Purges the line, then sends the bytes in send-user-data frames; false when the line failed.
    bool Send(const char* data, size_t count, uint32_t limitMs, const std::function<bool()>& stopped) override;
    // Received payload bytes; when there are none, the poll goes on for `waitMs`.
    int ReceiveSome(void* buffer, size_t max, uint32_t waitMs) override;
    int BytesWaiting() override;
    // Forgets the payload received and purges the line.
    void DiscardInput() override;
    platform::CSerialLine* SerialLine() override { return &Line(); }

private:
    std::vector<uint8_t> FixedFrame(uint8_t control) const;
    bool SendFrame(const std::vector<uint8_t>& frame);
    void ReadAcknowledgement();

    std::function<uint32_t()> m_answerTimeout;
    std::function<bool()> m_stopped;
    CSerialTransport m_serial;
    uint8_t m_linkAddress = 1;
    const uint8_t m_byte7 = 0x00;
    const uint8_t m_byte1 = 0x03;
    const uint8_t m_byte5 = 0xFF;
    const uint8_t m_byte2 = 0xFE;
    const uint8_t m_byte6 = 0xFF;
    const uint8_t m_byte9 = 0x01;
    const uint8_t m_byte8 = 0xFF;
    CFt12FrameCollector m_answer;
    bool m_polling = false;
    uint32_t m_lastAnswerTick = 0;
    std::string m_received;
};
