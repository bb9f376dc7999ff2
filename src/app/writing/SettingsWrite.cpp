/*
 * Writes settings to the device over the serial port and turns the outcome into mailbox values,
 * events and flags for the caller. WriteSettingsLocked holds the port lock, prepares the progress
 * window and runs WriteSettingsToDevice, which picks the current view, a single group, or the
 * special groups followed by every group. Writes can leave a boot pending, so the shared
 * BootPending flag is read after them and decides whether the work stops, ends or is resumed
 * later. The change log path has its own mutex.
 */
#include "app/writing/SettingsWrite.h"

#include "app/connection/CommThread.h"
#include "app/connection/DeviceConnection.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/MainFrame.h"
#include "comm/ComPort.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "model/ChangeLog.h"
#include "model/Device.h"
#include "model/GroupType.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"
#include "platform/Clock.h"
#include "platform/SingleLock.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"
#include "shell/ProgramOptions.h"

#include <QFile>

namespace {


constexpr const char* kScalingGroup = "ZC_Scaling";
constexpr const char* kVoltageModeItem = "VoltageMeasMode";
constexpr const char* kProtocolGroup = "ZC_Protocol";
constexpr uint32_t kCompareReadMask = 405;
constexpr uint32_t kCompareWriteMask = 109;
constexpr uint32_t kVoltageModeWriteMask = 365;
constexpr size_t kVoltageModeReplyBytes = 122;

struct WriteHeading {
    int operation;
    const char* english;
    const char* finnish;
};

WriteHeading HeadingOf(int kind)
{
    switch (kind) {
    case CSettingsWrite::kWriteChanged: return {3, "WRITING CHANGED SETTINGS", "KIRJOITETAAN MUUTTUNEET ASETUKSET"};
    case CSettingsWrite::kWriteAll: return {4, "WRITING ALL SETTINGS TO DEVICE", "PÄIVITETÄÄN KAIKKI LAITTEEN ASETUKSET"};
    default: return {28, "WRITING CURRENT GROUP", "KIRJOITETAAN AKTIIVINEN NÄYTTÖ"};
    }
}

// The event left in the mailbox when a boot interrupts the write, so that the same kind is asked
// for again: kWriteAll gives EVT_WRITE_ALL.
int ResumeEventOf(int kind)
{
    switch (kind) {
    case CSettingsWrite::kWriteChanged: return EVT_WRITE_CHANGED;
    case CSettingsWrite::kWriteAll: return EVT_WRITE_ALL;
    default: return EVT_WRITE_VIEW;
    }
}

// The change log of this write: none without a path or when the file cannot be opened for
// appending (it is made when missing and keeps what it holds).
std::unique_ptr<CChangeLog> OpenChangeLog(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // Opened only to test the path: CChangeLog is given the path, not this file, which closes on
    // return.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return nullptr;
    return std::make_unique<CChangeLog>(path);
}

// Only reads the flag and does not clear it, so one still set from before counts as well.
bool BootPending()
{
    return shell::Mailbox().BootPending.load();
}

} // namespace

QString CSettingsWrite::ChangeLogPath() const
{
    // The copy is made under the lock, so a write keeps its own path even if the next one is set
    // meanwhile.
    std::lock_guard<std::mutex> hold(m_changeLogMutex);
    return m_changeLogPath;
}

void CSettingsWrite::SetChangeLogPath(const QString& path)
{
    std::lock_guard<std::mutex> hold(m_changeLogMutex);
    m_changeLogPath = path;
}

// Returns false when the port lock was not obtained or the port was cancelled; a write that failed
// otherwise still returns true. The two reboot flags are only ever set to true here, so the caller
// must initialise them.
bool CSettingsWrite::WriteSettingsLocked(CComPort& port, CMorvex3Doc& document, CParamGroup* group,
                                     CProgressLogDlg* progress, bool& askRebootNow, bool& rebootNeeded, int kind)
{
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(CCommThread::kWriteLockMs)) {
        // The edits stay marked changed: the user learns that this write did not happen.
        IHost::Current().ShowSystemMessage(kWriteNotDoneText, kWriteNotDoneCaption, SystemIcon::Warning);
        return false;
    }
    // Done after the lock is held, because the language is read through the port. A window that
    // already exists keeps its log and language.
    if (progress != nullptr && !progress->IsCreated()) {
        progress->Create();
        progress->SetLanguage(document.Device().ReadLanguage(&port, progress));
        progress->ClearLog();
        progress->EnableStop(true);
    }
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    shell::CCommEvents& events = shell::CCommEvents::Current();
    mailbox.LastActivityTick.store(platform::TickCount());
    const int result = WriteSettingsToDevice(group, document, port, progress, kind);
    const bool marked = document.Device().HasMarkedGroups();
    if (result == kWriteStoppedForBoot) {
        mailbox.ResumeWriteEvent.store(ResumeEventOf(kind));
        askRebootNow = true;
    } else if (result == kWriteDoneBootPending) {
        // The write is complete, so at most the refresh of marked groups is left to resume. The
        // conditional below selects which flag is set: askRebootNow for a full write, rebootNeeded
        // for the other kinds.
        mailbox.ResumeWriteEvent.store(marked ? EVT_REFRESH_AFTER_WRITE : CDeviceConnection::kNoResumeEvent);
        (kind == kWriteAll ? askRebootNow : rebootNeeded) = true;
    } else if (result == kWriteFailed) {
        // Not reported as done: the window counts the failure and the user is told, also when the
        // write ran without a window.
        mailbox.ResumeWriteEvent.store(CDeviceConnection::kNoResumeEvent);
        // An error count above zero is what keeps the window open further down, so a failure not
        // yet counted is added here and one already counted is not counted twice.
        if (progress != nullptr && progress->IsCreated() && progress->GetErrorCount() == 0)
            progress->CountError();
        IHost::Current().ShowSystemMessage(kWriteFailedText, kWriteNotDoneCaption, SystemIcon::Warning);
    } else {
        // No boot stands in the way, so the refresh is signalled at once instead of being stored
        // for later.
        mailbox.ResumeWriteEvent.store(CDeviceConnection::kNoResumeEvent);
        if (marked)
            events.Signal(EVT_REFRESH_AFTER_WRITE);
    }
    if (progress != nullptr) {
        progress->EnableClose(true);
        // Overrides what the result branches set: after a kWriteAll stopped for a boot with one
        // error counted, the stored EVT_WRITE_ALL is replaced by kNoResumeEvent, while
        // askRebootNow stays true.
        if (progress->IsCancelled() || port.HasError() || progress->GetErrorCount() > 0) {
            // The window stays for the user to read what went wrong; nothing goes on by itself.
            mailbox.ResumeWriteEvent.store(CDeviceConnection::kNoResumeEvent);
            events.Reset(EVT_REFRESH_AFTER_WRITE);
        } else {
            progress->DestroyWindow();
            mailbox.RedrawParamView.store(true);
        }
    } else {
        mailbox.RedrawParamView.store(true);
    }
    // Comes last because the window's test above still needs HasError; resetting the flags earlier
    // could hide the error from it.
    if (port.IsCancelled()) {
        port.ResetErrorFlags();
        return false;
    }
    return true;
}

int CSettingsWrite::WriteSettingsToDevice(CParamGroup* group, CMorvex3Doc& document, CComPort& port,
                                      CProgressLogDlg* progress, int kind)
{
    const QString path = ChangeLogPath();
    port.EnsureAccessLevel(progress);
    const std::unique_ptr<CChangeLog> changeLog = OpenChangeLog(path);
    CDevice& device = document.Device();
    // Decides more than the display: without a created window, the special groups are not written
    // ahead of the others.
    const bool window = progress != nullptr && progress->IsCreated();
    if (window) {
        const WriteHeading heading = HeadingOf(kind);
        std::string name;
        port.GetPortName(name);
        progress->SetOperation(heading.operation, name);
        progress->AddLine(progress->GetLanguage() == 1 ? heading.finnish : heading.english);
        // One step per group, matching the StepIt in WriteEveryGroup.
        progress->SetRange(0, device.GetGroupCount());
        progress->SetStep(1);
    }
    bool written = true;
    // WriteCurrentView gives no result, so written stays true and this kind never ends as
    // kWriteFailed.
    if (kind == kWriteView) {
        WriteCurrentView(group, device, port, progress, changeLog.get());
    } else if (window) {
        if (!WriteSpecialGroups(device, port, *progress, kind, changeLog.get()))
            return kWriteStoppedForBoot;
        written = WriteEveryGroup(device, port, progress, kind, changeLog.get());
    } else if (kind == kWriteAll) {
        written = WriteEveryGroup(device, port, nullptr, kind, changeLog.get());
    } else if (group != nullptr) {
        // Reached by kWriteChanged without a window: just the group passed in is written, not
        // every changed one.
        written = device.WriteGroup(&port, group->GetIndex(), kWriteModeSilent, changeLog.get(), nullptr);
    }
    // A write the user stopped is no failure of the device's.
    if (!written && !port.IsCancelled() && !(progress != nullptr && progress->IsCancelled()))
        return kWriteFailed;
    return BootPending() ? kWriteDoneBootPending : kWriteDone;
}

void CSettingsWrite::WriteCurrentView(CParamGroup* group, CDevice& device, CComPort& port, CProgressLogDlg* progress,
                                  CChangeLog* changeLog)
{
    if (group == nullptr)
        return;
    // Groups of other types are not written themselves, only through the groups linked to them.
    if (group->GetGroupType() == kGroupTypePlain || group->GetGroupType() == kGroupTypeItemTable)
        device.WriteGroupByName(&port, group->GetName(), kWriteModeChanged, changeLog, progress);
    for (CParamGroup* member : device.GetLinkedGroups(*group)) {
        if (member != nullptr)
            device.WriteGroupByName(&port, member->GetName(), kWriteModeLinked, changeLog, progress);
    }
}

// Returns false only when a boot is pending after the voltage mode or the protocol group was
// written; the caller then leaves the remaining groups for the resumed write.
bool CSettingsWrite::WriteSpecialGroups(CDevice& device, CComPort& port, CProgressLogDlg& progress, int kind,
                                    CChangeLog* changeLog)
{
    const int mode = kind == kWriteChanged ? kWriteModeSilent : kWriteModeLinked;
    // The voltage measuring mode decides how the rest of the scaling reads: it goes first, and a
    // change that restarts the device stops the write until the boot.
    CParamGroup* scaling = device.FindGroup(kScalingGroup);
    CParameter* voltageMode = scaling != nullptr ? scaling->FindParam(kVoltageModeItem) : nullptr;
    // A full write always checks this item, a changed write only when the edited value differs
    // from the last known device value.
    if (voltageMode != nullptr && (kind == kWriteAll || voltageMode->GetValue(0) != voltageMode->GetDeviceValue(0))) {
        std::string reply;
        // The device is asked for its present value first. If the edit is "1" and the reply "1 ",
        // the trimmed texts match, nothing is written and no boot interrupts the write, so a
        // repeated write gets past this point.
        if (port.GetItem(kVoltageModeItem, reply, kVoltageModeReplyBytes, &progress) == 1 &&
            QString::fromStdString(reply).trimmed().toStdU16String() != voltageMode->GetValue(0)) {
            voltageMode->WriteValue(&port, kVoltageModeWriteMask, changeLog, &device, scaling, &progress);
            if (BootPending())
                return false;
        }
    }
    device.WriteGroupByName(&port, kScalingGroup, mode, changeLog, &progress);
    if (CParamGroup* protocol = device.FindGroup(kProtocolGroup); protocol != nullptr) {
        const int compared = protocol->CompareSettings(&port, &progress, kCompareReadMask, kCompareWriteMask, nullptr);
        // The result is a set of bits; only the difference bit leads to a write, and other
        // outcomes leave the protocol group alone.
        if ((compared & kCompareDifferent) != 0) {
            protocol->WriteChanges(&port, &progress, mode, changeLog);
            if (BootPending())
                return false;
        }
    }
    return true;
}

// Stops at the first group that fails. The kind is handed to WriteGroup as its write mode, so the
// values of kWriteChanged and kWriteAll must stay in step with the modes it takes.
bool CSettingsWrite::WriteEveryGroup(CDevice& device, CComPort& port, CProgressLogDlg* progress, int kind,
                                 CChangeLog* changeLog)
{
    for (int i = 0; i < device.GetGroupCount(); ++i) {
        if (progress != nullptr)
            progress->StepIt();
        if (!device.WriteGroup(&port, i, kind, changeLog, progress))
            return false;
    }
    return true;
}

bool CSettingsWrite::SyncTimeToDevice(CComPort* port, CDevice& device)
{
    if (port == nullptr)
        return false;
    platform::CSingleLock lock(&port->PortLock());
    // Does not wait: when the port is in use the clock is simply not sent and false is returned.
    if (!lock.Lock(0))
        return false;
    if (!device.SyncDeviceClock(*port))
        return false;
    // Released before the message, so the port is not held while the message is handled.
    lock.Unlock();
    IHost::Current().AskMessage(kMsgClockSent, 0, {});
    return true;
}
