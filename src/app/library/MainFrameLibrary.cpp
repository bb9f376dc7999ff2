// CMainFrame: the device library's commands. The dialogs do the library's work; the frame only
// opens a chosen document the way File Open does.

#include "app/frame/MainFrame.h"

#include "app/application/AppServices.h"
#include "app/library/DeviceLibraryDlg.h"
#include "app/document/Morvex3Doc.h"

void CMainFrame::OnNewProject()
{
    CDeviceLibraryDlg library;
    library.NewProject();
}

void CMainFrame::OnAddDeviceToProject()
{
    CDeviceLibraryDlg library;
    library.AddDevice(m_document);
}

void CMainFrame::OnOpenDeviceFromProject()
{
    CDeviceLibraryDlg library;
    if (library.DoModal() != CDialogModel::kIdOk || library.GetSelectedPath().isEmpty())
        return;
    OpenLibraryDocument(library.GetSelectedPath());
}

bool CMainFrame::OpenLibraryDocument(const QString& path)
{
    // The current file is closed first, with its save question; Cancel keeps it open.
    if (m_services == nullptr || !m_services->SaveModified())
        return false;
    EmptyDocumentForOpen();
    const bool opened = m_services->OpenSettingsDocument(path) == DocumentResult::Opened;
    if (opened)
        m_document.SetPathName(path, true);
    View().UpdateCommands();
    return opened;
}
