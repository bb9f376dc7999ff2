// CDevice: the linking pass that runs after every read and change of access level, the items
// found by their place after a marker, and the groups read and shown together.

#include "model/Device.h"

#include "comm/ComPort.h"
#include "common/Utf8.h"
#include "model/DeviceModelState.h"
#include "model/ParamGroup.h"
#include "model/ParamTypeCode.h"
#include "platform/Clock.h"
#include "platform/Pump.h"

#include <algorithm>
#include <map>

namespace {

// An error alone does not count as silence; the port must have stopped responding as well.
bool IsSilent(const CComPort& port)
{
    return port.HasError() && !port.IsResponding();
}

bool HoldsItemNamed(const CParamGroup& group, std::string_view name)
{
    return std::any_of(group.Items().begin(), group.Items().end(),
                       [name](const auto& item) { return item->GetName() == name; });
}

} // namespace

// May run any number of times on the same model, as the lists, twin links and flags are set
// afresh, except that a filled list of lock-exempt names is kept. The observers are told last,
// when links, recorder items and replaced labels are all in place.
void CDevice::LinkDeviceModel()
{
    ReadMarkerLists();
    ApplyAccessAttributes();
    ApplyForceFlags();
    LinkTwinParams();
    FindRecorderItems();
    FindMarker48Item();
    FindFirmwareVersionItem();
    ApplyDeviceLan();
    StructureChanged();
    Notify([](IModelObserver& observer) { observer.OnModelRelinked(); });
}

// Collects the names in order from offset 1 until an item is missing, the next marker begins or
// kMarkerListLength names are taken. A marker directly followed by another one gives an empty
// list.
std::vector<std::string> CDevice::NamesAfterMarker(int32_t marker) const
{
    std::vector<std::string> names;
    for (int offset = 1; offset <= kMarkerListLength; ++offset) {
        const CParameter* item = FindCodedParam(marker, offset);
        if (item == nullptr || item->IsMarker())
            break;
        names.push_back(item->GetName());
    }
    return names;
}

void CDevice::ReadMarkerLists()
{
    m_menuReloadNames = NamesAfterMarker(kCodeMenuReloadList);
    m_groupRefreshNames = NamesAfterMarker(kCodeGroupRefreshList);
}

// The names stand one to a line in the value of the second item after the write-lock marker. Empty
// lines are passed over and do not count towards the limit; without the item the list stays empty.
void CDevice::ReadLockExemptList()
{
    m_lockExempt.clear();
    const CParameter* list = FindCodedParam(kCodeWriteLock, 2);
    if (list == nullptr)
        return;
    CTextLines lines = list->GetValueList();
    std::size_t used = 0;
    for (int i = 0; i < lines.CountLines() && static_cast<int>(m_lockExempt.size()) < kLockExemptLength; ++i) {
        std::string name = Utf16ToUtf8(lines.GetLine(i));
        if (name.empty())
            continue;
        // Each name and its terminator in the shared buffer; what does not fit is left out.
        if (used + name.size() + 1 > kLockExemptRoom)
            break;
        // Names of 4 and 6 bytes use 5 + 7 = 12 bytes of the room. The first name that does not
        // fit ends the list, even if a shorter one follows.
        used += name.size() + 1;
        m_lockExempt.push_back(std::move(name));
    }
}

void CDevice::ApplyAccessAttributes()
{
    // Read only while the list is empty, so names once found are kept through later linking
    // passes.
    if (m_lockExempt.empty())
        ReadLockExemptList();
    // The items remember the list once; every item of every group then applies it.
    CDeviceModelState::Current().SetLockExemptList(m_lockExempt);
    for (const auto& group : m_groups)
        group->ReapplyAttributes(nullptr);
    if (m_groups.empty())
        return;
    // Runs after every group has reapplied its own attributes, so that what the first group's
    // items share is already up to date. The first group is the source, which is why the inner
    // loop starts at 1.
    for (const auto& item : m_groups.front()->Items()) {
        if (item->IsMarker())
            continue;
        for (std::size_t g = 1; g < m_groups.size(); ++g)
            m_groups[g]->ShareAttributesFrom(*item);
    }
}

void CDevice::ApplyForceFlags()
{
    for (const auto& group : m_groups) {
        for (const auto& item : group->Items()) {
            if (item->GetName() == "BStagesIdList")
                item->ClearWriteFlags(0xFFFFFFFF);
            else if (item->GetName() == "ForceFlag")
                CDeviceModelState::Current().SetForceFlagChoices(item->GetFormatText().GetText());
        }
    }
}

// Chains the items of the same name in model order, across groups and within one. With an item in
// groups 1, 4 and 6, the one in group 4 gets the others as previous and next twin.
// CollectNamedParams follows the previous links to take such an item once.
void CDevice::LinkTwinParams()
{
    std::map<std::string, CParameter*, std::less<>> last;
    for (const auto& group : m_groups) {
        for (const auto& item : group->Items()) {
            if (item->IsMarker()) {
                // Markers are cut out of any chain and never entered in the map, so that equal
                // markers do not become twins.
                item->SetTwins(nullptr, nullptr);
                continue;
            }
            CParameter* previous = nullptr;
            if (const auto found = last.find(item->GetName()); found != last.end())
                previous = found->second;
            // Clearing the next link first removes what an earlier pass left; it is filled in when
            // a later twin turns up. The last item of a chain thus ends with none.
            item->SetTwins(previous, nullptr);
            if (previous != nullptr)
                previous->SetTwins(std::nullopt, item.get());
            last[item->GetName()] = item.get();
        }
    }
}

// The items are looked up into local strings before the mutex is taken, so it is held only while
// the results are moved in. Whoever holds it sees the names and flags of a single pass.
void CDevice::FindRecorderItems()
{
    std::string found[5];
    for (int offset = 1; offset <= 5; ++offset) {
        const CParameter* item = FindCodedParam(kCodeRecorder, offset);
        found[offset - 1] = item != nullptr ? item->GetName() : std::string();
    }
    const bool trigger = FindParam("RecManualTrig") != nullptr;
    const std::lock_guard guard(m_recordListMutex);
    // This order must follow the offsets after the marker: 1 is the info item, 2 the data item, 3
    // clears the oldest record, 4 clears all and 5 is the list.
    std::string* const names[] = {&m_recordInfoItem, &m_recordDataItem, &m_clearOldestItem, &m_clearAllItem,
                                  &m_recordListItem};
    for (int i = 0; i < 5; ++i)
        *names[i] = std::move(found[i]);
    // Records need both the info and the data item; the other three may be missing.
    m_recordsAvailable = !m_recordInfoItem.empty() && !m_recordDataItem.empty();
    m_manualTriggerAvailable = trigger;
    m_manualTriggerItem = trigger ? "RecManualTrig" : "";
}

void CDevice::FindMarker48Item()
{
    m_marker48Present = FindCodedParam(kCodeSignalPlayer, 1) != nullptr;
}

void CDevice::FindFirmwareVersionItem()
{
    m_prgVersionPresent = FindParam("PrgVersion") != nullptr;
}

bool CDevice::IsGroupRefreshItem(std::string_view name) const
{
    return std::find(m_groupRefreshNames.begin(), m_groupRefreshNames.end(), name) != m_groupRefreshNames.end();
}

bool CDevice::IsMenuReloadItem(std::string_view name) const
{
    return std::find(m_menuReloadNames.begin(), m_menuReloadNames.end(), name) != m_menuReloadNames.end();
}

// --- Re-reading --------------------------------------------------------------------------------------

bool CDevice::MarkGroupsUsing(const CParameter& item)
{
    // Only items on the group refresh list cause a re-read. The result tells whether at least one
    // group was marked; the first group is never among them.
    if (!IsGroupRefreshItem(item.GetName()))
        return false;
    bool marked = false;
    for (std::size_t g = 1; g < m_groups.size(); ++g) {
        if (HoldsItemNamed(*m_groups[g], item.GetName())) {
            m_groups[g]->SetMarkedForReread(true);
            marked = true;
        }
    }
    return marked;
}

// Leaves out marked groups with changes, just as RefreshMarkedGroups does, so it reports only
// groups that a refresh would try to read. The std::min keeps the start from passing the end of an
// empty list.
bool CDevice::HasMarkedGroups() const
{
    return std::any_of(m_groups.begin() + std::min<std::size_t>(1, m_groups.size()), m_groups.end(),
                       [](const auto& group) { return group->IsMarkedForReread() && !group->HasChanges(); });
}

// The result speaks of the port alone: it is true even when a group stayed marked because it was
// busy or has changes.
bool CDevice::RefreshMarkedGroups(CComPort* port, CProgressLogDlg* progress)
{
    if (port == nullptr)
        return false;
    for (std::size_t g = 1; g < m_groups.size(); ++g) {
        CParamGroup& group = *m_groups[g];
        if (!group.IsMarkedForReread() || group.HasChanges())
            continue;
        // The user-interface thread may be drawing it: its page lock, which every drawing holds,
        // is awaited for 15 s at the most and kept for the read, so that no drawing begins
        // between the wait and the read. A group that stays busy stays marked.
        CParamGroup::PageLock page = group.TryPageLock();
        const uint32_t start = platform::TickCount();
        while (!page.owns_lock() && !port->IsAborted() && !platform::TicksElapsed(start, kDrawingWaitMs)) {
            platform::PumpFor(kDrawingWaitSliceMs);
            page = group.TryPageLock();
        }
        if (!page.owns_lock() || port->IsCancelled() || IsSilent(*port))
            continue;
        const int read = group.Refresh(port, progress, true, CParamGroup::kFullRefreshMask);
        // The mark goes only after a read that succeeded on a port neither cancelled nor silent;
        // otherwise a later call tries the group again.
        if (read == 1 && !port->IsCancelled() && !IsSilent(*port))
            group.SetMarkedForReread(false);
    }
    return !port->IsCancelled() && !IsSilent(*port);
}

// One changed member is enough for the whole linked set to count as modified; the list may hold
// null entries, which are passed over.
bool CDevice::IsGroupSetModified(const CParamGroup& group) const
{
    const std::vector<CParamGroup*> linked = GetLinkedGroups(group);
    return std::any_of(linked.begin(), linked.end(),
                       [](const CParamGroup* member) { return member != nullptr && member->HasChanges(); });
}
