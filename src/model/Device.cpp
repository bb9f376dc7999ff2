#include "model/Device.h"

#include "model/DeviceModelState.h"
#include "model/ParamGroup.h"

#include <map>
#include <string>

CDevice::CDevice() = default;

CDevice::~CDevice()
{
    Clear();
}

CParamGroup* CDevice::AddGroup(std::unique_ptr<CParamGroup> group)
{
    group->SetDevice(this);
    m_groups.push_back(std::move(group));
    RenumberGroups();
    return m_groups.back().get();
}

CParamGroup* CDevice::FindGroup(std::string_view name) const
{
    for (const auto& group : m_groups) {
        if (group->GetName() == name)
            return group.get();
    }
    return nullptr;
}

void CDevice::RenumberGroups()
{
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        m_groups[i]->SetIndex(static_cast<int32_t>(i));
}

void CDevice::Clear()
{
    // Every group's items go before any group, so that no condition points into a deleted group.
    for (const auto& group : m_groups)
        group->DeleteItems();
    m_groups.clear();
}

void CDevice::LinkDeviceModel()
{
    ApplyAccessAttributes();
    ApplyForceFlags();
    LinkTwinParams();
}

void CDevice::ApplyAccessAttributes()
{
    const std::vector<std::string> lockExempt = CDeviceModelState::Current().LockExemptList();
    for (const auto& group : m_groups)
        group->ReapplyAttributes(&lockExempt);
    if (m_groups.empty())
        return;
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

void CDevice::LinkTwinParams()
{
    std::map<std::string, CParameter*, std::less<>> last;
    for (const auto& group : m_groups) {
        for (const auto& item : group->Items()) {
            if (item->IsMarker())
                continue;
            CParameter* previous = nullptr;
            if (const auto found = last.find(item->GetName()); found != last.end())
                previous = found->second;
            item->SetTwins(previous, nullptr);
            if (previous != nullptr)
                previous->SetTwins(std::nullopt, item.get());
            last[item->GetName()] = item.get();
        }
    }
}

void CDevice::ForgetItems(const std::vector<const CParameter*>& items)
{
    for (const auto& group : m_groups)
        group->ForgetLinksTo(items);
}
