/*
 * Chooses by the loader's current mode who gets the bytes from the line. While the firmware runs
 * they are filtered and sent up; otherwise they collect in m_pending until TakeFrames can cut
 * whole frames for the loader to execute. A frame may itself start the firmware, so the mode is
 * looked at again after each one.
 */
#include "stages/LoaderStage.h"

#include "platform/Clock.h"

#include <algorithm>

namespace sim {

namespace {
// A device drops a frame whose bytes stop coming: after 300 ms of real time, whatever the clock's
// speed, so that a loaded machine does not split frames.
uint32_t FrameGapMs()
{
    // Ticks follow the simulated clock: at speed 10 the limit is 3000 of them. Below speed 1 it
    // stays at 300.
    return static_cast<uint32_t>(300.0 * std::max(1.0, platform::ClockSpeed()));
}
} // namespace

CLoaderStage::CLoaderStage(CRelay& relay, std::shared_ptr<CSimLoader> loader)
    : m_relay(relay), m_loader(std::move(loader)), m_mode(m_loader->Mode())
{
}

void CLoaderStage::NoteModeChange()
{
    const uint8_t mode = m_loader->Mode();
    if (mode != m_mode)
        m_relay.restarts.fetch_add(1);
    m_mode = mode;
}

void CLoaderStage::FromBelow(std::string_view bytes)
{
    if (FirmwareRuns()) {
        // The rest of an unfinished loader frame means nothing to the firmware.
        m_pending.clear();
        SendUp(FirmwareBytes(bytes));
        // Looked at after the bytes went up, since handling them may have changed the mode.
        NoteModeChange();
        if (std::optional<COutput> mark = m_loader->TakeStartMark())
            SendDown(*mark);
        return;
    }
    const uint32_t now = platform::TickCount();
    // The gap is noticed only when more bytes arrive; the unsigned difference stays right when the
    // tick count wraps.
    if (!m_pending.empty() && now - m_lastByte >= FrameGapMs())
        m_pending.clear();
    m_lastByte = now;
    m_pending.append(bytes);
    TakeFrames();
    NoteModeChange();
}

// The firmware's line takes no NUL (a resynchronising client sends them) and echoes the CR of a
// mode query as "\r " before its prompt.
std::string CLoaderStage::FirmwareBytes(std::string_view bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x01' && i + 1 < bytes.size() && bytes[i + 1] == '\x0D') {
            SendDown(COutput::Bytes("\r \r\n> "));
            ++i;
        } else if (bytes[i] != '\0') {
            text.push_back(bytes[i]);
        }
    }
    return text;
}

void CLoaderStage::TakeFrames()
{
    for (;;) {
        while (!m_pending.empty() && m_pending[0] == '\0')
            m_pending.erase(0, 1);
        // Must come before the length is read, or the CR would count as N = 13 and the loop would
        // wait for 14 bytes.
        if (m_pending.size() >= 2 && m_pending.compare(0, 2, "\r\n") == 0) {
            m_pending.erase(0, 2);
            if (const auto greeting = m_loader->Greeting())
                SendDown(COutput::Bytes(*greeting));
            continue;
        }
        if (m_pending.empty())
            return;
        const auto n = static_cast<uint8_t>(m_pending[0]);
        const size_t size = n == 1 ? 2 : size_t{n} + 1;
        if (m_pending.size() < size)
            return;
        const std::string frame = m_pending.substr(0, size);
        m_pending.erase(0, size);
        CSimLoader::Answer answer = m_loader->Execute(frame);
        SendDown(answer.output);
        // The rate changes after the answer went down, so the stages below handle that answer with
        // the old rate still set.
        if (answer.newBitRate) {
            std::lock_guard lock(m_relay.mutex);
            m_relay.device.line.bitRate = *answer.newBitRate;
        }
        if (answer.bootsFirmware)
            m_relay.firmwareBooted.store(true);
        // Bytes behind the frame that started the firmware are already meant for it and are not
        // parsed as frames.
        if (FirmwareRuns()) {
            if (!m_pending.empty())
                SendUp(FirmwareBytes(m_pending));
            m_pending.clear();
            return;
        }
    }
}

void CLoaderStage::FromAbove(const COutput& output)
{
    SendDown(output);
}

FrontEndFactory MakeLoaderFrontEnd(std::shared_ptr<CSimLoader> loader)
{
    return [loader](CRelay& relay) { return std::make_unique<CLoaderStage>(relay, loader); };
}

} // namespace sim
