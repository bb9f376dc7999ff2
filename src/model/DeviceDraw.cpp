// CDevice: a group's page drawn on the view's request.

#include "model/Device.h"

#include "model/ParamGroup.h"

namespace {

constexpr int kLastDrawnGroup = 200;

} // namespace

// Returns true when nothing was drawn: for an index outside the list or above 200, and for a group
// not yet read, whose reading the view is asked to start.
bool CDevice::DrawGroup(int index, PageContext& page) const
{
    if (index < 0 || index > kLastDrawnGroup || index >= static_cast<int>(m_groups.size()))
        return true;
    CParamGroup& group = *m_groups[static_cast<std::size_t>(index)];
    if (group.IsNotYetRead()) {
        if (page.view.requestFlaggedGroupsRead)
            page.view.requestFlaggedGroupsRead();
        return true;
    }
    return group.Draw(page);
}
