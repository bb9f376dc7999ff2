/*
 * Ties three frame commands to the device library and opens the document picked there. Each
 * handler builds its own CDeviceLibraryDlg, so nothing chosen carries over to the next command.
 * Only the open command goes on to OpenLibraryDocument, which asks about unsaved changes, empties
 * the document, reads the file and then sets its path.
 */
#include "app/library/LibraryCommands.h"

#include "app/application/AppServices.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/library/DeviceLibraryDlg.h"

void RegisterLibraryCommands(CFrameCommandHandlers& handlers, CLibraryCommands& commands)
{
    using namespace FrameCmd;
    // The handlers keep this pointer, so `commands` must live as long as they can be called.
    CLibraryCommands* c = &commands;
    handlers.Register(kNewProject, [c] { c->OnNewProject(); });
    handlers.Register(kAddDeviceToProject, [c] { c->OnAddDeviceToProject(); });
    handlers.Register(kOpenDeviceFromProject, [c] { c->OnOpenDeviceFromProject(); });
}

void CLibraryCommands::OnNewProject()
{
    CDeviceLibraryDlg library;
    library.NewProject();
}

void CLibraryCommands::OnAddDeviceToProject()
{
    CDeviceLibraryDlg library;
    library.AddDevice(m_frame.Document());
}

void CLibraryCommands::OnOpenDeviceFromProject()
{
    CDeviceLibraryDlg library;
    if (library.DoModal() != CDialogModel::kIdOk || library.GetSelectedPath().isEmpty())
        return;
    OpenLibraryDocument(library.GetSelectedPath());
}

bool CLibraryCommands::OpenLibraryDocument(const QString& path)
{
    // The current file is closed first, with its save question; Cancel keeps it open.
    IAppServices* services = m_frame.AppServices();
    if (services == nullptr || !services->SaveModified())
        return false;
    // Nothing below brings the old document back when the read fails.
    m_frame.EmptyDocumentForOpen();
    const bool opened = services->OpenSettingsDocument(path) == DocumentResult::Opened;
    if (opened)
        m_frame.Document().SetPathName(path, true);
    m_frame.View().UpdateCommands();
    return opened;
}
