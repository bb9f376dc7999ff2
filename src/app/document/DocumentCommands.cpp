/*
 * Carries out the File menu's commands, which RegisterDocumentCommands binds to their ids. The
 * handlers keep only the frame and fetch the document, application, file chooser and print window
 * from it on each call. Opening a file is the longest path: save question, choice of file,
 * emptying of the document, the application's open, and last the decision whether the document
 * keeps the path. Printing branches on the frame's view mode.
 */
#include "app/document/DocumentCommands.h"

#include "app/application/AppServices.h"
#include "app/application/Morvex3App.h"
#include "app/document/AsciiExportCommand.h"
#include "app/document/FileOpenCommand.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/printing/GroupPrinter.h"
#include "app/printing/GroupPrinterWindow.h"
#include "app/service/SerialScriptGenerator.h"
#include "common/FileChooser.h"
#include "common/Host.h"
#include "common/ProgressLogDlg.h"
#include "model/Device.h"
#include "platform/Profile.h"

#include <QFileInfo>

namespace {

constexpr const char* kExportFailedText = "The ASCII file could not be written.";
constexpr const char* kExportCaption = "Export to ASCII";

} // namespace

void RegisterDocumentCommands(CFrameCommandHandlers& handlers, CDocumentCommands& commands)
{
    using namespace FrameCmd;
    // The lambdas copy this bare pointer, so the commands object must live as long as the handlers
    // can be called.
    CDocumentCommands* c = &commands;
    // One handler serves the whole range: the id less kFileMru1 is the place in the list, so
    // kFileMru1 + 2 opens entry 2. The second lambda tells whether the range is available.
    handlers.RegisterRange(
        kFileMru1, kFileMruLast, [c](uint32_t id) { c->OnOpenRecentFile(static_cast<int>(id - kFileMru1)); },
        [c] { return c->CanOpenRecentFile(); });
    handlers.Register(kFileNew, [c] { c->OnFileNew(); });
    handlers.Register(kFileOpen, [c] { c->OnFileOpen(); });
    handlers.Register(kFileClose, [c] { c->OnCloseDocument(); });
    handlers.Register(kFileSave, [c] { c->OnFileSave(); });
    handlers.Register(kFileSaveAs, [c] { c->OnFileSaveAs(); });
    handlers.Register(kExportAscii, [c] { c->OnExportAscii(); });
    handlers.Register(kGenerateScript, [c] { c->OnGenerateScript(); });
    handlers.Register(kPrintAllGroups, [c] { c->OnPrintAllGroups(); });
    handlers.Register(kPrintSelectedGroups, [c] { c->OnPrintSelectedGroups(); });
    handlers.Register(kFilePrint, [c] { c->OnFilePrint(); });
    handlers.Register(kFilePrintPreview, [c] { c->OnFilePrintPreview(); });
    handlers.Register(kFilePrintSetup, [c] { c->OnFilePrintSetup(); });
}

void CDocumentCommands::OnFileNew()
{
    IAppServices* services = m_frame.AppServices();
    // The question comes before FileNew because CDocumentServices::FileNew runs its one-time frame
    // creation ahead of its own save question; a refusal here stops both.
    if (services != nullptr && services->SaveModified())
        services->FileNew();
}

void CDocumentCommands::OnCloseDocument()
{
    m_frame.CloseDocument();
}

void CDocumentCommands::OnFileOpen()
{
    CMorvex3Doc& document = m_frame.Document();
    // A refusal must end the command here, since EmptyDocumentForOpen further down discards the
    // edits.
    if (!document.SaveModified())
        return;
    QString path;
    if (IFileChooser* chooser = m_frame.FileChooser()) {
        if (const std::optional<QString> chosen = chooser->ChooseFile(CFileOpenCommand::OpenRequest()))
            path = *chosen;
    } else {
        // Without a file chooser the view asks for the file; an empty path from either way means
        // that nothing was chosen.
        path = QString::fromStdString(m_frame.View().ChooseFileToOpen());
    }
    CMorvex3App* app = m_frame.App();
    // Tested before the document is emptied, so a cancelled choice leaves the present document as
    // it was.
    if (path.isEmpty() || app == nullptr)
        return;
    m_frame.EmptyDocumentForOpen();
    // The application tells a document shown from one that is none (a job run, a refusal); a
    // settings file that failed to read leaves the document empty.
    const bool shown = app->OpenDocumentFile(path);
    const bool opened = shown && !document.IsEmpty();
    // Only a settings document that opened is saved over later; a log, a script or a failed
    // open leaves the document without a path.
    if (CFileOpenCommand::TakesDocumentPath(path, opened)) {
        document.SetPathName(path, false);
    } else {
        // The path can already have been set while the file was being opened, as
        // OpenSettingsDocument does; it is taken back only if it is this very file.
        if (document.GetPathName() == path)
            document.SetPathName(QString(), false);
        // Passing true asks about the kind alone. A shown "a.log" gives false, so "a.log" becomes
        // the shown name; an "a.zf2" that failed to read gives true and sets none.
        if (shown && !CFileOpenCommand::TakesDocumentPath(path, true))
            m_frame.SetShownFileName(QFileInfo(path).fileName());
    }
    m_frame.View().UpdateCommands();
}

void CDocumentCommands::OnFileSave()
{
    m_frame.Document().OnFileSave();
    m_frame.View().UpdateCommands();
}

void CDocumentCommands::OnFileSaveAs()
{
    m_frame.Document().OnFileSaveAs();
    m_frame.View().UpdateCommands();
}

// --- Export and script -----------------------------------------------------------------------------

void CDocumentCommands::OnExportAscii()
{
    IFileChooser* chooser = m_frame.FileChooser();
    // An empty document has nothing to report, so the save dialog is not even opened.
    if (chooser == nullptr || m_frame.Document().IsEmpty())
        return;
    // Only a failed write is told to the user; a cancelled dialog and a written file both end
    // without a message.
    if (CAsciiExportCommand::Run(*chooser, m_frame.Document().Device()) == CAsciiExportCommand::Outcome::WriteFailed)
        IHost::Current().ShowSystemMessage(kExportFailedText, kExportCaption, SystemIcon::Warning);
}

void CDocumentCommands::OnGenerateScript()
{
    IFileChooser* chooser = m_frame.FileChooser();
    if (chooser == nullptr)
        return;
    CMorvex3Doc& document = m_frame.Document();
    // An empty document does not end the command: the generator gets a null device, and its
    // outcome reaches the status bar like any other.
    CDevice* device = document.IsEmpty() ? nullptr : &document.Device();
    CMorvex3App* app = m_frame.App();
    // Without an application the current profile stands in for the application's own.
    platform::CProfile* profile = app != nullptr ? app->Profile() : platform::CProfile::Current();
    CProgressLogDlg progress;
    CSerialScriptGenerator generator(device, document.GetPathName(), *chooser, progress, profile, m_frame.Language());
    const CSerialScriptGenerator::Outcome outcome = generator.GenerateSerialScript(1);
    // The progress window is destroyed only if the generator created it, as a run can end before
    // that.
    if (progress.IsCreated())
        progress.DestroyWindow();
    m_frame.View().SetStatusText(CSerialScriptGenerator::StatusText(outcome));
    m_frame.View().RepaintParamView();
}

// --- Printing --------------------------------------------------------------------------------------

void CDocumentCommands::PrintGroups(bool all)
{
    IGroupPrinterWindow* window = m_frame.PrintWindow();
    // Both group commands come through here, so this one test covers a missing print window and a
    // document without a model.
    if (window == nullptr || !m_frame.DocumentHasModel())
        return;
    // This function owns the job and the printer only refers to it. Being declared first, the job
    // is destroyed after the printer.
    const std::unique_ptr<IGroupPrintJob> job = window->CreateGroupPrintJob();
    CGroupPrinter printer(m_frame, *job, window->DocumentTitle());
    if (all)
        printer.PrintAllGroups();
    else
        printer.PrintSelectedGroups();
}

void CDocumentCommands::OnFilePrint()
{
    // A record view with no record printer set falls through to the test below, which wants the
    // parameter view, so nothing is printed.
    if (m_frame.ViewMode() == CMainFrame::kViewRecord && m_frame.RecordPrinter()) {
        // The first pair of parentheses fetches the stored callable, the second runs it.
        m_frame.RecordPrinter()();
        return;
    }
    IGroupPrinterWindow* window = m_frame.PrintWindow();
    if (m_frame.ViewMode() == CMainFrame::kViewParameters && window != nullptr && m_frame.DocumentHasModel())
        window->PrintActiveView();
}

void CDocumentCommands::OnFilePrintPreview()
{
    // The same choice as in OnFilePrint, with the previewer in place of the printer; a change to
    // one usually belongs in the other.
    if (m_frame.ViewMode() == CMainFrame::kViewRecord && m_frame.RecordPreviewer()) {
        m_frame.RecordPreviewer()();
        return;
    }
    IGroupPrinterWindow* window = m_frame.PrintWindow();
    if (m_frame.ViewMode() == CMainFrame::kViewParameters && window != nullptr && m_frame.DocumentHasModel())
        window->PreviewActiveView();
}

void CDocumentCommands::OnPrintAllGroups()
{
    PrintGroups(true);
}

void CDocumentCommands::OnPrintSelectedGroups()
{
    PrintGroups(false);
}

void CDocumentCommands::OnFilePrintSetup()
{
    m_frame.View().RunPrintSetup();
}

bool CDocumentCommands::CanOpenRecentFile() const
{
    // Registered beside the recent-file handler, this is where the application is tested for null;
    // OnOpenRecentFile relies on it.
    return m_frame.App() != nullptr && !m_frame.IsBusy();
}

void CDocumentCommands::OnOpenRecentFile(int index)
{
    CMorvex3App* app = m_frame.App();
    const QStringList& entries = app->RecentFiles().Entries();
    // The menu's id range can be longer than the list: with 3 entries, index 2 opens the last one
    // and index 3 does nothing.
    if (index >= 0 && index < entries.size())
        app->OpenDocumentFile(entries[index]);
}
