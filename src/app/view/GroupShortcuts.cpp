/*
 * Collects the groups of a device that pass a test, one test per shortcut, through a shared filter
 * that keeps the device's order. The pointers returned are borrowed: the device's group list keeps
 * the groups.
 */
#include "app/view/GroupShortcuts.h"

#include "model/Device.h"
#include "model/GroupType.h"
#include "model/ParamGroup.h"

#include <functional>

namespace {


std::vector<CParamGroup*> GroupsWhere(const CDevice& device, const std::function<bool(const CParamGroup&)>& match)
{
    std::vector<CParamGroup*> found;
    const auto& groups = device.Groups();
    // Starting at 1 leaves group 0 out and makes an empty list yield no groups.
    for (std::size_t g = 1; g < groups.size(); ++g) {
        if (match(*groups[g]))
            found.push_back(groups[g].get());
    }
    return found;
}

} // namespace

std::vector<CParamGroup*> CGroupShortcuts::OutputMatrixGroups(const CDevice& device)
{
    return GroupsWhere(device, [](const CParamGroup& g) { return g.GetValueInt(0) == kGroupTypeOutputMatrix; });
}

std::vector<CParamGroup*> CGroupShortcuts::PhasorGroups(const CDevice& device)
{
    return GroupsWhere(device, [](const CParamGroup& g) { return g.GetName().starts_with("ZC_DiagBuff"); });
}
