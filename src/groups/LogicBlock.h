#pragma once
// One column of the programmable logic: its gates in slot order, without gaps, and for the first
// block the info holders, one per gate slot.

#include "groups/LogicElementGroup.h"
#include "groups/LogicGate.h"

#include "platform/CanvasTypes.h"

#include <memory>
#include <vector>

class CLogicBlock {
public:
    static constexpr int kMaxGates = 31;
    // A gate is inserted only while the 30th slot is free.
    static constexpr int kInsertLimit = 30;

    CLogicBlock() = default;
    virtual ~CLogicBlock() = default;
    CLogicBlock(const CLogicBlock&) = delete;
    CLogicBlock& operator=(const CLogicBlock&) = delete;

    int GateCount() const { return static_cast<int>(m_gates.size()); }
    CLogicGate* Gate(int slot) const;
    const std::vector<std::unique_ptr<CLogicGate>>& Gates() const { return m_gates; }
    // A new AND in the first free slot; none when the block is full.
    CLogicGate* NewGate();
    // A new gate before the first gate whose output point lies below y (later gates move one
    // slot on), else in the first free slot; none once the 30th slot is used.
    CLogicGate* InsertGate(int y);
    // Takes the gate and its info holder out (later ones move up); it is destroyed.
    bool DeleteGate(const CLogicGate* gate);
    int IndexOf(const CLogicGate* gate) const;

    // Info holders, by slot; none above the last slot.
    CLogicElementGroup* InfoHolder(int slot) const;
    CLogicElementGroup* NewInfoHolder(int slot);
    CLogicElementGroup* InsertInfoHolder(int slot);
    int InfoHolderCount() const { return static_cast<int>(m_infos.size()); }

    // The input groups of all its gates, by kind.
    int SumInputGroups() const;

    platform::Rect rect;

private:
    void RenumberSlots();

    std::vector<std::unique_ptr<CLogicGate>> m_gates;
    std::vector<std::unique_ptr<CLogicElementGroup>> m_infos;  // null where a slot has none
};
