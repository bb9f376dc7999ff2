#pragma once
// The settings written to the device on the worker: the write with its change log, special groups
// first and the boot it may call for, and the PC clock sent to the device. The frame owns one; the
// writing commands only set its change log and ask the worker for a write.

#include <QString>

#include <cstdint>
#include <mutex>

class CChangeLog;
class CComPort;
class CDevice;
class CMorvex3Doc;
class CParamGroup;
class CProgressLogDlg;

class CSettingsWrite {
public:
    // The kinds of WriteSettingsLocked.
    static constexpr int kWriteChanged = 0;
    static constexpr int kWriteAll = 1;
    static constexpr int kWriteView = 2;
    // The results of WriteSettingsToDevice: done; stopped because an item that needs a boot was
    // written; done with a boot pending.
    static constexpr int kWriteDone = 1;
    static constexpr int kWriteStoppedForBoot = 2;
    static constexpr int kWriteDoneBootPending = 3;
    // A group's write lost the device on the way: what was not written stays changed.
    static constexpr int kWriteFailed = 4;
    static constexpr const char* kWriteNotDoneText =
        "The settings were not written: the device stayed busy. The changes are kept for a later write.";
    static constexpr const char* kWriteNotDoneCaption = "Write settings";
    static constexpr const char* kWriteFailedText =
        "The settings were not all written: the device stopped answering. What was not written stays changed.";

    bool WriteSettingsLocked(CComPort& port, CMorvex3Doc& document, CParamGroup* group, CProgressLogDlg* progress,
                             bool& askRebootNow, bool& rebootNeeded, int kind);
    int WriteSettingsToDevice(CParamGroup* group, CMorvex3Doc& document, CComPort& port, CProgressLogDlg* progress,
                              int kind);
    bool SyncTimeToDevice(CComPort* port, CDevice& device);
    // The change log of the next write; empty for none.
    QString ChangeLogPath() const;
    void SetChangeLogPath(const QString& path);

private:
    void WriteCurrentView(CParamGroup* group, CDevice& device, CComPort& port, CProgressLogDlg* progress,
                          CChangeLog* changeLog);
    bool WriteSpecialGroups(CDevice& device, CComPort& port, CProgressLogDlg& progress, int kind, CChangeLog* changeLog);
    // False when a group's write failed; the groups after it are not written.
    bool WriteEveryGroup(CDevice& device, CComPort& port, CProgressLogDlg* progress, int kind, CChangeLog* changeLog);

    mutable std::mutex m_changeLogMutex;
    QString m_changeLogPath;
};
