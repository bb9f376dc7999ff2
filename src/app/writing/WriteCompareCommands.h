#pragma once
// The commands that write the settings to the device, refresh the current group, send the PC's
// clock, boot the device with its permission and compare the settings with the device. The writes
// themselves run on the worker (CSettingsWrite); these commands ask for them.

#include "platform/Semaphore.h"

#include <cstdint>

class CComPort;
class CCompareResultGroup;
class CFrameCommandHandlers;
class CMainFrame;
class CMorvex3Doc;
class CProgressLogDlg;

class CWriteCompareCommands {
public:
    static constexpr const char* kCompareNotDoneText = "The settings were not compared: the device stayed busy.";
    static constexpr const char* kCompareNotDoneCaption = "Compare settings";
    // A relay lost during the comparison, in the words of the port's own alive check.
    static constexpr const char* kCompareLostText = "Device is not responding";
    static constexpr const char* kCompareLostCaption = "Communication failure";

    explicit CWriteCompareCommands(CMainFrame& frame);

    void OnWriteAll();
    void OnWriteChanged();
    void OnWriteView();
    void OnRefreshGroup();
    void OnSyncTime();
    // The boot command, also run by the frame's tick when the user chose "Boot now": the worker
    // resumes afterwards and a write the boot interrupted goes on.
    void OnBootDevice();
    void BootDevice();
    void CompareWithDevice();

private:
    void RequestWrite(int event, bool resetPolls);
    void OpenCommandProgress(CComPort& port, int operation);
    // How a step of the boot ended: go on, ended by the user (or a cancelled reset), failed.
    static constexpr int kBootAllowed = 0;
    static constexpr int kBootDone = 1;
    static constexpr int kBootEnded = 2;
    static constexpr int kBootFailed = 3;
    int AskBootPermission(CComPort& port, int needed);
    int SendBootReset(CComPort& port);
    void EndBoot(CComPort& port, bool failed);
    static constexpr int kCompareNoDifferences = 0;
    static constexpr int kCompareFoundDifferences = 1;
    static constexpr int kCompareLost = 2;
    int CompareGroups(CComPort& port, CCompareResultGroup& result);
    void ShowCompareResults();

    CMainFrame& m_frame;
    // The frame's document and progress window, which live as long as it.
    CMorvex3Doc& m_document;
    CProgressLogDlg& m_progress;
    platform::CSemaphore m_bootGuard;
    platform::CSemaphore m_compareGuard;
};

void RegisterWriteCompareCommands(CFrameCommandHandlers& handlers, CWriteCompareCommands& commands);
