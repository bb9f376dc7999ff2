#pragma once
// The font converter command (Tools/Font converter): runs the dialog that writes device font
// files; it needs no port and keeps nothing afterwards.

class CFrameCommandHandlers;
class CMainFrame;

class CFontConverterCommands {
public:
    // The frame is not needed: the dialog opens over the active window.
    explicit CFontConverterCommands(CMainFrame& /*frame*/) {}

    void OnFontConverter();
};

void RegisterFontConverterCommands(CFrameCommandHandlers& handlers, CFontConverterCommands& commands);
