// The firmware update of one relay or of a list of relays in turn, and the command line's batch
// runs of the boot header edit and of update-safe.

#include "app/connection/DeviceConnection.h"
#include "app/frame/MainFrame.h"
#include "app/maintenance/MaintenanceCommands.h"
#include "app/maintenance/MaintenanceRun.h"
#include "app/maintenance/SelectDevicesDlg.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "common/QtText.h"
#include "platform/Pump.h"
#include "shell/ProgramCommandLine.h"

#include <QFile>

using namespace Maintenance;

namespace {

// Operation numbers for the progress window, passed to ShowProgress and, for the summary, to
// SetOperation.
constexpr int kUpdatingFirmware = 22;
constexpr int kEditingBootHeader = 44;
constexpr int kUpdateSafe = 45;
// Five seconds between a finished firmware update and the reset that comes before the language
// file.
constexpr uint32_t kLanguagePauseMs = 5000;

const IProgramCommandLine& Options() { return IProgramCommandLine::Current(); }

} // namespace

// Swaps the last four characters of the path for ".zlf", so "relay.abc" gives "relay.zlf". The cut
// goes by length and does not look for the dot. A path shorter than four characters gives no
// companion.
std::optional<QString> CMaintenanceCommands::FindCompanionLanguageFile(const QString& firmwarePath)
{
    if (firmwarePath.size() < 4)
        return std::nullopt;
    const QString companion = firmwarePath.left(firmwarePath.size() - 4) + QStringLiteral(".zlf");
    QFile file(companion);
    // Opened only to learn whether the file can be read; it closes again when `file` goes out of
    // scope.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return companion;
}

void CMaintenanceCommands::OnUpdateFirmware()
{
    if (m_frame.IsConnected())
        m_frame.Connection().DisconnectDevice();
    // Checked again because the disconnect may leave the frame connected, and then no update is
    // started.
    if (m_frame.IsConnected())
        return;
    UpdateFirmware({}, true);
}

// An empty path means the user is asked: first the warning, then the file, and at the end a
// message. A given path skips all three. The result tells whether the run reached its end, so a
// relay whose update failed without stopping the run still gives true; a cancelled dialog or an
// unreadable file gives false.
bool CMaintenanceCommands::UpdateFirmware(const QString& path, bool selectDevices)
{
    const QString portSetting = m_frame.CommSettings().GetPortName();
    const bool asked = path.isEmpty();
    if (asked && !AskYes(kMsgFirmwareUpdateWarning))
        return false;
    // Stays empty unless the port setting starts with N and a selection was asked for.
    std::vector<uint32_t> devices;
    if (portSetting.startsWith(u'N') && selectDevices) {
        CSelectDevicesDlg dialog;
        dialog.AddAddress(QStringToUtf8(m_frame.CommSettings().GetNetAddress()));
        if (dialog.DoModal() != CDialogModel::kIdOk)
            return false;
        devices = dialog.GetAddresses();
    }
    QString firmware = path;
    if (asked) {
        const std::optional<QString> chosen = ChooseFile(FileKind::Firmware, InitialFile(FileKind::Firmware));
        if (!chosen)
            return false;
        firmware = *chosen;
    }
    {
        // A trial load, so that an unusable file ends the command before any relay is touched. The
        // braces end this run before UpdateDevice makes its own.
        CMaintenanceRun test(m_frame, false);
        if (!test.LoadFile(firmware))
            return false;
    }
    std::vector<DeviceOutcome> outcomes;
    bool reached = true;
    // With no list there is still one pass, which uses the communication settings as they stand;
    // three addresses give three passes.
    const std::size_t count = std::max<std::size_t>(devices.size(), 1);
    for (std::size_t done = 0; done < count && reached; ++done) {
        DeviceOutcome outcome;
        if (done < devices.size()) {
            outcome.address = CSelectDevicesDlg::FormatAddress(devices[done]);
            CCommSettings::Values values = m_frame.CommSettings().Settings();
            values.netAddr = QString::fromStdString(outcome.address);
            m_frame.CommSettings().SetValues(values);
        }
        bool stop = false;
        // A run of several relays ends with its summary instead of closing the last one's window.
        const bool single = devices.size() <= 1;
        UpdateDevice(firmware, single, single && asked, outcome, stop);
        reached = !stop;
        outcomes.push_back(std::move(outcome));
    }
    // Relays after a stop are reported too: with four addresses and a stop at the second, two
    // outcomes exist and the third and fourth are added here.
    for (std::size_t rest = outcomes.size(); rest < devices.size(); ++rest)
        outcomes.push_back({CSelectDevicesDlg::FormatAddress(devices[rest]), "not done: the run ended before it"});
    if (devices.size() > 1)
        ReportRun(outcomes, asked);
    return reached;
}

// Updates one relay in a run of its own and leaves the result as text in `outcome`. Only a port
// that does not open sets `stop` and ends the whole list; after the other failures the next relay
// is still tried.
void CMaintenanceCommands::UpdateDevice(const QString& firmware, bool closeWhenDone, bool showMessage,
                                        DeviceOutcome& outcome, bool& stop)
{
    CMaintenanceRun run(m_frame, true);
    if (!run.OpenPort(PortWay::Service1)) {
        outcome.result = "failed: the port did not open";
        stop = true;
        return;
    }
    if (!run.LoadFile(firmware)) {
        outcome.result = "skipped: the firmware file did not load again";
        return;
    }
    SetLastFolder(firmware, "Firmware");
    run.Loader().SetWriteBlockSize(Options().GetWriteBlockSizeOption());
    run.Loader().SetReadBlockSize(Options().GetReadBlockSizeOption());
    if (!run.Lock(kShortLockMs)) {
        outcome.result = "skipped: the port was busy";
        return;
    }
    CComPort& port = *run.Port();
    ShowProgress(kUpdatingFirmware, port);
    const bool production = Options().IsProductionMode();
    const int result = run.Loader().RunFirmwareUpdate(&port, Options().GetVidOption(), Options().GetSerialNumberOption(),
                                                      Options().GetOrderCodeOption(), production, &m_progress);
    // Saved before the result is looked at, so a failed update has its log as well.
    run.Loader().SaveLog(&m_progress, production);
    if (result != 1) {
        outcome.result = "failed";
        m_progress.EnableClose(true);
        return;
    }
    // Set before the language step, which overwrites it on failure. ReportRun compares with this
    // exact text, so both must change together.
    outcome.result = "updated";
    if (const std::optional<QString> companion = FindCompanionLanguageFile(firmware)) {
        // The packet goes out only after the pause, a reset and the wait for the restart.
        platform::PumpFor(kLanguagePauseMs);
        port.ResetDevice(&m_progress);
        port.WaitForRestart(&m_progress, false);
        // A packet that did not go keeps its window: the update is not shown as done.
        if (SendLanguageFile(&port, *companion) != 1) {
            outcome.result = "failed: the language packet was not sent";
            m_progress.EnableClose(true);
            return;
        }
    }
    if (closeWhenDone) {
        m_progress.DestroyWindow();
        if (showMessage)
            IHost::Current().AskMessage(kMsgFirmwareUpdated, 0, {});
    }
}

// Closes the window when all relays were updated; otherwise fills it with one line for each relay
// and leaves it for the user to close.
void CMaintenanceCommands::ReportRun(const std::vector<DeviceOutcome>& outcomes, bool asked)
{
    const bool allUpdated = std::all_of(outcomes.begin(), outcomes.end(),
                                        [](const DeviceOutcome& o) { return o.result == "updated"; });
    if (allUpdated) {
        if (m_progress.IsCreated())
            m_progress.DestroyWindow();
        if (asked)
            IHost::Current().AskMessage(kMsgFirmwareUpdated, 0, {});
        return;
    }
    // UpdateDevice can return before ShowProgress, for example when the first port does not open,
    // so there may be no window yet.
    if (!m_progress.IsCreated()) {
        m_progress.Create();
        m_progress.SetLanguage(m_frame.Language());
        m_progress.ClearLog();
        m_progress.SetOperation(kUpdatingFirmware, {});
    }
    m_progress.AddLine("Summary of the firmware update:", true);
    for (const DeviceOutcome& o : outcomes) {
        const std::string line = o.address + ": " + o.result;
        m_progress.AddLine(line);
        // A relay that was not updated is listed twice, as a log line and as an error.
        if (o.result != "updated")
            m_progress.AddError(line);
    }
    m_progress.EnableClose(true);
}

// Shared frame of the batch runs: `call` does the work and must return 1 for success. On success
// the window closes by itself; otherwise it stays and can be closed.
bool CMaintenanceCommands::RunBatch(int operation, const std::function<int(CFirmwareLoader&, CComPort&)>& call)
{
    CMaintenanceRun run(m_frame, true);
    // The order counts: port, loader file, then the lock with the long wait. The first that fails
    // ends the run before a progress window is shown.
    if (!run.OpenPort(PortWay::Service1) || !run.LoadLoaderFile() || !run.Lock(kLongLockMs))
        return false;
    ShowProgress(operation, *run.Port());
    const bool succeeded = call(run.Loader(), *run.Port()) == 1;
    if (succeeded)
        m_progress.DestroyWindow();
    else
        m_progress.EnableClose(true);
    return succeeded;
}

bool CMaintenanceCommands::EditBootHeaderBatch(int64_t serialNumber, const std::string& deviceId,
                                               const std::string& orderCode)
{
    // Capturing by reference works because RunBatch makes the call before it returns.
    return RunBatch(kEditingBootHeader, [&](CFirmwareLoader& loader, CComPort& port) {
        return loader.EditBootHeader(port, true, serialNumber, deviceId, orderCode, Options().IsProductionMode(),
                                     &m_progress);
    });
}

bool CMaintenanceCommands::RunUpdateSafe()
{
    return RunBatch(kUpdateSafe, [&](CFirmwareLoader& loader, CComPort& port) {
        const bool production = Options().IsProductionMode();
        const int result = loader.UpdateSafe(&port, production, &m_progress);
        // Saved inside the call, because RunBatch destroys the progress window right after a
        // success.
        loader.SaveLog(&m_progress, production);
        return result;
    });
}
