#pragma once
// A group of type 6: the relay's queue of events. Item 1 counts the events not yet fetched, and
// every read of item 2 takes the next event line off the queue; the current value of item 2 is
// the program's rolling list of events, oldest first. The group fetches new events while its page
// is shown (the worker's poll) and once after its items are described, asks the relay for the
// description of each event's code, appends new events to the events log file when the settings
// ask for it, draws the list as numbered rows, prints it 40 lines a page and exports it as text.
// Clearing empties only the program's list, never the relay's queue.
//
// Threads: the poll runs on the communication worker, drawing and clearing on the user-interface
// thread, a direct read on either. Every read holds the group lock for its whole run; drawing and
// clearing only try it: drawing then shows the copy of its previous run, and a clear is left to
// the read, which stops at its next event and empties the list when it ends.

#include "groups/EventList.h"
#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"

#include "common/TextLines.h"
#include "platform/SingleLock.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class QFile;

class CEventLogGroup : public CParamGroup {
public:
    static constexpr int32_t kGroupType = kGroupTypeEventLog;
    // The items by their place in the group.
    static constexpr int kCountItem = 1;
    static constexpr int kTextItem = 2;
    // A poll within this long of the end of the last fetch does nothing.
    static constexpr uint32_t kPollGapMs = 5000;
    // A poll fetches events for at most this long.
    static constexpr uint32_t kPollBudgetMs = 2500;
    // A poll waits this long at most for a port that another command holds, then skips.
    static constexpr uint32_t kPollPortWaitMs = 2500;
    static constexpr uint32_t kPortWaitSliceMs = 20;
    // A direct read waits this long for a poll that holds the group.
    static constexpr uint32_t kDirectLockMs = 5000;
    // The read code of a direct read and the read mask of the count item.
    static constexpr uint32_t kDirectReadCode = 135;
    // The list keeps at least this many lines (more when the relay reports more).
    static constexpr int kMinKeptLines = 200;
    // Replies shorter than this ("No events") are no events.
    static constexpr std::size_t kShortestEvent = 13;
    // A first line of the list shorter than this is dropped; drawn rows need more.
    static constexpr std::size_t kShortestKeptLine = 15;
    static constexpr std::size_t kReplyBytes = 510;
    static constexpr int kLinesPerPrintedPage = 40;
    static constexpr int kMaxDrawnLines = 20000;

    CEventLogGroup();

    // --- Reading (EventLogGroup.cpp) ------------------------------------------------------------
    // Fetches new events; `code` kPollMask marks the worker's poll, anything else a direct read by
    // a caller that holds the port. 1 when the fetch ran or was too early to run, 0 when it
    // stopped before fetching (group busy, port busy, the relay not answering, count not read).
    int ReadEvents(CComPort* port, CProgressLogDlg* progress, bool ignored, uint32_t code);
    int Refresh(CComPort* port, CProgressLogDlg* progress, bool descriptionsInstead, uint32_t mask) override;
    // Describes the items, then (unless "InitReadEvents" is 0) fetches the events at once.
    bool ReadParamInfos(CComPort* port, CProgressLogDlg* progress) override;
    // The description of the line's event code, or its label; empty when the code is not to be
    // described or nothing was found.
    std::u16string LookUpEventText(CComPort* port, std::u16string_view line);
    static std::u16string PadMilliseconds(std::u16string_view time);
    // Appends one line of the events log file; false without a file.
    bool AppendToLogFile(QFile* file, std::u16string_view eventLine) const;

    // --- The list ----------------------------------------------------------------------------
    // Empties the list now, or, while a read holds the group, when that read ends.
    void ClearEvents();
    bool IsClearPending() const { return m_clearPending.load(); }
    // Lines in the list; 0 without the text item or while a clear is pending.
    int GetEventCount();
    bool IsEmpty();
    // The lines of the list (for the frame and tests); empty while a read holds the group.
    std::vector<std::u16string> GetEventLines();
    uint32_t GetLastReadTime() const { return m_lastReadTime.load(); }

    // --- The page, printing and export (EventLogDraw.cpp) ---------------------------------------
    void DrawPage(PageContext& page) override { DrawBody(page); }
    void DrawBody(PageContext& page);
    int GetPageCount() const override;
    int GetPrintPageCount() const;
    int ExportAscii(std::string& out) override { return ExportText(out); }
    int ExportText(std::string& out);

    const std::u16string& GetDeviceTypeCopy() const { return m_deviceType; }

private:
    // The list as item 2 holds it now; false without the item. Under the group lock.
    bool SyncList();
    // Writes the list into item 2.
    void StoreList();
    // The poll's wait for the port: in slices, ending on a disconnect or when the port stays busy.
    static bool WaitForPort(CComPort& port, platform::CSingleLock& lock);
    // Steps 7 to 13 of a fetch with `count` new events reported.
    void FetchEvents(CComPort& port, CProgressLogDlg* progress, bool poll, int count,
                     platform::CSingleLock& portLock);
    bool CompleteSingleFreshLine(CComPort& port, const CParameter& textItem);
    bool FetchOne(CComPort& port, CProgressLogDlg* progress, const CParameter& textItem, QFile* log);
    void FinishFetch(int keep);
    void OpenLogFile(QFile& file);
    // The device type and serial number that the events log lines name.
    void CopyDeviceIdentity();

    std::u16string m_deviceType;
    CTextLines m_serialNumber;
    CEventList m_list;               // under the group lock
    std::u16string m_storedText;     // what the list last wrote into item 2
    std::vector<std::u16string> m_drawLines; // the last drawing's copy (user-interface thread)
    std::atomic<uint32_t> m_lastReadTime{0};
    std::atomic<bool> m_hasRead{false};
    std::atomic<bool> m_clearPending{false};
    std::atomic<int> m_cachedCount{0};
};

// The event log group's class, under its type and name, in the group-type registry.
void RegisterEventLogGroup(CGroupTypeRegistry& registry = CGroupTypeRegistry::Instance());
