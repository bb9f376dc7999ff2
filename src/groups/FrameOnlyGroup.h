#pragma once
// A group of type 19: a titled page of its items' descriptions and units on value bands, without
// values. It is never compared with the relay and never written; its items are read, loaded and
// saved as those of any group. Its info names the group whose info is read in its place.

#include "model/ParamGroup.h"

#include <cstdint>
#include <functional>
#include <memory>

class CFrameOnlyGroup : public CParamGroup {
public:
    static constexpr int32_t kGroupType = 19;

    CFrameOnlyGroup();

    // The page kind 19, the title and the plain frame of the items.
    bool Draw(PageContext& page) override;
    // The comparison with the relay: no difference, and neither the port nor the result is
    // touched. It takes the place of the group's comparison once that is a virtual operation.
    bool CompareWithDevice(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask);
    // The write of changed or all settings: nothing is sent and nothing reported.
    int WriteToDevice(CComPort* port, CProgressLogDlg* progress, int mode);
};

using GroupMaker = std::function<std::unique_ptr<CParamGroup>()>;

// Hands the maker of the frame-only group, under its type, to the group-type registry's own
// registration call `add`.
void RegisterFrameOnlyGroup(const std::function<void(int32_t type, GroupMaker maker)>& add);
