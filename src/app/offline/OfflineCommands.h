#pragma once
// File/Create...: a settings document made without a relay, from the device type's template and
// the choices of the Create configuration dialog, opened as a new untitled document.

class CFrameCommandHandlers;
class CMainFrame;

class COfflineCommands {
public:
    explicit COfflineCommands(CMainFrame& frame) : m_frame(frame) {}

    // The save question, the dialog, the generated document opened through the application's
    // document open, then named "Untitled" and marked modified so that Save asks for a name.
    void OnFileCreate();

private:
    CMainFrame& m_frame;
};

void RegisterOfflineCommands(CFrameCommandHandlers& handlers, COfflineCommands& commands);
