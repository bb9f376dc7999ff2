#pragma once
// What the frame and the worker ask of the virtual measurement pane (the third column of the
// parameter row), through which the user drives the relay's signal player. The frame holds none
// until one is installed; its hooks then do nothing.

class CComPort;
class CDevice;
class CProgressLogDlg;
namespace platform {
class CEvent;
}

class IVirtualMeasPane {
public:
    virtual ~IVirtualMeasPane() = default;

    // Whether the device's model has the player the pane plays into.
    virtual bool SupportsDevice(const CDevice& device) const = 0;
    // Keeps the worker's event and the frame's progress window; offers its check box or, when
    // that is ticked already, starts again and signals the event.
    virtual void Enable(platform::CEvent& event, CProgressLogDlg* progress) = 0;
    // Narrow while off, wider while on.
    virtual void FitPaneWidth() = 0;
    virtual bool IsEnabled() const = 0;
    // With a port the player stops at once; without one the stop is left to the worker.
    virtual void Stop(CComPort* port, CProgressLogDlg* progress) = 0;
    // Stops, offers nothing more and forgets the slots' states.
    virtual void OnDisconnect() = 0;
    // On the worker, which holds the port lock: the pane's pending requests to the relay.
    virtual void ServiceDevice(CComPort& port, CProgressLogDlg* progress) = 0;
};
