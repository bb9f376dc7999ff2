// CEventLogGroup: fetching events from the relay's queue, describing their codes, the rolling
// list and the events log file.

#include "groups/EventLogGroup.h"

#include "groups/EventLines.h"

#include "comm/ComPort.h"
#include "comm/ItemDescription.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "platform/Clock.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"
#include "shell/ModelOptions.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {

// The transaction just made counts as failed: no answer at all, or cancelled.
bool TransactionFailed(const CComPort& port)
{
    return port.IsNotResponding() || port.IsCancelled();
}

// The worker is being stopped: the frame sets these before it waits for the thread.
bool StopRequested(const CComPort& port)
{
    return port.IsAborted() || shell::Mailbox().DisconnectRequest.load() ||
           shell::CCommEvents::Current().IsSignalled(EVT_STOP);
}

std::u16string FirstLine(std::u16string text)
{
    // Clamped because erase throws for a position past the end, and the search gives npos when
    // there is no line break; "ab\r\ncd" becomes "ab".
    text.erase(std::min(text.size(), text.find_first_of(u"\r\n")));
    return text;
}

} // namespace

CEventLogGroup::CEventLogGroup()
{
    SetGroupType(kGroupType);
}

void CEventLogGroup::CopyDeviceIdentity()
{
    if (const CDevice* device = GetDevice()) {
        m_deviceType = device->GetDeviceType();
        m_serialNumber.Assign(device->GetSerialNumber());
    }
}

int CEventLogGroup::Refresh(CComPort* port, CProgressLogDlg* progress, bool descriptionsInstead, uint32_t mask)
{
    return ReadEvents(port, progress, descriptionsInstead, mask);
}

bool CEventLogGroup::ReadParamInfos(CComPort* port, CProgressLogDlg* progress)
{
    const CDevice* device = GetDevice();
    if (device == nullptr)
        return false;
    CopyDeviceIdentity();
    CParamGroup::ReadParamInfos(port, progress);
    if (!shell::IModelOptions::Current().InitReadEvents())
        return true;
    return ReadEvents(port, progress, false, kDirectReadCode) != 0;
}

// Each slice waits up to 20 ms, so a stop request is noticed early in a wait that may last 2500
// ms. On true the caller's lock object holds the port.
bool CEventLogGroup::WaitForPort(CComPort& port, platform::CSingleLock& lock)
{
    const uint32_t start = platform::TickCount();
    while (!lock.Lock(kPortWaitSliceMs)) {
        if (StopRequested(port) || platform::TicksElapsed(start, kPollPortWaitMs))
            return false;
    }
    return true;
}

// The group lock is taken before the port lock, which only a poll takes here. A return of 0 leaves
// the read time unchanged, so a failed poll may be repeated without a new gap.
int CEventLogGroup::ReadEvents(CComPort* port, CProgressLogDlg* progress, bool, uint32_t code)
{
    CParameter* countItem = GetParam(kCountItem);
    CParameter* textItem = GetParam(kTextItem);
    if (port == nullptr || countItem == nullptr || textItem == nullptr)
        return 0;
    const bool poll = code == kPollMask;
    // The tick count may be small after the start: a group never read is not too early.
    if (poll && m_hasRead.load() && !platform::TicksElapsed(m_lastReadTime.load(), kPollGapMs))
        return 1;
    // Every read holds the group: a direct read on the worker (a full refresh) may meet the
    // user-interface thread's drawing and clearing as the poll does.
    platform::CSingleLock groupLock(&GetLock());
    if (!groupLock.Lock(poll ? 0 : kDirectLockMs))
        return 0;
    platform::CSingleLock portLock(&port->PortLock());
    if (poll && !WaitForPort(*port, portLock))
        return 0;
    if (port->KeepAlive() == 0)
        return 0;
    countItem->ReadValue(port, kDirectReadCode, progress);
    if (TransactionFailed(*port))
        return 0;
    const int count = std::max(0, countItem->GetValueInt(0));
    SyncList();
    // The limit is fixed before fetching, from the synced list: 200 lines and 30 new events give
    // 200, so the oldest 30 go, while 250 reported events raise it to 250.
    const int keep = std::max({kMinKeptLines, count, m_list.Count()});
    if (progress != nullptr) {
        char line[48];
        std::snprintf(line, sizeof line, "%d new events found", count);
        progress->AddLine(line);
    }
    FetchEvents(*port, progress, poll, count, portLock);
    // Runs however the fetch loop ended, so a clear requested meanwhile is carried out and the
    // cached count matches the list.
    FinishFetch(keep);
    // The time is stored before the flag because the poll tests them the other way round: once it
    // sees m_hasRead set, the time is valid.
    m_lastReadTime.store(platform::TickCount());
    m_hasRead.store(true);
    return 1;
}

// A poll enters with the port locked and gives it up between events so that other commands can get
// in; a direct read never touches portLock. Events not reached stay in the relay's queue for a
// later read.
void CEventLogGroup::FetchEvents(CComPort& port, CProgressLogDlg* progress, bool poll, int count,
                                 platform::CSingleLock& portLock)
{
    CParameter& textItem = *GetParam(kTextItem);
    const bool firstUpdated = CompleteSingleFreshLine(port, textItem);
    if (poll)
        portLock.Unlock();
    if (count == 0 && !firstUpdated)
        return;
    if (progress != nullptr) {
        if (!progress->IsCreated()) {
            std::string portName;
            port.GetPortName(portName);
            progress->Create();
            progress->SetOperation(ProgressOperation::kReadingNewEvents, portName);
        }
        progress->SetStep(1);
        progress->SetSubRange(0, count);
    }
    QFile log;
    OpenLogFile(log);
    if (log.isOpen() && firstUpdated)
        AppendToLogFile(&log, m_list.Line(0));
    const uint32_t start = platform::TickCount();
    for (int i = 0; i < count; ++i) {
        if (progress != nullptr && progress->IsCreated())
            progress->StepSub();
        if (poll && !portLock.Lock(0))
            break;
        if (progress != nullptr && progress->IsCreated() && progress->IsCancelled())
            break;
        const bool fetched = FetchOne(port, progress, textItem, log.isOpen() ? &log : nullptr);
        if (poll)
            portLock.Unlock();
        // The budget is tested after the event, so a poll is not cut off in the middle of one: an
        // event begun at 2400 ms is finished before the 2500 ms limit ends the loop.
        if (!fetched || m_clearPending.load() || (poll && platform::TicksElapsed(start, kPollBudgetMs)))
            break;
    }
}

// Completes a lone line that has exactly two spaces, the shape of an event without its
// description: "a b c" qualifies, "a b" has too few fields, and "a b c d" already has text after a
// third space.
bool CEventLogGroup::CompleteSingleFreshLine(CComPort& port, const CParameter& textItem)
{
    if (m_list.Count() != 1 || textItem.GetValueList().GetText().find(u"No events") != std::u16string::npos)
        return false;
    const std::u16string line = m_list.Line(0);
    const std::size_t first = line.find(u' ');
    const std::size_t second = first == std::u16string::npos ? first : line.find(u' ', first + 1);
    if (second == std::u16string::npos || line.find(u' ', second + 1) != std::u16string::npos)
        return false;
    const std::u16string description = LookUpEventText(&port, line);
    m_list.Replace(0, description.empty() ? line : line + u" " + description, line);
    StoreList();
    return true;
}

// One event off the queue: false when the relay did not answer (the list stays as it was).
bool CEventLogGroup::FetchOne(CComPort& port, CProgressLogDlg* progress, const CParameter& textItem, QFile* log)
{
    std::string reply;
    port.GetItem(textItem.GetName(), reply, kReplyBytes, progress);
    if (TransactionFailed(port))
        return false;
    const std::u16string line = FirstLine(Utf8ToUtf16(reply));
    // Skipped replies also return true, so the loop goes on to the next event. Testing for a known
    // line here saves the description query; "No events" has 9 characters and falls below the
    // limit of 13.
    if (line.size() < kShortestEvent || m_list.Contains(line, line))
        return true;
    // The read has already taken the event off the queue, so a failed lookup must not lose it: the
    // line is then kept without a description.
    const std::u16string description = LookUpEventText(&port, line);
    std::u16string stored = description.empty() ? line : line + u" " + description;
    if (m_list.Contains(line, stored))
        return true;
    if (progress != nullptr && progress->IsCreated())
        progress->AddLineW(stored);
    if (!m_list.Append(stored, line))
        return true;
    StoreList();
    if (log != nullptr)
        AppendToLogFile(log, stored);
    return true;
}

void CEventLogGroup::FinishFetch(int keep)
{
    if (!m_list.IsEmpty() && m_list.Line(0).size() < kShortestKeptLine)
        m_list.DropFirst();
    m_list.KeepNewest(static_cast<std::size_t>(keep));
    // The exchange reads and resets the request in one step, so a clear asked for later stays
    // pending for the next read. It must precede StoreList, which then writes the emptied text.
    if (m_clearPending.exchange(false))
        m_list.Clear();
    StoreList();
    if (CParameter* textItem = GetParam(kTextItem))
        textItem->GetDeviceValueList().SetText(u"");
    m_cachedCount.store(m_list.Count());
}

// The relay is asked for the code with an "E" in front, so "12" becomes "E12"; codes of
// kLongestCode characters or more are not asked for. This is an exchange of its own, so the port
// must be held.
std::u16string CEventLogGroup::LookUpEventText(CComPort* port, std::u16string_view line)
{
    const std::optional<std::u16string> code = EventLines::CodeToDescribe(line);
    if (!code.has_value() || port == nullptr)
        return {};
    ItemDescription record;
    if (code->size() < EventLines::kLongestCode &&
        port->ReadItemDescription("E" + Utf16ToUtf8(*code), record, nullptr) && !TransactionFailed(*port))
        return Utf8ToUtf16(record.description.empty() ? record.label : record.description);
    return {};
}

std::u16string CEventLogGroup::PadMilliseconds(std::u16string_view time)
{
    return EventLines::PadMilliseconds(time);
}

void CEventLogGroup::OpenLogFile(QFile& file)
{
    const shell::IModelOptions& options = shell::IModelOptions::Current();
    const std::u16string path = options.EventsLogPath();
    if (!options.EventsLogEnabled() || path.empty())
        return;
    // A group opened from a document has not been described yet: its device names the lines.
    if (m_deviceType.empty())
        CopyDeviceIdentity();
    file.setFileName(QString::fromStdU16String(path));
    // Fetching goes on without the file when it cannot be opened.
    (void)file.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool CEventLogGroup::AppendToLogFile(QFile* file, std::u16string_view eventLine) const
{
    if (file == nullptr || !file->isOpen())
        return false;
    const std::string line = EventLines::LogFileLine(m_deviceType, m_serialNumber.GetLine(0), eventLine);
    return file->write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size());
}

bool CEventLogGroup::SyncList()
{
    const CParameter* textItem = GetParam(kTextItem);
    if (textItem == nullptr)
        return false;
    const std::u16string& text = textItem->GetValueList().GetText();
    // A text that differs from the last stored one was put into item 2 by something other than
    // StoreList, so the list is rebuilt from it.
    if (text != m_storedText) {
        m_list.SetText(text);
        m_storedText = text;
    }
    return true;
}

void CEventLogGroup::StoreList()
{
    if (CParameter* textItem = GetParam(kTextItem)) {
        // The copy must change together with the item, or the next SyncList would take this text
        // for a foreign change.
        m_storedText = m_list.Text();
        textItem->GetValueList().SetText(m_storedText);
    }
}

void CEventLogGroup::ClearEvents()
{
    platform::CSingleLock groupLock(&GetLock());
    if (!groupLock.Lock(0)) {
        m_clearPending.store(true);
        return;
    }
    SyncList();
    m_list.Clear();
    StoreList();
    m_cachedCount.store(0);
    // Drops a request left by an earlier attempt, which would otherwise empty the list again when
    // the next read ends.
    m_clearPending.store(false);
}

int CEventLogGroup::GetEventCount()
{
    if (GetParam(kTextItem) == nullptr || m_clearPending.load())
        return 0;
    // A cached 0 may mean an empty list or one not counted yet, so only other values are returned
    // without looking at the list.
    if (m_cachedCount.load() != 0)
        return m_cachedCount.load();
    // Counted again only while no read changes the list.
    platform::CSingleLock groupLock(&GetLock());
    if (!groupLock.Lock(0))
        return m_cachedCount.load();
    SyncList();
    m_cachedCount.store(m_list.Count());
    return m_cachedCount.load();
}

bool CEventLogGroup::IsEmpty()
{
    return m_cachedCount.load() == 0 && GetEventCount() == 0;
}

std::vector<std::u16string> CEventLogGroup::GetEventLines()
{
    platform::CSingleLock groupLock(&GetLock());
    if (!groupLock.Lock(0))
        return {};
    SyncList();
    return m_list.Lines();
}

void RegisterEventLogGroup(CGroupTypeRegistry& registry)
{
    registry.Register("CEventLogGroup", [] { return std::make_unique<CEventLogGroup>(); }, {CEventLogGroup::kGroupType});
}
