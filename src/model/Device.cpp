// CDevice: construction, the groups it owns and the one place each where groups and items go,
// its observers, and the lookups.

#include "model/Device.h"

#include "model/CompareResultGroup.h"
#include "model/ParamTypeCode.h"

#include "comm/AccessState.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "model/AccessLevelSteps.h"
#include "model/DeviceModelState.h"
#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"
#include "model/SharedGdiObjects.h"

#include <algorithm>

namespace {

constexpr std::string_view kCompareGroupName = "ZC_SYSTEM";

// Cuts at a count of UTF-16 units, not bytes; a shorter text is copied whole.
std::u16string Bounded(std::u16string_view text, std::size_t room)
{
    return std::u16string(text.substr(0, std::min(text.size(), room)));
}

} // namespace

CDevice::CDevice()
{
    // These states are reached through Current() and are not members, so making a device also
    // resets them for whoever else reads them: user level, no password item, no force flag
    // choices.
    CAccessState::Current().InitForDeviceModel();
    CAccessState::Current().SetAccessLevel(kAccessUser);
    CreateSharedGdiObjects();
    CAccessState::Current().SetPasswordItem({});
    CDeviceModelState::Current().SetForceFlagChoices({});
    // The line count is ignored: without a usable file the device is made all the same.
    LoadDeviceLan();
}

CDevice::~CDevice()
{
    // The access level stays: only clearing the model for another one resets it.
    DeleteAllGroups();
    // Taken only after the groups are gone, because removing them calls Notify, which locks this
    // same non-recursive mutex; locking earlier would deadlock.
    std::lock_guard lock(m_observerMutex);
    for (IModelObserver* observer : m_observers)
        observer->OnDeviceDestroyed();
    m_observers.clear();
}

// --- Groups ----------------------------------------------------------------------------------------

CParamGroup* CDevice::GetGroup(int position) const
{
    if (position < 0 || position >= GetGroupCount())
        return nullptr;
    return m_groups[static_cast<std::size_t>(position)].get();
}

CParamGroup* CDevice::AddGroup(std::unique_ptr<CParamGroup> group)
{
    return InsertGroup(std::move(group), -1);
}

// The group must not be null, as it is used at once. With three groups, position 1 puts it between
// the first and the second, 7 is cut to 3 and so appends, and -1 appends too.
CParamGroup* CDevice::InsertGroup(std::unique_ptr<CParamGroup> group, int position)
{
    group->SetDevice(this);
    std::size_t at = m_groups.size();
    if (position == 0)
        at = 0;
    else if (position > 0)
        at = std::min<std::size_t>(static_cast<std::size_t>(position), m_groups.size());
    // The plain pointer stays good when the list grows or shifts, since only the owning pointers
    // move, not the groups themselves.
    CParamGroup* inserted = m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(at), std::move(group))->get();
    RenumberGroups();
    StructureChanged();
    return inserted;
}

void CDevice::RemoveGroupAt(int position)
{
    CParamGroup* group = GetGroup(position);
    if (group == nullptr)
        return;
    // Its items go while it is still in the list, so that links to them from any group are dropped.
    group->DeleteItems();
    // Sent while the group is still alive and in the list, so observers can still look at it and
    // let go of their pointers.
    Notify([group](IModelObserver& observer) { observer.OnGroupRemoved(*group); });
    // Held here until the function ends, so the group is destroyed only after the list is closed
    // up, the others are renumbered and the generation has moved. Erasing it directly would run
    // its destructor in the middle of the change.
    const std::unique_ptr<CParamGroup> leaving = std::move(m_groups[static_cast<std::size_t>(position)]);
    m_groups.erase(m_groups.begin() + position);
    RenumberGroups();
    StructureChanged();
}

// The index kept in a group is a copy of its list position, so whatever inserts into or erases
// from the list has to call this afterwards.
void CDevice::RenumberGroups()
{
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        m_groups[i]->SetIndex(static_cast<int32_t>(i));
}

void CDevice::Clear()
{
    CAccessState::Current().ClearLevel();
    m_customName.SetText({});
    m_deviceName.clear();
    m_deviceType.clear();
    for (CTextLines* text : {&m_mainLocation, &m_subLocation, &m_mainLocationItem, &m_subLocationItem,
                             &m_customNameItem})
        text->SetText({});
    {
        // The window copies these texts under the same lock while the worker may change them. The
        // block ends before the groups are deleted, so no observer is called with this lock held.
        const std::lock_guard guard(m_recordListMutex);
        for (std::string* name : {&m_recordListItem, &m_clearAllItem, &m_clearOldestItem, &m_manualTriggerItem,
                                  &m_recordDataItem, &m_recordInfoItem})
            name->clear();
        m_recordList.clear();
    }
    // These are atomic and need no lock.
    for (std::atomic<bool>* flag : {&m_recordsAvailable, &m_manualTriggerAvailable, &m_marker48Present,
                                    &m_prgVersionPresent})
        *flag = false;
    DeleteAllGroups();
}

void CDevice::DeleteAllGroups()
{
    // Every group's items go before any group, so that no link points into a deleted group.
    for (const auto& group : m_groups)
        group->DeleteItems();
    // Removing from the back means that no remaining group changes its position on the way.
    while (!m_groups.empty())
        RemoveGroupAt(GetGroupCount() - 1);
}

void CDevice::SetDeviceName(std::u16string_view name)
{
    m_deviceName = Bounded(name, kDeviceTextRoom);
}

void CDevice::SetDeviceType(std::u16string_view type)
{
    m_deviceType = Bounded(type, kDeviceTextRoom);
}

// --- Observers ---------------------------------------------------------------------------------------

void CDevice::AddObserver(IModelObserver* observer)
{
    std::lock_guard lock(m_observerMutex);
    m_observers.push_back(observer);
}

void CDevice::RemoveObserver(IModelObserver* observer)
{
    std::lock_guard lock(m_observerMutex);
    // AddObserver does not look for duplicates, so an observer added twice is dropped entirely by
    // one call.
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

// The lock is held through the whole round: once RemoveObserver has returned, no round on another
// thread can still call that observer. For the same reason a callback must not add or remove
// observers or cause another Notify, since the mutex is not recursive.
void CDevice::Notify(const std::function<void(IModelObserver&)>& call)
{
    std::lock_guard lock(m_observerMutex);
    for (IModelObserver* observer : m_observers)
        call(*observer);
}

void CDevice::NoteValuesEdited()
{
    Notify([](IModelObserver& observer) { observer.OnValuesEdited(); });
}

// Has to run before the items are deleted. Every group is asked, the owner included, because a
// link may come from anywhere in the model; the generation moves last, when the links are gone and
// the observers have been told.
void CDevice::ForgetItems(const CParamGroup& group, const std::vector<const CParameter*>& items)
{
    for (const auto& other : m_groups)
        other->ForgetLinksTo(items);
    Notify([&](IModelObserver& observer) { observer.OnItemsRemoved(group, items); });
    StructureChanged();
}

// --- Lookups -------------------------------------------------------------------------------------------

CParamGroup* CDevice::FindGroup(std::string_view name) const
{
    for (const auto& group : m_groups) {
        if (group->GetName() == name)
            return group.get();
    }
    return nullptr;
}

CParamGroup* CDevice::FindGroupByType(int32_t type) const
{
    for (const auto& group : m_groups) {
        // Both tests are made on one group before the next is looked at, so an earlier group
        // matching by value wins over a later one matching by GroupType.
        if (group->GetValueInt(0) == type || group->GetGroupType() == type)
            return group.get();
    }
    return nullptr;
}

CParamGroup* CDevice::FindGroupKeyed(std::string_view name, int32_t type) const
{
    return IsOutputMatrixType(type) ? FindGroupByType(type) : FindGroup(name);
}

CParameter* CDevice::FindParam(std::string_view name, int offset) const
{
    // A group that returns nothing does not end the search; the next one in menu order is tried.
    for (const auto& group : m_groups) {
        if (CParameter* item = group->FindParam(name, offset))
            return item;
    }
    return nullptr;
}

CParameter* CDevice::FindParamByName(std::u16string_view name, int offset) const
{
    std::u16string trimmed(name);
    const std::size_t first = trimmed.find_first_not_of(u' ');
    // A name of blanks only becomes empty here, and the erase below then starts at 0 and does
    // nothing. Tabs and other white space are kept.
    trimmed = first == std::u16string::npos ? std::u16string() : trimmed.substr(first);
    trimmed.erase(trimmed.find_last_not_of(u' ') + 1);
    const std::string utf8 = Utf16ToUtf8(trimmed);
    // The limit counts bytes after conversion: 17 letters "ä" make 34 bytes and are refused, while
    // exactly 32 bytes pass.
    if (utf8.size() > kGroupNameRoom)
        return nullptr;
    return FindParam(utf8, offset);
}

// A marker is an ordinary item whose name is its number in decimal, so marker 25 is looked up as
// "25".
CParameter* CDevice::FindCodedParam(int32_t marker, int offset) const
{
    return FindParam(std::to_string(marker), offset);
}

std::string CDevice::GetMarker40ItemName() const
{
    const CParameter* item = FindCodedParam(kCodeActiveSignals, 1);
    return item != nullptr ? item->GetName() : std::string();
}

bool CDevice::GetIpAddress(std::string& out) const
{
    // On false, `out` keeps what the caller had in it.
    if (m_ipAddress.empty())
        return false;
    out = m_ipAddress;
    return true;
}

void CDevice::UpdateIpAddress()
{
    const CParameter* item = FindCodedParam(kCodeIpAddress, 1);
    // "Ip" is tried only when the item after the marker is missing; an item that is there with an
    // empty value leaves the address empty.
    if (item == nullptr)
        item = FindParam("Ip");
    m_ipAddress = item != nullptr ? Utf16ToUtf8(item->GetValue(0)) : std::string();
}

int CDevice::GetSelectedGroups(std::vector<CParamGroup*>* list, int room) const
{
    int count = 0;
    for (const auto& group : m_groups) {
        if (!group->IsSelected())
            continue;
        if (list != nullptr && count < room)
            list->push_back(group.get());
        // Counts past `room` too, so the result can exceed what was stored: five selected groups
        // with room for three add three and return 5. The list is appended to, not emptied first.
        ++count;
    }
    return count;
}

std::vector<CParamGroup*> CDevice::GetLinkedGroups(const CParamGroup& group) const
{
    // The group as this device holds it; none for one it does not hold.
    CParamGroup* self = nullptr;
    // Matched by address, not by name or type. For a group not held here the pointer stays null
    // and can end up as a null entry in the result.
    for (const auto& held : m_groups)
        self = held.get() == &group ? held.get() : self;
    const auto holdsLedMarker = [&group] {
        return std::any_of(group.Items().begin(), group.Items().end(),
                           [](const auto& item) { return item->GetName() == std::to_string(kCodeLedRows); });
    };
    switch (group.GetGroupType()) {
    case kGroupTypeOutputMatrix:
        return {self};
    case kGroupTypeMatrixSecondPage: {
        // Either lookup may find nothing, so callers must expect null entries. The page itself is
        // added only until it has been read; after that the result leaves it out.
        std::vector<CParamGroup*> linked = {FindGroup("ZC_ProtStatus"), FindGroupByType(kGroupTypeOutputMatrix)};
        if (group.IsNotYetRead())
            linked.push_back(self);
        return linked;
    }
    case kGroupTypeMatrixThirdPage: {
        std::vector<CParamGroup*> linked = {FindGroupByType(kGroupTypeOutputMatrix)};
        if (group.IsNotYetRead())
            linked.push_back(self);
        return linked;
    }
    default:
        break;
    }
    // The marker test walks the items and stands last, so it runs only when type and names have
    // not decided. The output matrix comes before the group itself in the result.
    if (group.GetGroupType() == kGroupTypeLogic || group.GetName() == "ZC_8xxLEDs" || group.GetName() == "ZC_ExtLeds" ||
        holdsLedMarker())
        return {FindGroupByType(kGroupTypeOutputMatrix), self};
    return {self};
}

CParamGroup* CDevice::FindOrCreateCompareGroup(std::string_view title, int32_t type)
{
    if (CParamGroup* found = FindGroupByType(type))
        return found;
    if (type != kGroupTypeCompareResult)
        return nullptr;
    // The comparison fills it through its own class, whatever the registry holds.
    auto group = std::make_unique<CCompareResultGroup>();
    // The type set here is what lets the next call find this group instead of making a second one.
    group->SetGroupType(kGroupTypeCompareResult);
    group->SetName(kCompareGroupName);
    group->SetDescription(title);
    return AddGroup(std::move(group));
}

bool CDevice::FoldIndexedItems()
{
    bool all = true;
    // The call stands before `&& all` so that it is made for every group; the other way round, the
    // first failure would leave the later groups unfolded.
    for (const auto& group : m_groups)
        all = group->FoldIndexedItems() && all;
    return all;
}
