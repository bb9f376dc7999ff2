#pragma once
// The model of one relay: its groups in menu order, owned. So far the device holds what its
// groups rely on: their list, the lookup by name, the unlinking of items that a group deletes, and
// the linking pass that runs after a group's structure changed (attributes re-applied and shared
// with the first group, the force-flag items, twins). Reading the menu, the identification, the
// group-type factory and the items found by marker position come with the menu reading.

#include "model/BasicMeanList.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CParamGroup;
class CParameter;
struct PageContext;

class CDevice {
public:
    CDevice();
    ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    const std::vector<std::unique_ptr<CParamGroup>>& Groups() const { return m_groups; }
    // Appends the group, which then belongs to this device; its position is renumbered.
    CParamGroup* AddGroup(std::unique_ptr<CParamGroup> group);
    // The first group with exactly that name.
    CParamGroup* FindGroup(std::string_view name) const;
    // Stores each group's list position in the group.
    void RenumberGroups();
    // Deletes every group with its items.
    void Clear();

    // The linking pass, in order: attributes, force flags, twins.
    void LinkDeviceModel();
    // Every group re-applies its attributes with the lock-exempt list in force, and the items of
    // the first group share theirs with the same-named items of the others.
    void ApplyAccessAttributes();
    // "BStagesIdList" is never written; "ForceFlag"'s format text is the toggling two-choice list.
    void ApplyForceFlags();
    // Items of the same name, in menu order, form one chain of twins.
    void LinkTwinParams();
    // Every item of every group forgets its condition on these items (they are about to go).
    void ForgetItems(const std::vector<const CParameter*>& items);

    // Draws group `index` (0 to 200) as a page (DeviceDraw.cpp). A group not yet read is not
    // drawn: the view's worker is asked to read it, and the redraw after the read shows it.
    // False only while a read of the group's values holds its page.
    bool DrawGroup(int index, PageContext& page) const;

    // The relay's basic measurements, drawn beside every group page.
    CBasicMeanList& GetBasicMeanList() { return m_basicMeanList; }

private:
    std::vector<std::unique_ptr<CParamGroup>> m_groups;
    CBasicMeanList m_basicMeanList;
};
