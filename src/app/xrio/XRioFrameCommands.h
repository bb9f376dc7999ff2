#pragma once
// "Import XRio file..." and "Export XRio file..." of the Communication menu: the headless commands
// run with the frame's file dialogs and the two option dialogs the frame keeps for its lifetime,
// on the document the frame shows. Without a file chooser they do nothing.

class CFrameCommandHandlers;
class CMainFrame;

class CXRioFrameCommands {
public:
    explicit CXRioFrameCommands(CMainFrame& frame) : m_frame(frame) {}

    void OnImportXRio();
    void OnExportXRio();

private:
    CMainFrame& m_frame;
};

void RegisterXRioCommands(CFrameCommandHandlers& handlers, CXRioFrameCommands& commands);
