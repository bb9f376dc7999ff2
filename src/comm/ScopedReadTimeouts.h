#pragma once
// The silence and message time-outs of a port set for a search and given back when it ends.

#include <atomic>
#include <cstdint>

class CScopedReadTimeouts {
public:
    CScopedReadTimeouts(std::atomic<uint32_t>& silence, uint32_t& message, uint32_t ms)
        : m_silence(silence), m_message(message), m_oldSilence(silence.load()), m_oldMessage(message)
    {
        m_silence = ms;
        m_message = ms;
    }
    ~CScopedReadTimeouts()
    {
        m_silence = m_oldSilence;
        m_message = m_oldMessage;
    }
    CScopedReadTimeouts(const CScopedReadTimeouts&) = delete;
    CScopedReadTimeouts& operator=(const CScopedReadTimeouts&) = delete;

private:
    std::atomic<uint32_t>& m_silence;
    uint32_t& m_message;
    uint32_t m_oldSilence;
    uint32_t m_oldMessage;
};
