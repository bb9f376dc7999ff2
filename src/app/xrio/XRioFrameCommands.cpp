/*
 * Connects two frame commands to their handlers through lambdas that hold a plain pointer to the
 * commands object, so that object must outlive the registrations; an import repaints the parameter
 * view only if it succeeded, while an export leaves the view alone.
 */
#include "app/xrio/XRioFrameCommands.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "xrio/XRioCommands.h"

void RegisterXRioCommands(CFrameCommandHandlers& handlers, CXRioFrameCommands& commands)
{
    CXRioFrameCommands* c = &commands;
    handlers.Register(FrameCmd::kImportXRio, [c] { c->OnImportXRio(); });
    handlers.Register(FrameCmd::kExportXRio, [c] { c->OnExportXRio(); });
}

void CXRioFrameCommands::OnImportXRio()
{
    IFileChooser* chooser = m_frame.FileChooser();
    // The page shows the imported values at once.
    if (chooser != nullptr && RunXRioImport(*chooser, m_frame.XRioImportDialog()) == XRioCommandOutcome::Succeeded)
        m_frame.View().RepaintParamView();
}

void CXRioFrameCommands::OnExportXRio()
{
    if (IFileChooser* chooser = m_frame.FileChooser())
        RunXRioExport(*chooser, m_frame.XRioExportDialog());
}
