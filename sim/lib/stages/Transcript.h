#pragma once
// Every byte the relay received and sent, in order, and the command lines it took, so that tests
// assert exact command texts and counts. Safe to read from any thread while the relay serves.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class CTranscript {
public:
    enum class Direction { Received, Sent };
    struct Chunk {
        Direction direction;
        std::string bytes;
        // When it was heard (received, before a paced line delays it) or went out (sent).
        std::chrono::steady_clock::time_point at;
        // The bit rate the line was paced at when the bytes crossed it; 0 on an unpaced line.
        uint32_t bitRate = 0;
    };

    void AddReceived(std::string_view bytes, uint32_t bitRate = 0);
    void AddSent(std::string_view bytes, uint32_t bitRate = 0);
    // A complete command line (without its terminator); returns its number, counted from 1.
    int AddCommand(std::string line);
    // The relay has finished with a command: answered it, or decided not to.
    void AddAnswered();

    std::vector<Chunk> Chunks() const;
    std::string Received() const;
    std::string Sent() const;
    std::vector<std::string> Commands() const;
    int CommandCount() const;

    // Each waits up to `timeoutMs` clock milliseconds and tells whether the condition was met.
    bool WaitForCommands(int count, uint32_t timeoutMs) const;
    bool WaitForAnswers(int count, uint32_t timeoutMs) const;
    bool WaitForReceived(size_t byteCount, uint32_t timeoutMs) const;
    bool WaitForSent(std::string_view text, uint32_t timeoutMs) const;

    // Forgets everything; command numbers start again from 1.
    void Clear();
    // Whether bytes and command texts are kept (they are by default). A relay that serves for
    // hours keeps only the counts.
    void KeepTexts(bool keep);

private:
    bool WaitUntil(uint32_t timeoutMs, const std::function<bool()>& done) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Chunk> m_chunks;
    std::string m_received;
    std::string m_sent;
    std::vector<std::string> m_commands;
    int m_commandCount = 0;
    int m_answered = 0;
    bool m_keep = true;
};

} // namespace sim
