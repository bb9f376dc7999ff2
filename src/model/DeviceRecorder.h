#pragma once
// The disturbance-record holder of a device, as far as the device model knows it. The record
// subsystem's holder derives from this and is handed to the device (CDevice::SetRecorder); until
// then a device has none.

class IDeviceRecorder {
public:
    IDeviceRecorder() = default;
    IDeviceRecorder(const IDeviceRecorder&) = delete;
    IDeviceRecorder& operator=(const IDeviceRecorder&) = delete;
    virtual ~IDeviceRecorder() = default;

    // A record is loaded (the caption pane and the print commands ask).
    virtual bool IsLoaded() const = 0;
};
