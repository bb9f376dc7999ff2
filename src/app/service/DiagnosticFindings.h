#pragma once
// What the relay's start-up lines tell of its faults: which E2PROM cards and database blocks
// failed, a database error and an unset real-time clock. Each "!! " line is read in turn; a line
// may add a log line for the user.

#include <array>
#include <optional>
#include <string>
#include <string_view>

class CDiagnosticFindings {
public:
    static constexpr int kBlocks = 5;

    // The log line for `line`, when it tells something new.
    std::optional<std::string> TakeLine(std::string_view line);

    bool AnyMarked() const;
    bool CpuCard() const { return m_cpuCard; }
    bool TrafoCard() const { return m_trafoCard; }
    bool DatabaseError() const { return m_databaseError; }
    bool LowBlocks() const { return m_lowBlocks; }
    bool HighBlocks() const { return m_highBlocks; }
    bool Block(int block) const { return block >= 0 && block < kBlocks && m_blocks[static_cast<size_t>(block)]; }
    bool Clock() const { return m_clock; }

private:
    std::optional<std::string> TakeBadBlocks(std::string_view name);
    std::optional<std::string> TakeUnreadBlock(int block, std::string_view name);
    std::optional<std::string> TakeReadFailure(int block);
    // True when `block` is not the one logged last; it becomes that one.
    bool NewBlock(int block);

    bool m_cpuCard = false;
    bool m_trafoCard = false;
    bool m_databaseError = false;
    bool m_lowBlocks = false;
    bool m_highBlocks = false;
    std::array<bool, kBlocks> m_blocks{};
    bool m_clock = false;
    std::optional<int> m_lastBlock;
};
