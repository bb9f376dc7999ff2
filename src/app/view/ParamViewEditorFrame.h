#pragma once
// What the in-place editor needs of the frame window: the port of the current connection, whether
// there is one, the status bar's first pane and the caption pane. The frame implements it; until
// it does, and in headless runs, the default has no port and no connection and shows nothing.

#include <string>

class CComPort;

class IParamViewEditorFrame {
public:
    virtual ~IParamViewEditorFrame() = default;

    // The port the current connection goes through; null when there is none.
    virtual CComPort* SelectActivePort() = 0;
    virtual bool IsConnected() const = 0;
    // The text of status-bar pane 0.
    virtual void SetStatusText(const std::u16string& text) = 0;
    // The caption pane shows the device's location and name again.
    virtual void RepaintCaption() = 0;
};

class CNoEditorFrame : public IParamViewEditorFrame {
public:
    CComPort* SelectActivePort() override { return nullptr; }
    bool IsConnected() const override { return false; }
    void SetStatusText(const std::u16string&) override {}
    void RepaintCaption() override {}
};
