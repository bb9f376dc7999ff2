#pragma once
// "Show Output Matrix" and "Show phasor diagram": the groups the frame brings up, in list order
// from group 1 on. The frame shows each in turn in its folder, so the last one stays current.

#include <vector>

class CDevice;
class CParamGroup;

class CGroupShortcuts {
public:
    static constexpr int kPhasorFolder = 2;
    static constexpr int kOutputMatrixFolder = 5;

    static bool IsEnabled(bool busy, bool groupListFilled) { return !busy && groupListFilled; }
    // The groups whose type text reads as 4.
    static std::vector<CParamGroup*> OutputMatrixGroups(const CDevice& device);
    // The groups whose name begins "ZC_DiagBuff".
    static std::vector<CParamGroup*> PhasorGroups(const CDevice& device);
};
