#pragma once
// The program options that the device model reads while it reads a relay (section "Settings" of
// the profile). By default they come from the profile; a test may install options of its own.

#include <string>

namespace shell {

class IModelOptions {
public:
    // The options in use; never null (the profile's until others are installed).
    static const IModelOptions& Current();
    // Installs the options (null: back to the profile's). The caller keeps them alive while installed.
    static void SetCurrent(const IModelOptions* options);

    virtual ~IModelOptions() = default;

    // "InitReadFaultLogs": the first reading of a group also reads the fault-log items whole.
    virtual bool InitReadFaultLogs() const = 0;
    // "InitReadEvents": the first reading of a group also reads the event items whole.
    virtual bool InitReadEvents() const = 0;
    // "RefreshFaultLogs": a refresh of a group also reads its fault-log items.
    virtual bool RefreshFaultLogs() const = 0;
    // "EnableFolderView": the menu is read with the folders of its groups.
    virtual bool FolderViewEnabled() const = 0;
    // "EventsLogEnable" and "EventsLogPath": new events are appended to that file.
    virtual bool EventsLogEnabled() const = 0;
    virtual std::u16string EventsLogPath() const = 0;
};

// Options set by hand, with the profile's defaults.
class CModelOptionValues : public IModelOptions {
public:
    bool initReadFaultLogs = true;
    bool initReadEvents = true;
    bool refreshFaultLogs = true;
    bool folderView = false;
    bool eventsLogEnabled = false;
    std::u16string eventsLogPath;

    bool InitReadFaultLogs() const override { return initReadFaultLogs; }
    bool InitReadEvents() const override { return initReadEvents; }
    bool RefreshFaultLogs() const override { return refreshFaultLogs; }
    bool FolderViewEnabled() const override { return folderView; }
    bool EventsLogEnabled() const override { return eventsLogEnabled; }
    std::u16string EventsLogPath() const override { return eventsLogPath; }
};

} // namespace shell
