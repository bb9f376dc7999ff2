#pragma once
// One group of the relay's menu: a page of items. A group carries the same attributes as an item
// (its name is the group's ID, its description the title, its current value the group-type code
// when its info names one) and owns its items in device order.
//
// A group learns its items in one of two ways: from its own description ("? name"), whose VALUE
// lines list item names and the marker and type codes, followed by a description of every item;
// or, on newer relays, from one item table ("g name[1]") that holds names, descriptions, formats,
// labels and values of all items. Its values are read again item by item or, on newer relays, all
// at once ("g name[2]"). The special group types derive from this class and replace some of the
// virtual operations.
//
// The user-interface thread draws a group while the communication worker reads it: reads give up
// while the drawing flag is set. Items are deleted in one place, which also unlinks every pointer
// that other items and the group keep to them.

#include "model/GroupType.h"
#include "model/PageView.h"
#include "model/Parameter.h"
#include "model/SettingGroupItems.h"

#include "platform/Semaphore.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CArchiveReader;
class CChangeLog;
class CComPort;
class CCompareResultGroup;
class CDevice;
class CProgressLogDlg;
class CSettingsTextFile;
class CSubGroup;

// The write modes of WriteChanges; each lets through the items whose write word satisfies its mask.
enum WriteMode : int {
    kWriteModeChanged = 0,  // write changed settings (mask 103); also the current group of "write view"
    kWriteModeAll = 1,      // write all settings (109)
    kWriteModeLinked = 2,   // the groups shown with the current one (365)
    kWriteModeSilent = 3,   // the current group without a progress window (359)
};

class CParamGroup : public CParamFormat {
public:
    static constexpr int kRowCount = 500;
    static constexpr int kCellsPerRow = 5;
    static constexpr int kTabWidthCount = 40;
    static constexpr std::size_t kMaxTitleSuffixBytes = 39;
    // The item table and bulk values come in one reply of at most 119998 bytes.
    static constexpr std::size_t kReplyLimit = 119999;
    // Read masks: the full refresh of marked groups, and the periodic poll, which also makes the
    // reads try the port lock without waiting.
    static constexpr uint32_t kFullRefreshMask = 1157;
    static constexpr uint32_t kPollMask = 199;
    // Descriptions of a group that never agree end the read after this many passes.
    static constexpr int kMaxInfoPasses = 10;
    // An info that names another group (codes 4 and 19) is followed this many groups deep.
    static constexpr int kMaxInfoDepth = 4;
    // A port idle for longer is checked, and given its password again, before a refresh.
    static constexpr uint32_t kIdleCheckMs = 20000;

    CParamGroup();
    ~CParamGroup() override;
    CParamGroup(const CParamGroup&) = delete;
    CParamGroup& operator=(const CParamGroup&) = delete;

    // --- Virtual operations that the special groups may replace ---------------------------------
    virtual int GetPageCount() const { return 1; }
    // Every item read again: its value, or its description with `descriptionsInstead`. With the
    // poll mask the port lock is tried for each item and a busy port ends the refresh. 1 or 0.
    virtual int Refresh(CComPort* port, CProgressLogDlg* progress, bool descriptionsInstead, uint32_t mask);
    // All values at once ("g name[2]"), or the item table with `itemTableInstead` or a mask that
    // holds 0x400. 1 when every value the relay sent was merged, else 0.
    virtual int ReadValues(CComPort* port, CProgressLogDlg* progress, bool itemTableInstead, uint32_t mask);
    // Describes every item; false on cancel or when the device stopped answering.
    virtual bool ReadParamInfos(CComPort* port, CProgressLogDlg* progress);
    // The same offline: type codes and access applied to what the items hold.
    virtual bool InitParamInfos(CProgressLogDlg* progress);
    // The group's own description and the items its VALUE lines name. 1 or 0.
    virtual int ReadInfo(CComPort* port, CProgressLogDlg* progress, bool subclassPass);
    // The whole group from one item table. 1 or 0.
    virtual int ReadItemTable(CComPort* port, CProgressLogDlg* progress, bool applyNow);
    // Writes every item that the mode lets through and asks for a refresh afterwards. False when
    // the device does not answer (before or during the pass) or the port was lost; a cancel or an
    // abort ends the pass early (true). What was written goes to the change log when one is given.
    virtual bool WriteChanges(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog* changeLog);
    // Compares every item that the masks let through with the device; a differing item becomes a
    // row of `result` when given, and so does an item whose comparison failed. CompareFlags.
    virtual int CompareSettings(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                                CCompareResultGroup* result);
    // A comparison's progress for this group: the window made when there is none (the compare
    // operation), the upper bar stepped, the lower bar over the group's items from its start.
    void BeginCompareProgress(CProgressLogDlg* progress) const;
    // The item mask of a write mode (any other mode but 0 writes like "write all").
    static uint32_t WriteMaskOf(int mode);

    // --- Settings documents (ParamGroupDocument.cpp) -----------------------------------------------
    // The group record and every item's record. A group not read yet says so in its record, so
    // that it is read when first shown once the document is opened again. False as soon as the
    // file did not take a record.
    virtual bool SaveToDocument(CSettingsTextFile& file);
    // From the current record, the group's own, through its items' records up to the first record
    // that is neither (another group, a sub-group, the end), where the file is left. False when
    // the group cannot be loaded.
    virtual bool LoadFromDocument(CSettingsTextFile& file);

    // --- The old archive, read only (ParamGroupArchive.cpp) -------------------------------------------
    // The group's record: its header fields and, for the types that no class of their own reads,
    // the rest (LoadLayout's fields).
    void Serialize(CArchiveReader& archive);
    // The rest of the record of a group whose class replaced the plain one: the 500 row positions,
    // the item count and the items.
    virtual void LoadLayout(CArchiveReader& archive);
    // Reads `count` items into the group in list order; the group's item count afterwards.
    int SerializeParams(CArchiveReader& archive, uint32_t count);
    // Access text, description, label, LENGTH, name, format text, the two archive words, unit,
    // current values, group type and selected flag of `other`.
    virtual void CopyHeader(const CParamGroup& other);
    // The group types whose archive record ends after the header.

    // A plain group made for a type whose class is not built yet keeps what that class would own
    // in a document (its sub-groups) and writes it back, so that nothing is lost in between.
    bool IsStandIn() const { return m_standIn; }
    void SetStandIn(bool on) { m_standIn = on; }
    const std::vector<std::unique_ptr<CSubGroup>>& KeptSubGroups() const { return m_keptSubGroups; }
    void KeepSubGroup(std::unique_ptr<CSubGroup> subGroup);

    // --- The page (ParamGroupDraw.cpp, ParamGroupPainters.cpp, ParamGroupHitTest.cpp) -----------
    // Attaches the display items to their marker items; called at the start of every drawing.
    virtual void CreateDisplayItems();
    // The item drawn at a page point and in `element` its value cell; none off every row.
    virtual CParameter* ParamFromPoint(int x, int y, int& element) const;
    // Title and page. False, drawing nothing, while a read of the group's values runs on another
    // thread: the view keeps its last picture and draws again shortly.
    virtual bool Draw(PageContext& page);
    virtual void DrawPage(PageContext& page);
    // The framed note of the programmable-stage page at page row `row`.
    virtual void DrawNote(PageContext& page, int row, int x, int width);
    void DrawTitle(PageContext& page, platform::Point origin);
    // The page of the frame-only group: each item's description and unit on a value band, no
    // values. DrawPageFrame is the same page under the name the special groups know.
    void DrawSimpleListPage(PageContext& page);
    void DrawPageFrame(PageContext& page) { DrawSimpleListPage(page); }

    // The page elements under the group's names.
    static void DrawBox(platform::CCanvas& dc, const platform::Rect& rect, int style);
    static void DrawRowBoxes(platform::CCanvas& dc, const platform::Rect& rect, bool header, int count);
    static void DrawValueBoxes(platform::CCanvas& dc, int row, int count, int a, int b);
    static void DrawEditColumn(platform::CCanvas& dc, int first, int last, int width);
    static void DrawRowFrame(platform::CCanvas& dc, int first, int last, int width);
    static void DrawSectionHeader(platform::CCanvas& dc, int row, int width, std::string_view text, bool printing);
    static void DrawArrowUp(PageContext& page, int x, int y, bool active);
    static void DrawArrowRight(PageContext& page, int x, int y, bool active);

    // An ordinary item's rows: its value bands, description, values and unit, or its tabbed
    // cells (which widen the page to 500); the item is entered in the row tables.
    int DrawOrdinaryRow(PageContext& page, int row, int index, int& width);
    // Painters of the items whose format flags ask for more than a row. Each starts at page row
    // `row`, may widen `width` and returns the rows it used; the table block moves `index` to the
    // last item it took (the page goes on after it).
    int DrawTableBlock(PageContext& page, int row, int& index, int& width);
    int DrawTextList(PageContext& page, int row, int index, int& width);
    int DrawLevelBars(PageContext& page, int row, int index, int& width);
    int DrawColumnBlock(PageContext& page, int row, int index, int& width);
    int DrawPhasorDiagram(PageContext& page, int row, int index, int& width);
    int DrawCharacteristic(PageContext& page, int row, int index, int& width, int slopes);
    // The bar charts use 10 rows whatever they draw; `labels` (or none) names the bars.
    void DrawBarChart(PageContext& page, int row, int index, const CParameter* labels);
    void DrawHarmonicsChart(PageContext& page, int row, int index);
    // The basic measurement list at the right of the visible page; true when it drew rows.
    bool DrawBasicMeasurements(PageContext& page, int x, int y);
    // The setting column that the page's selector item names (from 1), 0 for none.
    int ActiveColumn() const;

    // --- Reading, in steps that can also be given a reply text -----------------------------------
    // Walks the VALUE lines of the group's description (UTF-8) as ReadInfo does after it has
    // taken the description; the result is ReadInfo's.
    int ApplyInfoValue(CComPort* port, std::string_view value, bool subclassPass);
    // Handles an item table reply as ReadItemTable does after it has arrived; `port` (or none) is
    // used only to describe an item whose lines are out of order.
    int ApplyItemTable(CComPort* port, CProgressLogDlg* progress, std::string_view reply, bool applyNow);
    // Merges a bulk value reply into the items that pass `mask`; false when a line the relay
    // sent could not be placed. `port` (or none) is asked for its abort flag.
    bool MergeBulkValues(CComPort* port, CProgressLogDlg* progress, std::string_view reply, uint32_t mask);
    // For the output-matrix group: the info of the group named by `line` in this group's place,
    // the title kept.
    void ReadMatrixInfo(std::string_view line, CComPort* port);
    // For the frame-only group: the same for the group that `line` names; false when the name is
    // empty or too long.
    bool ReadRedirectedInfo(std::string_view line, CComPort* port);

    // --- Items -----------------------------------------------------------------------------------
    const std::vector<std::unique_ptr<CParameter>>& Items() const { return m_items; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // The item at that list position; none outside the list.
    CParameter* GetParam(int index) const;
    // A new item of that name (blanks, CR and LF around it removed) at the end; a name of 32
    // bytes or more leaves it unnamed and says "Too long ID(3)".
    CParameter* AddNamedItem(std::string_view name);
    // A new item holding a value of UTF-8 lines, as many elements as lines; a name of 32 bytes or
    // more leaves it unnamed and says "Too long ID(8)".
    CParameter* AddTextItem(std::string_view name, std::string_view description, std::string_view value,
                            uint32_t formatFlags);
    // Deletes every item and zeroes the tab widths.
    void DeleteItems();
    // The item `offset` places after the first item of that name (the name trimmed of characters
    // below "0" at both ends, at most 32 bytes); none past the end.
    CParameter* FindParam(std::string_view name, int offset = 0) const;
    // An item that asks for a login level has a current value other than its device value.
    bool HasChanges() const;
    // The same for every item but the markers.
    bool IsAnyValueChanged() const;
    // Forgets every link that the group and its items keep to these items (they are about to go).
    void ForgetLinksTo(const std::vector<const CParameter*>& items);

    // --- Item references of item tables: "@k" and "@k" "n" digits -------------------------------
    // The item k places before `position`, and in `digits` the digits after "n"; none when the
    // text has not that form, names no item, or has more than 64 digits.
    CParameter* ParseItemRef(std::string_view text, std::string& digits, int position) const;
    // The same for a UTF-8 text of at most 4096 bytes.
    CParameter* ResolveItemRef(std::string_view text, std::string& digits, int position) const;
    // Replaces the digit characters of the text, in order, by `digits`; false when the digits ran
    // out first (the rest stay).
    static bool SubstituteDigits(std::string& text, std::string_view digits);
    // `source` with its digits replaced into `target`; false for a source over 4096 bytes.
    static bool ApplyRefDigits(std::string& target, std::string_view source, std::string_view digits);

    // --- Rules on the items ------------------------------------------------------------------------
    // Items named "x[a]" become element a of the item in front of them; false when one had none.
    bool FoldIndexedItems();
    // Access words, type codes and descriptions applied again, after a change of access level.
    void ReapplyAttributes(const std::vector<std::string>* lockExempt);
    void ShareAttributesFrom(CParameter& firstGroupItem);
    // The setting-group rule: the "SGrpAct_" item is enabled only while "SGrpDI_" holds "-".
    bool IsItemEnabled(const CParameter& item) const;
    // The choices allowed for `item` by the block after marker 41: the mask list's format text,
    // and in `result` its value at the selector's choice for `element`; none (result -1) when the
    // block is not about this item.
    std::optional<std::u16string> GetChoiceMask(const CParameter& item, int32_t& result, int element);
    // A delay item whose delay type makes it meaningless is not drawn.
    bool IsDelayItemHidden(const CParameter& item, int position);
    // The section code (8, 11, 12, 13 or 17) in force for the named item; 0 for none.
    int32_t GetItemSection(std::string_view name) const;
    // Renames the items from a list of names ("dbItem_" dropped) and describes the renamed ones.
    void AssignItemNames(const std::vector<std::string>& names, CComPort* port, CProgressLogDlg* progress);

    // --- ASCII export and script lines (ParamGroupExport.cpp, ParamGroupScript.cpp) ----------
    // Appends the group's part of the ASCII export (UTF-8, CR LF). Only plain and item-table
    // groups that have been read and hold items are exported, never "ZC_DiagBuff": 0 for the
    // others, else 1.
    virtual int ExportAscii(std::string& out);
    // WriteScript's result when a cancel ended it.
    static constexpr int kScriptCancelled = -1;
    // Appends the script lines of every item that `all` (mask 109) or the changed-settings mask
    // (103) lets through, stepping the lower bar. The number of items, or kScriptCancelled when
    // a cancel in the window ended it (only with `all`).
    int WriteScript(std::string& out, CProgressLogDlg* progress, bool all);
    // Whether the group has a manual (Browse Device Manual); kept once asked.
    static constexpr int32_t kManualNotAsked = 2;
    static constexpr int32_t kManualAvailable = 1;
    static constexpr int32_t kManualNone = 0;
    int32_t GetManualAvailability() const { return m_manualAvailability; }
    void SetManualAvailability(int32_t state) { m_manualAvailability = state; }

    // --- Refresh scheduling --------------------------------------------------------------------
    // Arms a refresh `delayMs` from now (a read group of type 0 or 34 without changes), or moves
    // an armed one later. Returns whether one is armed.
    bool ScheduleRefresh(uint32_t delayMs);
    bool IsRefreshScheduled() const { return m_refreshScheduled.load(); }
    uint32_t GetRefreshDue() const { return m_refreshDue.load(); }
    void ClearScheduledRefresh() { m_refreshScheduled.store(false); }

    // --- State -----------------------------------------------------------------------------------
    int32_t GetGroupType() const { return m_groupType; }
    void SetGroupType(int32_t type) { m_groupType = type; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    bool IsDrawing() const { return m_drawing.load(); }
    void SetDrawing(bool on) { m_drawing.store(on); }
    bool IsStructureChanged() const { return m_structureChanged; }
    void SetStructureChanged(bool on) { m_structureChanged = on; }
    int GetItemTableLineCount() const { return m_itemTableLines; }
    bool IsNotYetRead() const { return m_notYetRead.load(); }
    void SetNotYetRead(bool on) { m_notYetRead.store(on); }
    bool IsMarkedForReread() const { return m_markedForReread.load(); }
    void SetMarkedForReread(bool on) { m_markedForReread.store(on); }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool on) { m_selected = on; }
    int32_t GetArchiveItemCount() const { return m_archiveItemCount; }
    void SetArchiveItemCount(int32_t count) { m_archiveItemCount = count; }

    // The group's own lock; only the event-log group takes it.
    platform::CSemaphore& GetLock() { return m_lock; }

    // The page lock: a drawing of the group and a read of its values never overlap. Each side
    // only tries it, so that neither thread waits for the other: a busy read makes the drawing
    // wait for the next paint, a drawing makes the read give up as the drawing flag always did.
    // It is recursive, because the user-interface thread may draw from inside its own read
    // while that pumps messages.
    // A drawing that finds the lock held is let in at the read's next pause between two items.
    using PageLock = std::unique_lock<std::recursive_mutex>;
    PageLock TryPageLock() { return PageLock(m_pageMutex, std::try_to_lock); }
    // The same for a drawing: when the lock is held, the read is asked to let the drawing in.
    PageLock LockPageForDrawing();
    // For a read holding `lock`: when a drawing was refused meanwhile, gives the lock up until
    // that drawing is done (at most kDrawingPauseMs) and takes it again.
    void LetDrawingIn(PageLock& lock);
    static constexpr uint32_t kDrawingPauseMs = 100;

    const SettingGroupItems* GetSettingGroupItems() const { return m_settingGroup.get(); }
    // A new record when all five items exist, else none.
    std::unique_ptr<SettingGroupItems> FindSettingGroupItems() const;

    // The owning device; without one, that of the active document.
    void SetDevice(CDevice* device) { m_device = device; }
    CDevice* GetDevice() const;

    // Page state written by the drawing and read by its hit tests.
    CParameter* GetActiveColumnItem() const { return m_activeColumn; }
    void SetActiveColumnItem(CParameter* item) { m_activeColumn = item; }
    int32_t GetLevelBarColumns() const { return m_levelBarColumns; }
    void SetLevelBarColumns(int32_t count) { m_levelBarColumns = count; }
    std::array<int32_t, kTabWidthCount>& TabWidths() { return m_tabWidths; }
    const std::array<int32_t, kTabWidthCount>& TabWidths() const { return m_tabWidths; }
    // The pixel widths of the cells of tabbed rows from x 180 on (the comparison result sets 30,
    // 145, 145); the cells after the given ones get none. At most kTabWidthCount are kept.
    void SetTabWidths(std::initializer_list<int32_t> widths);
    const std::string& GetTitleSuffix() const { return m_titleSuffix; }
    void SetTitleSuffix(std::string_view suffix);
    int32_t GetTitleX() const { return m_titleX; }
    int32_t GetTitleY() const { return m_titleY; }
    void SetTitleOrigin(int32_t x, int32_t y);
    // The row tables of the last drawing: the page y of each item's first row (0 when not drawn)
    // and the page x of the right edge of its value cells (0 where there is none). They hold
    // kRowCount rows, or one per item in a larger group; reads outside give 0, writes outside
    // and to a cell past kCellsPerRow are ignored.
    int GetRowTableSize() const { return static_cast<int>(m_rowTops.size()); }
    int32_t GetRowTop(int row) const;
    void SetRowTop(int row, int32_t y);
    int32_t GetCellEdge(int row, int cell) const;
    void SetCellEdge(int row, int cell, int32_t x);
    // Empties both tables, sized for the items the group holds now.
    void ClearRowTables();
    int32_t GetScrollX() const { return m_scrollX; }
    int32_t GetScrollY() const { return m_scrollY; }
    void SetScrollPosition(int32_t x, int32_t y);

protected:
    // Runs `draw` with the page lock and the drawing flag held; false, running nothing, while a
    // read holds the lock.
    bool DrawUnderPageLock(const std::function<void()>& draw);

    // What the walk over a description's VALUE lines remembers from one line to the next.
    struct InfoWalk {
        std::optional<int32_t> previousCode; // of the line before, when it was a number
        int depth = 0;                        // groups read in this one's place so far
    };

    // One VALUE line; the next state of the walk.
    int ParseInfoValueLine(std::string_view line, bool skipNames, InfoWalk& walk);
    // ReadInfo for a group `depth` names away from the one the menu gave; the internal result
    // kTooDeep past kMaxInfoDepth.
    int ReadInfoAtDepth(CComPort* port, CProgressLogDlg* progress, bool subclassPass, int depth);
    int WalkInfoLines(CComPort* port, std::string_view value, bool subclassPass, int depth);
    // The info read under another name, the title kept.
    int ReadInfoAs(std::string_view name, CComPort* port, int depth);
    int MatrixInfoAt(std::string_view line, CComPort* port, int depth);
    int RedirectedInfoAt(std::string_view line, CComPort* port, int depth);
    // One item of a walk with the code in force: nothing to go on, or the walk's result.
    using ItemStep = std::function<std::optional<bool>(CParameter& item, int32_t& code, CTypeCodeRun& run)>;
    // Walks the items as the description loops do: the lower bar stepped, a cancel ends the walk
    // (false), a marker sets the code and every other item has its flags reset before `step`.
    bool WalkItemsWithCodes(CProgressLogDlg* progress, const ItemStep& step);
    // Describes one item of ReadParamInfos: nothing to go on, or its result.
    std::optional<bool> DescribeItem(CComPort* port, CProgressLogDlg* progress, CParameter& item, uint32_t mask);
    // A marker item: its number becomes the code in force and it loses both flag words (true).
    static bool TakeMarker(CParameter& item, int32_t& code);
    // Takes items out of the list and deletes them, unlinking them first.
    void RemoveItems(std::size_t first, std::size_t count);
    // Appends an item, the group owning it.
    CParameter* AppendItem(std::unique_ptr<CParameter> item);
    // A parameter record: a new item of its name at the end, loaded from it (the file moves on).
    void LoadItemRecord(CSettingsTextFile& file);
    // Makes the setting-group record when the group has none.
    void UpdateSettingGroupItems();
    // The window of a value read: created when not shown, the lower bar over the items.
    void PrepareProgress(CProgressLogDlg* progress) const;

private:
    // Item-table reading, one line kind each.
    struct TableState;
    struct TableItemLine;
    static TableItemLine ScanItemLine(std::string_view line);
    bool HandleTableLine(CComPort* port, CProgressLogDlg* progress, std::string_view line, TableState& state);
    void HandleTableItemLine(CComPort* port, CProgressLogDlg* progress, const TableItemLine& line, TableState& state);
    // The format text of an "RA" line: a referenced item's, a storage type's range, or the text.
    std::string RangeOfTable(std::string_view text, int position) const;
    // Describes the current item instead of taking its broken lines, and drops it.
    bool ReadItemInfoFallback(CComPort* port, CProgressLogDlg* progress, std::string_view line, TableState& state);
    // Bulk values, one line at a time.
    struct BulkState;
    void HandleBulkLine(std::string_view line, uint32_t mask, BulkState& state);
    // One item of a refresh; false when the refresh must end with `result`.
    bool RefreshItem(CComPort* port, CProgressLogDlg* progress, CParameter& item, bool descriptionsInstead,
                     uint32_t mask, int& result);
    // Writing: one item of the pass, and the refresh after it.
    enum class WriteStop { None, Ended, Failed };
    WriteStop WriteItem(CComPort& port, CProgressLogDlg* progress, int mode, CChangeLog* changeLog, std::size_t at,
                        bool& written);
    void RefreshAfterWrite(CComPort& port, CProgressLogDlg* progress);
    // The group read again after a write, its users' pending edits kept.
    void ReadBack(CComPort& port, CProgressLogDlg* progress);

    platform::CSemaphore m_lock{1, 1};
    CParameter* m_activeColumn = nullptr;
    int32_t m_levelBarColumns = 0;
    std::array<int32_t, kTabWidthCount> m_tabWidths{};
    std::string m_titleSuffix;
    int32_t m_titleX = 0;
    int32_t m_titleY = 0;
    bool m_selected = false;
    int32_t m_archiveItemCount = 0;
    std::vector<int32_t> m_rowTops = std::vector<int32_t>(kRowCount, 0);
    std::vector<std::array<int32_t, kCellsPerRow>> m_cellEdges =
        std::vector<std::array<int32_t, kCellsPerRow>>(kRowCount, std::array<int32_t, kCellsPerRow>{});
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    std::vector<std::unique_ptr<CParameter>> m_items;
    int32_t m_groupType = kGroupTypePlain;
    int32_t m_index = 0;
    std::atomic<bool> m_drawing{false};
    std::recursive_mutex m_pageMutex;
    std::atomic<bool> m_drawingRefused{false};
    bool m_structureChanged = false;
    int m_itemTableLines = 0;
    std::atomic<bool> m_notYetRead{false};
    std::atomic<bool> m_markedForReread{false};
    std::atomic<bool> m_refreshScheduled{false};
    std::atomic<uint32_t> m_refreshDue{0};
    std::unique_ptr<SettingGroupItems> m_settingGroup;
    CDevice* m_device = nullptr;
    int32_t m_manualAvailability = kManualNotAsked;
    // Export: the rows of a text list or bit list.
    void ExportTextList(std::string& out, CParameter& item) const;
    bool m_standIn = false;
    std::vector<std::unique_ptr<CSubGroup>> m_keptSubGroups;
};
