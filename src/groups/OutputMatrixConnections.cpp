// COutputMatrixGroup: the connection services of the logic editor, all on the type-4 group.

#include "groups/OutputMatrixGroup.h"

namespace {

constexpr uint32_t kLowHalf = 0xFFFF;
constexpr int kHalfBits = 16;
constexpr int kWideWordBits = 32;
// Rows of more elements than this hold logic input bits 16 to 31 in element 10.
constexpr int32_t kNarrowRowElements = 10;

} // namespace

// The width is judged from the first connection row alone: 11 elements give 32 bits, 10 give 16.
// Without a matrix group or any connection row the answer is 16, so callers then leave the high
// element alone.
int COutputMatrixGroup::GetConnectionWordBits()
{
    COutputMatrixGroup* matrix = MatrixGroup();
    const int first = matrix == nullptr ? -1 : matrix->FindFirstConnection();
    if (first < 0)
        return kHalfBits;
    return matrix->GetParam(first)->GetElementCount() > kNarrowRowElements ? kWideWordBits : kHalfBits;
}

// Fills rows with pointers into the matrix group and returns their number. A logic input mask
// above 0xFFFF is looked up in the high element only: 0x00050000 becomes mask 5 there, and any low
// bits given with it are shifted out.
int COutputMatrixGroup::FindRowsWithBits(std::vector<CParameter*>& rows, int element, uint32_t mask)
{
    rows.clear();
    COutputMatrixGroup* matrix = MatrixGroup();
    if (matrix == nullptr)
        return 0;
    if (element == kRowLogicInputs) {
        if (mask > kLowHalf) {
            if (GetConnectionWordBits() == kHalfBits)
                return 0;
            element = kRowLogicInputsHigh;
            mask >>= kHalfBits;
        } else {
            mask &= kLowHalf;
        }
    }
    for (CParameter* row : matrix->ConnectionRows()) {
        // Every bit of the mask must be set: mask 6 finds a row holding 7 but not one holding 4. A
        // mask of 0 finds every row.
        if ((static_cast<uint32_t>(row->GetValueInt(element)) & mask) == mask)
            rows.push_back(row);
    }
    return static_cast<int>(rows.size());
}

// Tells the callers whether the value really changed, so that they mark only rows that differ.
// With 5 in the element and mask 3, setting gives 7 and clearing gives 4.
bool COutputMatrixGroup::ChangeBits(CParameter& row, int element, uint32_t mask, bool set)
{
    const auto before = static_cast<uint32_t>(row.GetValueInt(element));
    const uint32_t after = set ? (before | mask) : (before & ~mask);
    if (after == before)
        return false;
    row.SetValueInt(element, static_cast<int32_t>(after));
    return true;
}

// The result is the number of rows passed in, not the number changed.
int COutputMatrixGroup::SetBitsInRows(const std::vector<CParameter*>& rows, int element, uint32_t mask)
{
    const bool wide = GetConnectionWordBits() == kWideWordBits;
    for (CParameter* row : rows) {
        std::vector<int> changed;
        // A mask reaching past bit 15 is split over two elements: 0x00020001 puts 2 in the high
        // one and 1 in the low one. On 16-bit rows the high part is dropped and the low part still
        // set.
        if (element == kRowLogicInputs && mask > kLowHalf) {
            if (wide && ChangeBits(*row, kRowLogicInputsHigh, mask >> kHalfBits, true))
                changed.push_back(kRowLogicInputsHigh);
            if (ChangeBits(*row, kRowLogicInputs, mask & kLowHalf, true))
                changed.push_back(kRowLogicInputs);
        } else if (ChangeBits(*row, element, mask, true)) {
            changed.push_back(element);
        }
        if (changed.empty())
            continue;
        MarkChanged(*row);
        for (const int e : changed)
            row->PropagateToLinked(e);
    }
    return static_cast<int>(rows.size());
}

int COutputMatrixGroup::ClearBitsInRows(const std::vector<CParameter*>& rows, int element, uint32_t mask)
{
    const bool wide = GetConnectionWordBits() == kWideWordBits;
    for (CParameter* row : rows) {
        bool changed = false;
        if (element == kRowLogicInputs && mask > kLowHalf) {
            changed = wide && ChangeBits(*row, kRowLogicInputsHigh, mask >> kHalfBits, false);
            // The call stands left of the || so that it runs even when the high half has changed.
            // The other way round, the low bits would then stay set.
            changed = ChangeBits(*row, kRowLogicInputs, mask & kLowHalf, false) || changed;
        } else {
            changed = ChangeBits(*row, element, mask, false);
        }
        if (changed)
            MarkChanged(*row);
    }
    return static_cast<int>(rows.size());
}

// Relies on the kind names and in-use flags that AssignOutputKinds left on the items. True with an
// empty list means that no output qualified; false means that there is no output list. The
// pointers last only until SetOutputList replaces the list.
bool COutputMatrixGroup::ListOutputs(std::vector<CParameter*>& outputs, bool namedOnly)
{
    outputs.clear();
    COutputMatrixGroup* matrix = MatrixGroup();
    if (matrix == nullptr || matrix->m_outputs == nullptr)
        return false;
    for (const auto& owned : matrix->m_outputs->Items()) {
        CParameter& output = *owned;
        // A kind separator is never an output, though its description is empty.
        if (output.GetName() == kKindSeparator || output.Matrix().kindName.empty())
            continue;
        const bool named = !output.GetDescription().empty();
        // With namedOnly a description is enough, in use or not. Otherwise an output counts when
        // it is in use or has no description.
        if (namedOnly ? named : (output.Matrix().Has(MatrixItemState::kInUse) || !named))
            outputs.push_back(&output);
    }
    return true;
}

namespace {

// The way back from the name that AssignOutputKinds stored to the index in kMatrixKinds.
int KindOfName(std::string_view kindName)
{
    for (int kind = 0; kind < kMatrixKindCount; ++kind) {
        if (kMatrixKinds[static_cast<std::size_t>(kind)].name == kindName)
            return kind;
    }
    return -1;
}

} // namespace

// Replaces the connected mask of each kind the row is long enough to hold; masks of other kinds
// are passed over. Values are written only where they differ, but the row is marked in either
// case.
void COutputMatrixGroup::WriteRowMasks(CParameter& row, const std::array<int32_t, kMatrixKindCount>& masks)
{
    const int32_t length = row.GetLength();
    std::vector<int> changed;
    for (int kind = 0; kind < kMatrixKindCount; ++kind) {
        const MatrixKindInfo& info = kMatrixKinds[static_cast<std::size_t>(kind)];
        if (!MatrixKindPresent(kind, length))
            continue;
        if (MatrixElementPresent(info.connected, length) && row.GetValueInt(info.connected) != masks[kind]) {
            row.SetValueInt(info.connected, masks[kind]);
            changed.push_back(info.connected);
        }
        // A latched bit does not survive a new choice: after this call the chosen outputs are
        // connected without latching.
        if (MatrixElementPresent(info.latched, length) && row.GetValueInt(info.latched) != 0) {
            row.SetValueInt(info.latched, 0);
            changed.push_back(info.latched);
        }
    }
    // Marked first, so that the twins take the changed mark with the values.
    MarkChanged(row);
    for (const int element : changed)
        row.PropagateToLinked(element);
}

// The choice replaces the row's connections and does not add to them, so an empty list disconnects
// everything. Outputs 0 and 3 of one kind give mask 1 | 8 = 9.
void COutputMatrixGroup::SetRowConnections(CParameter& row, const std::vector<CParameter*>& chosen)
{
    std::vector<CParameter*> outputs;
    ListOutputs(outputs, false);
    std::array<int32_t, kMatrixKindCount> masks{};
    for (const CParameter* pick : chosen) {
        for (const CParameter* output : outputs) {
            const int kind = KindOfName(output->Matrix().kindName);
            // Picks are compared by name, so they need not be the matrix's own objects, and null
            // picks are passed over. An index of 16 or more has no bit in the 16-bit masks.
            if (pick != nullptr && output->GetName() == pick->GetName() && kind >= 0 && output->Matrix().kindIndex < 16)
                masks[static_cast<std::size_t>(kind)] |= int32_t{1} << output->Matrix().kindIndex;
        }
    }
    WriteRowMasks(row, masks);
    COutputMatrixGroup* matrix = MatrixGroup();
    // The caller may hold another object with the row's name. The matrix's own row then gets the
    // same masks, since GetRowConnections reads only that one.
    CParameter* own = matrix == nullptr ? nullptr : matrix->FindRowByName(row.GetName());
    if (own != nullptr && own != &row)
        WriteRowMasks(*own, masks);
}

// Of the row passed in only the name is used; the bits come from the matrix's row of that name.
// The outputs come out by kind, and within a kind in list order. The list stays empty when no such
// row exists.
void COutputMatrixGroup::GetRowConnections(const CParameter& row, std::vector<CParameter*>& outputs)
{
    outputs.clear();
    COutputMatrixGroup* matrix = MatrixGroup();
    const CParameter* own = matrix == nullptr ? nullptr : matrix->FindRowByName(row.GetName());
    if (own == nullptr)
        return;
    std::vector<CParameter*> listed;
    ListOutputs(listed, false);
    for (int kind = 0; kind < kMatrixKindCount; ++kind) {
        const MatrixKindInfo& info = kMatrixKinds[static_cast<std::size_t>(kind)];
        // An element that the row is too short for counts as mask 0, so that kind adds no outputs.
        const auto mask = static_cast<uint32_t>(
            MatrixElementPresent(info.connected, own->GetLength()) ? own->GetValueInt(info.connected) : 0);
        for (CParameter* output : listed) {
            if (KindOfName(output->Matrix().kindName) == kind && output->Matrix().kindIndex < 16 &&
                ((mask >> output->Matrix().kindIndex) & 1) != 0)
                outputs.push_back(output);
        }
    }
}

CParameter* COutputMatrixGroup::FindRowByName(std::string_view name)
{
    COutputMatrixGroup* matrix = MatrixGroup();
    if (matrix == nullptr)
        return nullptr;
    for (CParameter* row : matrix->ConnectionRows()) {
        if (row->GetName() == name)
            return row;
    }
    return nullptr;
}
