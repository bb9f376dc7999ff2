// COutputMatrixGroup: the rows, the output kinds, the sub-groups and the visible rows.

#include "groups/OutputMatrixGroup.h"

#include "groups/MatrixGrid.h"
#include "model/Device.h"
#include "model/ParamTypeCode.h"
#include "platform/Clock.h"

#include <algorithm>

namespace {

// Row height and the space above and below the rows of a printed matrix page.
constexpr int32_t kPrintRowHeight = 23;
constexpr int32_t kPrintPageMargin = 140;
// Masks are 16 bits wide: an output past index 15 is never in use.
constexpr int kMaskBits = 16;

// Tells KindMask where the LED mask is kept.
bool EndsWithIndexOne(std::string_view name)
{
    return name.ends_with("[1]");
}

} // namespace

COutputMatrixGroup::COutputMatrixGroup()
{
    SetGroupType(kMatrixType);
}

// The index also marks where the rows begin: the items before it are not rows. -1 means that the
// group has none.
int COutputMatrixGroup::FindFirstConnection() const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetParam(i)->GetName().starts_with(kRowPrefix))
            return i;
    }
    return -1;
}

// A type-4 group needs its first row behind the output list item, because KindMask reads the mask
// and output list items at fixed positions. Without any row the -1 fails the test too. Groups of
// the other two types always pass, as they borrow the matrix.
bool COutputMatrixGroup::HasMatrixShape() const
{
    return GetGroupType() != kMatrixType || FindFirstConnection() > kOutputListItem;
}

COutputMatrixGroup* COutputMatrixGroup::MatrixGroup()
{
    if (GetGroupType() == kMatrixType)
        return this;
    // Looked up on each use, and kept nowhere: the device may have read its groups again since,
    // and the window's thread and the worker's both ask.
    const CDevice* device = GetDevice();
    // The cast also gives null when the group found is of another class, so callers have one test
    // for all cases.
    return device == nullptr ? nullptr : dynamic_cast<COutputMatrixGroup*>(device->FindGroupByType(kMatrixType));
}

bool COutputMatrixGroup::IsConnectionRow(const CParameter& item) const
{
    return !item.IsMarker();
}

// From the first prefixed item on, each item that is not a marker counts as a row, whatever its
// name. The pointers still belong to the group.
std::vector<CParameter*> COutputMatrixGroup::ConnectionRows() const
{
    std::vector<CParameter*> rows;
    const int first = FindFirstConnection();
    if (first < 0)
        return rows;
    for (int i = first; i < GetItemCount(); ++i) {
        if (IsConnectionRow(*GetParam(i)))
            rows.push_back(GetParam(i));
    }
    return rows;
}

// The 16-bit mask of the outputs in use of one kind. The LED mask comes from the output list item
// if its name ends in [1], even when the mask item is missing or short; otherwise the mask item
// decides. Kind 2 needs a mask item of length 3 or more, else it counts as 0.
int32_t COutputMatrixGroup::KindMask(int kind) const
{
    const CParameter* masks = GetParam(kMaskItem);
    const CParameter* outputs = GetParam(kOutputListItem);
    if (kind == kKindLed && outputs != nullptr && EndsWithIndexOne(outputs->GetName()))
        return outputs->GetValueInt(0) & 0xFFFF;
    if (masks == nullptr || kind < 0 || kind >= kMatrixKindCount)
        return 0;
    // The masks of the later kinds exist only in a long enough mask item.
    if (kind >= 2 && masks->GetLength() <= kind)
        return 0;
    return masks->GetValueInt(kind) & 0xFFFF;
}

// The position in the list decides everything: each separator starts the next kind, and the index
// begins again at 0. The items A, B, separator, C become kind 0 index 0, kind 0 index 1 and kind 1
// index 0. Run it again whenever the list or a mask changes.
void COutputMatrixGroup::AssignOutputKinds()
{
    if (!m_outputs)
        return;
    int kind = 0;
    int index = 0;
    for (const auto& owned : m_outputs->Items()) {
        MatrixItemState& state = owned->Matrix();
        // Cleared first, so that separators and items past the last kind are never left in use by
        // an earlier run.
        state.Set(MatrixItemState::kInUse, false);
        if (owned->GetName() == kKindSeparator) {
            state.kindName.clear();
            state.kindIndex = 0;
            ++kind;
            index = 0;
            continue;
        }
        // Items behind the last known kind get an empty kind name, by which ListOutputs leaves
        // them out.
        if (kind >= kMatrixKindCount) {
            state.kindName.clear();
            state.kindIndex = 0;
            continue;
        }
        state.kindName = std::string(kMatrixKinds[static_cast<std::size_t>(kind)].name);
        state.kindIndex = index;
        // The index is tested before the shift, since shifting by the width of the word or more is
        // undefined.
        state.Set(MatrixItemState::kInUse, index < kMaskBits && ((KindMask(kind) >> index) & 1) != 0);
        ++index;
    }
}

// Takes ownership of the new list; null leaves the group without one. The lock is held to the end,
// so that no drawing sees new outputs that have no kinds yet.
void COutputMatrixGroup::ReplaceSubGroup(std::unique_ptr<CSubGroup>& slot, std::unique_ptr<CSubGroup> made)
{
    if (made)
        made->SetDevice(GetDevice());
    // The pages draw the lists: they change only while no drawing runs, which lasts moments.
    PageLock lock = TryPageLock();
    while (!lock.owns_lock()) {
        platform::SleepMs(1);
        lock = TryPageLock();
    }
    // This destroys the old list, and with it every item that a caller still points to.
    slot = std::move(made);
    // Fresh outputs carry no kind or in-use flag, and ListOutputs needs both before the first
    // drawing. The column list has no kinds.
    if (&slot == &m_outputs)
        AssignOutputKinds();
}

void COutputMatrixGroup::SetOutputList(std::unique_ptr<CSubGroup> outputs)
{
    ReplaceSubGroup(m_outputs, std::move(outputs));
}

void COutputMatrixGroup::SetColumnList(std::unique_ptr<CSubGroup> columns)
{
    ReplaceSubGroup(m_columns, std::move(columns));
}

// Tells whether a row has anything to show on the given page. Each page type looks only at the
// elements its own cells use.
bool COutputMatrixGroup::RowPassesFilter(const CParameter& row, int32_t pageType) const
{
    const auto value = [&row](int element) { return row.GetValueInt(element); };
    if (pageType == kBitsPageType)
        return value(4) != 0 || value(5) != 0 || value(8) != 0 || value(9) != 0;
    if (pageType == kSixteenPageType)
        return value(kRowSixteenPage) != 0;
    // Relay bits count only for relays in use: with mask 3, a row holding 4 has no relay
    // connection here.
    const int32_t mask0 = KindMask(kKindRelay);
    const bool relays = (value(1) & mask0) != 0;
    if (value(0) != 0 || relays)
        return true;
    for (int kind = kKindFlexRelay; kind < kMatrixKindCount; ++kind) {
        const MatrixKindInfo& info = kMatrixKinds[static_cast<std::size_t>(kind)];
        // For the later kinds any set bit is enough. A row too short for a kind falls back on
        // relays, which is false by now, so that kind lets nothing through.
        if (row.GetLength() >= info.needsLength ? value(info.connected) != 0 : relays)
            return true;
    }
    return false;
}

// The const form of MatrixGroup, for CollectRows and the page counts built on it.
const COutputMatrixGroup* COutputMatrixGroup::FindMatrixGroup() const
{
    if (GetGroupType() == kMatrixType)
        return this;
    const CDevice* device = GetDevice();
    return device == nullptr ? nullptr : dynamic_cast<const COutputMatrixGroup*>(device->FindGroupByType(kMatrixType));
}

// Keeps the order of the group's rows. Without a device, or without a group of this page type, no
// row is taken as hidden.
std::vector<CParameter*> COutputMatrixGroup::CollectRows(const CDevice* device, bool filter, int32_t pageType) const
{
    std::vector<CParameter*> rows;
    const COutputMatrixGroup* matrix = FindMatrixGroup();
    if (matrix == nullptr)
        return rows;
    const CParamGroup* page = device == nullptr ? nullptr : device->FindGroupByType(pageType);
    for (CParameter* row : matrix->ConnectionRows()) {
        // The limit applies to rows accepted, so hidden and filtered ones do not use it up.
        if (static_cast<int>(rows.size()) >= kMaxRows)
            break;
        // Whether a row is hidden is asked of the page's own group by the row's name, so each page
        // can hide different rows.
        if (page != nullptr && page->GetItemSection(row->GetName()) == kHiddenSection)
            continue;
        if (filter && !matrix->RowPassesFilter(*row, pageType))
            continue;
        rows.push_back(row);
    }
    return rows;
}

// The result is a reference to m_rows, and the next call replaces its contents. DrawMatrix
// therefore copies what it needs into its layout.
const std::vector<CParameter*>& COutputMatrixGroup::BuildRows(const CDevice* device, bool filter, int32_t pageType)
{
    m_rows = CollectRows(device, filter, pageType);
    return m_rows;
}

int COutputMatrixGroup::GetPageCount() const
{
    if (!HasMatrixShape())
        return CParamGroup::GetPageCount();
    const auto rows = static_cast<int>(CollectRows(GetDevice(), true, GetGroupType()).size());
    // Rounds up: one row more than a full sheet makes two pages. A matrix without used rows still
    // has one page.
    return std::max(1, (rows + kPrintRowsPerSheet - 1) / kPrintRowsPerSheet);
}

int COutputMatrixGroup::GetPrintPageCount(PageViewState& view)
{
    if (!HasMatrixShape())
        return CParamGroup::GetPageCount();
    // One sheet, not the whole matrix: a page of all rows would be cut at the paper's end or
    // shrunk past reading.
    const auto rows = static_cast<int32_t>(CollectRows(GetDevice(), true, GetGroupType()).size());
    // Ten rows, if a sheet holds that many, give 10 * 23 + 140 = 370. With several sheets each has
    // the height of a full one, even if the last holds fewer rows.
    view.pageHeight = std::min<int32_t>(rows, kPrintRowsPerSheet) * kPrintRowHeight + kPrintPageMargin;
    return GetPageCount();
}

// Zeroes the connected and latched masks of every kind and returns the number of rows handled,
// including those that were empty already. Values outside these masks stay.
int COutputMatrixGroup::ClearMatrixConnections()
{
    COutputMatrixGroup* matrix = MatrixGroup();
    if (matrix == nullptr)
        return 0;
    int cleared = 0;
    for (CParameter* row : matrix->ConnectionRows()) {
        // Write mask 0, as the frame's command tests it: every row qualifies.
        if (!row->TestWriteFlags(0))
            continue;
        for (const MatrixKindInfo& kind : kMatrixKinds) {
            for (const int element : {kind.connected, kind.latched}) {
                // Shorter rows lack the elements of the later kinds, so each one is tested before
                // it is written.
                if (MatrixElementPresent(element, row->GetLength()))
                    row->SetValueInt(element, 0);
            }
        }
        MarkChanged(*row);
        ++cleared;
    }
    return cleared;
}

// The two flags change together: a row with an edited value must not go on counting as
// synchronised.
void COutputMatrixGroup::MarkChanged(CParameter& row)
{
    row.SetWriteFlags(kWriteChanged);
    row.ClearReadFlags(kReadSynchronised);
}

// One class serves all three page types, which is why MatrixGroup can cast the type-4 group that
// the device finds to this class.
void RegisterOutputMatrixGroup(CGroupTypeRegistry& registry)
{
    registry.Register("COutputMatrixGroup", [] { return std::make_unique<COutputMatrixGroup>(); },
                      {COutputMatrixGroup::kMatrixType, COutputMatrixGroup::kBitsPageType,
                       COutputMatrixGroup::kSixteenPageType});
    registry.RegisterDisplayItem(kCodeMatrixGrid,
                                 [](const CDevice* device) { return std::make_unique<CMatrixGrid>(device); });
}
