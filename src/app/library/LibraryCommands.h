#pragma once
// The device library's commands. The dialogs do the library's work; a chosen document is opened
// the way File Open does.

#include <QString>

class CFrameCommandHandlers;
class CMainFrame;

class CLibraryCommands {
public:
    explicit CLibraryCommands(CMainFrame& frame) : m_frame(frame) {}

    void OnNewProject();
    void OnAddDeviceToProject();
    void OnOpenDeviceFromProject();
    // Closes the current file (with its save question) and opens `path` as the document; false
    // when the user kept the old one or the file could not be read.
    bool OpenLibraryDocument(const QString& path);

private:
    CMainFrame& m_frame;
};

void RegisterLibraryCommands(CFrameCommandHandlers& handlers, CLibraryCommands& commands);
