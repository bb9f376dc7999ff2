#include "links/PtyLink.h"

#include <chrono>

namespace sim {

int CPtyLink::Read(void* buffer, size_t max, uint32_t timeoutMs)
{
    return m_pty.Read(buffer, max, timeoutMs);
}

bool CPtyLink::WriteAll(std::string_view bytes)
{
    // With no client reading, the line's buffer fills and the rest is lost, as on a real line.
    return bytes.empty() || m_pty.Write(bytes.data(), bytes.size()) == static_cast<int>(bytes.size());
}

bool CPtyLink::SameFraming(const platform::SerialFraming& client, const platform::SerialFraming& relay)
{
    return client.bitRate == relay.bitRate && client.stopBits == relay.stopBits;
}

bool CPtyLink::Write(std::string_view bytes, std::string& sent)
{
    if (!m_framing) {
        sent.assign(bytes);
        return WriteAll(bytes);
    }
    const LineForms forms = m_framing(bytes);
    // The client's framing is read last, right before the write. A client in a rate search moves
    // every few milliseconds, so a read that the relay's thread was held up in (a loaded machine)
    // is taken again: the client may have moved and purged meanwhile.
    constexpr auto kFreshRead = std::chrono::microseconds(200);
    constexpr int kReads = 50;
    platform::SerialFraming before;
    std::optional<std::string_view> heard;
    for (int read = 0;; ++read) {
        const auto start = std::chrono::steady_clock::now();
        if (!m_pty.ReadClientFraming(before)) {
            sent.assign(bytes);  // nothing to compare with
            return WriteAll(bytes);
        }
        heard = SameFraming(before, forms.relayLine) ? std::optional<std::string_view>(bytes)
                                                     : std::optional<std::string_view>(forms.misframed);
        if (std::chrono::steady_clock::now() - start < kFreshRead || read == kReads)
            break;
    }
    sent.assign(heard.value_or(std::string_view()));
    if (!heard.has_value())
        return true;
    const bool written = WriteAll(*heard);
    // A client that changed its line while the bytes went out may read them at either framing; on
    // a real line they would be lost in the change, and so they are here.
    platform::SerialFraming after;
    if (m_pty.ReadClientFraming(after) && !(after == before))
        m_pty.DiscardClientInput();
    return written;
}

} // namespace sim
