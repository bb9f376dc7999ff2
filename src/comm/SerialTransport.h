#pragma once
// The serial line as the transport of a device port: the driver's queues, read with a time-out.

#include "comm/PortTransport.h"
#include "platform/SerialLine.h"

class CSerialTransport : public CPortTransport {
public:
    bool IsOpen() const override { return m_line.IsOpen(); }
    bool Send(const char* data, size_t count, uint32_t limitMs, const std::function<bool()>& stopped) override;
    int ReceiveSome(void* buffer, size_t max, uint32_t waitMs) override;
    int BytesWaiting() override { return m_line.BytesWaiting(); }
    void DiscardInput() override { m_line.Purge(platform::PurgeWhich::Input); }
    platform::CSerialLine* SerialLine() override { return &m_line; }

    platform::CSerialLine& Line() { return m_line; }

private:
    platform::CSerialLine m_line;
};
