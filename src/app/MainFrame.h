#pragma once
// The main frame's logic, headless: the state flags every command consults, the connection to the
// one device, the worker thread, the timers and the command handlers. The window
// (app/ui/MainFrameWindow) shows it and binds its commands; it reaches its window only through
// IFrameView. Its concerns live in files of their own (MainFrameConnect.cpp, MainFrameCommands.cpp,
// MainFrameTimers.cpp, ...).

#include "app/FrameView.h"

class CMorvex3Doc;

class CMainFrame {
public:
    // View modes.
    static constexpr int kViewParameters = 0;
    static constexpr int kViewRecord = 1;

    explicit CMainFrame(CMorvex3Doc& document);
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    CMorvex3Doc& Document() { return m_document; }

    // The window; the silent one until a window attaches itself.
    IFrameView& View() { return *m_view; }
    void SetView(IFrameView* view) { m_view = view != nullptr ? view : &m_noView; }

    bool IsConnected() const { return m_connected; }
    bool IsBusy() const { return m_busy; }
    bool IsDisconnecting() const { return m_disconnecting; }
    int ViewMode() const { return m_viewMode; }
    // 1 Finnish, anything else English.
    int Language() const { return m_language; }

private:
    CMorvex3Doc& m_document;
    CNoFrameView m_noView;
    IFrameView* m_view = &m_noView;

    bool m_connected = false;
    bool m_busy = false;
    bool m_disconnecting = false;
    int m_viewMode = kViewParameters;
    int m_language = 0;
};
