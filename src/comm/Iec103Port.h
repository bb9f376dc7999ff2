#pragma once
// The device port through an IEC 60870-5-103 serial link: its bytes travel through an FT1.2 link
// (see CFt12Link), every block written as the payload of send/confirm frames with the private
// ASDU type 135 and the device's answers fetched by class 1 data polls. Inside the tunnel the
// traffic is SPA-bus framed. Only the opening of the link and the reading of an answer differ
// from the serial port.

#include "comm/ComPort.h"
#include "comm/Ft12Link.h"

#include <cstdint>
#include <vector>

class CIec103Port : public CComPort {
public:
    static constexpr uint8_t kAsduType = CFt12FrameCollector::kAsduType;
    static constexpr size_t kAsduHeadSize = CFt12FrameCollector::kAsduHeadSize;
    static constexpr size_t kFrameOverhead = CFt12Link::kFrameOverhead;
    static constexpr size_t kLongestPayload = CFt12Link::kLongestPayload;

    CIec103Port();

    bool Open(std::u16string_view portName = {}, int32_t bitRate = 0, CProgressLogDlg* progress = nullptr) override;
    // The device's whole answer: polls until no frame comes, without leading and trailing line ends.
    int ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress = nullptr) override;

    void ResetLink() { m_link.ResetLink(); }
    static uint8_t FrameChecksum(const uint8_t* bytes, size_t count) { return CFt12Link::FrameChecksum(bytes, count); }
    // The send-user-data frame carrying `payload` (at most kLongestPayload bytes).
    std::vector<uint8_t> UserDataFrame(std::string_view payload) const { return m_link.UserDataFrame(payload); }
    uint8_t LinkAddress() const { return m_link.LinkAddress(); }

private:
    CFt12Link& m_link;
};
