#pragma once
// A device port whose relay is a list of lines: each read returns the next one, after moving the
// program's clock on by the line's pause, so that the receivers' 15-second limits test in no
// time. Once the list is used up every read returns nothing a second later.

#include "comm/ComPort.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

class ScriptedLinePort : public CComPort {
public:
    struct Read {
        std::string line;
        uint32_t afterMs = 0;  // the relay's silence before the line
    };

    void Script(std::vector<Read> reads) { m_reads.assign(reads.begin(), reads.end()); }
    size_t LinesLeft() const { return m_reads.size(); }
    const std::vector<std::string>& Sent() const { return m_sent; }

    bool WriteCommand(std::string_view command) override
    {
        m_sent.emplace_back(command);
        return true;
    }
    int ReadLine(char* buffer, size_t size, CProgressLogDlg* /*progress*/) override
    {
        Read read{"", 1000};
        if (!m_reads.empty()) {
            read = m_reads.front();
            m_reads.pop_front();
        }
        if (read.afterMs > 0)
            platform::SetTickCount(platform::TickCount() + read.afterMs);
        const size_t n = std::min(read.line.size(), size - 1);
        std::memcpy(buffer, read.line.data(), n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    }

private:
    std::deque<Read> m_reads;
    std::vector<std::string> m_sent;
};
