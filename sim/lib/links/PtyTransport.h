#pragma once
// The relay on a pseudo-terminal that clients open as a serial line. The relay holds the slave
// side too, so the line lasts while clients come and go.

#include "links/Transport.h"

#include "platform/PseudoTerminal.h"

#include <string>

namespace sim {

class CPtyTransport : public CTransport {
public:
    using CTransport::CTransport;
    ~CPtyTransport() override { Stop(); }

    bool Start();
    const std::string& SlavePath() const { return m_slavePath; }

private:
    void Serve(std::stop_token stop) override;

    platform::CPseudoTerminal m_pty;
    std::string m_slavePath;
};

} // namespace sim
