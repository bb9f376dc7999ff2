#pragma once
// The program options that the device model reads while it reads a relay (section "Settings" of
// the profile). The application implements this over its options and installs it at start-up;
// until then, and in tests, the defaults below answer, and a test may change them.

namespace shell {

class IProgramOptions {
public:
    virtual ~IProgramOptions() = default;

    // "InitReadFaultLogs": the first reading of a group also reads the fault-log items whole.
    virtual bool InitReadFaultLogs() const = 0;
    // "InitReadEvents": the first reading of a group also reads the event items whole.
    virtual bool InitReadEvents() const = 0;
    // "RefreshFaultLogs": a refresh of a group also reads its fault-log items.
    virtual bool RefreshFaultLogs() const = 0;
};

// The options' own defaults (all on), each open to change.
class CProgramOptionDefaults : public IProgramOptions {
public:
    bool initReadFaultLogs = true;
    bool initReadEvents = true;
    bool refreshFaultLogs = true;

    bool InitReadFaultLogs() const override { return initReadFaultLogs; }
    bool InitReadEvents() const override { return initReadEvents; }
    bool RefreshFaultLogs() const override { return refreshFaultLogs; }
};

// The options in use; never null (the defaults until others are installed).
const IProgramOptions& ProgramOptions();
// Installs the options (null: back to the defaults). The caller keeps them alive while installed.
void SetProgramOptions(const IProgramOptions* options);

} // namespace shell
