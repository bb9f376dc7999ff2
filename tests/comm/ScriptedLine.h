#pragma once
// A line for a port's concerns with no port and no relay behind it. What the relay sends is a
// script: each answer is released by the next block written (an empty answer is silence), and
// bytes may also be put on the line at once. A wait for bytes that are not there moves the
// program's clock on by its length instead of sleeping, so that time-outs test in no time. The
// line reads replies with the real reply reader, and records what was written, traced, purged
// and dumped.

#include "comm/PasswordMask.h"
#include "comm/PortLine.h"
#include "comm/ReplyReader.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

class ScriptedLine : public CPortLine {
public:
    static constexpr size_t kAreaSize = 4096;
    static constexpr size_t kLastBytes = 47;

    ScriptedLine() : m_area(kAreaSize + 1, '\0')
    {
        settings.dumpsEnabled = true;
        m_timeouts.response = 200;
        m_timeouts.silence = 50;
        m_timeouts.message = 1000;
        m_flags.responding = true;
    }

    // What a relay sends back for `command`: its echo, the reply and the standard prompt.
    static std::string Echoed(std::string_view command, std::string_view reply)
    {
        return std::string(command) + "\r\n" + std::string(reply) + std::string(kStandardPrompt);
    }

    // The relay's answer to the next block written; "" for none.
    void Answer(std::string bytes) { m_answers.push_back(std::move(bytes)); }
    // Bytes on the line now.
    void Feed(std::string_view bytes) { m_pending.append(bytes); }
    // As if `command` had just been written, without releasing an answer.
    void Sent(std::string_view command) { m_sent.assign(command).append("\r\n"); }

    const std::vector<std::string>& Written() const { return m_written; }
    const std::vector<std::string>& Trace() const { return m_trace; }
    int Purges() const { return m_purges; }
    int Dumps() const { return m_dumps; }
    size_t AnswersLeft() const { return m_answers.size(); }

    bool open = true;
    bool spaBusMode = false;
    PortSettings settings;

    StatusFlags& Flags() override { return m_flags; }
    LineTimeouts& Timeouts() override { return m_timeouts; }
    WaitStatistics& Statistics() override { return m_statistics; }
    const PortSettings& Settings() const override { return settings; }
    bool IsOpen() const override { return open; }
    bool IsModem() const override { return false; }
    bool IsSpaBusMode() const override { return spaBusMode; }
    bool IsLegacyCharset() const override { return false; }
    int32_t SpaAddress() const override { return 1; }

    int ReadSome(void* buffer, size_t max, uint32_t waitMs) override
    {
        if (m_pending.empty()) {
            Pass(waitMs);
            return 0;
        }
        const size_t n = std::min(max, m_pending.size());
        std::memcpy(buffer, m_pending.data(), n);
        m_pending.erase(0, n);
        return static_cast<int>(n);
    }
    int ReadBytes(void* buffer, uint32_t count, uint32_t /*minTimeoutMs*/, CProgressLogDlg* /*progress*/) override
    {
        const size_t n = std::min<size_t>(count, m_pending.size());
        std::memcpy(buffer, m_pending.data(), n);
        m_pending.erase(0, n);
        if (n == count)
            return static_cast<int>(count);
        m_flags.error = true;
        Pass(m_timeouts.silence);
        return 0;
    }
    int BytesWaiting() override { return static_cast<int>(m_pending.size()); }
    bool WriteRaw(const void* bytes, size_t count) override
    {
        if (!open) {
            MarkClosed();
            return false;
        }
        m_sent.assign(static_cast<const char*>(bytes), count);
        m_written.push_back(m_sent);
        if (!m_answers.empty()) {
            m_pending += m_answers.front();
            m_answers.pop_front();
        }
        return true;
    }
    bool WriteCommand(std::string_view command) override
    {
        const std::string line = std::string(command) + "\r\n";
        return WriteRaw(line.data(), line.size());
    }
    void Purge() override
    {
        m_pending.clear();
        ++m_purges;
    }
    void Close() override { open = false; }
    platform::CSerialLine* SerialLine() override { return nullptr; }
    void SwitchLineRate(int32_t /*rate*/) override {}

    LineResult ReadLineInto(char* buffer, size_t size, CProgressLogDlg* /*progress*/, size_t& length) override
    {
        length = 0;
        const size_t end = m_pending.find('\n');
        if (end == std::string::npos) {
            m_flags.error = true;
            Pass(m_timeouts.silence);
            return LineResult::TimedOut;
        }
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() + 1 > size)
            return LineResult::Overflow;
        std::memcpy(buffer, line.data(), line.size());
        buffer[line.size()] = '\0';
        length = line.size();
        return LineResult::Line;
    }
    int ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress) override
    {
        size_t length = 0;
        return ReadLineInto(buffer, size, progress, length) == LineResult::Line ? static_cast<int>(length) : -1;
    }
    std::string_view ReadReply(bool tolerant, CProgressLogDlg* progress, size_t maxLength,
                               std::string_view prompt) override
    {
        return m_reader.ReadFromLine(tolerant, progress, maxLength, prompt);
    }
    bool WaitForData(std::optional<uint32_t> timeoutMs, CProgressLogDlg* /*progress*/) override
    {
        if (!m_pending.empty())
            return true;
        Pass(timeoutMs.value_or(m_timeouts.silence));
        return false;
    }
    bool WaitForQuiet(uint32_t /*longestWaitS*/, uint32_t /*quietS*/, CProgressLogDlg* /*progress*/) override
    {
        m_pending.clear();
        return true;
    }

    std::span<char> ReceiveArea() override { return {m_area.data(), kAreaSize}; }
    std::string_view TxText() const override { return m_sent; }
    std::string_view LastReceived() const override { return m_last; }
    void ClearLastReceived() override { m_last.clear(); }
    void SaveLastRxBytes(size_t position) override
    {
        const std::string_view received(m_area.data(), std::min(position, kAreaSize));
        m_last = received.substr(received.size() - std::min(received.size(), kLastBytes));
    }
    void NoteTraffic() override {}

    void TraceLine(std::string_view tag, std::string_view data) override
    {
        m_trace.push_back(std::string(tag) + ":" + std::string(data));
    }
    bool IsVerboseTrace() const override { return false; }
    CPasswordMask& PasswordMask() override { return m_mask; }
    bool WriteDumpFile(CProgressLogDlg* /*progress*/, bool /*promptFound*/, std::optional<size_t> /*echoEnd*/) override
    {
        ++m_dumps;
        return settings.dumpsEnabled;
    }

private:
    static void Pass(uint32_t ms) { platform::SetTickCount(platform::TickCount() + ms); }

    StatusFlags m_flags;
    LineTimeouts m_timeouts;
    WaitStatistics m_statistics;
    std::vector<char> m_area;
    std::string m_pending;
    std::deque<std::string> m_answers;
    std::string m_sent;
    std::string m_last;
    std::vector<std::string> m_written;
    std::vector<std::string> m_trace;
    CPasswordMask m_mask;
    CReplyReader m_reader{*this};
    int m_purges = 0;
    int m_dumps = 0;
};
