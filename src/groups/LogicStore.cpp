// CLogicGroup::StoreModel: the model written back into the program item, the redirection items,
// the info items and the matrix rows. The whole store is worked out first, so that a store that
// cannot be completed changes nothing.
#include "groups/LogicGroup.h"

#include "groups/OutputMatrixGroup.h"

#include "model/ModelMessage.h"

#include <algorithm>
#include <set>

namespace {

constexpr std::string_view kProgramFullText = "The logic program is full.";
constexpr std::string_view kNoLogicOutputText = "No free logic output is left.";

// Both flags move together: an item waiting to be written no longer counts as synchronised.
// FinishEditLocked restores the same pair after a refused edit.
void MarkChanged(CParameter& item)
{
    item.SetWriteFlags(kWriteChanged);
    item.ClearReadFlags(kReadSynchronised);
}

// Relies on the inUse flags that PlanStore works out first. Block order is kept, and a gate's
// place in this list fixes its bit number in the inverted-output flags and in the input group
// numbering.
std::vector<const CLogicGate*> InUseGates(const CLogicBlock& block)
{
    std::vector<const CLogicGate*> gates;
    for (const auto& gate : block.Gates()) {
        if (gate->inUse)
            gates.push_back(gate.get());
    }
    return gates;
}

} // namespace

// Everything ApplyStore will write, gathered before any item is touched. The item pointers are
// borrowed. Until it is applied, a plan can be dropped without leaving a half-written store
// behind.
struct CLogicGroup::StorePlan {
    std::vector<int32_t> program;  // without the end code
    // Each logic output item with the outputs it drives; an empty list releases the item.
    std::vector<std::pair<CParameter*, std::vector<CParameter*>>> connections;
    std::vector<std::pair<CParameter*, int32_t>> redirections;
    // Signal rows with the single input group bit to be set in each of them.
    std::vector<std::pair<std::vector<CParameter*>, uint32_t>> inputBits;
    std::vector<std::pair<CParameter*, std::string>> infoTexts;
    int inputsUsed = 0;
    int outputGates = 0;
    int capacity = 0;
};

CLogicGroup::StoreResult CLogicGroup::PlanStore(StorePlan& plan)
{
    Model& model = *m_model;
    const CParameter* program = GetParam(kProgramItem);
    // Without a program item the capacity is 0, so even an empty program fails the size check at
    // the end, because its end code alone needs one element.
    plan.capacity = program == nullptr ? 0 : program->GetElementCount();
    const int blocks = BlockCount();

    // Which gates reach an output, from the last block back.
    for (int b = blocks - 1; b >= 0; --b) {
        const CLogicBlock* next = Block(b + 1);
        for (const auto& gate : Block(b)->Gates()) {
            // A gate counts when it has outputs itself or feeds an in-use gate of the next block.
            // Going backwards makes the next block's flags final before they are read: if A feeds
            // B and B has an output, B is marked first and A then finds it. Going forwards, A
            // would see B's flag from an earlier store.
            gate->inUse = !gate->Outputs().empty() ||
                          (next != nullptr && std::any_of(next->Gates().begin(), next->Gates().end(), [&](const auto& t) {
                               return t->inUse && t->HasSource(*gate);
                           }));
        }
    }

    // The logic outputs' connections, and the redirection numbers of the output gates.
    const bool redirection = m_redirectionMode.load() && !model.outputItems.empty();
    // Counts the items already taken: redirection items in redirection mode, logic output items
    // otherwise. What lies beyond it is released further down.
    std::size_t nextItem = 0;
    std::set<int32_t> usedOutputs;
    for (int b = 0; b < blocks; ++b) {
        for (const auto& gate : Block(b)->Gates()) {
            if (gate->Outputs().empty())
                continue;
            if (redirection) {
                if (nextItem >= model.redirectionItems.size())
                    break;
                // Gates number their logic outputs from 1, the items from 0: logicOutput 3 gives
                // number 2 and so outputItems[2]. A number outside the items adds no connection.
                const int number = gate->logicOutput - 1;
                if (number >= 0 && number < static_cast<int>(model.outputItems.size())) {
                    plan.connections.emplace_back(model.outputItems[static_cast<std::size_t>(number)], gate->Outputs());
                    usedOutputs.insert(number);
                }
                plan.redirections.emplace_back(model.redirectionItems[nextItem++], number);
            } else {
                if (nextItem >= model.outputItems.size())
                    break;
                plan.connections.emplace_back(model.outputItems[nextItem++], gate->Outputs());
            }
        }
    }

    // The logic input bits of the first block's in-use gates.
    if (blocks > 0) {
        // Runs on across gates: if the first in-use gate has 2 input groups and the second has 3,
        // they get bits 0-1 and 2-4. Empty groups still take a number, but numbers from 32 up have
        // no bit in the word.
        int group = 0;
        for (const CLogicGate* gate : InUseGates(*Block(0))) {
            for (int g = 0; g < gate->InputGroupCount(); ++g, ++group) {
                if (group < 32 && !gate->Input(g).signals.empty())
                    plan.inputBits.emplace_back(gate->Input(g).signals, uint32_t{1} << group);
            }
        }
        plan.inputsUsed = Block(0)->SumInputGroups();
    }

    // The logic outputs left over are released.
    const std::vector<CParameter*> noOutputs;
    if (!redirection) {
        for (std::size_t k = nextItem; k < model.outputItems.size(); ++k)
            plan.connections.emplace_back(model.outputItems[k], noOutputs);
    } else {
        // Each redirection item left over gets the lowest number nobody holds. With 0 and 2 held,
        // three leftover items get 1, 3 and 4. The candidate never has to go back, since all
        // numbers below it are held.
        std::set<int32_t> held;
        for (const auto& [item, value] : plan.redirections)
            held.insert(value);
        int32_t candidate = 0;
        for (std::size_t k = nextItem; k < model.redirectionItems.size(); ++k) {
            while (candidate < kMaxLogicOutputs && held.count(candidate) != 0)
                ++candidate;
            // Nothing has been written yet, so returning here leaves the items as they were.
            if (candidate >= kMaxLogicOutputs)
                return StoreResult::NoFreeLogicOutput;
            held.insert(candidate);
            plan.redirections.emplace_back(model.redirectionItems[k], candidate);
            if (candidate < static_cast<int32_t>(model.outputItems.size()))
                plan.connections.emplace_back(model.outputItems[static_cast<std::size_t>(candidate)], noOutputs);
        }
    }

    // The program, block by block; gates not in use are left out.
    for (int b = 0; b < blocks; ++b) {
        const CLogicBlock& block = *Block(b);
        const std::vector<const CLogicGate*> used = InUseGates(block);
        if (used.empty())
            continue;
        // Bit n is set when the n-th in-use gate has an inverted output, so inverted gates 0 and 2
        // give 5. The limit of 32 keeps the shift within the word.
        uint32_t flags = 0;
        for (std::size_t n = 0; n < used.size() && n < 32; ++n)
            flags |= used[n]->invertedOutput ? uint32_t{1} << n : 0;
        plan.program.push_back(kLogicBlockStart);
        plan.program.push_back(EncodeLogicValue(static_cast<int32_t>(flags)));
        const CLogicBlock* next = Block(b + 1);
        for (const auto& gate : block.Gates()) {
            // Comes before the in-use test, so a gate left out of the program still keeps its info
            // text.
            if (gate->info != nullptr && gate->info->LinkedItem() != nullptr)
                plan.infoTexts.emplace_back(gate->info->LinkedItem(), gate->info->Text());
            if (!gate->inUse)
                continue;
            // Names the input groups of the next block that this gate feeds, numbered across that
            // block's in-use gates. If the first target has 2 groups and this gate feeds group 1
            // of the second, first is 2 and bit 3 is set, giving 8. A gate with outputs of its own
            // keeps 0 and is counted as an output gate.
            uint32_t mask = 0;
            if (gate->Outputs().empty() && next != nullptr) {
                int first = 0;
                for (const CLogicGate* target : InUseGates(*next)) {
                    for (int g = 0; g < target->InputGroupCount(); ++g) {
                        const auto& sources = target->Input(g).sources;
                        if (first + g < 32 && std::find(sources.begin(), sources.end(), gate.get()) != sources.end())
                            mask |= uint32_t{1} << (first + g);
                    }
                    first += target->InputGroupCount();
                }
            }
            if (mask == 0)
                ++plan.outputGates;
            // A gate takes four values, or five for kLogicCt with its count setting. One block
            // with two four-value gates therefore needs 2 + 8 values, and 11 elements with the end
            // code.
            plan.program.push_back(gate->Kind());
            plan.program.push_back(EncodeLogicValue(gate->tof));
            plan.program.push_back(EncodeLogicValue(gate->ton));
            plan.program.push_back(EncodeLogicValue(static_cast<int32_t>(mask)));
            if (gate->Kind() == kLogicCt)
                plan.program.push_back(EncodeLogicValue(gate->countSetting));
        }
    }
    // A program that leaves no room for its end code would read back as invalid.
    if (static_cast<int>(plan.program.size()) + 1 > plan.capacity)
        return StoreResult::ProgramFull;
    return StoreResult::Stored;
}

// Expects a plan for which PlanStore returned Stored; no size is checked again here. The matrix
// part is skipped when there is no matrix group.
void CLogicGroup::ApplyStore(const StorePlan& plan)
{
    COutputMatrixGroup* matrix = Matrix();
    if (matrix != nullptr) {
        std::vector<CParameter*> rows;
        // The old logic input bits go before the new ones are set; otherwise a signal taken off a
        // gate would keep its bit in the matrix row.
        matrix->FindRowsWithBits(rows, kLogicInputElement, 0);
        matrix->ClearBitsInRows(rows, kLogicInputElement, 0xFFFFFFFFu);
        for (const auto& [row, outputs] : plan.connections)
            matrix->SetRowConnections(*row, outputs);
        for (const auto& [rows, bit] : plan.inputBits)
            matrix->SetBitsInRows(rows, kLogicInputElement, bit);
    }
    for (const auto& [item, value] : plan.redirections) {
        if (item->SetValueInt(0, value) != value)
            MarkChanged(*item);
    }
    for (const auto& [item, text] : plan.infoTexts) {
        item->SetValueUtf8(0, text);
        MarkChanged(*item);
    }
    CParameter* program = GetParam(kProgramItem);
    if (program == nullptr)
        return;
    for (std::size_t i = 0; i < plan.program.size(); ++i)
        program->SetValueInt(static_cast<int>(i), plan.program[i]);
    // The end code follows the last value directly, so 10 values fill elements 0 to 9 and the code
    // goes into 10. Elements after it are not rewritten. The capacity text counts the end code as
    // used.
    program->SetValueInt(static_cast<int>(plan.program.size()), kLogicProgramEnd);
    FormatCapacity(static_cast<int>(plan.program.size()) + 1, plan.capacity, plan.inputsUsed, plan.outputGates);
    MarkChanged(*program);
}

CLogicGroup::StoreResult CLogicGroup::StoreModel()
{
    const std::lock_guard lock(m_modelMutex);
    return StoreLocked();
}

// Takes no lock itself: the caller must hold m_modelMutex from planning to applying, because the
// plan points at items of the model.
CLogicGroup::StoreResult CLogicGroup::StoreLocked()
{
    StorePlan plan;
    const StoreResult result = PlanStore(plan);
    if (result == StoreResult::Stored)
        ApplyStore(plan);
    return result;
}

// The callback changes the live model under the lock, with no copy kept. If the store is refused,
// FinishEditLocked undoes the edit by building the model again.
CLogicGroup::StoreResult CLogicGroup::Edit(const std::function<void(Model& model)>& edit)
{
    const std::lock_guard lock(m_modelMutex);
    edit(*m_model);
    return FinishEditLocked();
}

CLogicGroup::StoreResult CLogicGroup::FinishEditLocked()
{
    const StoreResult result = StoreLocked();
    if (result == StoreResult::Stored)
        return result;
    // Linking the info holders again marks their items; the refused edit leaves them as they were.
    struct Marks {
        CParameter* item;
        bool changed;
        bool synchronised;
    };
    // Taken before the rebuild, since afterwards the earlier flags could no longer be told from
    // the ones it sets.
    std::vector<Marks> marks;
    for (CParameter* item : m_model->infoItems)
        marks.push_back({item, item->TestWriteFlags(kWriteChanged), item->TestReadFlags(kReadSynchronised)});
    RebuildLocked();
    // Just the marks that the rebuild added are taken back; an item already waiting to be written
    // stays marked as changed.
    for (const Marks& m : marks) {
        if (!m.changed)
            m.item->ClearWriteFlags(kWriteChanged);
        if (m.synchronised)
            m.item->SetReadFlags(kReadSynchronised);
    }
    ShowModelMessage(std::string(result == StoreResult::ProgramFull ? kProgramFullText : kNoLogicOutputText));
    return result;
}
