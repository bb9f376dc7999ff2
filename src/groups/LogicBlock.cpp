/*
 * Owns the gates of one column and the info holders beside them, in two vectors indexed by slot.
 * Inserting or deleting a gate renumbers the rest, so a gate's stored slot stays equal to its
 * position. Deletion drops the gate's holder too, while insertion leaves the holders alone: the
 * caller adds one with InsertInfoHolder. Pointers handed out remain owned by the block and end
 * with the deletion.
 */
#include "groups/LogicBlock.h"

#include <algorithm>

CLogicGate* CLogicBlock::Gate(int slot) const
{
    return slot >= 0 && slot < GateCount() ? m_gates[static_cast<std::size_t>(slot)].get() : nullptr;
}

CLogicGate* CLogicBlock::NewGate()
{
    if (GateCount() >= kMaxGates)
        return nullptr;
    m_gates.push_back(std::make_unique<CLogicGate>(GateCount()));
    return m_gates.back().get();
}

CLogicGate* CLogicBlock::InsertGate(int y)
{
    if (GateCount() >= kInsertLimit)
        return nullptr;
    // With output points at y 100, 200 and 300, a y of 150 yields slot 1, and the old slots 1 and
    // 2 become 2 and 3. The slot is worked out before the insert, which invalidates the iterator.
    const auto below = std::find_if(m_gates.begin(), m_gates.end(),
                                    [&](const auto& gate) { return gate->layout.outputPoint.y > y; });
    const auto slot = static_cast<int>(below - m_gates.begin());
    m_gates.insert(below, std::make_unique<CLogicGate>(slot));
    RenumberSlots();
    return Gate(slot);
}

int CLogicBlock::IndexOf(const CLogicGate* gate) const
{
    const auto found = std::find_if(m_gates.begin(), m_gates.end(), [&](const auto& g) { return g.get() == gate; });
    return found == m_gates.end() ? -1 : static_cast<int>(found - m_gates.begin());
}

bool CLogicBlock::DeleteGate(const CLogicGate* gate)
{
    const int index = IndexOf(gate);
    if (index < 0)
        return false;
    const CLogicElementGroup* info = gate->info;
    // The test for null keeps empty entries: a gate without a holder has a null info, which would
    // otherwise match them and shift the holders behind.
    m_infos.erase(std::remove_if(m_infos.begin(), m_infos.end(), [&](const auto& h) { return h && h.get() == info; }),
                  m_infos.end());
    m_gates.erase(m_gates.begin() + index);
    RenumberSlots();
    return true;
}

void CLogicBlock::RenumberSlots()
{
    for (std::size_t i = 0; i < m_gates.size(); ++i)
        m_gates[i]->SetSlot(static_cast<int>(i));
}

CLogicElementGroup* CLogicBlock::InfoHolder(int slot) const
{
    return slot >= 0 && slot < InfoHolderCount() ? m_infos[static_cast<std::size_t>(slot)].get() : nullptr;
}

CLogicElementGroup* CLogicBlock::NewInfoHolder(int slot)
{
    if (slot < 0 || slot >= kMaxGates)
        return nullptr;
    if (slot >= InfoHolderCount())
        m_infos.resize(static_cast<std::size_t>(slot) + 1);
    auto& holder = m_infos[static_cast<std::size_t>(slot)];
    if (!holder)
        holder = std::make_unique<CLogicElementGroup>();
    return holder.get();
}

CLogicElementGroup* CLogicBlock::InsertInfoHolder(int slot)
{
    if (slot < 0 || slot >= kMaxGates || InfoHolderCount() >= kMaxGates)
        return nullptr;
    // Pads with nulls up to the slot so that the insert position exists; the insert itself adds
    // the last entry.
    if (slot > InfoHolderCount())
        m_infos.resize(static_cast<std::size_t>(slot));
    m_infos.insert(m_infos.begin() + slot, std::make_unique<CLogicElementGroup>());
    return InfoHolder(slot);
}

int CLogicBlock::SumInputGroups() const
{
    int sum = 0;
    for (const auto& gate : m_gates)
        sum += gate->InputGroupCount();
    return sum;
}
