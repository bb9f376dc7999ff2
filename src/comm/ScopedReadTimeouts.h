#pragma once
// The silence and message time-outs of a port set for a search and given back when it ends.

#include "comm/PortLine.h"

#include <cstdint>

class CScopedReadTimeouts {
public:
    CScopedReadTimeouts(CPortLine::LineTimeouts& timeouts, uint32_t ms)
        : m_timeouts(timeouts), m_oldSilence(timeouts.silence.load()), m_oldMessage(timeouts.message)
    {
        m_timeouts.silence = ms;
        m_timeouts.message = ms;
    }
    ~CScopedReadTimeouts()
    {
        m_timeouts.silence = m_oldSilence;
        m_timeouts.message = m_oldMessage;
    }
    CScopedReadTimeouts(const CScopedReadTimeouts&) = delete;
    CScopedReadTimeouts& operator=(const CScopedReadTimeouts&) = delete;

private:
    CPortLine::LineTimeouts& m_timeouts;
    uint32_t m_oldSilence;
    uint32_t m_oldMessage;
};
