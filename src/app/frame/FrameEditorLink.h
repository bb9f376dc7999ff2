#pragma once
// The in-place editor's view of the frame: the port of the current connection, whether there is
// one, the status bar's first pane and the caption pane, all the frame's own.

#include "app/view/ParamViewEditorFrame.h"

class CMainFrame;

class CFrameEditorLink : public IParamViewEditorFrame {
public:
    explicit CFrameEditorLink(CMainFrame& frame) : m_frame(frame) {}

    CComPort* SelectActivePort() override;
    bool IsConnected() const override;
    void SetStatusText(const std::u16string& text) override;
    void RepaintCaption() override;

private:
    CMainFrame& m_frame;
};
