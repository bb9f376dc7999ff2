// The frame's file commands, the ASCII export, the script generation and the group shortcuts,
// and what the settings document asks of the frame when it opens, empties or is renamed.

#include "app/frame/MainFrame.h"

#include "app/application/AppServices.h"
#include "app/document/AsciiExportCommand.h"
#include "common/FileChooser.h"
#include "app/document/FileOpenCommand.h"
#include "app/view/GroupShortcuts.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/plugins/PluginDriver.h"
#include "app/service/SerialScriptGenerator.h"
#include "common/Host.h"
#include "common/ProgressLogDlg.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "platform/Profile.h"

#include <QFileInfo>

namespace {

constexpr const char* kUntitled = "Untitled";
constexpr const char* kExportFailedText = "The ASCII file could not be written.";
constexpr const char* kExportCaption = "Export to ASCII";

} // namespace

void CMainFrame::SetFileChooser(IFileChooser* chooser)
{
    m_chooser = chooser;
    if (chooser == nullptr) {
        m_document.SetSaveFileChooser({});
        m_document.SetRecentFileSink({});
        return;
    }
    m_document.SetSaveFileChooser([chooser](const QString& proposed) {
        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::Save;
        request.initialName = proposed;
        request.defaultExtension = QStringLiteral("zf2");
        request.filters = {{QStringLiteral("Document Files (*.zf2)"), QStringLiteral("*.zf2")},
                           {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}};
        request.overwritePrompt = true;
        return chooser->ChooseFile(request);
    });
    m_document.SetRecentFileSink([this](const QString& path) {
        if (m_app != nullptr)
            m_app->RecentFiles().Add(path);
    });
}

QString CMainFrame::DocumentTitle() const
{
    const QString& path = m_document.GetPathName();
    if (!path.isEmpty())
        return QFileInfo(path).fileName();
    return m_shownFileName.isEmpty() ? QString::fromLatin1(kUntitled) : m_shownFileName;
}

// --- The document in the window --------------------------------------------------------------------

void CMainFrame::ShowParameterView()
{
    m_viewMode = kViewParameters;
    View().ShowViewMode(m_viewMode);
    if (!DocumentHasModel())
        return;
    // A document just read has no current group yet: its first group is shown.
    if (GetCurrentGroup() == nullptr)
        m_document.SetCurrentGroup(1);
    if (!m_groupListFilled)
        m_groupList.FillGroupList(m_document.Device().GetShowOnlySelGrp());
    m_groupList.SelectGroup(m_document.CurrentGroup(), false);
    View().RepaintGroupList();
    View().RepaintParamView();
    View().RepaintCaption();
}

void CMainFrame::EmptyDocumentViews()
{
    m_shownFileName.clear();
    View().EndParamEdit();
    m_groupList.ClearList();
    View().RepaintParamView();
    View().RepaintCaption();
}

void CMainFrame::DocumentOpened()
{
    m_shownFileName.clear();
    // Another document's list may still stand when the views were not emptied in between.
    m_groupList.ClearList();
    ShowParameterView();
    EnableFolderButtons(FolderViewFlags(2) != 0);
    if (m_app != nullptr && !m_document.GetPathName().isEmpty())
        m_app->RecentFiles().Add(m_document.GetPathName());
    View().UpdateCommands();
}

void CMainFrame::MarkDocumentUntitled(CDevice& device)
{
    if (&device != &m_document.Device())
        return;
    m_document.SetUntitled();
    View().UpdateCommands();
}

// --- File commands ---------------------------------------------------------------------------------

void CMainFrame::OnCloseDocument()
{
    // The edits would be lost without the question; Cancel keeps the document.
    if (!m_document.SaveModified())
        return;
    View().EndParamEdit();
    m_document.ClearDocument();
    m_document.OnNewDocument();
    m_shownFileName.clear();
    OnFileClose();
    m_document.Device().SetFolderView(false);
    // The empty document releases the plugins.
    if (m_plugins != nullptr)
        m_plugins->UpdatePlugins(m_pluginServices);
    View().RepaintGroupList();
    View().RepaintCaption();
    View().UpdateCommands();
}

void CMainFrame::OnFileOpen()
{
    if (!m_document.SaveModified())
        return;
    QString path;
    if (m_chooser != nullptr) {
        if (const std::optional<QString> chosen = m_chooser->ChooseFile(CFileOpenCommand::OpenRequest()))
            path = *chosen;
    } else {
        path = QString::fromStdString(View().ChooseFileToOpen());
    }
    if (path.isEmpty() || m_app == nullptr)
        return;
    EmptyDocumentForOpen();
    // The application tells a document shown from one that is none (a job run, a refusal); a
    // settings file that failed to read leaves the document empty.
    const bool shown = m_app->OpenDocumentFile(path);
    const bool opened = shown && !m_document.IsEmpty();
    // Only a settings document that opened is saved over later; a log, a script or a failed
    // open leaves the document without a path.
    if (CFileOpenCommand::TakesDocumentPath(path, opened)) {
        m_document.SetPathName(path, false);
    } else {
        if (m_document.GetPathName() == path)
            m_document.SetPathName(QString(), false);
        if (shown && !CFileOpenCommand::TakesDocumentPath(path, true))
            m_shownFileName = QFileInfo(path).fileName();
    }
    View().UpdateCommands();
}

void CMainFrame::EmptyDocumentForOpen()
{
    // An in-place editor still points into the groups that the clearing frees.
    View().EndParamEdit();
    m_document.ClearDocument();
    OnFileClose();
    m_document.OnNewDocument();
}

void CMainFrame::OnFileSave()
{
    m_document.OnFileSave();
    View().UpdateCommands();
}

void CMainFrame::OnFileSaveAs()
{
    m_document.OnFileSaveAs();
    View().UpdateCommands();
}

// --- Export and script -----------------------------------------------------------------------------

void CMainFrame::OnExportAscii()
{
    if (m_chooser == nullptr || m_document.IsEmpty())
        return;
    if (CAsciiExportCommand::Run(*m_chooser, m_document.Device()) == CAsciiExportCommand::Outcome::WriteFailed)
        IHost::Current().ShowSystemMessage(kExportFailedText, kExportCaption, SystemIcon::Warning);
}

void CMainFrame::OnGenerateScript()
{
    if (m_chooser == nullptr)
        return;
    CDevice* device = m_document.IsEmpty() ? nullptr : &m_document.Device();
    platform::CProfile* profile = m_app != nullptr ? m_app->Profile() : platform::CProfile::Current();
    CProgressLogDlg progress;
    CSerialScriptGenerator generator(device, m_document.GetPathName(), *m_chooser, progress, profile, m_language);
    const CSerialScriptGenerator::Outcome outcome = generator.GenerateSerialScript(1);
    if (progress.IsCreated())
        progress.DestroyWindow();
    View().SetStatusText(CSerialScriptGenerator::StatusText(outcome));
    View().RepaintParamView();
}

// --- Group shortcuts -------------------------------------------------------------------------------

void CMainFrame::ShowGroupsInFolder(const std::vector<CParamGroup*>& groups, int folder)
{
    const CDevice& device = m_document.Device();
    for (const CParamGroup* wanted : groups) {
        for (int index = 1; index < device.GetGroupCount(); ++index) {
            if (device.GetGroup(index) != wanted)
                continue;
            SelectGroupFolder(folder);
            m_groupList.SelectGroup(index, false);
            m_document.SetCurrentGroup(index);
            View().RepaintParamView();
            break;
        }
    }
    View().RepaintGroupList();
    View().RepaintCaption();
}

void CMainFrame::OnShowOutputMatrix()
{
    ShowGroupsInFolder(CGroupShortcuts::OutputMatrixGroups(m_document.Device()), CGroupShortcuts::kOutputMatrixFolder);
}

void CMainFrame::OnShowPhasorDiagram()
{
    ShowGroupsInFolder(CGroupShortcuts::PhasorGroups(m_document.Device()), CGroupShortcuts::kPhasorFolder);
}
