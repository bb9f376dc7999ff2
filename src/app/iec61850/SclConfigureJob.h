#pragma once
// What Configure with SCD/CID/IID file runs on the locked port: the configurator of the IEC 61850
// subsystem, or in tests a stand-in, so that the frame's steps around it can be checked.

#include <functional>
#include <memory>

class CComPort;
class CSclConfigurator;
class CProgressLogDlg;

class ISclConfigureJob {
public:
    virtual ~ISclConfigureJob() = default;
    virtual void SetPort(CComPort* port, CProgressLogDlg* progress, int language) = 0;
    // True when parameters of the device model were changed; `datasetsWritten` when dynamic
    // datasets went to the relay, which must then be restarted.
    virtual bool Run(bool& datasetsWritten) = 0;

    // The configurator, built when the command starts (it reads the active document's device),
    // asking its file and IED through the dialogs `installDialogs` gives it (none: Cancel).
    static std::unique_ptr<ISclConfigureJob> MakeConfigurator(
        const std::function<void(CSclConfigurator&)>& installDialogs);
};
