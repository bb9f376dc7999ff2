/*
 * Reads records from the relay, saves them and clears them there. Commands arrive through the
 * registered handlers; ReadAllRecords chains ReadRecord, SaveRecordAs and ClearOldestRecord, and
 * judges a round by m_loadedThisRound and the device's cleared count where a step returns nothing.
 * Semaphores taken without waiting turn away a command started again while it runs, and device
 * work is done under the port lock. m_recordRead remembers that a record came from the relay,
 * which PromptSaveRecord checks before the record is replaced.
 */
#include "app/records/RecordCommands.h"

#include "app/connection/ConnectionTicks.h"
#include "app/connection/DeviceConnection.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/records/RecordPortSession.h"
#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "common/AccessLevelCode.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "model/Device.h"
#include "platform/Clock.h"
#include "platform/SingleLock.h"
#include "records/Recorder.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"

#include <string>

namespace {

constexpr uint32_t kPortLockWaitMs = 15000;
constexpr std::size_t kDrainLine = 1024;
// The message box's button and icon flags.
constexpr uint32_t kYesNoCancel = 3;
constexpr uint32_t kYesNo = 4;
constexpr uint32_t kQuestionIcon = 0x20;

bool AboveUser() { return CAccessState::Current().Level() > kAccessUser; }

} // namespace

// The handlers keep a plain pointer to commands, so it must outlive their last call.
void RegisterRecordCommands(CFrameCommandHandlers& handlers, CRecordCommands& commands)
{
    using namespace FrameCmd;
    CRecordCommands* c = &commands;
    handlers.Register(kReadRecord, [c] { c->ReadRecord(false, false); });
    handlers.Register(kReadAnyRecord, [c] { c->ReadRecord(true, false); });
    handlers.Register(kReadAllRecords, [c] { c->OnReadAllRecords(); });
    handlers.Register(kOpenRecord, [c] { c->OpenRecord(false); });
    handlers.Register(kOpenRawRecord, [c] { c->OnOpenRawRecord(); });
    handlers.Register(kImportRecord, [c] { c->OpenRecord(true); });
    handlers.Register(kSaveRecordAs, [c] { c->SaveRecordAs(false); });
    handlers.Register(kTrigRecording, [c] { c->OnTrigRecording(); });
    handlers.Register(kTrigReadSaveClear, [c] { c->OnTrigReadSaveClear(); });
    handlers.Register(kReadSaveClearAll, [c] { c->OnReadSaveClearAll(); });
    handlers.Register(kClearOldestRecord, [c] { c->ClearOldestRecord(false); });
    handlers.Register(kClearAllRecords, [c] { c->OnClearAllRecords(); });
    handlers.Register(kShowAvg, [c] { c->OnShowAvg(); });
    handlers.Register(kShowRms, [c] { c->OnShowRms(); });
    handlers.Register(kShowMinMax, [c] { c->OnShowMinMax(); });
    handlers.Register(kShowVectors, [c] { c->OnShowVectors(); });
}

CRecordCommands::CRecordCommands(CMainFrame& frame) : m_frame(frame)
{
    m_frame.SetRecords(this);
}

CRecordCommands::~CRecordCommands()
{
    m_frame.SetRecords(nullptr);
}

// --- Reading ---------------------------------------------------------------------------------------

void CRecordCommands::ReadRecord(bool select, bool keepWindow)
{
    // Cleared before the port is taken, so a round that gets no port does not pass for the last
    // round's success in ReadAllRecords.
    m_loadedThisRound = false;
    CRecordPortSession session(m_frame, m_readGuard);
    if (session.Port() == nullptr)
        return;
    // keepWindow goes in by reference: a read that fails without an error, Cancel or abort sets it
    // to false, so the progress window can close below even in the automatic loop.
    m_loadedThisRound = ReadRecordUnderLock(*session.Port(), select, keepWindow);
    session.Finish();
    CProgressLogDlg& progress = m_frame.Progress();
    // After a failed read the disconnect request keeps the window open, so the user can read its
    // log and close it.
    if (progress.IsCreated() && !shell::Mailbox().DisconnectRequest.load() && !keepWindow)
        progress.DestroyWindow();
    session.CheckStillAnswers();
}

bool CRecordCommands::ReadRecordUnderLock(CComPort& port, bool select, bool& keepWindow)
{
    CDevice& device = m_frame.Document().Device();
    std::u16string list;
    if (device.ReadRecordList(&port, &list) == 0) {
        IHost::Current().AskMessage(kMsgNoRecord, 0, {});
        return false;
    }
    // Asked before the read, which goes into the document's own recorder.
    if (!PromptSaveRecord(false))
        return false;
    CProgressLogDlg& progress = m_frame.Progress();
    if (!progress.IsCreated())
        progress.Create();
    progress.SetLanguage(m_frame.Language());
    progress.ClearLog();
    std::string portName;
    port.GetPortName(portName);
    progress.SetOperation(kReadingRecordOperation, portName);
    m_frame.Connection().ShowBusyStatus(CDeviceConnection::kBusyReading);

    int position = 0;
    // Without a choice position 0 is read, the record the loop asks about as the oldest.
    if (select) {
        position = m_frame.ChooseRecord(list);
        if (position < 0)
            return false;
    }
    CRecorder& recorder = m_frame.Document().Recorder();
    if (recorder.ReadFromDevice(port, &progress, device.GetRecordInfoItem(), device.GetRecordDataItem(), position)) {
        m_frame.ShowRecordView();
        m_recordRead = true;
        return true;
    }
    // An error, Cancel or an aborted port ends the connection; the reason is stored before the
    // request, so whoever sees the request finds it set. Otherwise the relay may still be sending,
    // and its remaining lines are read away so that they are not taken for replies to the next
    // command.
    if (progress.GetErrorCount() > 0 || progress.IsCancelled() || port.IsAborted()) {
        shell::Mailbox().AbortReason.store(shell::kAbortRecordReadFailed);
        shell::Mailbox().DisconnectRequest.store(true);
        progress.EnableClose(true);
        progress.EnableStop(false);
    } else {
        progress.SetOperation(kWaitingDeviceOperation);
        DrainReplies(port);
        keepWindow = false;
    }
    return false;
}

void CRecordCommands::DrainReplies(CComPort& port)
{
    CProgressLogDlg& progress = m_frame.Progress();
    char line[kDrainLine + 1];
    while (!port.IsAborted() && !progress.IsCancelled()) {
        if (port.ReadLine(line, sizeof line, &progress) <= 0)
            break;
        progress.StepIt();
    }
}

void CRecordCommands::OnReadAllRecords()
{
    if (m_frame.Connection().GetOnlinePort() == nullptr)
        return;
    ReadAllRecords(true, false);
    m_frame.Ticks().LoadAutoReadRecordsSetting();
}

// Reads, saves and clears the oldest record until the list is empty. With two records the counts
// are 2, 1 and 0, and since a finished round sets reportNone to false, the last one returns true
// without a message. A 0 on the first pass with reportNone set shows the message and returns
// false.
bool CRecordCommands::ReadAllRecords(bool reportNone, bool automatic)
{
    platform::CSingleLock running(&m_readAllGuard);
    if (!running.Lock(0))
        return false;
    CComPort* port = m_frame.Connection().SelectActivePort({});
    if (port == nullptr || !m_frame.IsConnected() || !AboveUser())
        return false;
    CDevice& device = m_frame.Document().Device();
    for (;;) {
        int count = 0;
        {
            // The lock covers just the count: ClearRecords takes it again itself, and the question
            // below must not hold the port while the user thinks.
            platform::CSingleLock lock(&port->PortLock());
            if (!m_frame.Connection().WaitForPortLock(*port, lock, false, kPortLockWaitMs))
                return false;
            count = device.ReadRecordList(port);
        }
        if (count == 0) {
            if (!reportNone)
                return true;
            IHost::Current().AskMessage(kMsgNoRecord, 0, {});
            return false;
        }
        if (!automatic && IHost::Current().AskMessage(kMsgReadOldestRecord, 0, {count}) != kResultYes)
            break;
        ReadRecord(false, automatic);
        // Nothing is cleared on the relay unless this round loaded a record and saved it. The
        // automatic reading is switched off, so it does not start again on the same failure.
        if (!m_loadedThisRound || !SaveRecordAs(automatic)) {
            m_frame.Ticks().ClearAutoReadRecordsFlag();
            break;
        }
        const int cleared = device.GetClearedRecordCount();
        ClearOldestRecord(automatic);
        // ClearOldestRecord gives no result, so the count tells: from 4 it must reach 5. If the
        // record stayed on the relay, the loop would read it again without end.
        if (device.GetClearedRecordCount() != cleared + 1)
            break;
        reportNone = false;
    }
    return true;
}

// --- Trigger and clear -----------------------------------------------------------------------------

void CRecordCommands::OnTrigRecording()
{
    shell::Mailbox().LastActivityTick.store(platform::TickCount());
    shell::CCommEvents::Current().Signal(EVT_TRIG_RECORDING);
}

void CRecordCommands::OnTrigReadSaveClear()
{
    OnTrigRecording();
    shell::Mailbox().AutoReadRecords.store(true);
}

void CRecordCommands::OnReadSaveClearAll()
{
    shell::Mailbox().AutoReadRecords.store(true);
}

void CRecordCommands::ClearOldestRecord(bool quiet)
{
    ClearRecords(false, quiet);
}

void CRecordCommands::OnClearAllRecords()
{
    if (m_frame.DocumentHasModel())
        ClearRecords(true, false);
}

void CRecordCommands::ClearRecords(bool all, bool quiet)
{
    // The two kinds of clear have separate guards, so each refuses a second start of its own kind;
    // Lock(0) gives up at once instead of waiting.
    platform::CSingleLock running(all ? &m_clearAllGuard : &m_clearOldestGuard);
    if (!running.Lock(0))
        return;
    CDeviceConnection& connection = m_frame.Connection();
    CComPort* port = connection.GetOnlinePort();
    if (port == nullptr)
        return;
    platform::CSingleLock lock(&port->PortLock());
    if (!connection.WaitForPortLock(*port, lock, false, kPortLockWaitMs))
        return;
    connection.ShowBusyStatus(CDeviceConnection::kBusyCommunicating);
    CDevice& device = m_frame.Document().Device();
    if (device.ReadRecordList(port) == 0) {
        port->Purge();
        // Released first, so the message box does not hold the port.
        lock.Unlock();
        if (all || !quiet)
            IHost::Current().AskMessage(kMsgNoRecord, 0, {});
        connection.ShowReadyStatus();
        return;
    }
    // Clearing all records asks even when quiet is set; quiet spares the question for the oldest
    // one.
    const bool ask = all || !quiet;
    if (!ask || IHost::Current().AskMessage(all ? kMsgClearAllRecords : kMsgClearOldestRecord, 0, {}) == kResultYes) {
        // The clear runs at its own access level. The earlier level is put back and the list
        // refreshed before the caption is repainted, so that it can show the new state.
        const int32_t previous = device.SwitchAccessLevel(kClearLevel, port);
        if (all)
            device.ClearAllRecords(*port);
        else
            device.ClearOldestRecord(*port);
        device.SwitchAccessLevel(previous, port);
        device.RefreshRecordList(port);
        m_frame.View().RepaintCaption();
    }
    port->Purge();
    connection.ShowReadyStatus();
}

// --- The save question -----------------------------------------------------------------------------

bool CRecordCommands::PromptSaveRecord(bool noCancel)
{
    if (CAccessState::Current().Level() <= kAccessUser)
        return true;
    const CRecorder& recorder = m_frame.Document().Recorder();
    // Only a record read from the relay, still loaded and not saved, is worth a question.
    if (!m_recordRead || !recorder.IsLoaded() || recorder.IsSaved())
        return true;
    // The flags join into 0x20 | 4 = 0x24 with noCancel, else 0x20 | 3 = 0x23.
    const int answer = IHost::Current().AskMessage(kMsgSaveRecord, kQuestionIcon | (noCancel ? kYesNo : kYesNoCancel), {});
    if (answer == kResultNo) {
        // A declined record is not asked about again.
        m_recordRead = false;
        return true;
    }
    if (answer != kResultYes)
        return false;
    // The recorder is asked rather than the call's result: a cancelled file dialog leaves the
    // record unsaved, so the caller stops before replacing it.
    SaveRecordAs(false);
    return recorder.IsSaved();
}

// --- Overlays --------------------------------------------------------------------------------------

void CRecordCommands::ToggleOverlay(bool& option)
{
    // The reference points into the frame's options, so the flip lasts beyond this call.
    option = !option;
    m_frame.View().RefreshRecordView();
}

void CRecordCommands::OnShowAvg() { ToggleOverlay(m_frame.RecorderOptions().showAverage); }
void CRecordCommands::OnShowRms() { ToggleOverlay(m_frame.RecorderOptions().showRms); }
void CRecordCommands::OnShowMinMax() { ToggleOverlay(m_frame.RecorderOptions().showMinMax); }
void CRecordCommands::OnShowVectors() { ToggleOverlay(m_frame.RecorderOptions().showVectors); }
