/*
 * Records the traffic and command counts of a relay under one mutex and lets other threads wait
 * for them. The Add methods change the state under the lock and then notify; the WaitFor methods
 * hand a condition to WaitUntil, which tests it again after each notification. The getters return
 * copies, so a caller can read them while the relay goes on adding.
 */
#include "stages/Transcript.h"

#include "platform/Clock.h"

namespace sim {

void CTranscript::AddReceived(std::string_view bytes, uint32_t bitRate)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_keep)
            return;
        m_chunks.push_back({Direction::Received, std::string(bytes), std::chrono::steady_clock::now(), bitRate});
        m_received.append(bytes);
    }
    m_changed.notify_all();
}

void CTranscript::AddSent(std::string_view bytes, uint32_t bitRate)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_keep)
            return;
        m_chunks.push_back({Direction::Sent, std::string(bytes), std::chrono::steady_clock::now(), bitRate});
        m_sent.append(bytes);
    }
    m_changed.notify_all();
}

int CTranscript::AddCommand(std::string line)
{
    int number = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_keep)
            m_commands.push_back(std::move(line));
        // Counted even when texts are not kept, so numbering and WaitForCommands go on working.
        number = ++m_commandCount;
    }
    m_changed.notify_all();
    return number;
}

void CTranscript::AddAnswered()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_answered;
    }
    m_changed.notify_all();
}

std::vector<CTranscript::Chunk> CTranscript::Chunks() const
{
    std::lock_guard lock(m_mutex);
    return m_chunks;
}

std::string CTranscript::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::string CTranscript::Sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

std::vector<std::string> CTranscript::Commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

int CTranscript::CommandCount() const
{
    std::lock_guard lock(m_mutex);
    return m_commandCount;
}

bool CTranscript::WaitUntil(uint32_t timeoutMs, const std::function<bool()>& done) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested with the mutex held, first before any sleep, so one already met
    // returns at once. It must read the members directly: a getter would lock the same mutex
    // again. After a timeout the result is the condition's last value.
    return m_changed.wait_for(lock, platform::RealDuration(timeoutMs), done);
}

bool CTranscript::WaitForCommands(int count, uint32_t timeoutMs) const
{
    return WaitUntil(timeoutMs, [&] { return m_commandCount >= count; });
}

bool CTranscript::WaitForAnswers(int count, uint32_t timeoutMs) const
{
    return WaitUntil(timeoutMs, [&] { return m_answered >= count; });
}

bool CTranscript::WaitForReceived(size_t byteCount, uint32_t timeoutMs) const
{
    // The count runs from the last Clear. While texts are not kept the buffer does not grow.
    return WaitUntil(timeoutMs, [&] { return m_received.size() >= byteCount; });
}

bool CTranscript::WaitForSent(std::string_view text, uint32_t timeoutMs) const
{
    return WaitUntil(timeoutMs, [&] { return m_sent.find(text) != std::string::npos; });
}

void CTranscript::Clear()
{
    // The m_keep setting survives a Clear.
    std::lock_guard lock(m_mutex);
    m_chunks.clear();
    m_received.clear();
    m_sent.clear();
    m_commands.clear();
    m_commandCount = 0;
    m_answered = 0;
}

void CTranscript::KeepTexts(bool keep)
{
    std::lock_guard lock(m_mutex);
    m_keep = keep;
}

} // namespace sim
