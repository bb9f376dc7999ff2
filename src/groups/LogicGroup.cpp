// CLogicGroup: the linked items, the model built from the program code, the capacity figures and
// the block and gate operations.
#include "groups/LogicGroup.h"

#include "groups/OutputMatrixGroup.h"

#include "model/Device.h"
#include "model/ModelMessage.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kOutputItemCount = CLogicGroup::kMaxLogicOutputs;
// Output capacity by the group's item count: 20 from 24 items on, count - 3 from 4 on, else 1.
constexpr int kFullOutputItems = 24;
constexpr int kFewestOutputItems = 4;

// A percentage rounded to nearest by adding half the divisor: 2 of 3 gives (1 + 200) / 3 = 67. A
// divisor below 1 counts as 1, which avoids a division by zero.
int Share(int count, int divisor)
{
    divisor = std::max(divisor, 1);
    return (divisor / 2 + 100 * count) / divisor;
}

bool HasPrefix(const CParameter& item, std::string_view prefix)
{
    return item.GetName().starts_with(prefix);
}

// Reads the program element by element; past the item's last element every element is 0.
struct CodeReader {
    const CParameter* item;
    int capacity;
    int position = 0;
    // Operands past the end read as 0, and 0 is no program code, so BuildInto stops there as
    // invalid instead of looping on.
    int32_t Next() { return position < capacity ? item->GetValueInt(position++) : (++position, 0); }
    int32_t NextValue() { return DecodeLogicValue(Next()); }
};

} // namespace

CLogicGroup::CLogicGroup() : m_model(std::make_unique<Model>())
{
    SetGroupType(kGroupType);
}

CLogicGroup::~CLogicGroup() = default;

COutputMatrixGroup* CLogicGroup::Matrix() const
{
    const CDevice* device = GetDevice();
    return device == nullptr ? nullptr
                             : dynamic_cast<COutputMatrixGroup*>(device->FindGroupByType(kGroupTypeOutputMatrix));
}

CLogicBlock* CLogicGroup::Block(int index) const
{
    return index >= 0 && index < BlockCount() ? m_model->blocks[static_cast<std::size_t>(index)].get() : nullptr;
}

// Walks the range as far as the group has items and keeps their order. An absent or misnamed item
// is reported and left out, so a result shorter than `count` tells the caller that the set is
// incomplete.
std::vector<CParameter*> CLogicGroup::FindLinkedItems(int first, int count, std::string_view prefix,
                                                       const char* missing, const char* misnamed) const
{
    std::vector<CParameter*> found;
    const int last = std::min(GetItemCount(), first + count);
    for (int i = first; i < last; ++i) {
        CParameter* item = GetParam(i);
        if (item == nullptr)
            ShowModelMessage(missing);
        else if (!HasPrefix(*item, prefix))
            ShowModelMessage(misnamed);
        else
            found.push_back(item);
    }
    return found;
}

void CLogicGroup::CollectMatrixItems(Model& model)
{
    model.outputItems =
        FindLinkedItems(kFirstOutputItem, kOutputItemCount, kOutputPrefix, "Internal error (1)", "Internal error (3)");
}

// Runs after CollectMatrixItems, because the number of redirection items has to match the output
// items found. Otherwise each output item gets a substitute holding its own index, the straight
// assignment of output n to item n.
void CLogicGroup::CollectOutputRedirections(Model& model)
{
    std::vector<CParameter*> found = FindLinkedItems(kFirstRedirectionItem, kOutputItemCount, kRedirectionPrefix,
                                                     "Internal error (1)", "Internal error (3)");
    if (found.size() == model.outputItems.size()) {
        m_redirectionMode.store(true);
        model.redirectionItems = std::move(found);
        return;
    }
    for (std::size_t k = 0; k < model.outputItems.size(); ++k) {
        auto substitute = std::make_unique<CParameter>();
        substitute->SetElementCount(1);
        substitute->SetValueInt(0, static_cast<int32_t>(k));
        model.redirectionItems.push_back(substitute.get());
        model.substitutes.push_back(std::move(substitute));
    }
}

// All or nothing: with one item missing the found ones are dropped, infoMode is off and
// substitutes fill the list, so infoItems has kInfoCount entries either way.
void CLogicGroup::CollectInfoItems(Model& model)
{
    std::vector<CParameter*> found = FindLinkedItems(kFirstInfoItem, kInfoCount, kInfoPrefix,
                                                     "Internal error (LogicInfo 1)", "Internal error (LogicInfo 2)");
    model.infoMode = found.size() == static_cast<std::size_t>(kInfoCount);
    if (model.infoMode) {
        model.infoItems = std::move(found);
        return;
    }
    for (int k = 0; k < kInfoCount; ++k) {
        auto substitute = std::make_unique<CParameter>();
        substitute->SetElementCount(1);
        model.infoItems.push_back(substitute.get());
        model.substitutes.push_back(std::move(substitute));
    }
}

std::optional<std::string> CLogicGroup::BuildModel()
{
    const std::lock_guard lock(m_modelMutex);
    return RebuildLocked();
}

// The caller holds m_modelMutex. The new model is swapped in whatever the outcome, so an invalid
// program leaves the group without blocks, and an empty result can also mean a complete model that
// is over capacity.
std::optional<std::string> CLogicGroup::RebuildLocked()
{
    auto model = std::make_unique<Model>();
    bool valid = false;
    std::optional<std::string> text = BuildInto(*model, valid);
    SwapIn(std::move(model));
    return text;
}

void CLogicGroup::SwapIn(std::unique_ptr<Model> model)
{
    // Both point into the model that is about to go; after the swap the old one is destroyed
    // together with the parameter.
    pickedGate = nullptr;
    pickedInfo = nullptr;
    m_model.swap(model);
}

// Works in two passes. The first builds blocks and gates from the code: a block start with its
// word of inversion flags, then per gate the kind, tof, ton, output mask and, for a CT, the count.
// The second gives logic outputs to the gates with an empty mask. The linked items are collected
// first, since both passes use them.
std::optional<std::string> CLogicGroup::BuildInto(Model& model, bool& valid)
{
    valid = false;
    CollectMatrixItems(model);
    CollectOutputRedirections(model);
    CollectInfoItems(model);
    COutputMatrixGroup* matrix = Matrix();
    const CParameter* program = GetParam(kProgramItem);
    if (program == nullptr)
        return std::nullopt;
    CodeReader code{program, program->GetElementCount()};
    CLogicBlock* block = nullptr;
    int blockNumber = -1;
    uint32_t flags = 0;
    int group = 0;
    int inputsUsed = 0;
    std::vector<CLogicGate*> outputGates;
    const auto invalid = [&] {
        model.blocks.clear();
        return std::nullopt;
    };
    for (;;) {
        // Read undecoded, because a decoded value could look like a code: a stored 0x1000A is the
        // value 0xFF0A.
        const int32_t element = code.Next();
        if (element == kLogicBlockStart) {
            // A ninth block would overrun the columns: such a program is not taken.
            if (static_cast<int>(model.blocks.size()) >= kMaxBlocks)
                return invalid();
            model.blocks.push_back(std::make_unique<CLogicBlock>());
            block = model.blocks.back().get();
            flags = static_cast<uint32_t>(code.NextValue());
            ++blockNumber;
            // Input groups are numbered through the block across its gates: after an AND with
            // group 0, an RS has groups 1 and 2.
            group = 0;
        } else if (FindLogicKind(element) != nullptr) {
            // A gate before the first block, or a 32nd in one block, makes the program invalid.
            CLogicGate* gate = block == nullptr ? nullptr : block->NewGate();
            if (gate == nullptr)
                return invalid();
            gate->SetKind(element);
            gate->tof = code.NextValue();
            gate->ton = code.NextValue();
            gate->outputMask = static_cast<uint32_t>(code.NextValue());
            if (element == kLogicCt)
                gate->countSetting = code.NextValue();
            // The lowest flag bit belongs to the current gate: flags of 2 leave the first gate
            // plain and invert the second.
            gate->invertedOutput = (flags & 1) != 0;
            flags >>= 1;
            if (blockNumber == 0) {
                for (int g = 0; g < gate->InputGroupCount(); ++g, ++group) {
                    std::vector<CParameter*> rows;
                    // A shift by 32 or more is undefined, so groups from 32 on get no rows.
                    if (matrix != nullptr && group < 32)
                        matrix->FindRowsWithBits(rows, kLogicInputElement, uint32_t{1} << group);
                    gate->SetSignals(g, std::move(rows));
                }
                inputsUsed = group;
                if (model.infoMode) {
                    const int slot = gate->Slot();
                    CLogicElementGroup* holder = block->NewInfoHolder(slot);
                    if (holder != nullptr && slot < static_cast<int>(model.infoItems.size())) {
                        holder->Link(model.infoItems[static_cast<std::size_t>(slot)]);
                        holder->LoadText();
                    }
                    gate->info = holder;
                }
            } else {
                // The present block is already in the list, so the one before it is second from
                // the end; a blockNumber above 0 guarantees that it exists.
                const CLogicBlock& previous = *model.blocks[model.blocks.size() - 2];
                for (int g = 0; g < gate->InputGroupCount(); ++g, ++group) {
                    for (const auto& source : previous.Gates()) {
                        const uint32_t bit = group < 32 ? uint32_t{1} << group : 0;
                        // A source's mask names the groups of this block that it feeds: 5 means
                        // groups 0 and 2.
                        if (bit != 0 && (source->outputMask & bit) == bit)
                            gate->AddSource(g, *source);
                    }
                }
            }
            gate->Relayout();
            // An empty mask means the gate feeds nothing in the next block. Its place in this
            // list, which follows program order, is its index in the second pass.
            if (gate->outputMask == 0)
                outputGates.push_back(gate);
        } else if (element == kLogicProgramEnd) {
            break;
        } else {
            return invalid();
        }
    }
    const bool redirection = m_redirectionMode.load();
    for (std::size_t n = 0; n < outputGates.size(); ++n) {
        CLogicGate& gate = *outputGates[n];
        std::vector<CParameter*> outputs;
        if (redirection) {
            if (n >= model.redirectionItems.size())
                continue;
            const int32_t value = model.redirectionItems[n]->GetValueInt(0);
            // A number without an OMC_ item behind it connects nothing.
            if (value >= 0 && value < kNoLogicOutput && value < static_cast<int32_t>(model.outputItems.size())) {
                if (matrix != nullptr)
                    matrix->GetRowConnections(*model.outputItems[static_cast<std::size_t>(value)], outputs);
                // Stored plus one because 0 means none: the third output gate with a redirection
                // value of 5 uses output item 5 and gets 6.
                gate.logicOutput = value + 1;
            }
        } else if (n < model.outputItems.size() && matrix != nullptr) {
            matrix->GetRowConnections(*model.outputItems[n], outputs);
        }
        gate.SetOutputs(std::move(outputs));
        gate.Relayout();
    }
    valid = true;
    return FormatCapacity(code.position, code.capacity, inputsUsed, static_cast<int>(outputGates.size()));
}

std::optional<std::string> CLogicGroup::FormatCapacity(int used, int capacity, int inputsUsed, int outputGates)
{
    COutputMatrixGroup* matrix = Matrix();
    const int inputCapacity = std::max(matrix == nullptr ? 1 : matrix->GetConnectionWordBits(), 1);
    const int items = GetItemCount();
    const int outputCapacity =
        items >= kFullOutputItems ? kOutputItemCount : (items >= kFewestOutputItems ? items - 3 : 1);
    const int programShare = Share(used, capacity);
    m_programShare.store(programShare);
    char text[64];
    std::snprintf(text, sizeof text, "[%d%%  %d%%  %d%%]", Share(inputsUsed, inputCapacity), programShare,
                  Share(outputGates, outputCapacity));
    std::string formatted = text;
    // Compared by count, since rounding hides a small excess: 1001 of 1000 still shows as 100%.
    const bool over = used > capacity || inputsUsed > inputCapacity || outputGates > outputCapacity;
    if (over)
        formatted += " !";
    {
        // The text is kept with its mark even when the result is empty, so the title can show the
        // excess; the lock covers just this assignment.
        const std::lock_guard lock(m_textMutex);
        m_capacityText = formatted;
    }
    if (over)
        return std::nullopt;
    return formatted;
}

std::string CLogicGroup::GetCapacityText() const
{
    const std::lock_guard lock(m_textMutex);
    return m_capacityText;
}

// Runs the visitor under the page lock and returns false, having visited nothing, when the lock is
// not obtained. The visitor must not keep the reference, as a later edit can destroy the gate.
bool CLogicGroup::VisitGates(const std::function<void(int block, const CLogicGate& gate)>& visit)
{
    PageLock lock = TryPageLock();
    if (!lock.owns_lock())
        return false;
    for (int b = 0; b < BlockCount(); ++b) {
        for (const auto& gate : Block(b)->Gates())
            visit(b, *gate);
    }
    return true;
}

// Compares addresses without following the pointer, so null or a gate no longer in the model gives
// -1.
int CLogicGroup::BlockOf(const CLogicGate* gate) const
{
    for (int b = 0; b < BlockCount(); ++b) {
        if (Block(b)->IndexOf(gate) >= 0)
            return b;
    }
    return -1;
}

CLogicBlock* CLogicGroup::NewBlock()
{
    if (BlockCount() >= kMaxBlocks)
        return nullptr;
    m_model->blocks.push_back(std::make_unique<CLogicBlock>());
    return m_model->blocks.back().get();
}

// A `block` equal to the block count appends a column. The input capacity is checked before
// NewBlock, and a new block has room for a gate, so a refusal leaves no empty column behind.
CLogicGate* CLogicGroup::InsertGate(int block, int y)
{
    if (block < 0 || block > BlockCount())
        return nullptr;
    CLogicBlock* target = block == BlockCount() ? nullptr : Block(block);
    if (block == 0) {
        COutputMatrixGroup* matrix = Matrix();
        const int inputs = matrix == nullptr ? 0 : matrix->GetConnectionWordBits();
        const int groupsNow = target == nullptr ? 0 : target->SumInputGroups();
        // A new gate is an AND of one input group.
        if (groupsNow + 1 > inputs)
            return nullptr;
    }
    if (target == nullptr && (target = NewBlock()) == nullptr)
        return nullptr;
    CLogicGate* gate = target->InsertGate(y);
    if (gate == nullptr)
        return nullptr;
    if (block == 0) {
        // Holders move along with their gates, so relinking has to follow: after an insert at slot
        // 2, the old holder 2 becomes 3 and needs info item 3.
        gate->info = target->InsertInfoHolder(gate->Slot());
        RelinkInfoHolders();
    }
    gate->Relayout();
    return gate;
}

void CLogicGroup::RelinkInfoHolders()
{
    if (!m_model->infoMode || BlockCount() == 0)
        return;
    CLogicBlock& first = *Block(0);
    for (int slot = 0; slot < first.InfoHolderCount(); ++slot) {
        if (CLogicElementGroup* holder = first.InfoHolder(slot); holder != nullptr && slot < kInfoCount)
            holder->Link(m_model->infoItems[static_cast<std::size_t>(slot)]);
    }
}

bool CLogicGroup::DeleteGate(CLogicGate* gate)
{
    const int index = BlockOf(gate);
    if (index < 0)
        return false;
    if (pickedGate == gate)
        pickedGate = nullptr;
    if (gate->info != nullptr && pickedInfo == gate->info)
        pickedInfo = nullptr;
    // Other gates may hold this one as a source by plain pointer; they let go before it is
    // destroyed.
    for (int b = 0; b < BlockCount(); ++b) {
        for (const auto& other : Block(b)->Gates()) {
            if (other.get() != gate)
                other->RemoveConnection(-1, *gate);
        }
    }
    Block(index)->DeleteGate(gate);
    auto& blocks = m_model->blocks;
    // A column left empty is removed and those behind it move one to the left, so block indexes
    // taken before the call no longer hold.
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [](const auto& b) { return b->GateCount() == 0; }),
                 blocks.end());
    RelinkInfoHolders();
    return true;
}

bool CLogicGroup::ConnectGates(CLogicGate& source, CLogicGate& target, int x, int y)
{
    const int from = BlockOf(&source);
    // The test of `from` is needed on its own: for an unknown source -1 + 1 is 0, which would
    // match a target in the first block.
    if (from < 0 || BlockOf(&target) != from + 1)
        return false;
    return target.Connect(source, x, y);
}

void RegisterLogicGroup(CGroupTypeRegistry& registry)
{
    registry.Register("CLogicGroup", [] { return std::make_unique<CLogicGroup>(); }, {CLogicGroup::kGroupType});
}
