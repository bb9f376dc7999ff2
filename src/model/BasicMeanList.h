#pragma once
// The relay's basic measurements (currents, voltages, frequency, power and the like): the last
// reply to "g BasicMeanList", parsed into rows of name, value, unit and angle, and drawn as a small
// table with a bar per row at the right of every group page. The communication worker polls it
// while the views draw it: each poll builds a whole new table and swaps it in under a short lock,
// so a drawing always sees one complete table.

#include "platform/Canvas.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CComPort;
class CProgressLogDlg;

class CBasicMeanList {
public:
    static constexpr std::size_t kReplySize = 50000;
    static constexpr int kMaxRows = 150;
    // A reply of fewer or more lines is not a measurement list.
    static constexpr int kMinLines = 10;
    static constexpr int kMaxLines = 150;

    // The relay's nominal values that scale the bars; 1.0 until read.
    struct Nominals {
        float current = 1.0f;
        float voltage = 1.0f;
        float power = 1.0f;
        float currentMax = 1.0f;
        float voltageMax = 1.0f;
        float powerMax = 1.0f;
    };

    CBasicMeanList() = default;
    CBasicMeanList(const CBasicMeanList&) = delete;
    CBasicMeanList& operator=(const CBasicMeanList&) = delete;

    // Reads the list once (connecting, with the port locked), to learn whether the relay has it;
    // 1 when it answered, else 0. The reply is not kept.
    int Read(CComPort& port, CProgressLogDlg* progress);
    int GetReadResult() const { return m_readResult.load(); }
    // The worker's poll: reads and takes the list without waiting for a busy port. 1 when the port
    // was busy or the reply was taken, 0 when the list is not available, the read failed or the
    // reply was refused (the table drawn stays).
    int Poll(CComPort& port);
    // Takes a reply as the poll does once it has read it; false (the table kept) when it is not a
    // measurement list.
    bool TakeReply(std::string_view reply);

    // The table with its left edge at x and its first row at y; false when there is none.
    bool Draw(platform::CCanvas& dc, int x, int y);
    // Empty again, the nominal values back to 1.0.
    void Reset();
    bool HasData() const;
    Nominals GetNominals() const;

    struct Row {
        // Name, value, unit and angle; a column the row did not have is none.
        std::array<std::optional<std::string>, 4> columns;
    };
    struct Table {
        std::vector<Row> rows;
        std::vector<int> order; // indexes into rows, in drawing order
        Nominals nominals;
    };
    // The table drawn now (none before the first reply).
    std::shared_ptr<const Table> Snapshot() const;

private:
    // The nominal values from the relay's own items, while the port lock is held.
    void ReadNominals(CComPort& port);
    // One row drawn; false when it is left out.
    bool DrawRow(platform::CCanvas& dc, const Table& table, std::size_t position, int x, int y);

    mutable std::mutex m_mutex; // the table and the nominal values
    std::shared_ptr<const Table> m_table;
    Nominals m_nominals;
    std::atomic<int> m_readResult{0};

    // What the drawing keeps from one drawing to the next.
    std::mutex m_drawMutex;
    std::array<bool, kMaxRows> m_shownOnce{};
    float m_nominalFrequency = 50.0f;
};
