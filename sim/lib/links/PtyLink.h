#pragma once
// The master side of a pseudo-terminal as the relay's serial line. A serial line has no
// connection: it stays open while clients come and go on the slave side.
//
// What the client makes of the relay's bytes depends on the client's framing at the moment the
// bytes reach the line, so they are judged right before they are written, never when the answer
// was made (the client may move to another rate during the answer's pauses): the forms the bytes
// may take are made first, and the client's framing read last, right before the write. Bytes
// written while the client changes its line are lost to it, as characters are on a line whose rate
// changes under them.

#include "links/ByteLink.h"

#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"

#include <functional>
#include <optional>

namespace sim {

class CPtyLink : public CByteLink {
public:
    // What bytes of the relay become on the line: as they are at the relay's framing, and what a
    // client at another framing receives of them (noise, or nothing).
    struct LineForms {
        platform::SerialFraming relayLine;
        std::optional<std::string> misframed;
    };
    using Framing = std::function<LineForms(std::string_view bytes)>;

    explicit CPtyLink(platform::CPseudoTerminal& pty) : m_pty(pty) {}

    // Without a framing the bytes go as they are.
    void SetFraming(Framing framing) { m_framing = std::move(framing); }

    // Does the client's line match the relay's? A pseudo-terminal reports 8 data bits without
    // parity whatever the client set, so only the bit rate and the stop bits can be compared.
    static bool SameFraming(const platform::SerialFraming& client, const platform::SerialFraming& relay);

    int Read(void* buffer, size_t max, uint32_t timeoutMs) override;
    bool Write(std::string_view bytes, std::string& sent) override;
    void HangUp() override {}
    bool IsOpen() const override { return m_pty.IsOpen(); }

private:
    bool WriteAll(std::string_view bytes);

    platform::CPseudoTerminal& m_pty;
    Framing m_framing;
};

} // namespace sim
