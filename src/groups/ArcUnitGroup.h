#pragma once
// The arc-protection units a relay found on its bus (group type 53): item 1 holds one line per
// unit (ArcUnitLine), item 2 is the command item that configures one unit, items 7 to 11 are the
// lists QXM_DEVICES, QXM_GROUPS, QXM_SUBLOCATIONS, QXM_PROT_SCH_20P1 and QXM_PROT_SCH_21P1. The
// page draws the table "ArcKM Devices in bus"; a click on a unit opens the unit dialog.

#include "groups/ArcListEntry.h"
#include "groups/ArcUnitLine.h"
#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class CArcUnitGroup : public CParamGroup {
public:
    static constexpr int32_t kGroupType = kGroupTypeArcUnits;
    static constexpr int kUnitItem = 1;
    static constexpr int kCommandItem = 2;
    static constexpr int kFirstListItem = 7;
    static constexpr int kListCount = 5;
    static constexpr int kMaxListEntries = 19;
    static constexpr std::size_t kShortestLine = 20;
    static constexpr std::array<std::string_view, kListCount> kListNames = {
        "QXM_DEVICES", "QXM_GROUPS", "QXM_SUBLOCATIONS", "QXM_PROT_SCH_20P1", "QXM_PROT_SCH_21P1"};
    enum ListNumber : int { kDevices = 0, kGroups = 1, kSublocations = 2, kScheme20 = 3, kScheme21 = 4 };

    CArcUnitGroup();

    bool WriteChanges(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog* changeLog) override;
    void DrawPage(PageContext& page) override;

    // Sends each changed unit line (every line with `writeAll`) cut before " SF=" through the
    // command item. Only the lines the relay took become its lines; false when one was refused
    // or nothing could be sent.
    bool WriteToDevice(CComPort* port, CProgressLogDlg* progress, bool writeAll);
    void DrawBody(PageContext& page);
    // A release at a page point: the unit's dialog. True when the dialog was shown.
    bool OnClick(int x, int y);
    // The entries of list `k` (0 to 4), at most 19, ending with the end entry; a list item that
    // is missing or misnamed leaves `entries` as it was.
    void ReadUnitList(std::vector<ArcListEntry>& entries, int k) const;
    // The description of a reference's entry: "-" when no such entry, empty when it has no "D=".
    std::u16string ReferenceDescription(const ArcReference& reference) const;

private:
    int FirstUnitLine() const;
};

void RegisterArcUnitGroup(CGroupTypeRegistry& registry = CGroupTypeRegistry::Instance());
