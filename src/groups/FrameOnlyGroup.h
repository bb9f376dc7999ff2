#pragma once
// A group of type 19: a titled page of its items' descriptions and units on value bands, without
// values. It is never compared with the relay and never written; its items are read, loaded and
// saved as those of any group. Its info names the group whose info is read in its place.

#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"

#include <cstdint>

class CFrameOnlyGroup : public CParamGroup {
public:
    static constexpr int32_t kGroupType = kGroupTypeFrameOnly;

    CFrameOnlyGroup();

    // The page kind 19, the title and the plain frame of the items.
    bool Draw(PageContext& page) override;
    // The comparison with the relay: no difference, and neither the port nor the result is
    // touched.
    bool CompareWithDevice(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask);
    int CompareSettings(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                        CCompareResultGroup* result) override;
    // The write of changed or all settings: nothing is sent and nothing reported.
    int WriteToDevice(CComPort* port, CProgressLogDlg* progress, int mode);
    bool WriteChanges(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog* changeLog) override;
};

// The frame-only group's class, under its type and name, in the group-type registry.
void RegisterFrameOnlyGroup(CGroupTypeRegistry& registry = CGroupTypeRegistry::Instance());
