/*
 * Cuts a received byte stream into frames. Append stores the bytes, Next takes frames from m_start
 * onwards, and Consume moves m_start instead of erasing each time. The rest of an over-long frame
 * is never stored: Next leaves its size in m_skip and Append discards that many bytes.
 */
#include "app/plugins/PluginFrameReader.h"

#include <algorithm>

void CPluginFrameReader::Append(std::string_view bytes)
{
    if (m_skip > 0) {
        const auto skipped = static_cast<std::size_t>(std::min<uint64_t>(m_skip, bytes.size()));
        m_skip -= skipped;
        bytes.remove_prefix(skipped);
    }
    // Keep the buffer from growing with the frames already taken from its front.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

void CPluginFrameReader::Consume(std::size_t count)
{
    m_start += count;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
}

std::optional<PluginFrame> CPluginFrameReader::Next()
{
    for (;;) {
        const std::string_view held = std::string_view(m_buffer).substr(m_start);
        // Type and length take five bytes; the size of the frame is unknown before they are there.
        if (held.size() < 5)
            return std::nullopt;
        uint32_t n = 0;
        for (std::size_t i = 1; i < 5; ++i)
            n = (n << 8) | static_cast<uint8_t>(held[i]);
        // Added in 64 bits, because a length near 2^32 plus 7 would wrap to a small total.
        const uint64_t total = uint64_t{n} + kPluginFrameOverhead;
        if (total > kPluginLongestReceived) {
            const std::size_t now = static_cast<std::size_t>(std::min<uint64_t>(total, held.size()));
            // With a length of 200000 the total is 200007; if 1000 bytes are held, 199007 remain
            // to be skipped.
            m_skip = total - now;
            Consume(now);
            ++m_dropped;
            continue;
        }
        if (held.size() < total)
            return std::nullopt;
        const std::size_t size = static_cast<std::size_t>(total);
        const uint16_t check = static_cast<uint16_t>((static_cast<uint8_t>(held[size - 2]) << 8) |
                                                     static_cast<uint8_t>(held[size - 1]));
        if (check != PluginCheckValue(held.substr(0, size - 2))) {
            Consume(size);
            ++m_dropped;
            continue;
        }
        // The payload is copied before Consume, which may clear the buffer that held points into.
        PluginFrame frame{static_cast<uint8_t>(held[0]), std::string(held.substr(5, n))};
        Consume(size);
        return frame;
    }
}

void CPluginFrameReader::Clear()
{
    // The count of dropped frames is kept.
    m_buffer.clear();
    m_start = 0;
    m_skip = 0;
}
