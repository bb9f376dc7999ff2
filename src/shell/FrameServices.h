#pragma once
// What the device model and the settings document ask of the main frame: to bring the main window
// up to date during a long read, the device of the document whose parameter pane is active, the
// port in use, the group list's folder and the document's title; the connection, the view mode
// and the views as far as the document changes them. The application implements this and installs it
// at start-up; headless runs and tests keep the default, which has no window, no active document
// and no port.

#include <string>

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

    // What the settings document asks of the frame. Without a frame nothing is connected or busy,
    // and there is no view to switch or empty.
    virtual bool IsConnected() const { return false; }
    // True while a long operation runs (a connection being made).
    virtual bool IsBusy() const { return false; }
    // Disconnects from the device (the worker stopped, the port closed).
    virtual void DisconnectDevice() {}
    // The group list and the parameter view show nothing.
    virtual void EmptyDocumentViews() {}
    // The parameter row, or the record row, is shown.
    virtual void ShowParameterView() {}
    virtual void ShowRecordView() {}
    // The question whether the record read from the device may be dropped; false when the user
    // cancels.
    virtual bool PromptSaveRecord(bool /*withCancel*/) { return true; }
    // A settings document was opened into the document: the views, the folder buttons, the menu's
    // checks, the status bar, the network address and the plugins follow it.
    virtual void DocumentOpened() {}
    // The command line's request to make a settings document of the connected device at `path`
    // (connect, save, disconnect); true when it was tried.
    virtual bool ReadDeviceToFile(const std::u16string& /*path*/) { return false; }
};

class CNoFrame : public IFrameServices {
public:
    void UpdateMainWindow() override {}
    CDevice* ActiveDevice() override { return nullptr; }
};

} // namespace shell
