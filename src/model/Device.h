#pragma once
// The model of one relay, owned by its settings document: the groups of the relay's menu in menu
// order (owned, each owning its items), the relay's identification, its language, the names of
// the items that other parts of the program reach by their place after a marker (record items,
// network address, write lock, lists of names), and the disturbance-record holder.
//
// The device reads the menu ("g MenuRoot", "[1]" fast, "[3]" with folders) and makes each group by
// its type through the group-type registry, reads a group's items, takes the identification from
// the first group, and links the model after every read and every change of access level:
// markers found by position, the lock-exempt list, shared attributes, twins, record items.
//
// Items and groups are deleted in one place each (CParamGroup's item removal, RemoveGroupAt):
// every pointer that other items keep to them is dropped first, and observers (views, the
// worker) are told before the objects go; the generation counter moves with every change of the
// model's structure. The device has no thread of its own: it is read on the thread that holds the
// port lock.

#include "common/TextLines.h"
#include "model/DeviceRecorder.h"
#include "model/ModelGuard.h"
#include "model/ModelObserver.h"

#include <atomic>
#include "model/BasicMeanList.h"
#include "model/DeviceLanFile.h"
#include "model/ParamTextRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CArchiveReader;
class CChangeLog;
class CComPort;
class CParamGroup;
class CParameter;
struct PageContext;
class CProgressLogDlg;
class CSettingsTextFile;
class QDateTime;
class QString;

class CDevice {
public:
    // A menu reply of this many bytes or more is refused.
    static constexpr std::size_t kMenuReplyLimit = 30000;
    // Menu replies that never agree end the read after this many passes.
    static constexpr int kMaxMenuPasses = 10;
    // Group names must be shorter than this, titles shorter than kTitleRoom bytes.
    static constexpr std::size_t kGroupNameRoom = 32;
    static constexpr std::size_t kTitleRoom = 221;
    // The names after markers 45 and 46, and of the lock-exempt list with the buffer they share.
    static constexpr int kMarkerListLength = 49;
    static constexpr int kLockExemptLength = 64;
    static constexpr std::size_t kLockExemptRoom = 4096;
    static constexpr std::size_t kRecordListRoom = 12384;
    static constexpr std::size_t kDeviceTextRoom = 220;
    // RefreshMarkedGroups waits this long for a group being drawn, in slices.
    static constexpr uint32_t kDrawingWaitMs = 15000;
    static constexpr uint32_t kDrawingWaitSliceMs = 100;

    // Languages of the relay.
    static constexpr int32_t kLanguageOther = 0;
    static constexpr int32_t kLanguageFinnish = 1;
    static constexpr int32_t kLanguageUnknown = -1;

    CDevice();
    ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    // --- Groups --------------------------------------------------------------------------------
    const std::vector<std::unique_ptr<CParamGroup>>& Groups() const { return m_groups; }
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    // The group at that list position; none outside the list.
    CParamGroup* GetGroup(int position) const;
    // Appends the group, which then belongs to this device; positions are renumbered.
    CParamGroup* AddGroup(std::unique_ptr<CParamGroup> group);
    // At the head for position 0, after the group at position - 1 for a positive one (at the end
    // past the list), at the end for a negative one.
    CParamGroup* InsertGroup(std::unique_ptr<CParamGroup> group, int position);
    // Deletes the group at that position with its items.
    void RemoveGroupAt(int position);
    // Stores each group's list position in the group.
    void RenumberGroups();
    // Deletes every group with its items; access level 0; the identification, locations, record
    // names and record list emptied.
    void Clear();

    // --- Reading ---------------------------------------------------------------------------------
    // The menu and a group for each of its lines; with `lazy` only the first two groups (and
    // item-table groups on a reload) are read now. A reload keeps the groups the model holds,
    // takes out those the menu no longer has between them and makes the new ones. 1 or 0.
    int ReadMenu(CComPort* port, bool lazy, bool reload, CProgressLogDlg* progress);
    // One group made by its type from a menu line and put at `position`; none when it could not
    // be read (the problem is reported).
    CParamGroup* ReadGroupFromDevice(CComPort* port, int32_t folder, std::string_view name, std::string_view title,
                                     int32_t type, bool readNow, int position, CProgressLogDlg* progress);
    // The items of the group at `position` (their descriptions, or the item table), and for the
    // first group the identification. 1 or 0.
    int ReadGroupInfo(CComPort* port, int position, CProgressLogDlg* progress);
    // The identification from the first group's items; with a port, the port takes the type and
    // serial number for its identity check. True when a port was given.
    bool ReadIdentification(CComPort* port, CProgressLogDlg* progress);
    // The identification taken again from the model; the document becomes untitled when it changed.
    void UpdateIdentification();
    // "g Language" (and "ExtLan"): 1 Finnish, 0 another language, -1 when it could not be read.
    int32_t ReadLanguage(CComPort* port, CProgressLogDlg* progress);
    // The record list ("g <record list item>[2]"): its number of lines, 0 without the item or text.
    int ReadRecordList(CComPort* port, std::u16string* text = nullptr);
    int GetRecordCount() const;
    // Reads the record list again; true when it changed.
    bool RefreshRecordList(CComPort* port);

    // --- Re-reading ----------------------------------------------------------------------------------
    // Marks every group after the first that holds an item of that name for re-reading, when the
    // name is in the group-refresh list (marker 46); true when any was marked.
    bool MarkGroupsUsing(const CParameter& item);
    bool HasMarkedGroups() const;
    // Refreshes the marked groups with descriptions; false when the port ended cancelled or
    // without response.
    bool RefreshMarkedGroups(CComPort* port, CProgressLogDlg* progress);
    // A group shown together with this one has unwritten changes.
    bool IsGroupSetModified(const CParamGroup& group) const;

    // --- Linking and access ------------------------------------------------------------------------
    // The linking pass, in order: marker lists, attributes, force flags, twins, record items,
    // marker 48.
    void LinkDeviceModel();
    void ReadMarkerLists();
    void ApplyAccessAttributes();
    void ApplyForceFlags();
    void LinkTwinParams();
    void FindRecorderItems();
    void FindMarker48Item();
    void FindFirmwareVersionItem();
    // The value lines of the item two places after marker 44, at most 64 names in 4096 bytes.
    void ReadLockExemptList();
    const std::vector<std::string>& GetLockExemptList() const { return m_lockExempt; }
    bool IsGroupRefreshItem(std::string_view name) const;
    bool IsMenuReloadItem(std::string_view name) const;
    const std::vector<std::string>& GetMenuReloadNames() const { return m_menuReloadNames; }
    const std::vector<std::string>& GetGroupRefreshNames() const { return m_groupRefreshNames; }
    // The relay reports its write lock: choice 4 of the item after marker 44.
    bool IsDeviceWriteLocked(CComPort* port, CProgressLogDlg* progress);
    // Stores the user-write option and relinks.
    void SetAccessOption(bool option);
    // The access-level dialog with the current level; unless cancelled, stores the option and
    // relinks. 1, or 0 when cancelled or refused.
    int ChangeAccessLevel(CComPort* port, bool option);
    // Sets the level, sends the password when a port is given, relinks; the previous level.
    int32_t SwitchAccessLevel(int32_t level, CComPort* port);
    // The model's "PrgVersion" against the relay's: 3 the model's major number is lower, 2
    // higher, 1 equal and the model's minor number not higher, 0 otherwise or unreadable.
    int CheckPrgVersion(CComPort* port, CProgressLogDlg* progress);

    // --- Lookups ---------------------------------------------------------------------------------
    CParamGroup* FindGroup(std::string_view name) const;
    // The first group whose current value, read as a number, or whose GroupType is the type.
    CParamGroup* FindGroupByType(int32_t type) const;
    // By type for the output-matrix types 4, 5 and 16, else by name.
    CParamGroup* FindGroupKeyed(std::string_view name, int32_t type) const;
    // The item `offset` places after the first of that name, in the first group that has it.
    CParameter* FindParam(std::string_view name, int offset = 0) const;
    // The same for a UTF-16 name, blanks trimmed; none for a name over 32 bytes in UTF-8.
    CParameter* FindParamByName(std::u16string_view name, int offset = 0) const;
    // The item `offset` places after the marker of that number.
    CParameter* FindCodedParam(int32_t marker, int offset) const;
    std::string GetMarker40ItemName() const;
    // The network address when there is one.
    bool GetIpAddress(std::string& out) const;
    // From the item after marker 25, else the item "Ip"; emptied without either.
    void UpdateIpAddress();
    // The number of selected groups; up to `room` of them are put in `list` when given.
    int GetSelectedGroups(std::vector<CParamGroup*>* list, int room) const;
    // The groups shown, read and written together with `group` (none for one not found).
    std::vector<CParamGroup*> GetLinkedGroups(const CParamGroup& group) const;
    // The group of that type; for type 1000 one is made when there is none.
    CParamGroup* FindOrCreateCompareGroup(std::string_view title, int32_t type);
    // Folds the indexed items of every group; true when all succeeded.
    bool FoldIndexedItems();
    // Reports a relay that answered what the program cannot use, in the window and a message box,
    // and sets the port's failure flag.
    void LogCommProblem(CComPort* port, CProgressLogDlg* progress, std::string_view problem);

    // --- Settings documents (DeviceDocument.cpp) and the old archive (DeviceArchive.cpp) -------
    // The device record and every group's records, in menu order. Passwords are not written. False
    // as soon as a record could not be written (the rest is not tried).
    bool SaveDeviceToDocument(CSettingsTextFile& file, CProgressLogDlg* progress);
    // From the current record, a device record, through its groups (each made by its ViewType) up
    // to the first record that is neither, where the file is left: 1, or 0 when a group could not
    // be loaded. The access level and the passwords the document names become the program's.
    int LoadDeviceFromDocument(CSettingsTextFile& file, CProgressLogDlg* progress);
    // The device's part of an old archive (after the document's version and string): the group
    // list is made anew, each group replaced by its class where the archive does so. False when
    // the archive is damaged; the model then holds what was read, for the caller to discard.
    bool Serialize(CArchiveReader& archive, CProgressLogDlg* progress);
    // Tells the observers that the user changed values (CParamGroup edits go through here).
    void NoteValuesEdited();

    // --- Observers -------------------------------------------------------------------------------
    void AddObserver(IModelObserver* observer);
    void RemoveObserver(IModelObserver* observer);
    // Moves on with every deletion, insertion and relinking.
    uint64_t Generation() const { return m_generation.load(); }
    // Called by a group before it deletes these items: every link to them in the model is dropped
    // and the observers are told.
    void ForgetItems(const CParamGroup& group, const std::vector<const CParameter*>& items);

    // --- State -----------------------------------------------------------------------------------
    int32_t GetLanguage() const { return m_language; }
    void SetLanguage(int32_t language) { m_language = language; }
    bool GetShowOnlySelGrp() const { return m_showOnlySelGrp; }
    void SetShowOnlySelGrp(bool on) { m_showOnlySelGrp = on; }
    bool GetShowOnlyUsedSg() const { return m_showOnlyUsedSg; }
    void SetShowOnlyUsedSg(bool on) { m_showOnlyUsedSg = on; }
    bool IsFolderView() const { return m_folderView; }
    void SetFolderView(bool on) { m_folderView = on; }

    const std::u16string& GetDeviceName() const { return m_deviceName; }
    const std::u16string& GetDeviceType() const { return m_deviceType; }
    void SetDeviceName(std::u16string_view name);
    void SetDeviceType(std::u16string_view type);
    CTextLines& GetSerialNumber() { return m_serialNumber; }
    const CTextLines& GetSerialNumber() const { return m_serialNumber; }
    CTextLines& GetMainLocation() { return m_mainLocation; }
    CTextLines& GetSubLocation() { return m_subLocation; }
    CTextLines& GetCustomName() { return m_customName; }
    const CTextLines& GetMainLocation() const { return m_mainLocation; }
    const CTextLines& GetSubLocation() const { return m_subLocation; }
    const CTextLines& GetCustomName() const { return m_customName; }
    CTextLines& GetMainLocationItem() { return m_mainLocationItem; }
    CTextLines& GetSubLocationItem() { return m_subLocationItem; }
    CTextLines& GetCustomNameItem() { return m_customNameItem; }

    // A copy: the worker reads the list again while the window draws it.
    std::u16string GetRecordListText() const;
    // The worker links the model again after a group's late read while the window asks these
    // for its commands: copies, taken under the record list's lock.
    std::string GetRecordListItem() const { return RecorderItem(m_recordListItem); }
    std::string GetClearAllRecordsItem() const { return RecorderItem(m_clearAllItem); }
    std::string GetClearOldestRecordItem() const { return RecorderItem(m_clearOldestItem); }
    std::string GetManualTriggerItem() const { return RecorderItem(m_manualTriggerItem); }
    std::string GetRecordDataItem() const { return RecorderItem(m_recordDataItem); }
    std::string GetRecordInfoItem() const { return RecorderItem(m_recordInfoItem); }
    bool AreRecordsAvailable() const { return m_recordsAvailable.load(); }
    bool IsManualTriggerAvailable() const { return m_manualTriggerAvailable.load(); }
    bool HasMarker48Item() const { return m_marker48Present.load(); }
    // Kept at each linking: the window asks on every command update while the worker may be
    // renaming items in a table it reads.
    bool HasFirmwareVersionItem() const { return m_prgVersionPresent.load(); }

    // The disturbance-record holder; none until the record subsystem gives one.
    IDeviceRecorder* GetRecorder() const { return m_recorder.get(); }
    void SetRecorder(std::unique_ptr<IDeviceRecorder> recorder) { m_recorder = std::move(recorder); }

    // Draws group `index` (0 to 200) as a page (DeviceDraw.cpp). A group not yet read is not
    // drawn: the view's worker is asked to read it, and the redraw after the read shows it.
    // False only while a read of the group's values holds its page.
    bool DrawGroup(int index, PageContext& page) const;
    // --- Writing (DeviceWrite.cpp) ---------------------------------------------------------------
    // Writes the group at that index, with its title as a heading in modes other than 0; false
    // when the port was aborted or lost or the window cancelled.
    bool WriteGroup(CComPort* port, int index, int mode, CChangeLog* changeLog, CProgressLogDlg* progress);
    // Writes the group of that name without the heading; false when there is none.
    bool WriteGroupByName(CComPort* port, std::string_view name, int mode, CChangeLog* changeLog,
                          CProgressLogDlg* progress);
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
    int GetClearedRecordCount() const { return m_clearedRecords; }

    // The relay's basic measurements, drawn beside every group page.
    CBasicMeanList& GetBasicMeanList() { return m_basicMeanList; }

    // --- ASCII export and script head (DeviceExport.cpp) -------------------------------------
    // The settings as a readable report (UTF-8, CR LF): the program's name and version, the
    // identification, then every group after the first. Appended to `out`; 1.
    int ExportAscii(std::string& out);
    // The identification block: a line break, then the name and type, custom name, locations and
    // serial number a line each; with `comment` every one of those lines begins "# ".
    std::string FormatIdentBlock(bool comment) const;

    // --- Device texts (DeviceLan.cpp) ------------------------------------------------------------
    static constexpr const char* kDeviceLanFile = "Device.lan";
    // At most this many text records are collected.
    static constexpr int kMaxParamTexts = 7000;
    // Reads "Device.lan" from the current folder (the constructor does); its line count, 0 when
    // there is none or it cannot be used. The other form reads the file given.
    int LoadDeviceLan();
    int LoadDeviceLan(const QString& path);
    // The label and description a line of the file gives the item of that name, written into the
    // two texts; they stay as they are without one. 0.
    int LookupDeviceLan(std::string_view name, std::string& description, std::string& label) const;
    // Every item of every group takes its texts from the file; false when no file was loaded.
    bool ApplyDeviceLan();
    // The texts of the named and described items, one record each, at most the smaller of the
    // records' size and kMaxParamTexts; their number (0 when the items do not all fit).
    int CollectParamTexts(std::span<ParamTextRecord> records) const;
    // The items with a name and a description from group 1 on, an item shown in several groups
    // once; their number, or 0 (and `list` empty) when more than `capacity` of them exist.
    int CollectNamedParams(std::vector<const CParameter*>& list, int capacity) const;
    // Between the worker's jobs and the changes of the model's structure (ModelGuard.h).
    CModelGuard& ModelGuard() const { return m_modelGuard; }

private:
    struct MenuLine;
    void DeleteAllGroups();
    // One attempt at the menu: its result, or none when the menu turned out to have no folders.
    std::optional<int> ReadMenuOnce(CComPort& port, bool lazy, bool reload, CProgressLogDlg* progress);
    // The menu reply taken after the passes agree; none when the read failed.
    std::optional<std::string> ReadMenuReply(CComPort& port, const std::string& command, bool reload,
                                             CProgressLogDlg* progress);
    static std::optional<MenuLine> ParseMenuLine(std::string_view line, bool folders);
    // One line of a reload: the groups the menu no longer has before the line's group go.
    void KeepOnReload(const MenuLine& line, int position, CProgressLogDlg* progress);
    // The group object for a type: its class from the registry, or a plain group (a stand-in when
    // the type's class is not built yet).
    std::unique_ptr<CParamGroup> MakeGroup(int32_t type, CProgressLogDlg* progress) const;
    // Settings documents and the old archive, in steps.
    bool WriteDeviceRecord(CSettingsTextFile& file);
    void TakeDeviceRecord(const CSettingsTextFile& file, CProgressLogDlg* progress);
    bool LoadGroupRecord(CSettingsTextFile& file, CProgressLogDlg* progress);
    void ReadArchiveHeader(CArchiveReader& archive);
    // Group `position`, read as a plain group, replaced by its class where the archive does so.
    void ReplaceByArchiveClass(int position, CArchiveReader& archive, CProgressLogDlg* progress);
    // Reports a failed read unless the port stopped answering or was cancelled.
    void ReportUnlessSilent(CComPort& port, CProgressLogDlg* progress, std::string_view problem);
    void TakeLocation(int offset, CTextLines& text, CTextLines& itemName);
    // Items whose names follow the marker, up to a missing item or another marker.
    std::vector<std::string> NamesAfterMarker(int32_t marker) const;
    void Notify(const std::function<void(IModelObserver&)>& call);
    void StructureChanged() { m_generation.fetch_add(1); }

    // Read by the worker while a command's progress window on the user-interface thread asks the
    // device again.
    std::atomic<int32_t> m_language{kLanguageOther};
    bool m_showOnlySelGrp = false;
    bool m_showOnlyUsedSg = false;
    bool m_folderView = false;
    std::u16string m_recordList;
    mutable std::mutex m_recordListMutex;
    std::string RecorderItem(const std::string& name) const
    {
        const std::lock_guard guard(m_recordListMutex);
        return name;
    }
    std::string m_recordListItem;
    std::string m_clearAllItem;
    std::string m_clearOldestItem;
    std::string m_manualTriggerItem;
    std::string m_recordDataItem;
    std::string m_recordInfoItem;
    std::atomic<bool> m_recordsAvailable = false;
    std::atomic<bool> m_manualTriggerAvailable = false;
    std::atomic<bool> m_marker48Present = false;
    std::atomic<bool> m_prgVersionPresent = false;
    std::string m_ipAddress;
    std::unique_ptr<IDeviceRecorder> m_recorder;
    CTextLines m_serialNumber;
    std::vector<std::unique_ptr<CParamGroup>> m_groups;
    CTextLines m_customName;
    CTextLines m_subLocation;
    CTextLines m_mainLocation;
    std::u16string m_deviceType;
    std::u16string m_deviceName;
    CTextLines m_mainLocationItem;
    CTextLines m_subLocationItem;
    CTextLines m_customNameItem;
    std::vector<std::string> m_lockExempt;
    std::vector<std::string> m_menuReloadNames;
    std::vector<std::string> m_groupRefreshNames;

    mutable std::mutex m_observerMutex;
    std::vector<IModelObserver*> m_observers;
    std::atomic<uint64_t> m_generation{0};

    // Sends "s <item>=#1"; true when the device took it.
    bool ClearRecords(CComPort& port, const std::string& item);

    int m_clearedRecords = 0;
    CBasicMeanList m_basicMeanList;

    // The texts of "Device.lan", loaded when the device is made.
    CDeviceLanFile m_deviceLan;
    mutable CModelGuard m_modelGuard;
};
