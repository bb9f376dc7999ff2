#pragma once
// The device maintenance commands of the frame: each wraps one firmware loader operation in the
// same frame of steps (a question, a file, the port, the loader file, the port's lock, the
// progress window, the operation, the clean-up that leaves the port as the command found it),
// the firmware update of one relay or of a list of relays in turn, and the command line's batch
// runs.

#include "app/maintenance/MaintenanceTable.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CComPort;
class CFirmwareLoader;
class CFrameCommandHandlers;
class CMainFrame;
class CProgressLogDlg;

class CMaintenanceCommands {
public:
    // The loader call of a command of the table, by command id, with the file chosen (empty for
    // none); 1 is success.
    using Operation =
        std::function<int(uint32_t id, CFirmwareLoader&, CComPort&, CProgressLogDlg&, const QString& file)>;
    // The language packet's transfer (port and window as the frame gives them).
    using LanguageSender = std::function<int(CFirmwareLoader&, CComPort&, CProgressLogDlg&, bool production)>;

    explicit CMaintenanceCommands(CMainFrame& frame);

    // A command of the table run through the common frame; false when it ended early (declined,
    // cancelled, no port).
    bool RunCommand(uint32_t id);
    bool RestoreDeviceDb();
    // With a port the caller holds its lock; with a path nothing is asked and no message shown.
    bool UpdateLanguage(CComPort* port, const QString& path);
    void OnUpdateFirmware();
    // `path` empty: asked for; `selectDevices`: a network port offers the list of relays.
    bool UpdateFirmware(const QString& path, bool selectDevices);
    bool EditBootHeaderBatch(int64_t serialNumber, const std::string& deviceId, const std::string& orderCode);
    bool RunUpdateSafe();

    // The language file beside a firmware file (its last four characters ".zlf"), when it exists.
    static std::optional<QString> FindCompanionLanguageFile(const QString& firmwarePath);

    // Replaces the loader calls (a test records the frame's steps around them).
    void SetOperation(Operation operation) { m_operation = std::move(operation); }
    void SetLanguageSender(LanguageSender sender) { m_sendLanguage = std::move(sender); }

private:
    struct DeviceOutcome {
        std::string address;
        std::string result;
    };

    static constexpr int kLanguageEndedEarly = -1;
    // UpdateLanguage's steps: 1 sent, 0 failed (its window kept), or ended early.
    int SendLanguageFile(CComPort* port, const QString& path);
    int RunOperation(uint32_t id, CFirmwareLoader& loader, CComPort& port, CProgressLogDlg& progress,
                     const QString& file) const;
    bool RunFramed(const Maintenance::Command& command);
    void EndProgress(const Maintenance::Command& command, bool succeeded);
    void ShowProgress(int operation, CComPort& port);
    std::optional<QString> ChooseFile(Maintenance::FileKind kind, const QString& initial);
    int AskYes(int code) const;
    // The default name of a database restore: "<type>-<serial>.ws" of the relay, else "*.ws".
    QString RestoreFileName(CFirmwareLoader& loader, CComPort& port);
    // One relay of the update at the current communication settings; `stop` when no port opened.
    void UpdateDevice(const QString& firmware, bool closeWhenDone, bool showMessage, DeviceOutcome& outcome,
                      bool& stop);
    // A run of several relays: each address's outcome; the success message only when all were updated.
    void ReportRun(const std::vector<DeviceOutcome>& outcomes, bool asked);
    bool RunBatch(int operation, const std::function<int(CFirmwareLoader&, CComPort&)>& call);

    CMainFrame& m_frame;
    CProgressLogDlg& m_progress;
    Operation m_operation;
    LanguageSender m_sendLanguage;
};

void RegisterMaintenanceCommands(CFrameCommandHandlers& handlers, CMaintenanceCommands& commands);
