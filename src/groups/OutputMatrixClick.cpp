// COutputMatrixGroup: a click on a matrix page changes one cell, found through the tables that
// the last drawing left in the type-4 group.

#include "groups/OutputMatrixGroup.h"

#include "model/Device.h"

#include <cstdlib>

namespace {

// A row is changed from a page only when it passes this write test.
constexpr uint32_t kPageWriteMask = 101;
// A click hits a row whose centre lies less than this far away, and a column this far or less.
constexpr int32_t kRowTolerance = 7;
constexpr int32_t kOutputColumnTolerance = 13;
constexpr int32_t kBitColumnTolerance = 14;
constexpr int kWideMaxColumns = 64;
constexpr int kSixteenColumns = 16;
constexpr int kHalfWordBits = 16;
// The head area of a type-16 column around its x, from the page's top line.
constexpr int32_t kHeadHalfWidth = 22;
constexpr int32_t kHeadHeight = 72;

// Returns the position in kMatrixKinds, which the caller needs both for the presence test and for
// the kind's value elements.
std::optional<int> KindByName(std::string_view name)
{
    for (int kind = 0; kind < kMatrixKindCount; ++kind) {
        if (kMatrixKinds[static_cast<std::size_t>(kind)].name == name)
            return kind;
    }
    return std::nullopt;
}

} // namespace

// The clicked group may be a page group, but the rows, column positions and lock belong to the
// matrix group, so the work runs there and the page group is only passed along.
MatrixClick COutputMatrixGroup::OnMatrixClick(platform::Point point)
{
    COutputMatrixGroup* matrix = MatrixGroup();
    if (matrix == nullptr)
        return {};
    // A read of the matrix holds its page: the click changes nothing meanwhile.
    const PageLock lock = matrix->TryPageLock();
    // The attempt does not wait, so a click during a read is dropped. Once taken, the lock is held
    // until this method returns, over the whole change.
    if (!lock.owns_lock())
        return {};
    switch (GetGroupType()) {
    case kMatrixType: return matrix->ClickOutputMatrix(point);
    case kBitsPageType:
    case kSixteenPageType: return matrix->ClickPageBits(point, GetGroupType(), *this);
    default: return {};
    }
}

MatrixClick COutputMatrixGroup::ClickOutputMatrix(platform::Point point)
{
    CParameter* row = nullptr;
    for (int i = 0; i < GetItemCount() && row == nullptr; ++i) {
        // A position of 0 marks a row that cannot be hit. The first row near enough wins.
        const int32_t centre = GetRowTop(i);
        if (centre != 0 && std::abs(centre - point.y) < kRowTolerance)
            row = GetParam(i);
    }
    int slot = -1;
    for (std::size_t i = 0; i < m_columnX.size() && slot < 0; ++i) {
        if (m_columnX[i] && std::abs(*m_columnX[i] - point.x) <= kOutputColumnTolerance)
            slot = static_cast<int>(i);
    }
    if (row == nullptr || slot < 0 || !m_outputs || !row->TestWriteFlags(kPageWriteMask))
        return {};
    // The slot is an index into both the column positions and the items of m_outputs, so the two
    // have to keep the same order.
    const MatrixItemState& output = m_outputs->Items()[static_cast<std::size_t>(slot)]->Matrix();
    const std::optional<int> kind = KindByName(output.kindName);
    if (!kind || !output.Has(MatrixItemState::kInUse) || !MatrixKindPresent(*kind, row->GetLength()))
        return {};
    const MatrixKindInfo& info = kMatrixKinds[static_cast<std::size_t>(*kind)];
    // The output's place within its kind is its bit in the row's words: kindIndex 3 gives 8.
    const auto bit = static_cast<int32_t>(1u << output.kindIndex);
    int32_t connected = row->GetValueInt(info.connected);
    int32_t latched = row->GetValueInt(info.latched);
    // Nothing, connected, connected and latched, and round again.
    if ((connected & bit) != 0 && (latched & bit) != 0) {
        // With bit 8, connected and latched go 0/0, 8/0, 8/8 and back to 0/0.
        connected &= ~bit;
        latched &= ~bit;
    } else if ((connected & bit) != 0) {
        latched |= bit;
    } else {
        connected |= bit;
        // Also clears a latched bit that was set without its connected bit, so the cycle starts
        // again from plain connected.
        latched &= ~bit;
    }
    row->SetValueInt(info.connected, connected);
    row->SetValueInt(info.latched, latched);
    MarkChanged(*row);
    // Comes after both words are stored, so the rebuild starts with the new values in the row.
    RebuildLogicModel();
    return {true, row, slot, std::nullopt};
}

MatrixClick COutputMatrixGroup::ClickPageBits(platform::Point point, int32_t pageType, COutputMatrixGroup& pageGroup)
{
    int element = 0;
    CParameter* row = ParamFromPoint(point.x, point.y, element);
    if (row == nullptr || !row->TestWriteFlags(kPageWriteMask))
        return {};
    const std::vector<CParameter*> columns = PageColumns(pageType, pageGroup);
    const auto count = static_cast<int>(columns.size());
    // A wide page with no columns or more than 64 refuses the click, whereas a type-16 page just
    // ignores columns past the sixteenth.
    if (pageType == kBitsPageType && (count < 1 || count > kWideMaxColumns))
        return {};
    // The smallest of the three bounds keeps the slot valid for the column list, the drawn
    // positions and the bits available.
    const int limit = std::min({count, static_cast<int>(m_columnX.size()), pageType == kBitsPageType ? kWideMaxColumns : kSixteenColumns});
    int slot = -1;
    for (int i = 0; i < limit && slot < 0; ++i) {
        const std::optional<int32_t>& x = m_columnX[static_cast<std::size_t>(i)];
        if (x && std::abs(*x - point.x) <= kBitColumnTolerance)
            slot = i;
    }
    if (slot < 0)
        return {};
    int wordElement = kRowSixteenPage;
    int bit = slot;
    if (pageType == kBitsPageType) {
        // Sixteen columns share a word: slot 37 is bit 5 of the word at index 2.
        wordElement = kBitsPageElements[static_cast<std::size_t>(slot / kHalfWordBits)];
        bit = slot % kHalfWordBits;
    }
    // Exclusive or flips the one bit: 33 with bit 5 becomes 1, so `set` is false and the column's
    // count drops by one.
    const int32_t word = row->GetValueInt(wordElement) ^ static_cast<int32_t>(1u << bit);
    const bool set = ((static_cast<uint32_t>(word) >> bit) & 1u) != 0;
    // A reference into the column's own state, so the count stays in step with the rows without a
    // recount.
    int32_t& counter = columns[static_cast<std::size_t>(slot)]->Matrix().connectedRows;
    const int32_t before = counter;
    counter += set ? 1 : -1;
    if (pageType == kBitsPageType) {
        // The words are gathered first, with the changed one in place, and then written together,
        // the unchanged ones too.
        std::array<int32_t, kBitsPageElements.size()> words{};
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = kBitsPageElements[i] == wordElement ? word : row->GetValueInt(kBitsPageElements[i]);
        for (std::size_t i = 0; i < words.size(); ++i)
            row->SetValueInt(kBitsPageElements[i], words[i]);
    } else {
        row->SetValueInt(wordElement, word);
    }
    MarkChanged(*row);
    MatrixClick click{true, row, slot, std::nullopt};
    // The head area is returned only when the count leaves or reaches 0: 0 to 1 and 1 to 0 do so,
    // 1 to 2 does not.
    if (pageType == kSixteenPageType && (before == 0) != (counter == 0)) {
        const int32_t x = *m_columnX[static_cast<std::size_t>(slot)];
        // For x = 100 the area runs from 78 to 122. The position is known to be set, since the
        // slot search skips columns without one.
        click.headArea = platform::Rect{x - kHeadHalfWidth, m_headTop, x + kHeadHalfWidth, m_headTop + kHeadHeight};
    }
    return click;
}

void COutputMatrixGroup::RebuildLogicModel()
{
    const CDevice* device = GetDevice();
    if (device == nullptr)
        return;
    // The cast gives null for a missing group as well as for one without this interface, and
    // nothing is rebuilt then.
    if (auto* logic = dynamic_cast<IMatrixLogicModel*>(device->FindGroupByType(kGroupTypeLogic)))
        logic->BuildModel();
}
