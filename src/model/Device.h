#pragma once
// The model of one relay: its groups in menu order, owned. So far the device holds what its
// groups rely on: their list, the lookup by name, the unlinking of items that a group deletes, and
// the linking pass that runs after a group's structure changed (attributes re-applied and shared
// with the first group, the force-flag items, twins). Reading the menu, the identification, the
// group-type factory and the items found by marker position come with the menu reading.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CChangeLog;
class CComPort;
class CParamGroup;
class CParameter;
struct PageContext;
class CProgressLogDlg;
class QDateTime;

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
    // --- Lookups that the writing and comparing need ------------------------------------------
    // The first group of that type, or whose first value reads as that number.
    CParamGroup* FindGroupByType(int32_t type) const;
    // The item `places` after the first item named by the marker number, in the same group.
    CParameter* FindCodedParam(int32_t marker, int places) const;
    // The names of up to 49 items after the marker (45: a write reloads the menu; 46: a write
    // marks the other groups holding the item for re-reading), up to a missing item or a marker.
    std::vector<std::string> MarkerList(int32_t marker) const;
    bool IsMenuReloadItem(std::string_view name) const;
    // When the item is one whose write others depend on, every group after the first that holds
    // an item of its name is marked for re-reading; true when any was.
    bool MarkGroupsUsing(const CParameter& item);

    // --- Writing (DeviceWrite.cpp) ---------------------------------------------------------------
    // Writes the group at that index, with its title as a heading in modes other than 0; false
    // when the port was aborted or lost or the window cancelled.
    bool WriteGroup(CComPort* port, int index, int mode, CChangeLog* changeLog, CProgressLogDlg* progress);
    // Writes the group of that name without the heading; false when there is none.
    bool WriteGroupByName(CComPort* port, std::string_view name, int mode, CChangeLog* changeLog,
                          CProgressLogDlg* progress);
    // The group of that type; for type 1000 the comparison result group is made ("ZC_SYSTEM",
    // with the title) when there is none yet.
    CParamGroup* FindOrCreateCompareGroup(std::string_view title, int32_t type);

    // --- Device commands (DeviceCommands.cpp) ---------------------------------------------------
    // Sets the device's clock to the local time (or `now`): its items "Time" and "Date", the
    // date in the order its "DateStyle" names. False when the device does not answer, names
    // another order or refuses a value.
    bool SyncDeviceClock(CComPort& port);
    bool SyncDeviceClock(CComPort& port, const QDateTime& now);
    // Clears the oldest or every disturbance record on the device; a failure other than a cancel
    // is shown to the user.
    void ClearOldestRecord(CComPort& port);
    void ClearAllRecords(CComPort& port);
    // The device's list of stored records ("[2]" of the record-list item): the number of records,
    // 0 without one or when the read failed.
    int ReadRecordList(CComPort& port);
    const std::u16string& GetRecordList() const { return m_recordList; }
    // The record items after marker 24: the clear-oldest and clear-all items and the record list.
    std::string GetClearOldestRecordItem() const;
    std::string GetClearAllRecordsItem() const;
    std::string GetRecordListItem() const;
    int GetClearedRecordCount() const { return m_clearedRecords; }

private:
    // Sends "s <item>=#1"; true when the device took it.
    bool ClearRecords(CComPort& port, const std::string& item);

    std::vector<std::unique_ptr<CParamGroup>> m_groups;
    std::u16string m_recordList;
    int m_clearedRecords = 0;
};
