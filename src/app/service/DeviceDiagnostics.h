#pragma once
// "Device diagnostics": the relay is restarted, its start-up lines and logged system errors are
// read, and the faults found are repaired — card formats, database block fixes and defaults. Each
// repair that destroys data on the relay is asked for first; No leaves that repair out and the
// others go on. A repair the relay does not carry out ends the repairs, so that no later one
// builds on a failed one. The reinitialisation of the whole database after a database error is
// left out: the value the relay checks before it does that is not known.
//
// Runs on the user-interface thread with the port lock held; the waits pump messages.

#include "app/service/DiagnosticFindings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CComPort;
class CDevice;
class CProgressLogDlg;

class CDeviceDiagnostics {
public:
    // The waits, in milliseconds, as the relay needs them.
    struct Timing {
        uint32_t afterBoot = 13000;       // restart until the start-up lines are read
        uint32_t commErrorPause = 2000;   // a communication error stays in view
        uint32_t noErrorsPause = 2000;
        uint32_t cpuFormat = 10000;       // longest wait for the format's answer
        uint32_t trafoFormat = 15000;
        uint32_t formatPoll = 100;
        uint32_t blockFix = 3000;
        uint32_t defaults = 2000;
        uint32_t deviceBusy = 600000;     // longest wait while the relay writes its E2PROMs
        uint32_t deviceBusyPoll = 2000;
        uint32_t afterDeviceBusy = 3000;
        uint32_t afterReboot = 6000;
        uint32_t shortPause = 200;
        uint32_t notice = 10000;
        uint32_t readyPause = 4000;
    };

    enum class Outcome {
        NoErrors,  // nothing found
        Finished,  // the errors found were told and the repairs asked for were made
        Failed,    // the relay did not answer or refused a step; the window stays open
        Stopped,   // ended by the user or the port's cancel
    };

    static constexpr int kOperation = 5;
    static constexpr const char* kCaption = "Diagnostics";

    // The question before the whole run, which restarts the relay.
    static bool ConfirmReboot();

    CDeviceDiagnostics(CComPort& port, CProgressLogDlg& progress, CDevice& device, const Timing& timing);
    // From the restart on; the progress window is created here.
    Outcome Run();
    const CDiagnosticFindings& Findings() const { return m_findings; }

private:
    enum class Step { Done, Skipped, Failed };

    void OpenWindow();
    void ReadStartupLines();
    // Steps after the start-up lines; false ends the run with `m_outcome` set.
    bool ReadSystemErrors(bool& errorsListed);
    bool ClearSystemErrors();
    // A failed read of the errors ends the run once its status was in view; false.
    bool EndReading(int result);
    bool Repair();
    bool FormatCards();
    bool FixBlocks();
    bool SetDefaults();
    void LeaveOutDatabaseInit();
    bool WaitForDevice();
    void Finish();

    // A destructive step: the user's Yes first, then the calibration password and the command.
    // Begin gives the step's end when it does not go on (left out, or stopped by the user).
    std::optional<Step> Begin(const std::string& question, std::string_view logLine);
    Step Destroy(const std::string& question, std::string_view logLine, const std::string& command);
    // A card's format, done once the relay tells it succeeded within `waitMs`.
    Step Format(const std::string& question, std::string_view logLine, std::string_view command, uint32_t waitMs);
    // A command's failure told as the window tells it: a communication error or an error.
    void TellFailure(int result);
    void LogWriting();
    void Log(std::string_view line) const;
    void Status(int code) const;

    CComPort& m_port;
    CProgressLogDlg& m_progress;
    CDevice& m_device;
    Timing m_timing;
    CDiagnosticFindings m_findings;
    Outcome m_outcome = Outcome::Finished;
    bool m_calibrationsLost = false;
    bool m_waitForDevice = false;
};
