#pragma once
// The master side of a pseudo-terminal pair: a test or the relay simulator holds it and plays the
// relay, while the program opens the slave path as its serial line.

#include "platform/SerialLine.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class CPseudoTerminal {
public:
    CPseudoTerminal() = default;
    ~CPseudoTerminal();
    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

    // Creates the pair. With `holdSlave` this object keeps the slave open too, so the master
    // neither fails nor hangs up while no client has the line open.
    bool Open(bool holdSlave = true);
    void Close();
    bool IsOpen() const { return m_master >= 0; }

    const std::string& SlavePath() const { return m_slavePath; }
    int MasterHandle() const { return m_master; }

    // The bit rate and framing the client set on its side of the line.
    bool ReadClientFraming(SerialFraming& framing) const;
    // Drops what waits for the client to read, as a line that lost it would.
    bool DiscardClientInput();

    // Waits up to `timeoutMs` clock milliseconds for data; the count, 0 on time-out, -1 on error.
    int Read(void* buffer, size_t max, uint32_t timeoutMs);
    int Write(const void* data, size_t count);
    int Write(const std::string& text) { return Write(text.data(), text.size()); }

private:
    int m_master = -1;
    int m_heldSlave = -1;
    std::string m_slavePath;
};

} // namespace platform
