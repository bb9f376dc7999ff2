/*
 * Plays the relay's event queue on clock time passed in by the caller. Both reading methods first
 * let the generator add what has fallen due, so a count and a fetch at the same moment see the
 * same queue. Without an explicit start, the first of them sets the generator's time zero.
 */
#include "device/SimEventBuffer.h"

#include <cstdio>

namespace sim {

void CSimEventBuffer::StartGenerator(uint32_t now)
{
    m_generatorStart = now;
}

void CSimEventBuffer::Generate(uint32_t now)
{
    if (!generator.has_value() || generator->everyMs == 0)
        return;
    if (!m_generatorStart.has_value())
        m_generatorStart = now;
    // The total owed since the start, not since the last call: with everyMs 1000, 2500 ms give 2.
    // Unsigned subtraction carries this over a wrap of the clock.
    const uint32_t due = (now - *m_generatorStart) / generator->everyMs;
    while (static_cast<uint32_t>(m_generated) < due) {
        ++m_generated;
        // Each event a tenth of a second after the one before, from ten o'clock on.
        const int tenths = m_generated;
        char stamp[48];
        std::snprintf(stamp, sizeof stamp, "2026-03-01 %02d:%02d:%02d.%d", 10 + tenths / 36000 % 14,
                      tenths / 600 % 60, tenths / 10 % 60, tenths % 10);
        pending.push_back(std::string(stamp) + " " + generator->code + " " + generator->text + " " +
                          std::to_string(m_generated));
    }
}

int CSimEventBuffer::Count(uint32_t now)
{
    Generate(now);
    return static_cast<int>(pending.size()) + extraCount;
}

std::optional<std::string> CSimEventBuffer::Fetch(uint32_t now)
{
    Generate(now);
    // Silent fetches count too, and return before the queue is touched.
    if (silentFetches.count(++m_fetches) != 0)
        return std::nullopt;
    if (pending.empty())
        return std::string(kNoEvents);
    std::string line = std::move(pending.front());
    pending.pop_front();
    return line;
}

} // namespace sim
