#pragma once
// What the frame's logic asks of its window. The widget frame implements it; tests implement a
// recording fake; without a window the frame uses the silent default. The frame's logic never
// includes a widget header.

#include <cstdint>
#include <string>

class CCommSettings;
class CComPort;
class CDeviceSearch;

class IFrameView {
public:
    virtual ~IFrameView() = default;

    // The status bar's text; it stays until replaced.
    virtual void SetStatusText(const std::string& text) = 0;
    // Repaint the parameter pane, the caption pane or the group list.
    virtual void RepaintParamView() = 0;
    virtual void RepaintCaption() = 0;
    virtual void RepaintGroupList() = 0;
    // Refill the group list from the document's device.
    virtual void FillGroupList() = 0;

    // --- Frame window, commands, group list and caption ------------------------------------------
    // The defaults do nothing, for windows and fakes that have no use for them.
    // Show the row of that view mode and its toolbar.
    virtual void ShowViewMode(int /*mode*/) {}
    // Refresh the commands' enabling and check marks.
    virtual void UpdateCommands() {}
    // The parameter pane back to its top and left.
    virtual void ScrollParamViewHome() {}
    // The keyboard focus to the next (1) or previous (-1) pane.
    virtual void ActivatePane(int /*direction*/) {}
    // The window's dialogs: About, the program options, the printer setup, Quick Help.
    virtual void RunAboutDialog() {}
    virtual void RunProgramSettings() {}
    virtual void RunPrintSetup() {}
    virtual void RunQuickHelp() {}
    // A settings file to open; empty when the user cancels.
    virtual std::string ChooseFileToOpen() { return {}; }
    // Close the window (the program's exit).
    virtual void CloseWindow() {}
    // --- end of the frame window's block ---------------------------------------------------------
    // --- What connecting and the worker's reports ask of the window ---
    // Select the group at that position in the group list (the parameter pane follows it).
    virtual void SelectGroup(int /*index*/) {}
    // Repaint the whole main window (menus and toolbars follow a changed write-level cap).
    virtual void RepaintFrame() {}
    // The window's title after a connect or a disconnect.
    virtual void UpdateFrameTitle() {}
    // The wait cursor on or off.
    virtual void SetWaitCursor(bool /*on*/) {}
    // The toolbar's command states after a change of the busy state.
    virtual void UpdateToolbar() {}
    // The record chart drawn again with the frame's record display options.
    virtual void RefreshRecordView() {}
    // The group list and the parameter pane take input again.
    virtual void EnablePanes() {}

    // --- File commands ---------------------------------------------------------------------------
    // An edit open in the parameter pane ends before the document changes under it.
    virtual void EndParamEdit() {}
    // --- end of the file commands' block ---------------------------------------------------------
    // --- What the connection timers and commands ask of the window ---
    // The parameter pane takes a click or an in-place edit, or is drawing.
    virtual bool IsParamViewBusy() const { return false; }
    virtual bool IsParamViewDrawing() const { return false; }
    // The communication settings dialog on the frame's settings.
    virtual void RunCommSettings(CCommSettings& /*settings*/) {}
    // The terminal window on that port, modal; `checked` tells whether the device was checked.
    virtual void RunTerminal(CComPort& /*port*/, bool /*checked*/) {}
    // The TCP/IP connection tester, modal, with the communication settings' time-outs.
    virtual void RunTcpTester(uint32_t /*messageMs*/, uint32_t /*silenceMs*/, uint32_t /*responseMs*/) {}
    // The device search dialog, modal, over a search that knows the settings and the ports.
    virtual void RunSelectDevice(CDeviceSearch& /*search*/) {}
};

class CNoFrameView : public IFrameView {
public:
    void SetStatusText(const std::string&) override {}
    void RepaintParamView() override {}
    void RepaintCaption() override {}
    void RepaintGroupList() override {}
    void FillGroupList() override {}
};

// The window's wait cursor for as long as this lives.
class CWaitCursorScope {
public:
    explicit CWaitCursorScope(IFrameView& view) : m_view(view) { m_view.SetWaitCursor(true); }
    ~CWaitCursorScope() { m_view.SetWaitCursor(false); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    IFrameView& m_view;
};
