/*
 * Turns the application object's requests into calls on the settings document and, for the
 * connection and the window, on the frame services. A settings document is read from the open file
 * with progress shown, an old archive from bytes held in memory. Both paths set the document's
 * path and link the device model only after a successful read. The DocumentResult tells the caller
 * whether a document opened, was left empty or is none.
 */
#include "app/document/DocumentServices.h"

#include "app/document/Morvex3Doc.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/ProgressLogDlg.h"
#include "common/QtText.h"
#include "shell/ArchiveReader.h"
#include "shell/FrameServices.h"
#include "shell/SettingsTextFile.h"

#include <QFile>

#include <utility>

namespace {

shell::IFrameServices& Frame()
{
    return shell::IFrameServices::Current();
}

} // namespace

CDocumentServices::CDocumentServices(CMorvex3Doc& document, std::function<bool()> namesSettingsFile)
    : m_document(document), m_namesSettingsFile(std::move(namesSettingsFile))
{
}

bool CDocumentServices::FileNew()
{
    // exchange empties the member before the callable runs, so it runs once even if it leads back
    // into FileNew.
    if (m_createFrame)
        std::exchange(m_createFrame, {})();
    return m_document.SaveModified() && m_document.OnNewDocument();
}

bool CDocumentServices::IsConnected() const
{
    return Frame().IsConnected();
}

void CDocumentServices::Disconnect()
{
    Frame().DisconnectDevice();
}

bool CDocumentServices::SaveModified()
{
    return m_document.SaveModified();
}

DocumentResult CDocumentServices::OpenSettingsDocument(const QString& path)
{
    CProgressLogDlg progress;
    progress.Create();
    progress.SetOperation(CMorvex3Doc::kOpeningOperation);
    progress.SetRange(0, 1);
    progress.SetStep(1);
    m_document.OnNewDocument();
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    bool read = false;
    // A file below the shortest length never reaches the reader; AfterFailedRead repeats the size
    // test to know that no message has been given yet.
    if (opened && file.size() >= CMorvex3Doc::kShortestDocument) {
        CSettingsTextFile text(file);
        read = m_document.ReadSettingsDocument(text, &progress);
    }
    progress.DestroyWindow();
    if (!read)
        return AfterFailedRead(path, opened);
    // The path is set before the frame is told, because CMainFrame::DocumentOpened adds the
    // document's path to the recent files.
    m_document.SetPathName(path);
    m_document.Device().LinkDeviceModel();
    m_document.Device().UpdateIpAddress();
    Frame().DocumentOpened();
    return DocumentResult::Opened;
}

DocumentResult CDocumentServices::AfterFailedRead(const QString& path, bool opened)
{
    if (m_document.AreViewsUninitialised()) {
        // Unless the command line names a settings file, the mark is dropped here, which also
        // rules out the device read below. With one named, the mark stays.
        if (!m_namesSettingsFile || !m_namesSettingsFile())
            m_document.SetViewsUninitialised(false);
        // A file that is not there yet is to be made from the connected device.
        if (!opened && m_document.AreViewsUninitialised() && Frame().ReadDeviceToFile(QStringToUtf16(path)))
            return DocumentResult::NoDocument;
    }
    // The reader tells of a file it could not use; one it could not even open is told here, and
    // the model held before goes as it would have for a file read in vain.
    if (!opened || QFile(path).size() < CMorvex3Doc::kShortestDocument) {
        IHost::Current().AskMessage(kMsgCannotOpenFile, 0, {});
        if (!m_document.IsEmpty())
            m_document.ClearDocument();
    }
    return DocumentResult::LeftEmpty;
}

DocumentResult CDocumentServices::OpenOtherDocument(const QString& path)
{
    QFile file(path);
    // The size is checked before readAll takes the whole file into memory; a file over the limit
    // gets the same message as one that cannot be opened.
    if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(CSettingsTextFile::kMaxFileSize)) {
        IHost::Current().AskMessage(kMsgCannotOpenFile, 0, {});
        return DocumentResult::NoDocument;
    }
    const QByteArray bytes = file.readAll();
    // The length is passed along with the pointer, so a zero byte in the file does not cut the
    // copy short.
    CArchiveReader archive(std::string(bytes.constData(), std::size_t(bytes.size())));
    if (!m_document.Serialize(archive))
        return DocumentResult::NoDocument;
    m_document.SetPathName(path);
    m_document.Device().FoldIndexedItems();
    m_document.Device().LinkDeviceModel();
    return DocumentResult::Opened;
}

bool CDocumentServices::OpenRecordFilePair(const QString& path)
{
    CProgressLogDlg progress;
    return m_document.OpenRecordFilePair(path, &progress);
}
