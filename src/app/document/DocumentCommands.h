#pragma once
// The File menu's commands on the settings document: New, Open, Close, Save and Save As, the
// recent files, the ASCII export, the script generated from the selected groups, and printing
// (the active view, all or the selected groups, the printer's set-up).

class CFrameCommandHandlers;
class CMainFrame;

class CDocumentCommands {
public:
    explicit CDocumentCommands(CMainFrame& frame) : m_frame(frame) {}

    void OnFileNew();
    void OnFileOpen();
    // "Close": the document's save question, its reset and the frame's share.
    void OnCloseDocument();
    void OnFileSave();
    void OnFileSaveAs();
    // The recent file at that place of the list (0 the newest).
    void OnOpenRecentFile(int index);
    // With an application that is not busy.
    bool CanOpenRecentFile() const;
    void OnExportAscii();
    // Writes every writable setting of the selected groups; the outcome shows in the status bar.
    void OnGenerateScript();

    // Print and preview of the active view: in the parameter row the current group page. The
    // record row's chart pane is not there yet, so there they do nothing.
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnPrintAllGroups();
    void OnPrintSelectedGroups();
    void OnFilePrintSetup();

private:
    void PrintGroups(bool all);

    CMainFrame& m_frame;
};

void RegisterDocumentCommands(CFrameCommandHandlers& handlers, CDocumentCommands& commands);
