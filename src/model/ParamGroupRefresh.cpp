// CParamGroup: reading the values again, all at once ("g name[2]") or item by item, and the
// periodic poll that never waits for the port.

#include "model/ParamGroup.h"

#include "comm/ComPort.h"
#include "comm/ItemCommands.h"
#include "comm/ReplyValue.h"
#include "comm/TableReplyCheck.h"
#include "common/LineTools.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "model/GroupType.h"
#include "platform/SingleLock.h"
#include "shell/ModelOptions.h"

#include <cstdio>

namespace {

constexpr int kLastBulkIndex = 500;
// An index line within this distance of the last accepted one is taken even while the current
// item could still take the line as one of its elements.
constexpr int kBulkIndexWindow = 10;
constexpr std::size_t kLongestItemLog = 254;

// "n\tvalues": a number of 1 to 500 without a leading zero, a tab and a value text.
struct BulkIndexLine {
    int number = 0;
    std::string_view values;
};

std::optional<BulkIndexLine> ScanBulkIndexLine(std::string_view line)
{
    std::size_t pos = 0;
    int number = 0;
    while (pos < line.size() && pos < 4 && line[pos] >= '0' && line[pos] <= '9')
        number = number * 10 + (line[pos++] - '0');
    if (pos == 0 || line[0] == '0' || number > kLastBulkIndex || pos >= line.size() || line[pos] != '\t' ||
        pos + 1 >= line.size())
        return std::nullopt;
    return BulkIndexLine{number, line.substr(pos + 1)};
}

bool Succeeded(int result)
{
    return result == kTransactDone || result == kTransactRetried;
}

// Shows the waiting time of a long reply while it lasts.
class WaitDisplay {
public:
    explicit WaitDisplay(CProgressLogDlg* progress) : m_progress(progress)
    {
        if (m_progress != nullptr)
            m_progress->SetWaitDisplay(true);
    }
    ~WaitDisplay()
    {
        if (m_progress != nullptr)
            m_progress->SetWaitDisplay(false);
    }
    WaitDisplay(const WaitDisplay&) = delete;
    WaitDisplay& operator=(const WaitDisplay&) = delete;

private:
    CProgressLogDlg* m_progress;
};

// What a refresh logs of an item: its description, label or name (not a marker's number).
std::string ItemLogText(const CParameter& item)
{
    std::string text = item.GetDescription();
    if (text.empty())
        text = item.GetLabel();
    if (text.empty() && !item.IsMarker())
        text = item.GetName();
    return std::string(Utf8Prefix(text, kLongestItemLog));
}

// A read that left the item (or group) unread, in the log and the window's error count.
void CountReadFailure(CProgressLogDlg& progress, const CParamFormat& read)
{
    const std::string& name = read.GetDescription().empty() ? read.GetName() : read.GetDescription();
    const bool finnish = progress.GetLanguage() == 1;
    progress.AddLine(finnish ? "VIRHE = " + name + " LUKEMINEN EPÄONNISTUI!" : "ERROR = READING " + name + " FAILED!");
    progress.CountError();
}

// What the bulk values of each item must look like.
std::vector<CTableReplyCheck::BulkItem> BulkShapes(const std::vector<std::unique_ptr<CParameter>>& items, uint32_t mask)
{
    std::vector<CTableReplyCheck::BulkItem> shapes;
    shapes.reserve(items.size());
    for (const auto& item : items) {
        CTableReplyCheck::BulkItem& shape = shapes.emplace_back();
        if (item->IsMarker())
            continue;
        const std::string format = Utf16ToUtf8(item->GetFormatText().GetText());
        shape.marker = false;
        shape.taken = item->TestReadFlags(mask);
        shape.text = item->GetTypeKeyword() == "STRING";
        shape.elements = item->GetElementCount();
        shape.kind = item->ValueKind();
        shape.choices = CItemCommands::EnumChoices(format);
    }
    return shapes;
}

} // namespace

// The item whose values the lines give, and what became of lines that fit nowhere.
struct CParamGroup::BulkState {
    CParameter* item = nullptr;
    bool excluded = false;     // the lines belong to an item that the mask leaves out
    int lastAccepted = 0;
    int element = 0;
    int unplaced = 0;
};

int CParamGroup::ReadValues(CComPort* port, CProgressLogDlg* progress, bool itemTableInstead, uint32_t mask)
{
    // No drawing of the group runs while its values change; the lock is given up while the
    // values travel.
    PageLock pageLock = TryPageLock();
    if (!pageLock.owns_lock() || IsDrawing() || port == nullptr)
        return 0;
    if (itemTableInstead || (mask & kReadFullRefresh) != 0) {
        const int result = ReadItemTable(port, progress, false);
        if (m_structureChanged) {
            if (CDevice* device = GetDevice())
                device->LinkDeviceModel();
        }
        return result;
    }
    PrepareProgress(progress);
    if (port->IsAborted() || port->IsCancelled())
        return 0;
    // The poll takes the port only when it is free; other callers hold the lock already. Every
    // way out releases what was taken.
    platform::CSingleLock lock(&port->PortLock());
    if (mask == kPollMask) {
        if (!lock.Lock(0) || !port->CheckAlive(false, progress))
            return 0;
    } else if (!port->CheckAlive(true, progress)) {
        return 0;
    }
    if (port->KeepAlive() == 0)
        return 0;

    const bool hadChanges = HasChanges();
    std::string reply;
    int result = 0;
    // Taken while the page is locked: the check runs while the values travel.
    const std::vector<CTableReplyCheck::BulkItem> shapes = BulkShapes(m_items, mask);
    pageLock.unlock();
    {
        const WaitDisplay wait(progress);
        result = port->Transact("g " + GetName() + "[2]", &reply, kStandardPrompt, true, progress, kReplyLimit,
                                [&shapes](std::string_view values) {
                                    return CTableReplyCheck::IsBulkValues(values, shapes);
                                });
    }
    pageLock.lock();
    if (!Succeeded(result)) {
        // Values that never fitted stay unread, and the window counts them.
        if (result == kTransactRefused && port->HasFailed() && progress != nullptr)
            CountReadFailure(*progress, *this);
        if (port->IsCancelled() || !port->Settings().ignoreReadErrors)
            return 0;
        port->ResetErrorFlags();
    }
    // The user started editing while the values came: they are not merged now.
    if (!hadChanges && HasChanges())
        return 0;
    return MergeBulkValues(port, progress, reply, mask) ? 1 : 0;
}

bool CParamGroup::MergeBulkValues(CComPort* port, CProgressLogDlg* progress, std::string_view reply, uint32_t mask)
{
    BulkState state;
    for (const std::string_view line : SplitLines(reply)) {
        if (port != nullptr && port->IsAborted())
            return false;
        HandleBulkLine(line, mask, state);
    }
    if (state.unplaced == 0)
        return true;
    if (progress != nullptr)
        progress->AddLine(std::string(LogText(progress, "ERROR: VALUES OF ", "VIRHE: RYHMÄN ")) + GetName() +
                          std::string(LogText(progress, " NOT ALL READ (", " ARVOJA JÄI LUKEMATTA (")) +
                          std::to_string(state.unplaced) + std::string(LogText(progress, " LINES)", " RIVIÄ)")));
    return false;
}

void CParamGroup::HandleBulkLine(std::string_view line, uint32_t mask, BulkState& state)
{
    int count = 0;
    if (std::sscanf(std::string(line).c_str(), "ITEMS\t%d", &count) == 1)
        return;
    CParameter* current = state.item;
    // An item with all its elements (or a text) can take no further element line.
    const bool currentTakesElements = current != nullptr && current->GetTypeKeyword() != "STRING" &&
                                      state.element < current->GetElementCount();
    const std::optional<BulkIndexLine> index = ScanBulkIndexLine(line);
    const bool isIndexLine = index.has_value() && GetParam(index->number - 1) != nullptr &&
                             index->number > state.lastAccepted &&
                             (index->number < state.lastAccepted + kBulkIndexWindow || !currentTakesElements);
    if (isIndexLine) {
        CParameter* item = GetParam(index->number - 1);
        state.item = nullptr;
        state.excluded = !item->TestReadFlags(mask);
        if (state.excluded)
            return;
        state.item = item;
        state.lastAccepted = index->number;
        state.element = item->MergeValuesText(0, index->values, false);
        item->FindEnumIndex(0);
        item->PropagateToLinked(-1);
        return;
    }
    if (current == nullptr) {
        if (!state.excluded)
            ++state.unplaced;
        return;
    }
    const bool isText = current->GetTypeKeyword() == "STRING";
    if (!isText && !currentTakesElements) {
        // The item has all its elements: the line belongs to an item the model does not know.
        ++state.unplaced;
        return;
    }
    // A line that looks like the next item's values beyond the window: taken as an element, as
    // always, but the item it names may have been missed.
    if (index.has_value() && GetParam(index->number - 1) != nullptr && index->number > state.lastAccepted)
        ++state.unplaced;
    if (line.front() == '\t') {
        state.element = current->MergeValuesText(state.element, line.substr(1), false);
        current->FindEnumIndex(0);
        current->PropagateToLinked(-1);
        return;
    }
    current->ParseTypeKeyword();
    if (current->GetTypeKeyword() != "STRING" && current->IsElementUnchanged(state.element)) {
        const std::u16string value = CReplyValue::Decoded(Utf8ToUtf16(line.substr(0, line.find('\t'))));
        current->SetValue(state.element, value);
        current->ExchangeDeviceValue(state.element, value);
        current->PropagateToLinked(state.element);
    }
    ++state.element;
}

int CParamGroup::Refresh(CComPort* port, CProgressLogDlg* progress, bool descriptionsInstead, uint32_t mask)
{
    if (m_groupType == kGroupTypeItemTable)
        return ReadValues(port, progress, descriptionsInstead, mask);
    // No drawing of the group runs while its values change; a drawing that asked meanwhile is let
    // in between two items.
    PageLock pageLock = TryPageLock();
    if (!pageLock.owns_lock() || IsDrawing() || port == nullptr)
        return 0;
    const bool hadChanges = HasChanges();
    PrepareProgress(progress);
    const bool poll = mask == kPollMask;
    {
        // The poll holds the port only for each item; other callers hold it throughout.
        platform::CSingleLock lock(&port->PortLock());
        if (poll) {
            if (!lock.Lock(0) || !port->CheckAlive(false, progress))
                return 0;
        } else if (!port->CheckAlive(true, progress)) {
            return 0;
        }
        if (port->GetIdleTime() > kIdleCheckMs) {
            if (!port->CheckAlive(true, progress))
                return 0;
            port->SendPassword();
        }
    }
    if (!shell::IModelOptions::Current().RefreshFaultLogs())
        mask |= kReadNotFaultLog;

    for (const auto& owned : m_items) {
        LetDrawingIn(pageLock);
        if (progress != nullptr)
            progress->StepSub();
        platform::CSingleLock itemLock(&port->PortLock());
        // A user command that took the port between two items ends the poll.
        if (poll && !itemLock.Lock(0))
            return 1;
        if (!hadChanges && HasChanges())
            return 1;
        int result = 1;
        if (!RefreshItem(port, progress, *owned, descriptionsInstead, mask, result))
            return result;
    }
    return 1;
}

bool CParamGroup::RefreshItem(CComPort* port, CProgressLogDlg* progress, CParameter& item, bool descriptionsInstead,
                              uint32_t mask, int& result)
{
    const std::string text = ItemLogText(item);
    if (progress != nullptr && !text.empty())
        progress->AddLine(text);
    // The flags then tell of this item's read alone, also when it sends nothing.
    port->ResetErrorFlags();
    if (descriptionsInstead)
        item.ReadInfo(port, mask, progress);
    else
        item.ReadValue(port, mask, progress);
    result = 0;
    if (port->IsCancelled())
        return false;
    if (port->HasFailed() && progress != nullptr)
        CountReadFailure(*progress, item);
    if (port->HasError() && !port->IsResponding()) {
        // The device no longer answers.
        if (progress != nullptr)
            progress->CountError();
        return false;
    }
    if (progress != nullptr && progress->IsCancelled())
        return false;
    result = 1;
    return true;
}
