#pragma once
// The master side of a pseudo-terminal as the relay's serial line. A serial line has no
// connection: it stays open while clients come and go on the slave side.

#include "links/ByteLink.h"

#include "platform/PseudoTerminal.h"

namespace sim {

class CPtyLink : public CByteLink {
public:
    explicit CPtyLink(platform::CPseudoTerminal& pty) : m_pty(pty) {}

    int Read(void* buffer, size_t max, uint32_t timeoutMs) override;
    bool Write(std::string_view bytes) override;
    void HangUp() override {}
    bool IsOpen() const override { return m_pty.IsOpen(); }

private:
    platform::CPseudoTerminal& m_pty;
};

} // namespace sim
