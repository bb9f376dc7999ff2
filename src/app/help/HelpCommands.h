#pragma once
// The Help menu's commands: the help topics at the frame's help context, the device's manual of the
// current group, the support links and the two PDFs of the program folder, the Quick Help window
// and the About box.

#include <QString>

class CFrameCommandHandlers;
class CMainFrame;

class CHelpCommands {
public:
    explicit CHelpCommands(CMainFrame& frame) : m_frame(frame) {}

    void OnHelpTopics();
    void OnQuickHelp();
    void OnVersionInfo();
    void OnCableManual();
    void OnHomepage();
    void OnSupport();
    void OnDeviceManual();
    void OnAppAbout();
    // The current group has a manual in the "Manuals" folder (asked once per group).
    bool DeviceManualAvailable();

private:
    void OpenHelpFile(const QString& name);

    CMainFrame& m_frame;
};

void RegisterHelpCommands(CFrameCommandHandlers& handlers, CHelpCommands& commands);
