/*
 * Runs the font converter as a modal dialog and binds it to its frame command; the handler keeps a
 * pointer, so the commands object must outlive it.
 */
#include "app/service/FontConverterCommands.h"

#include "app/frame/FrameCommands.h"
#include "loader/FontConverterDlg.h"

void CFontConverterCommands::OnFontConverter()
{
    CFontConverterDlg dialog;
    dialog.DoModal();
}

void RegisterFontConverterCommands(CFrameCommandHandlers& handlers, CFontConverterCommands& commands)
{
    CFontConverterCommands* c = &commands;
    handlers.Register(FrameCmd::kFontConverter, [c] { c->OnFontConverter(); });
}
