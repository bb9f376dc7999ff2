// CFirmwareLoader: the firmware update of one relay, from its running firmware through the
// database transfer and the loader to the new code, and back to the firmware with its settings and
// identity. Nothing of the code reaches the flash before the file was found to fit the device; a
// failure before the code is sent returns the device to its firmware.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/LoaderLog.h"
#include "platform/Clock.h"
#include "shell/DeviceSetupDlg.h"

#include <array>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;
using loader_log::Status;

namespace {

// Updates one relay in a fixed order: find what is running, start the loader while collecting the
// database text, read the headers, check the file and the database, edit the identity if needed,
// send the code, then write the settings back. RunFirmwareUpdate drives the steps and passes an
// UpdateRun between them. A step that fails returns 0, and the caller must know whether that step
// has already booted the device. The last methods handle a device's first start, ending in the
// setup dialog.
constexpr uint32_t kQ47PrgHeader = 0x400000;
constexpr uint32_t kKeptExtFlash = 0x2000;
constexpr uint32_t kFirstCodeStart = 0x4000;
constexpr uint32_t kFirstCodeEnd = 0x20000;
constexpr int kRateAttempts = 12;
constexpr int kFirmwareLooks = 5;
constexpr size_t kZoltTypeText = 128;
constexpr size_t kItemText = 48;
constexpr size_t kWaitingBytes = 4096;
// Serial numbers of devices that have never been set up.
constexpr std::array<uint32_t, 4> kSetupSerials = {0, 1, 100, 200};

bool IsNetwork(const CComPort& port)
{
    return port.GetPortType() == kPortTypeNetwork;
}

} // namespace

// What the steps of one update share. state and mode come from StartUpdate, emptyHeader from
// ReadProgramHeader. bootCode records that boot code was running before the loader started, which
// skips the database check. firstSetup lets failed write-backs pass. buffer holds the database
// text and must be freed on each way out.
struct CFirmwareLoader::UpdateRun {
    int64_t serialArgument = 0;
    bool production = false;
    int state = 0;
    int mode = 0;
    bool emptyHeader = false;
    bool bootCode = false;
    bool firstSetup = false;
    DbTextBuffer buffer;
};

// Takes bytes already waiting off the port before the first query and logs them as text, up to the
// first zero byte. Nothing is logged if the first byte is zero.
void CFirmwareLoader::LogWaitingBytes(CComPort& port, CProgressLogDlg* progress)
{
    if (port.BytesWaiting() <= 0)
        return;
    std::array<char, kWaitingBytes> bytes{};
    if (port.ReadUntilQuiet(bytes.data(), bytes.size(), 100, 100) && bytes[0] != '\0')
        Log(progress, bytes.data());
}

// Returns the mode found, or 0 if the device stays silent. The tries go from direct detection, for
// Q47 files, through a mode query to a zero byte followed by a resync.
int CFirmwareLoader::FindRunningMode(CComPort& port, CProgressLogDlg* progress, bool q47File)
{
    int mode = 0;
    if (q47File) {
        int running = CComPort::kRunningNothing;
        port.DetectRunningFirmware(progress, running);
        if (running == CComPort::kRunningLoader) {
            // Direct detection tells just what is running, so the memory map is set up here as
            // well: fixed by mode for the loader, asked from the device for firmware.
            SetLoaderMemoryMap(port, progress, kModeLoaderQ47);
            mode = kModeLoaderQ47;
        } else if (running == CComPort::kRunningFirmware) {
            QueryFirmwareMemoryMap(port, progress);
            mode = kModeFirmware;
        }
    }
    if (mode == 0)
        mode = QueryRunningMode(port, progress, nullptr, 3);
    if (mode == 0) {
        PumpedWait(100, progress);
        const uint8_t zero = 0;
        port.WriteRaw(&zero, 1);
        mode = ResyncAndQueryMode(port, progress);
    }
    return mode;
}

// On failure this method has already booted the device, so the caller must not leave the loader a
// second time.
int CFirmwareLoader::CheckFileFitsDevice(CComPort& port, CProgressLogDlg* progress, UpdateRun& run)
{
    if (CheckModelCompatibility(progress, run.mode, run.production) == 0) {
        BootDevice(port, progress, run.mode);
        Log(progress, "FILE IS INCOMPATIBLE WITH THE DEVICE");
        return 0;
    }
    const int32_t okaSpeed = m_file.PcLoaderOkaSpeed();
    // A network port keeps its rate; a serial port is only raised to the file's speed, never
    // lowered.
    if (!IsNetwork(port) && okaSpeed > 0 && port.GetBaudRate() < okaSpeed)
        ChangeBitRate(port, progress, okaSpeed);
    bool check = false;
    if (m_identity.checkingDisabled)
        Log(progress, "/  SW COMPATIBILITY CHECKING DISABLED");
    else if (!run.emptyHeader || !m_identity.firmwareMode.empty())
        check = true;
    else
        Log(progress, "/  UNABLE TO CHECK SW COMPATIBILITY!");
    // The flash requirement is tested even when compatibility checking is disabled.
    if (CheckFlashRequirement(progress, run.mode, false) == 0 ||
        (check && CheckFirmwareCompatibility(progress, false, run.production) == 0)) {
        BootDevice(port, progress, run.mode);
        return 0;
    }
    return 1;
}

// Makes sure a database that was not collected as text is saved as an image before the code is
// replaced. Returns 1 when there is nothing to check or the backup was written; on failure the
// device has already been booted.
int CFirmwareLoader::CheckDeviceDatabase(CComPort& port, CProgressLogDlg* progress, UpdateRun& run)
{
    if (IsQ47LoaderMode(run.mode))
        return 1;
    if (run.state == kDbStorageNone || m_identity.checkingDisabled || run.bootCode) {
        Log(progress, run.state == kDbStorageNone ? "/   NO DB CHECKING" : "/   DB CHECKING DISABLED");
        return 1;
    }
    // In the file state the database has already been dealt with by StartUpdate, and an empty
    // program header gives no reason to look for one.
    if (run.state == kDbStorageFile || run.emptyHeader) {
        Log(progress, run.state == kDbStorageFile ? "/   DEVICE DB CHECKED" : "/   NO DEVICE DB CHECKING");
        return 1;
    }
    Log(progress, "/   CHECKING DEVICE DB");
    // Without a path the backup goes to the device's own file name. A blank database area also
    // returns 0 here and stops the update.
    if (WriteDbBackupFile(port, nullptr, progress) != 0)
        return 1;
    Log(progress, "  DB NOT SAVED !");
    BootDevice(port, progress, run.mode);
    return 0;
}

// Needs a file with a code section, which RunFirmwareUpdate has checked. Failures before the final
// boot return 0 without booting the device, since its code may be partly written.
int CFirmwareLoader::SendUpdateCode(CComPort& port, CProgressLogDlg* progress, UpdateRun& run)
{
    const ImageSection code = *m_file.CodeSection();
    const bool q47 = IsQ47LoaderMode(run.mode);
    if (q47 && CompareVersions(m_fileIdentity.version, m_identity.version) < 0) {
        Status(progress, ProgressStatus::kSeparator);
        Log(progress, "/   DOWNGRADING FIRMWARE");
        // A downgrade alone erases nothing; it takes a version pair for which DowngradeEraseLine
        // returns a line. The erase then starts 0x2000 above the start of the external flash and
        // runs to its end.
        if (const std::optional<std::string> line = DowngradeEraseLine(m_fileIdentity.version, m_identity.version)) {
            Log(progress, *line);
            if (EraseExternalRange(port, progress, m_map.extFlashStart + kKeptExtFlash, m_map.extFlashEnd) == 0)
                return 0;
        }
    }
    Status(progress, ProgressStatus::kSeparator);
    Log(progress, "/   SENDING CODE");
    if (q47) {
        if (WriteFirmwareCode(port, progress, code) == 0)
            return 0;
        Status(progress, ProgressStatus::kSeparator);
        Log(progress, "/   CHECKING BOOT HEADER");
        if (CheckBootHeader(port, progress) == 0)
            return 0;
    } else if (WriteImage(port, progress, code, 0, kImageClassFlash) == 0) {
        return 0;
    }
    if (Cancelled(progress))
        return 0;
    Status(progress, ProgressStatus::kSeparator);
    Log(progress, "/   CHECKING PRG HEADER");
    // The program header is created only after all code was written and the run was not cancelled,
    // so an interrupted transfer does not get one from here.
    if (CreateProgramHeader(port, progress) == 0)
        return 0;
    Status(progress, ProgressStatus::kSeparator);
    if (!PumpedWait(1000, progress))
        return 0;
    return BootDevice(port, progress, run.mode);
}

// Finds the device's speed again after the update and opens the setup. Only a cancel returns 0: if
// all twelve tries of either loop fail, the setup is still attempted.
int CFirmwareLoader::FinishFirstSetup(CComPort& port, CProgressLogDlg* progress)
{
    const int kind = m_map.generation;
    bool found = false;
    for (int attempt = 0; attempt < kRateAttempts && !found; ++attempt) {
        if (Cancelled(progress))
            return 0;
        // A network port has no rate to find, so it counts as found at once.
        found = IsNetwork(port) || port.DetectBaudRate(kind, progress) != 0;
    }
    bool restored = false;
    for (int attempt = 0; attempt < kRateAttempts && !restored; ++attempt) {
        if (Cancelled(progress))
            return 0;
        restored = RestoreStartingBitRate(port, progress) != 0;
        // The rate may have been lost in the failed try, so a serial port detects it again before
        // the next one.
        if (!restored && !IsNetwork(port))
            port.DetectBaudRate(kind, progress);
    }
    RunFirstStartSetup(port, progress);
    return 1;
}

// Puts back what the update displaced. The state decides the path: collected text is replayed and
// ends in a reboot, no storage just clears FirstStart and reboots, and other states get the
// program options without a reboot.
int CFirmwareLoader::WriteBackAfterUpdate(CComPort& port, CProgressLogDlg* progress, UpdateRun& run)
{
    Status(progress, ProgressStatus::kSeparator);
    if (run.state == kDbStorageFile && !run.production && !m_identity.databaseWritingDisabled) {
        Log(progress, "/   WRITING SETTINGS BACK TO DEVICE");
        int looks = 0;
        // Waits until the device answers or is recognised as running firmware. Four failed looks
        // are repeated; the fifth ends the update with an error.
        while (!port.CheckAlive(false, progress)) {
            int running = CComPort::kRunningNothing;
            port.DetectRunningFirmware(progress, running);
            if (running == CComPort::kRunningFirmware)
                break;
            if (++looks >= kFirmwareLooks || Cancelled(progress)) {
                LogError(progress, "Could not detect device speed");
                return 0;
            }
        }
        // With no text in the buffer, a null pointer makes RestoreDatabaseText fall back to the
        // device's file on disk.
        const std::string* text = run.buffer ? &*run.buffer : nullptr;
        if (RestoreDatabaseText(port, nullptr, progress, text) == 0 && !run.firstSetup)
            return 0;
    }
    // Must come after the restore, because text points into this buffer.
    FreeDbBuffer(&run.buffer);
    if (Cancelled(progress))
        return 0;
    RestoreStartingBitRate(port, progress);
    if (run.state == kDbStorageNone) {
        if (port.SetItem("FirstStart", "0", progress) == 0)
            Log(progress, "Could not clear FirstStart flag");
        return BootDevice(port, progress, kModeFirmware);
    }
    // With an empty header and no firmware mode there are no known options to write back.
    if (!run.emptyHeader || !m_identity.firmwareMode.empty()) {
        Log(progress, "/   WRITING PROGRAM OPTIONS");
        if (WriteProductionData(port, progress) == 0 && !run.firstSetup)
            return 0;
    }
    if (run.state == kDbStorageFile)
        return BootDevice(port, progress, kModeFirmware);
    return 1;
}

int CFirmwareLoader::RunFirmwareUpdate(CComPort* port, int64_t serialNumber, std::string_view deviceId,
                                       std::string_view orderCode, bool production, CProgressLogDlg* progress)
{
    LogProgramVersion(progress);
    const std::optional<ImageSection> code = m_file.CodeSection();
    if (!code || port == nullptr)
        return 0;
    const uint32_t started = platform::TickCount();
    const uint32_t prgHeader = m_file.PrgHeaderAddress();
    LogWaitingBytes(*port, progress);

    UpdateRun run;
    run.serialArgument = serialNumber;
    run.production = production;
    const int running = FindRunningMode(*port, progress, prgHeader >= kQ47PrgHeader);
    if (running == 0)
        return 0;
    // Kept now because StartUpdate replaces what is running with the loader.
    run.bootCode = running == kModeBootCode;
    if (production)
        Log(progress, "PRODUCTION MODE");
    Status(progress, ProgressStatus::kSeparator);
    // The file's headers are checked before the loader is started, so an unusable file stops here
    // without that step.
    if (PrintFileHeaders(progress, prgHeader, nullptr) == 0)
        return 0;

    run.state = StartUpdate(*port, progress, production, false, &run.buffer, &run.mode);
    if (run.state == 0)
        return 0;
    // From here every way out frees the database text.
    const auto leave = [&] {
        WaitDevice(*port, progress);
        LeaveLoader(*port, progress);
        FreeDbBuffer(&run.buffer);
        return 0;
    };
    // For failures of steps that booted the device themselves or stopped after code may have been
    // written; it just frees the text.
    const auto end = [&] {
        FreeDbBuffer(&run.buffer);
        return 0;
    };
    Status(progress, ProgressStatus::kSeparator);
    if (ReadBootHeader(*port, progress, production) == 0)
        return leave();
    Status(progress, ProgressStatus::kSeparator);
    if (ReadProgramHeader(*port, progress, run.emptyHeader, production) == 0 || Cancelled(progress))
        return leave();
    if (CheckFileFitsDevice(*port, progress, run) == 0 || CheckDeviceDatabase(*port, progress, run) == 0)
        return end();

    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (!PumpedWait(100, progress) || GetImageRange(*code, lowest, highest, kImageClassFlash) == 0)
        return leave();
    // Outside the Q47 mode the code must start at 0x4000 or above and reach at least 0x20000. A
    // range of 0x2000 to 0x3FFFF is refused for its start, 0x4000 to 0x1FFFF for its end.
    if (!IsQ47LoaderMode(run.mode) && (lowest < kFirstCodeStart || highest < kFirstCodeEnd)) {
        BootDevice(*port, progress, run.mode);
        return end();
    }

    const bool setupSerial =
        std::find(kSetupSerials.begin(), kSetupSerials.end(), m_serialNumber) != kSetupSerials.end();
    if (IsTestGeneration() != 0 || production || setupSerial) {
        if (EditBootHeader(*port, false, serialNumber, deviceId, orderCode, production, progress) == 0)
            return leave();
        run.firstSetup = true;
    } else if (serialNumber >= 2) {
        if (EditBootHeader(*port, false, serialNumber, deviceId, orderCode, production, progress) == 0)
            return leave();
    }

    if (SendUpdateCode(*port, progress, run) == 0)
        return end();
    // Without a real serial number from the caller the setup is finished in the dialog, and no
    // settings are written back.
    if (run.firstSetup && serialNumber < 2) {
        FreeDbBuffer(&run.buffer);
        return FinishFirstSetup(*port, progress);
    }
    if (WriteBackAfterUpdate(*port, progress, run) == 0)
        return end();

    // Rounds to the nearest second: 125600 ms becomes 126 seconds and is shown as 2:06.
    const uint32_t seconds = (platform::TickCount() - started + 500) / 1000;
    Log(progress, FormatText("UPDATING TIME %d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60)));
    PumpedWait(1500, progress);
    return 1;
}

// --- First setup ----------------------------------------------------------------------------

int CFirmwareLoader::IsFirstStart(CComPort& port, CProgressLogDlg* progress)
{
    std::string value;
    // A failed read counts as no first start, the same as any value other than "1".
    return port.GetItem("FirstStart", value, kItemText, progress) != 0 && value == "1" ? 1 : 0;
}

int CFirmwareLoader::RunFirstStartSetup(CComPort& port, CProgressLogDlg* progress)
{
    std::string type;
    // The value of ZoltType is not used; reading it shows that the firmware answers before
    // anything is changed.
    if (port.GetItem("ZoltType", type, kZoltTypeText, progress) == 0)
        return 0;
    if (IsFirstStart(port, progress) != 0)
        port.SetItem("FirstStart", "0", progress);
    CDeviceSetupDlg setup;
    // If the items cannot be read the dialog is not shown and the result is 0, though FirstStart
    // may already be cleared.
    if (!setup.ReadItems(port, progress, false))
        return 0;
    // How the dialog was closed does not matter to the result.
    setup.DoModal();
    return 1;
}
