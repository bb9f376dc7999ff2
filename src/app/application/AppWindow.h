#pragma once
// The main window as the application object needs it at start-up and shut-down: showing it where
// the ".pos" file put it, reading its placement back, taking dropped files, and asking the user
// before a file from outside runs a job on the device.

#include "app/document/FileKind.h"
#include "app/application/WindowPlacement.h"

#include <QString>

#include <functional>
#include <optional>

class IAppWindow {
public:
    virtual ~IAppWindow() = default;

    virtual bool IsVisible() const = 0;
    // Shows the window as the record says, as far as the platform allows; false when the record
    // cannot be used (the caller then shows it maximised).
    virtual bool ShowPlaced(const WindowPlacement& placement) = 0;
    virtual void ShowMaximized() = 0;
    // The placement now (also once the window has closed); nothing when there is no window.
    virtual std::optional<WindowPlacement> Placement() const = 0;
    // Every file dropped on the window goes to `open`.
    virtual void AcceptDroppedFiles(std::function<void(const QString&)> open) = 0;
    // Asks whether a script, firmware or language file given from outside may run on the device.
    virtual bool ConfirmDeviceJob(FileKind kind, const QString& path) = 0;
};
