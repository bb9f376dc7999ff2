// CMainFrame: the document read again from the device (Read all settings, the command line's read
// into a file).

#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"

void CMainFrame::OnReadAllSettings()
{
    QString boundPath;
    if (!m_document.IsEmpty()) {
        if (m_document.HasFileName())
            boundPath = m_document.GetPathName();
        OnCloseDocument();
    }
    if (m_document.IsEmpty()) {
        OnConnectDevice();
        if (m_document.IsEmpty())
            return;
    }
    // The new reading belongs to the file the old one came from, but is not in it yet.
    if (!boundPath.isEmpty()) {
        m_document.SetPathName(boundPath);
        m_document.SetSavedAndUntitled(false);
    }
}

bool CMainFrame::ReadDeviceToFile(const std::u16string& path)
{
    if (path.empty() || !m_document.IsEmpty())
        return false;
    if (ConnectDevice(false, true)) {
        m_document.SetPathName(QString::fromStdU16String(path));
        // Bound to the named file, so that Save writes there without asking for a name.
        m_document.SetSavedAndUntitled(false);
        m_document.OnFileSave();
        DisconnectDevice();
    }
    return true;
}
