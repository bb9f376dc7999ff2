/*
 * Owns a group's items and keeps the pointers to them valid while items are added, searched and
 * removed. New items go through AppendItem, and removals through RemoveItems, which clears links
 * before it deletes anything. The setting-group record and the active column point into the same
 * item list, so they are dropped when an item they name leaves. Comparing current with device
 * values tells whether the group has changes, and ScheduleRefresh starts no new refresh while it
 * has.
 */
#include "model/ParamGroup.h"

#include "common/LineTools.h"
#include "common/ProgressLogDlg.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "model/GroupType.h"
#include "model/ModelMessage.h"
#include "model/SubGroup.h"
#include "platform/Clock.h"
#include "shell/FrameServices.h"

#include <algorithm>

namespace {

// The window of the group value reads.
constexpr int kReadingValuesOperation = 8;
// FindParam's names: at most 32 bytes once trimmed.
constexpr std::size_t kFindNameRoom = CParamValue::kMaxNameBytes + 1;
// Names this long or longer are refused by the item makers.
constexpr std::size_t kTooLongName = CParamValue::kMaxNameBytes;

// The result is a view into the caller's text, so it must not outlive it. Tabs are kept; a name of
// blanks and line ends alone gives an empty view.
std::string_view TrimmedName(std::string_view name)
{
    const std::size_t first = name.find_first_not_of(" \r\n");
    if (first == std::string_view::npos)
        return {};
    return name.substr(first, name.find_last_not_of(" \r\n") - first + 1);
}

// A name counts for its prefix only when it is longer than 7 characters: Delay_10 does, Delay_1
// does not.
constexpr std::size_t kSettingGroupNameMin = 8;

// The first match in list order wins, and null means none. "Enable_1" has 8 characters and counts.
CParameter* FirstWithPrefix(const std::vector<std::unique_ptr<CParameter>>& items, std::string_view prefix)
{
    for (const auto& item : items) {
        const std::string& name = item->GetName();
        if (name.size() >= kSettingGroupNameMin && name.starts_with(prefix))
            return item.get();
    }
    return nullptr;
}

} // namespace

CParamGroup::CParamGroup() = default;

CParamGroup::~CParamGroup()
{
    // The device empties a group before it deletes it, so the items that are left here can be
    // linked only within this group.
    m_device = nullptr;
    RemoveItems(0, m_items.size());
}

CParameter* CParamGroup::GetParam(int index) const
{
    // FindParam relies on this check for offsets that lead before the first item or past the last.
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

// For an item that is no marker, the code and the item stay untouched. For a marker both flag
// words are cleared.
bool CParamGroup::TakeMarker(CParameter& item, int32_t& code)
{
    const std::optional<int32_t> marker = CParameter::MarkerCode(item.GetName());
    if (!marker.has_value())
        return false;
    code = *marker;
    item.ClearBothWords();
    return true;
}

CParameter* CParamGroup::AppendItem(std::unique_ptr<CParameter> item)
{
    m_items.push_back(std::move(item));
    // The pointer stays valid when the vector grows, since the vector moves the owning pointers
    // and not the items.
    return m_items.back().get();
}

CParameter* CParamGroup::AddNamedItem(std::string_view name)
{
    auto item = std::make_unique<CParameter>();
    // The size is tested before trimming, so surrounding blanks count towards the limit. A refused
    // name still adds an item, with an empty name, and the caller gets a pointer either way.
    if (name.size() >= kTooLongName) {
        ShowModelMessage("Too long ID(3)");
        name = {};
    }
    item->SetName(TrimmedName(name));
    return AppendItem(std::move(item));
}

CParameter* CParamGroup::AddTextItem(std::string_view name, std::string_view description, std::string_view value,
                                     uint32_t formatFlags)
{
    auto item = std::make_unique<CParameter>();
    if (name.size() >= kTooLongName) {
        ShowModelMessage("Too long ID(8)");
        name = {};
    }
    item->SetName(name);
    item->SetDescription(description);
    item->GetValueList().SetText(Utf8ToUtf16(value));
    // The element count and the length both follow the lines of the value just set: a text counted
    // as three lines gives 3 for both.
    const int lines = item->GetValueList().CountLines();
    item->SetElementCount(lines);
    item->SetLength(lines);
    item->SetFormatFlags(formatFlags);
    return AppendItem(std::move(item));
}

void CParamGroup::DeleteItems()
{
    RemoveItems(0, m_items.size());
    // The tab widths are cleared when the group is emptied as a whole; RemoveItems alone keeps
    // them.
    m_tabWidths.fill(0);
}

void CParamGroup::RemoveItems(std::size_t first, std::size_t count)
{
    // The start is clamped first so that the subtraction below cannot wrap. With 5 items, first 3
    // and count 10 remove 2, and first 9 removes none.
    first = std::min(first, m_items.size());
    count = std::min(count, m_items.size() - first);
    if (count == 0)
        return;
    // The pointers are collected before the erase, because links to the items must be cleared
    // while the items still exist.
    std::vector<const CParameter*> leaving;
    for (std::size_t i = first; i < first + count; ++i)
        leaving.push_back(m_items[i].get());
    // Conditions may point into this group from any group of the device (shared attributes), and
    // the device tells the views and the worker that hold the items.
    ForgetLinksTo(leaving);
    if (m_device != nullptr)
        m_device->ForgetItems(*this, leaving);
    // Each item leaves its chain of twins as it is deleted.
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(first),
                  m_items.begin() + static_cast<std::ptrdiff_t>(first + count));
}

// Clears conditions, display items, the active column and the setting-group record in this group.
// Links from other groups are left to the device, which RemoveItems tells next.
void CParamGroup::ForgetLinksTo(const std::vector<const CParameter*>& items)
{
    const auto leaving = [&items](const CParameter* item) {
        return item != nullptr && std::find(items.begin(), items.end(), item) != items.end();
    };
    for (const auto& item : m_items) {
        if (leaving(item->GetConditionItem()))
            item->SetCondition(nullptr, 0);
        if (CParamDisplayItem* display = item->GetDisplayItem())
            display->ForgetItems(items);
    }
    if (leaving(m_activeColumn))
        m_activeColumn = nullptr;
    // One leaving item drops the whole record, as it is valid only with all five.
    // UpdateSettingGroupItems can then look for a new set.
    if (m_settingGroup) {
        const SettingGroupItems& record = *m_settingGroup;
        for (const CParameter* item :
             {record.enable, record.digitalInput, record.active, record.delay, record.status}) {
            if (leaving(item)) {
                m_settingGroup.reset();
                break;
            }
        }
    }
}

CParameter* CParamGroup::FindParam(std::string_view name, int offset) const
{
    const std::optional<std::string> trimmed = TrimPunctuation(name, kFindNameRoom);
    if (!trimmed.has_value())
        return nullptr;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // The offset counts from the first item with that name. With 6 items and a match at index
        // 4, offset 1 gives the last item and offset 2 gives null.
        if (m_items[i]->GetName() == *trimmed)
            return GetParam(static_cast<int>(i) + offset);
    }
    return nullptr;
}

// Items whose required level is kAccessReadOnly do not count here, whereas IsAnyValueChanged
// counts them and leaves out markers instead.
bool CParamGroup::HasChanges() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& item) {
        return item->GetRequiredLevel() != kAccessReadOnly &&
               item->GetValueList().GetText() != item->GetDeviceValueList().GetText();
    });
}

bool CParamGroup::IsAnyValueChanged() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& item) {
        return !item->IsMarker() && item->GetValueList().GetText() != item->GetDeviceValueList().GetText();
    });
}

std::unique_ptr<SettingGroupItems> CParamGroup::FindSettingGroupItems() const
{
    auto record = std::make_unique<SettingGroupItems>();
    record->enable = FirstWithPrefix(m_items, "Enable_");
    record->digitalInput = FirstWithPrefix(m_items, "SGrpDI_");
    record->active = FirstWithPrefix(m_items, "SGrpAct_");
    record->delay = FirstWithPrefix(m_items, "Delay_");
    record->status = FirstWithPrefix(m_items, "Stat2_");
    // All five or nothing, so users of a record need not test its members for null.
    if (record->enable == nullptr || record->digitalInput == nullptr || record->active == nullptr ||
        record->delay == nullptr || record->status == nullptr)
        return nullptr;
    return record;
}

void CParamGroup::UpdateSettingGroupItems()
{
    // A found record is kept until an item of it leaves. A failed search leaves the pointer null,
    // so the next call searches again.
    if (!m_settingGroup)
        m_settingGroup = FindSettingGroupItems();
}

CDevice* CParamGroup::GetDevice() const
{
    // A group without a device of its own answers with the active one. RemoveItems tests m_device
    // directly, so it does not report such a group's items to the active device.
    return m_device != nullptr ? m_device : shell::IFrameServices::Current().ActiveDevice();
}

bool CParamGroup::ScheduleRefresh(uint32_t delayMs)
{
    const uint32_t due = platform::TickCount() + delayMs;
    const bool plain = m_groupType == kGroupTypePlain || m_groupType == kGroupTypeItemTable;
    // A new refresh needs a plain or item-table group that has been read and has no changes. One
    // already scheduled skips this test and can still be postponed below.
    if (!m_notYetRead.load() && !m_refreshScheduled.load() && plain && !HasChanges()) {
        // The due time is stored before the flag, so a thread that sees the flag set also finds a
        // valid time.
        m_refreshDue.store(due);
        m_refreshScheduled.store(true);
    }
    if (m_refreshScheduled.load()) {
        // The later of the two, by the signed distance of the ticks.
        const uint32_t stored = m_refreshDue.load();
        // This holds across the wrap of the tick counter: stored 0xFFFFFF00 and due 0x00000100
        // differ by 0x200, so due is later although it is the smaller number.
        if (static_cast<int32_t>(due - stored) > 0)
            m_refreshDue.store(due);
    }
    return m_refreshScheduled.load();
}

void CParamGroup::PrepareProgress(CProgressLogDlg* progress) const
{
    if (progress == nullptr)
        return;
    // The window is created once and reused by later groups, while the step and the range are set
    // anew for each call.
    if (!progress->IsCreated()) {
        progress->Create();
        progress->SetOperation(kReadingValuesOperation);
    }
    progress->SetStep(1);
    progress->SetSubRange(0, GetItemCount());
}

void CParamGroup::SetTitleSuffix(std::string_view suffix)
{
    // The cut falls on a character boundary, so the suffix can end up shorter than the limit.
    m_titleSuffix = Utf8Prefix(suffix, kMaxTitleSuffixBytes);
}

void CParamGroup::SetTitleOrigin(int32_t x, int32_t y)
{
    m_titleX = x;
    m_titleY = y;
}

void CParamGroup::SetScrollPosition(int32_t x, int32_t y)
{
    m_scrollX = x;
    m_scrollY = y;
}
