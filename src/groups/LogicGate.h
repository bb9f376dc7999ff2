#pragma once
// One gate of the relay's programmable logic: its kind, delays, output mask and count setting as
// the program code holds them, the lines into its input groups (matrix rows in the first block,
// gates of the block before in the others), the physical outputs it drives through its logic
// output, its live status from the relay and the geometry of its last drawing.

#include "platform/CanvasTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CLogicElementGroup;
class CLogicGate;
class CParameter;

// The codes of the program: block start, gate kinds, end.
enum LogicCode : int32_t {
    kLogicBlockStart = 0xFF01,
    kLogicProgramEnd = 0xFF02,
    kLogicAnd = 0xFF0A,
    kLogicOr = 0xFF0B,
    kLogicRs = 0xFF0C,
    kLogicCt = 0xFF0D,
    kLogicRsD = 0xFF0E,
    kLogicXor = 0xFF0F,
    kLogicOrAnd = 0xFF10,
    kLogicAndOr = 0xFF11,
    kLogicInvAnd = 0xFF12,
    kLogicInvOr = 0xFF13,
};

struct LogicKindInfo {
    LogicCode code;
    std::string_view name;
    int inputGroups;
    std::array<std::string_view, 4> labels;  // empty where the kind names none
    bool secondGroupInverted;
};

// The kind of a code; none for a value that is no gate code.
const LogicKindInfo* FindLogicKind(int32_t code);

// Values after a code are kept clear of the codes 0xFF00 to 0xFFFF.
int32_t EncodeLogicValue(int32_t value);
int32_t DecodeLogicValue(int32_t stored);

struct LogicInputGroup {
    std::vector<CParameter*> signals;         // matrix rows, first block only
    std::vector<CLogicGate*> sources;   // gates of the block before
    int lineCount = 1;
    bool inverted = false;
    std::string label;
};

class CLogicGate {
public:
    static constexpr int kMaxInputGroups = 10;
    static constexpr int kMaxSignals = 16;
    static constexpr int kMaxSources = 16;
    static constexpr int kMaxOutputs = 47;
    static constexpr int32_t kNewCountSetting = 123;
    static constexpr std::size_t kMaxLabelChars = 9;
    // Drawing geometry the connect hit test walks: a line is 20 high, groups 20 apart, the first
    // group 28 below the top; a source may be dropped from 20 left of the gate to its middle.
    static constexpr int kLineHeight = 20;
    static constexpr int kGroupGap = 20;
    static constexpr int kFirstGroupOffset = 28;
    static constexpr int kConnectLeftMargin = 20;

    // The live status of its function status line; written by the poll, read by drawing.
    struct LiveStatus {
        std::atomic<int32_t> count{0};
        std::atomic<int32_t> state{0};
        std::atomic<int32_t> delayMs{0};
        std::atomic<int32_t> output{0};
    };

    struct Layout {
        platform::Rect rect;
        platform::Point inputOrigin;
        platform::Point outputPoint;
        int inputsHeight = 0;
        int outputsHeight = 0;
        bool drawn = false;
    };

    explicit CLogicGate(int slot) : m_slot(slot) {}
    virtual ~CLogicGate() = default;
    CLogicGate(const CLogicGate&) = delete;
    CLogicGate& operator=(const CLogicGate&) = delete;

    int Slot() const { return m_slot; }
    void SetSlot(int slot) { m_slot = slot; }
    int32_t Kind() const { return m_kind; }
    // An unknown code leaves the gate an AND.
    void SetKind(int32_t code);
    // The number of input groups of its kind.
    int InputGroupCount() const;

    int32_t tof = 0;
    int32_t ton = 0;
    uint32_t outputMask = 0;
    int32_t countSetting = kNewCountSetting;
    bool invertedOutput = false;
    int logicOutput = 0;  // in redirection mode: logic output number + 1, 0 for none
    bool inUse = true;
    CLogicElementGroup* info = nullptr;
    LiveStatus live;
    Layout layout;

    LogicInputGroup& Input(int group) { return m_inputs[static_cast<std::size_t>(group)]; }
    const LogicInputGroup& Input(int group) const { return m_inputs[static_cast<std::size_t>(group)]; }
    const std::vector<CParameter*>& Outputs() const { return m_outputs; }
    // Cut to kMaxOutputs.
    void SetOutputs(std::vector<CParameter*> outputs);
    void SetSignals(int group, std::vector<CParameter*> rows);

    // Adds a source to a group; false when it is there already, the group is full or none.
    bool AddSource(int group, CLogicGate& source);
    bool HasSource(const CLogicGate& source) const;
    // The input group under a page point: from the gate's left - 20 to its middle, inside its
    // height, walking the groups down from its top + 28; -1 for none.
    int InputGroupAt(int x, int y) const;
    // Connects `source` to the group under the point; its own output connections are cleared,
    // since a gate that feeds the next block drives no logic output. False when nothing changed.
    bool Connect(CLogicGate& source, int x, int y);
    // Takes a source out of one group, or (group -1) out of all of them.
    void RemoveConnection(int group, const CLogicGate& source);
    void ClearOutputs();
    // Line counts, heights, labels and inverted flags of the kind; sources in the order of their
    // output points once drawn.
    void Relayout();

private:
    int m_slot;
    int32_t m_kind = kLogicAnd;
    std::array<LogicInputGroup, kMaxInputGroups> m_inputs;
    std::vector<CParameter*> m_outputs;
};
