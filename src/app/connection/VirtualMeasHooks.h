#pragma once
// The virtual measurement pane woken at the end of a connect, stopped before a boot and while
// disconnecting. The worker serves it (CCommThread) through the pane the document keeps.

class CComPort;
class CMainFrame;
class CMorvex3Doc;
class CProgressLogDlg;
class IVirtualMeasPane;

class CVirtualMeasHooks {
public:
    explicit CVirtualMeasHooks(CMainFrame& frame) : m_frame(frame) {}

    // The pane of the parameter row's third column; none until one is installed (owned by the caller).
    void SetVirtualMeasPane(IVirtualMeasPane* pane) { m_virtualMeas = pane; }
    // The pane when the document's device has its player and the access level is the
    // configurator's or above; none otherwise.
    IVirtualMeasPane* GetVirtualMeasPane(const CMorvex3Doc* document) const;
    // The document keeps the pane above; one there is handed the worker's event and the progress
    // window and fits its width.
    void HookVirtualMeas(CMorvex3Doc& document);
    // A running virtual measurement stopped (before a boot), then hooked again.
    void StopVirtualMeas(CComPort* port, CProgressLogDlg* progress);
    // Disconnecting: the pane of a device that has the player is stopped and told.
    void DisconnectVirtualMeas(CComPort* port);

private:
    CMainFrame& m_frame;
    IVirtualMeasPane* m_virtualMeas = nullptr;
};
