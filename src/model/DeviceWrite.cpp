// CDevice: writing groups, the comparison result group, and the lookups of items by marker that
// decide what a write makes read again.

#include "model/Device.h"

#include "comm/ComPort.h"
#include "common/ProgressLogDlg.h"
#include "model/CompareResultGroup.h"
#include "model/ParamGroup.h"

#include <algorithm>

namespace {

constexpr int kLongestMarkerList = 49;
constexpr int32_t kMenuReloadMarker = 45;
constexpr int32_t kGroupRefreshMarker = 46;

bool IsPositiveNumber(std::string_view name)
{
    const std::optional<int32_t> code = CParameter::MarkerCode(name);
    return code.has_value() && *code > 0;
}

bool Contains(const std::vector<std::string>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

CParamGroup* CDevice::FindGroupByType(int32_t type) const
{
    for (const auto& group : m_groups) {
        if (group->GetGroupType() == type || (!group->GetValue(0).empty() && group->GetValueInt(0) == type))
            return group.get();
    }
    return nullptr;
}

CParameter* CDevice::FindCodedParam(int32_t marker, int places) const
{
    const std::string name = std::to_string(marker);
    for (const auto& group : m_groups) {
        if (CParameter* found = group->FindParam(name, 0); found != nullptr)
            return group->FindParam(name, places);
    }
    return nullptr;
}

std::vector<std::string> CDevice::MarkerList(int32_t marker) const
{
    std::vector<std::string> names;
    for (int place = 1; place <= kLongestMarkerList; ++place) {
        const CParameter* item = FindCodedParam(marker, place);
        if (item == nullptr || IsPositiveNumber(item->GetName()))
            break;
        names.push_back(item->GetName());
    }
    return names;
}

bool CDevice::IsMenuReloadItem(std::string_view name) const
{
    return Contains(MarkerList(kMenuReloadMarker), name);
}

bool CDevice::MarkGroupsUsing(const CParameter& item)
{
    if (!Contains(MarkerList(kGroupRefreshMarker), item.GetName()))
        return false;
    bool marked = false;
    for (std::size_t g = 1; g < m_groups.size(); ++g) {
        const auto& items = m_groups[g]->Items();
        const bool holds = std::any_of(items.begin(), items.end(),
                                       [&item](const auto& other) { return other->GetName() == item.GetName(); });
        if (holds) {
            m_groups[g]->SetMarkedForReread(true);
            marked = true;
        }
    }
    return marked;
}

bool CDevice::WriteGroup(CComPort* port, int index, int mode, CChangeLog* changeLog, CProgressLogDlg* progress)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_groups.size()) {
        CParamGroup& group = *m_groups[static_cast<std::size_t>(index)];
        if (progress != nullptr && mode != kWriteModeChanged && !group.GetDescription().empty()) {
            progress->AddLine(" " + std::string(43, '_'));
            progress->AddLine("/     " + group.GetDescription() + ":");
        }
        group.WriteChanges(port, progress, mode, changeLog);
    }
    if (port == nullptr)
        return true;
    return !port->IsAborted() && port->IsOpen() && !(progress != nullptr && progress->IsCancelled());
}

bool CDevice::WriteGroupByName(CComPort* port, std::string_view name, int mode, CChangeLog* changeLog,
                               CProgressLogDlg* progress)
{
    CParamGroup* group = FindGroup(name);
    if (group == nullptr)
        return false;
    group->WriteChanges(port, progress, mode, changeLog);
    return true;
}

CParamGroup* CDevice::FindOrCreateCompareGroup(std::string_view title, int32_t type)
{
    if (CParamGroup* found = FindGroupByType(type); found != nullptr)
        return found;
    if (type != CCompareResultGroup::kGroupType)
        return nullptr;
    auto group = std::make_unique<CCompareResultGroup>();
    group->SetGroupType(CCompareResultGroup::kGroupType);
    group->SetName(CCompareResultGroup::kGroupName);
    group->SetDescription(title);
    return AddGroup(std::move(group));
}
