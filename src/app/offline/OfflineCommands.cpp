/*
 * Binds File/Create and carries it out: the save question, the dialog, a temporary document
 * written and opened through the application, and the result turned into an untitled one. The
 * steps that can call the command off come before the current document is emptied.
 */
#include "app/offline/OfflineCommands.h"

#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "shell/ComThreadMailbox.h"
#include "xrio/CreateConfigDlg.h"

#include <QFile>

namespace {

constexpr const char* kUntitledName = "Untitled";

} // namespace

void RegisterOfflineCommands(CFrameCommandHandlers& handlers, COfflineCommands& commands)
{
    // The handler keeps this pointer, so the commands object must outlive the registration.
    COfflineCommands* c = &commands;
    handlers.Register(FrameCmd::kFileCreate, [c] { c->OnFileCreate(); });
}

void COfflineCommands::OnFileCreate()
{
    CMorvex3Doc& document = m_frame.Document();
    if (!document.SaveModified())
        return;
    CCreateConfigDlg dialog;
    if (dialog.DoModal() != CDialogModel::kIdOk)
        return;
    CMorvex3App* app = m_frame.App();
    if (app == nullptr)
        return;
    // Past this point the old document is gone; the returns above leave it in place.
    m_frame.EmptyDocumentForOpen();
    const QString path = dialog.WriteTempDocument();
    const bool opened = app->OpenDocumentFile(path) && !document.IsEmpty();
    if (opened) {
        document.SetPathName(QString::fromLatin1(kUntitledName), false);
        document.SetUntitled();
        document.SetModifiedFlag(true);
    }
    // The temporary file is gone once read; the recent files must not offer it.
    if (!path.isEmpty()) {
        QFile::remove(path);
        // indexOf gives -1 for a path that was not listed, and then there is nothing to remove.
        const int index = static_cast<int>(app->RecentFiles().Entries().indexOf(path));
        if (index >= 0)
            app->RecentFiles().Remove(index);
    }
    shell::Mailbox().BootPending = false;
    shell::Mailbox().RebootNeeded = false;
    m_frame.View().UpdateCommands();
}
