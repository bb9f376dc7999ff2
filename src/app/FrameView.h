#pragma once
// What the frame's logic asks of its window. The widget frame implements it; tests implement a
// recording fake; without a window the frame uses the silent default. The frame's logic never
// includes a widget header.

#include <string>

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
};

class CNoFrameView : public IFrameView {
public:
    void SetStatusText(const std::string&) override {}
    void RepaintParamView() override {}
    void RepaintCaption() override {}
    void RepaintGroupList() override {}
    void FillGroupList() override {}
};
