#pragma once
// What the device model asks of the main frame: to bring the main window up to date during a
// long read, the device of the document whose parameter pane is active, the port in use, the
// group list's folder and the document's title. The application implements this and installs it
// at start-up; headless runs and tests keep the default, which has no window, no active document
// and no port.

class CComPort;
class CDevice;

namespace shell {

class IFrameServices {
public:
    // The frame services in use; never null.
    static IFrameServices& Current();
    // Installs them (null: back to the default). The caller keeps them alive while installed.
    static void SetCurrent(IFrameServices* services);

    virtual ~IFrameServices() = default;

    // Lets the main window repaint while a long read runs; may be called from any thread.
    virtual void UpdateMainWindow() = 0;
    // The device of the active parameter pane's document; none without one.
    virtual CDevice* ActiveDevice() = 0;
    // The port the frame uses for the device now; none while there is none.
    virtual CComPort* ActivePort() { return nullptr; }
    // Shows the groups of that folder in the group list, when the list is there and folders apply.
    virtual void SelectGroupFolder(int /*folder*/) {}
    // The document that owns `device` is to be saved under a new name.
    virtual void MarkDocumentUntitled(CDevice& /*device*/) {}
};

class CNoFrame : public IFrameServices {
public:
    void UpdateMainWindow() override {}
    CDevice* ActiveDevice() override { return nullptr; }
};

} // namespace shell
