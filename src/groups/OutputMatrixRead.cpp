// COutputMatrixGroup: describing the items, the refresh, "BlockStages" and the active signals.

#include "groups/OutputMatrixGroup.h"

#include "comm/ComPort.h"
#include "common/LineTools.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "platform/SingleLock.h"

#include <algorithm>

namespace {

// Item 3's names are taken from at most this many bytes of its value.
constexpr std::size_t kLongestColumnNames = 4095;

// Row names are looked up by their exact text, so blanks around a name in the reply must go first.
std::string TrimmedLine(std::string_view line)
{
    std::string text(line);
    TrimLeadingBlanksA(text);
    TrimTrailingBlanksA(text);
    return text;
}

} // namespace

// The item table is tried first, and any result but 1 falls back to building the items from the
// lines of the item's value. The position must hold an item, since it is used unchecked;
// ReadParamInfos passes the index it is standing on. A null result means the names were refused,
// which differs from a list that is merely empty.
std::unique_ptr<CSubGroup> COutputMatrixGroup::MakeSubGroup(int position, CComPort* port, CProgressLogDlg* progress)
{
    const CParameter* item = GetParam(position);
    auto subGroup = std::make_unique<CSubGroup>();
    subGroup->SetDevice(GetDevice());
    subGroup->SetName(item->GetName());
    if (port != nullptr && port->IsMultiSetSupported() && subGroup->ReadItemTable(port, progress, true) == 1)
        return subGroup;
    // The failed table read may have left items behind, and CreateItems must start from an empty
    // list.
    subGroup->DeleteItems();
    // Sampled after the table attempt, so that a failure already standing here is not taken for a
    // refusal of one of the names below.
    const bool failedBefore = port != nullptr && port->HasFailed();
    subGroup->CreateItems(item->GetValueList().GetText(), port, progress);
    // A relay that answers but refuses a name has told that these lines are no items of its:
    // the list is dropped and its refusal must not fail the rest of the read.
    if (port != nullptr && !failedBefore && port->HasFailed() && port->IsResponding() && !port->IsCancelled()) {
        port->ResetErrorFlags();
        return nullptr;
    }
    return subGroup;
}

// Puts the group's name between the two texts, as in "Output matrix OutputMatrix: no connection
// rows...".
void COutputMatrixGroup::ReportShapeProblem(CProgressLogDlg* progress, std::string_view english,
                                            std::string_view finnish) const
{
    LogLine(progress, std::string(LogText(progress, "Output matrix ", "Lähtömatriisi ")) + GetName() + ": " +
                          std::string(LogText(progress, english, finnish)));
}

// Tries the bulk read first, then walks the items in order to describe what it did not cover and
// to build the two lists. False means the read was stopped: by an edit, by a cancel or by
// DescribeItem.
bool COutputMatrixGroup::ReadParamInfos(CComPort* port, CProgressLogDlg* progress)
{
    // Edits from before the read let the bulk reply be applied anyway. Edits that turn up while it
    // runs keep it from being applied, and the test below then ends the read before the walk
    // touches the edited items.
    const bool hadChanges = HasChanges();
    const bool bulk = ReadOutputMatrix(port, progress, true, !hadChanges) == 1;
    if (!hadChanges && HasChanges())
        return false;
    if (progress != nullptr) {
        progress->SetSubRange(0, GetItemCount());
        progress->SetSubPos(0);
    }
    // Taken after the bulk read. This index parts the masks and lists from the rows, both for
    // skipping rows and for recognising the lists.
    const int first = FindFirstConnection();
    const bool matrix = GetGroupType() == kMatrixType;
    bool lists = matrix && HasMatrixShape();
    if (matrix && !lists) {
        ReportShapeProblem(progress, "no connection rows (OMC_...) after its output list; read as a plain group",
                           "ei kytkentärivejä (OMC_...) lähtölistan jälkeen; luetaan tavallisena ryhmänä");
    }
    CTypeCodeRun run;
    int32_t code = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        CParameter& item = *GetParam(i);
        if (progress != nullptr) {
            progress->StepSub();
            if (progress->IsCancelled())
                return false;
        }
        // A marker is no item to describe. The code is kept across loop turns, because
        // ApplyTypeCode takes the one left by the items before.
        if (TakeMarker(item, code))
            continue;
        // After a good bulk read only the rows it did not apply are described.
        const bool bulkRow = bulk && first >= 0 && i >= first;
        // With the first row at 6 and a good bulk read, items 0 to 5 are still described, but item
        // 6 and later ones only when they are among the missed rows. Without a bulk read
        // everything but the markers is described.
        if (!bulkRow || std::find(m_missedRows.begin(), m_missedRows.end(), &item) != m_missedRows.end()) {
            item.ResetFlags();
            code = item.ApplyTypeCode(code, run);
            // An empty result means carry on; a value ends the whole read and becomes its result.
            if (const std::optional<bool> end = DescribeItem(port, progress, item, kDescribeMask))
                return *end;
        }
        // The lists stand before the rows; an item that is a row is no list.
        const bool list = lists && i < first;
        if (list && (i == kOutputListItem || i == kColumnListItem)) {
            // Must follow the item's description, since MakeSubGroup may build the list from this
            // item's value lines.
            std::unique_ptr<CSubGroup> made = MakeSubGroup(i, port, progress);
            if (!made) {
                ReportShapeProblem(progress, "the list " + item.GetName() + " names items the relay does not know; read without its lists",
                                   "lista " + item.GetName() + " nimeää kohteita, joita rele ei tunne; luetaan ilman listoja");
                // Both lists go together: a refused column list also takes away the output list
                // set one step earlier, and a refused output list keeps item 3 from being tried.
                SetOutputList(nullptr);
                SetColumnList(nullptr);
                lists = false;
            } else if (i == kOutputListItem) {
                SetOutputList(std::move(made));
            } else {
                SetColumnList(std::move(made));
            }
            // The code starts again from 0 after the output list, even a refused one, so item 3
            // does not inherit the code of item 2.
            if (i == kOutputListItem)
                code = 0;
        }
    }
    if (bulk)
        m_missedRows.clear();
    return true;
}

// A row that cannot be read while the port still answers is passed over and leaves the list with
// the others. Once the port stops answering the loop ends at once and the list stays whole.
bool COutputMatrixGroup::ReadMissedRows(CComPort* port, CProgressLogDlg* progress, bool descriptions)
{
    // Walks a copy, so the loop does not depend on the member staying unchanged during the port
    // reads.
    for (CParameter* row : std::vector<CParameter*>(m_missedRows)) {
        const bool read = descriptions ? row->ReadInfo(port, kDescribeMask, progress)
                                       : row->ReadValue(port, 0, progress);
        if (!read && port->IsNotResponding())
            return false;
    }
    m_missedRows.clear();
    return true;
}

int COutputMatrixGroup::Refresh(CComPort* port, CProgressLogDlg* progress, bool descriptionsInstead, uint32_t mask)
{
    if (mask == kPollMask) {
        if (port == nullptr)
            return 0;
        platform::CSingleLock lock(&port->PortLock());
        if (!lock.Lock(0))
            return 0;
        // The order matters: the outputs derive their active flag from the rows' flags, which this
        // call sets.
        ReadActiveSignals(port, progress);
        UpdateActiveOutputs();
        return 1;
    }
    // Rows and sub-groups change under the page lock, which drawing tries first (it shows the
    // previous rows while this runs).
    PageLock pageLock = TryPageLock();
    if (!pageLock.owns_lock() || IsDrawing() || port == nullptr)
        return 0;
    const bool hadChanges = HasChanges();
    int result = 0;
    if (ReadOutputMatrix(port, progress, false, !hadChanges) == 1) {
        ReadMissedRows(port, progress, false);
        if (CParameter* columns = GetParam(kColumnListItem))
            columns->ReadValue(port, mask, progress);
        result = 1;
    } else {
        // An edit made while the bulk read ran ends the refresh here, before the item-by-item read
        // could reach it. Edits from before the call do not stop it.
        if (!hadChanges && HasChanges())
            return 0;
        result = CParamGroup::Refresh(port, progress, descriptionsInstead, mask);
    }
    // Both steps follow either way of reading, and their outcome does not change the result. The
    // columns come last because their names are taken from item 3's value, which was read above.
    ReadBlockStages(port, progress);
    RenameColumns(port, progress);
    return result;
}

// Gives the existing columns their names from the lines of item 3's value; it makes no columns, so
// without a column list nothing happens.
void COutputMatrixGroup::RenameColumns(CComPort* port, CProgressLogDlg* progress)
{
    const CParameter* item = GetParam(kColumnListItem);
    if (item == nullptr || !m_columns)
        return;
    const std::string text(Utf8Prefix(Utf16ToUtf8(item->GetValueList().GetText()), kLongestColumnNames));
    std::vector<std::string> names;
    for (const std::string_view line : SplitLines(text))
        names.emplace_back(line);
    m_columns->AssignItemNames(names, port, progress);
}

// The item is looked up in the whole device, not in this group. The result is 0 without a device,
// without the item or when its read fails.
int COutputMatrixGroup::ReadBlockStages(CComPort* port, CProgressLogDlg* progress)
{
    const CDevice* device = GetDevice();
    CParameter* item = device == nullptr ? nullptr : device->FindParam(kBlockStagesItem);
    if (item == nullptr)
        return 0;
    return item->ReadValue(port, 0, progress) ? 1 : 0;
}

void COutputMatrixGroup::ReadActiveSignals(CComPort* port, CProgressLogDlg* progress)
{
    COutputMatrixGroup* matrix = MatrixGroup();
    if (matrix == nullptr)
        return;
    const std::vector<CParameter*> rows = matrix->ConnectionRows();
    std::vector<const CParameter*> active;
    const CDevice* device = GetDevice();
    const std::string name = device == nullptr ? std::string() : device->GetMarker40ItemName();
    std::string reply;
    // Any failure leaves the active list empty, so the loop at the end takes the flag from every
    // row. Lines that name no row are ignored.
    if (port != nullptr && !name.empty() && port->GetItem(name, reply, kActiveReplySize, progress) == 1) {
        for (const std::string_view line : SplitLines(reply)) {
            if (const CParameter* row = matrix->FindRowByName(TrimmedLine(line)))
                active.push_back(row);
        }
    }
    // Each flag is set once to its new state, so drawing never sees a row lose it in between.
    for (CParameter* row : rows)
        row->Matrix().Set(MatrixItemState::kActive, std::find(active.begin(), active.end(), row) != active.end());
}

// Works from the flags ReadActiveSignals left on the rows and asks the port for nothing.
void COutputMatrixGroup::UpdateActiveOutputs()
{
    COutputMatrixGroup* matrix = MatrixGroup();
    if (matrix == nullptr)
        return;
    // Every drawing of a matrix page assigns the outputs' kinds again, and a read replaces the
    // list, under the page lock: a poll that finds it held leaves the outputs to its next turn.
    const PageLock page = matrix->TryPageLock();
    if (!page.owns_lock() || !matrix->m_outputs)
        return;
    std::vector<CParameter*> rows;
    for (const auto& owned : matrix->m_outputs->Items()) {
        MatrixItemState& state = owned->Matrix();
        bool active = false;
        const auto kind = std::find_if(kMatrixKinds.begin(), kMatrixKinds.end(),
                                       [&](const MatrixKindInfo& k) { return k.name == state.kindName; });
        // The output's index is its bit in the kind's connection word: index 3 looks for rows
        // holding mask 8. An output with an unknown kind, not in use or with an index above 15
        // ends up inactive.
        if (kind != kMatrixKinds.end() && state.Has(MatrixItemState::kInUse) && state.kindIndex < 16) {
            matrix->FindRowsWithBits(rows, kind->connected, uint32_t{1} << state.kindIndex);
            active = std::any_of(rows.begin(), rows.end(),
                                 [](const CParameter* row) { return row->Matrix().Has(MatrixItemState::kActive); });
        }
        state.Set(MatrixItemState::kActive, active);
    }
}

// Acts on the device's type-4 group, so a call on a page of type 5 or 16 clears the same rows and
// outputs.
void COutputMatrixGroup::ClearActiveFlags()
{
    COutputMatrixGroup* matrix = MatrixGroup();
    if (matrix == nullptr)
        return;
    for (CParameter* row : matrix->ConnectionRows())
        row->Matrix().Set(MatrixItemState::kActive, false);
    if (matrix->m_outputs) {
        for (const auto& owned : matrix->m_outputs->Items())
            owned->Matrix().Set(MatrixItemState::kActive, false);
    }
}
