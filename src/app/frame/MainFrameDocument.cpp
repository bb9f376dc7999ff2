// CMainFrame: the document in the window — what the settings document asks of the frame when it
// opens, empties or is renamed, and the frame's share of closing and opening a file.

#include "app/frame/MainFrame.h"

#include "common/FileChooser.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/plugins/PluginDriver.h"
#include "model/Device.h"
#include "model/ParamGroup.h"

#include <QFileInfo>

namespace {

constexpr const char* kUntitled = "Untitled";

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

// --- Closing and opening ---------------------------------------------------------------------------------

void CMainFrame::CloseDocument()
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
    UpdatePlugins();
    View().RepaintGroupList();
    View().RepaintCaption();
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
