// CFirmwareLoader: the way from the firmware into a loader that answers frames, the bit rates on
// the way, and the way back to the firmware.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/Host.h"
#include "common/ProgramContext.h"
#include "common/PumpedWait.h"
#include "loader/LoaderLog.h"
#include "platform/Clock.h"

#include <cstdlib>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;
using loader_log::Status;

namespace {

// Carries a device from its firmware through the boot code into a loader, and back again.
// StartUpdate asks what is running, lets SetDownloadState take the firmware down where needed, and
// then has EnsureLoaderRunning send the loader if only the boot code answers. BootDevice goes the
// other way and waits until the device is seen again. The port's bit rate must match the program
// running at each stage, so rates are settled between the steps, and the first one seen is kept in
// m_startingBitRate for RestoreStartingBitRate. Zero generally means failure or cancellation.
constexpr int32_t kSlowBootRate = 9600;
constexpr int32_t kDefaultLoaderRate = 38400;
constexpr int32_t kFastCardRate = 115200;
constexpr uint32_t kLoaderStartOffset = 0x8000;
// Used as a mask for the low 16 bits: its complement cuts an address down to its 64 KB block.
constexpr uint32_t kBlock64K = 0xFFFF;
constexpr uint32_t kBusyWaitMs = 300000;
constexpr uint32_t kBusyPollMs = 2000;
constexpr uint32_t kQuibAnswer = 25;
constexpr uint32_t kQuibPauseMs = 2000;
constexpr uint32_t kQuibWaitMs = 20000;
constexpr uint32_t kStillRunningWaitMs = 5000;
constexpr int kWakePasses = 10;
// Passes 1 to 4 of LookForDevice just wait; passes 5 to 10 ask the user for a power cycle, so the
// message can appear up to six times there.
constexpr int kPowerCycleFromPass = 5;
constexpr uint32_t kIdentityText = 48;
constexpr uint32_t kQuibVersionText = 16;
constexpr uint32_t kFreshSerial = 100;

const char* const kPowerCycleText = "Please switch auxiliary power of the device off and back on, then press ok";

// The boot code counts as well: in all three modes the firmware is no longer running, so there is
// no download state to force.
bool IsLoaderMode(int mode)
{
    return mode == kModeBootCode || mode == kModeLoaderGen1 || mode == kModeLoaderQ47;
}

bool IsNetwork(const CComPort& port)
{
    return port.GetPortType() == kPortTypeNetwork;
}

void WriteZeroByte(CComPort& port)
{
    const uint8_t zero = 0;
    port.WriteRaw(&zero, 1);
}

} // namespace

// --- Bit rates ------------------------------------------------------------------------------

int CFirmwareLoader::RaiseBitRate(CComPort& port, CProgressLogDlg* progress, int mode)
{
    // A network port has no bit rate to raise, so this counts as success and nothing is recorded.
    if (IsNetwork(port))
        return 1;
    const int32_t rate = port.GetBaudRate();
    const int32_t speed = m_file.PcLoaderSpeed();
    // Recorded once and before any change, so that later raises cannot overwrite the rate the
    // session began with.
    if (m_startingBitRate == 0)
        m_startingBitRate = rate;
    if (mode == kModeFirmware && m_firmwareBitRate == 0)
        m_firmwareBitRate = rate;
    // The rate is only ever raised: with the port at 115200 and a file speed of 38400 nothing
    // happens.
    if (rate >= speed)
        return 1;
    bool changed = true;
    if (mode == kModeFirmware) {
        changed = port.ChangeDeviceBaudRate(progress, speed);
        if (changed)
            m_firmwareBitRate = speed;
    } else if (mode == kModeBootCode || mode == kModeLoaderGen1) {
        // These two modes are raised from 9600 only. At 38400 with a file speed of 115200 the rate
        // stays and the result is still 1, so callers read the port's rate afterwards instead of
        // assuming the file's speed.
        if (rate == kSlowBootRate)
            changed = ChangeBitRate(port, progress, speed) != 0;
    } else if (mode == kModeLoaderQ47) {
        changed = ChangeBitRate(port, progress, speed) != 0;
    }
    // After a failed change the PC side goes back to the rate it had on entry.
    if (!changed)
        port.SetBaudRate(rate);
    return changed ? 1 : 0;
}

// Tries the cheapest evidence first: a mode the caller already knows, one query at the present
// rate, then 9600 after a resync. Mode 0 means unknown and forces the queries. Except on a network
// port, the result is also the rate the port is left at.
int32_t CFirmwareLoader::DetectBootBitRate(CComPort& port, CProgressLogDlg* progress, int mode)
{
    if (IsNetwork(port))
        return kDefaultLoaderRate;
    if (m_map.generation == kGenerationQ47 || mode == kModeLoaderQ47)
        return port.GetBaudRate();
    if (mode == kModeBootCode || mode == kModeLoaderGen1) {
        RaiseBitRate(port, progress, mode);
        return port.GetBaudRate();
    }
    const int seen = QueryRunningMode(port, progress, nullptr, 1);
    if (seen == kModeBootCode || seen == kModeLoaderGen1) {
        RaiseBitRate(port, progress, seen);
        return port.GetBaudRate();
    }
    if (seen == kModeLoaderQ47)
        return port.GetBaudRate();
    Log(progress, "Checking speed 9600 bps");
    // The port must be switched before the resync, which would otherwise still go out at the old
    // rate.
    port.SetBaudRate(kSlowBootRate);
    ResyncLoader(port, progress);
    const int slow = QueryRunningMode(port, progress, nullptr, 3);
    if (slow == kModeLoaderGen1 || slow == kModeBootCode) {
        Log(progress, slow == kModeLoaderGen1 ? "Loader bitrate=9600 bps" : "Boot code bitrate=9600 bps");
        RaiseBitRate(port, progress, slow);
        return port.GetBaudRate();
    }
    // Nothing answered at either rate, so 38400 is an assumption here and not a confirmed rate.
    port.SetBaudRate(kDefaultLoaderRate);
    return kDefaultLoaderRate;
}

int CFirmwareLoader::RestoreStartingBitRate(CComPort& port, CProgressLogDlg* progress)
{
    // Zero means no rate was ever recorded, so there is nothing to go back to.
    if (IsNetwork(port) || m_startingBitRate == 0)
        return 1;
    return port.ChangeDeviceBaudRate(progress, m_startingBitRate) ? 1 : 0;
}

int32_t CFirmwareLoader::GetBootLoaderBitRate(CComPort& port, CProgressLogDlg* progress)
{
    std::string version;
    // Only the exact text 5.9 selects 9600; a failed read or another version gives 38400.
    if (port.GetItem("QuibVersion", version, kQuibVersionText, progress) != 0 && version == "5.9")
        return kSlowBootRate;
    return kDefaultLoaderRate;
}

// --- Into the loader ------------------------------------------------------------------------

int CFirmwareLoader::StartLoader(CComPort& port, CProgressLogDlg* progress, int mode)
{
    const std::optional<ImageSection> section = m_file.LoaderSection();
    // No loader is sent to this generation, so EnsureLoaderRunning also fails if such a device
    // reports boot code.
    if (m_map.generation == kGenerationQ47)
        return 0;
    if (!section) {
        // Without it the boot code is left running and the user would see no reason.
        LogError(progress, "LOADER NOT STARTED: NO LOADER DATA");
        return 0;
    }
    Status(progress, ProgressStatus::kSeparator);
    Log(progress, "/   SENDING LOADER");
    // The rate has to be settled before the image is written, as the transfer uses whatever rate
    // the port is at.
    m_loaderBitRate = DetectBootBitRate(port, progress, mode);
    if (WriteImage(port, progress, *section, 0, kImageClassAll) == 0 || !PumpedWait(100, progress))
        return 0;
    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (GetImageRange(*section, lowest, highest, kImageClassAll) == 0)
        return 0;
    // The start address is offset 0x8000 in the 64 KB block of the lowest image address: 0x201234
    // gives 0x200000, then 0x208000.
    const uint32_t start = (lowest & ~kBlock64K) | kLoaderStartOffset;
    // What runs on the relay must be what the file holds.
    if (CheckLoaderInRam(port, progress, start) == 0)
        return 0;
    Log(progress, FormatText("  STARTING LOADER (%06lX)", static_cast<unsigned long>(start)));
    SendCommand(port, progress, kLoaderStartProgram, start, false);
    if (!PumpedWait(200, progress))
        return 0;
    // With the fast card the rate is fixed at 115200 and set through the boot line, so no rate
    // detection follows; a loader that does not answer three queries gets a resync.
    if (m_file.UsesFastSerialCard()) {
        Log(progress, "ZOLT R&D SPECIAL FAST SERIAL CARD MODE!");
        PumpedWait(300, progress);
        Log(progress, FormatText("%lu bps", static_cast<unsigned long>(kFastCardRate)));
        port.SetBootLine(kFastCardRate, progress);
        PumpedWait(250, progress);
        if (QueryRunningMode(port, progress, nullptr, 3) != kModeLoaderGen1)
            ResyncAndQueryMode(port, progress);
    } else {
        // The file may name a rate for the started loader. The port is set to it first, so that
        // the detection's first query can already find the loader there.
        const int32_t okaSpeed = m_file.PcLoaderOkaSpeed();
        if (okaSpeed > 0 && okaSpeed != port.GetBaudRate())
            port.SetBaudRate(okaSpeed);
        // Mode 0 is passed because the caller's mode describes the boot code, which has just
        // handed over; the detection must ask again.
        m_loaderBitRate = DetectBootBitRate(port, progress, 0);
    }
    return PumpedWait(100, progress) ? 1 : 0;
}

int CFirmwareLoader::EnsureLoaderRunning(CComPort& port, CProgressLogDlg* progress, int mode)
{
    // The first pass acts on the caller's mode. If that is neither boot code nor a loader, the
    // device is queried again and the second pass acts on the answer, for example by sending the
    // loader to boot code that has only now appeared.
    for (int pass = 0; pass < 2; ++pass) {
        if (mode == kModeBootCode)
            return StartLoader(port, progress, mode);
        if (mode == kModeLoaderGen1 || mode == kModeLoaderQ47)
            return 1;
        if (!PumpedWait(1000, progress))
            return 0;
        // Old bytes are dropped first so that they cannot be taken for the answer to the query
        // below.
        port.Purge();
        WriteZeroByte(port);
        mode = QueryRunningMode(port, progress, nullptr, 3);
    }
    return 0;
}

// A fresh device is one in production, one whose FirstStart is 1, or one with serial number 100.
// The serial number is compared as a number, so 0100 matches too, while text without digits
// becomes 0 and does not.
int CFirmwareLoader::IsFreshDevice(CComPort& port, CProgressLogDlg* progress, bool production)
{
    if (production)
        return 1;
    std::string value;
    if (port.GetItem("FirstStart", value, kIdentityText, progress) != 0 && value == "1")
        return 1;
    if (port.GetItem("SerNo", value, kIdentityText, progress) != 0 &&
        std::strtoul(value.c_str(), nullptr, 10) == kFreshSerial)
        return 1;
    return 0;
}

int CFirmwareLoader::WaitQuibMarker(CComPort& port, CProgressLogDlg* progress)
{
    port.Purge();
    port.WriteCommand("!quib!");
    if (!PumpedWait(kQuibPauseMs, progress))
        return 0;
    uint8_t answer[kQuibAnswer] = {};
    // All 25 bytes must arrive within 20 seconds, and the fourth must not be an exclamation mark.
    // Success is reported as kDbStorageNone because no database is received on this path.
    if (ReadReplyBytes(port, progress, answer, kQuibAnswer, kQuibWaitMs) < kQuibAnswer || answer[3] == '!')
        return 0;
    return kDbStorageNone;
}

// Takes running firmware down and returns where the database is stored, or 0 on failure. The steps
// depend on their order: password, identity, forcing, permission to reset, family rate, then the
// database or the marker.
int CFirmwareLoader::SetDownloadState(CComPort& port, CProgressLogDlg* progress, int mode, bool production,
                                      DbTextBuffer* buffer)
{
    Status(progress, ProgressStatus::kSeparator);
    if (m_startingBitRate == 0)
        m_startingBitRate = port.GetBaudRate();
    Log(progress, "/   STARTING UPDATE");
    port.Purge();
    // A device that does not take the password may have left its firmware already. If a resync
    // finds any mode at all, the update goes on as kDbStorageFlash.
    if (port.SendCalibrationPassword(progress) == 0)
        return ResyncAndQueryMode(port, progress) != 0 ? kDbStorageFlash : 0;
    if (IsLoaderMode(mode))
        return 0;
    // A fresh device skips the identity read, which would otherwise end the update when it fails.
    const bool fresh = IsFreshDevice(port, progress, production) != 0;
    if (!fresh && ReadDeviceIdentity(port, progress) == 0)
        return 0;
    Log(progress, "  FORCING DOWNLOAD STATE");
    port.SendEmptyLine();
    if (!PumpedWait(1000, progress))
        return 0;
    // The result is not used: after at most 20 passes the sequence goes on, whether or not a reset
    // was allowed.
    WaitResetAllowed(port, progress, 20);
    if (const int32_t familyRate = port.GetFamilyBaudRate(progress); familyRate != 0)
        port.ChangeDeviceBaudRate(progress, familyRate);

    // Only a fresh device of the Q47 generation is brought down by the marker; others go through
    // the database transfer, which also fills the buffer.
    const int state = fresh && m_map.generation == kGenerationQ47 ? WaitQuibMarker(port, progress)
                                                                  : ReceiveDatabase(port, progress, buffer, production);
    if (state == kDbStorageFlash || state == kDbStorageFile || state == kDbStorageNone) {
        Log(progress, state == kDbStorageFlash  ? "  DB DATA STORAGE: FLASH"
                      : state == kDbStorageFile ? "  DB DATA STORAGE: FILE"
                                                : "  NO DB DATA STORAGE");
        // Also with the database in flash: the boot code starts at its own rate, not at the
        // family rate the firmware was switched to, and is not found at that one.
        m_loaderBitRate = DetectBootBitRate(port, progress, 0);
    } else {
        Log(progress, "  COULD NOT SET DEVICE TO DOWNLOAD STATE");
        FreeDbBuffer(buffer);
        return 0;
    }
    port.Purge();
    return state;
}

// Returns the database storage kind, or 0 on failure. The caller's mode is written only on
// success. With keepLoader set, a cancelled update leaves the started loader running.
int CFirmwareLoader::StartUpdate(CComPort& port, CProgressLogDlg* progress, bool production, bool keepLoader,
                                 DbTextBuffer* buffer, int* mode)
{
    int running = QueryRunningMode(port, progress, nullptr, 3);
    // A silent device gets a zero byte and a resync before it is treated as running firmware.
    if (running == 0) {
        PumpedWait(100, progress);
        WriteZeroByte(port);
        running = ResyncAndQueryMode(port, progress);
        PumpedWait(100, progress);
    }
    int state = 0;
    if (IsLoaderMode(running)) {
        // With the firmware already gone no database can be received, so the storage kind is
        // inferred: none in production, a file for the Q47 generation or when the buffer holds
        // text, otherwise flash.
        if (production)
            state = kDbStorageNone;
        else if (m_map.generation == kGenerationQ47 || HasDbText(buffer))
            state = kDbStorageFile;
        else
            state = kDbStorageFlash;
    } else {
        state = SetDownloadState(port, progress, running, production, buffer);
        if (state == 0)
            return 0;
    }
    // Asked again because SetDownloadState has normally moved the device from the firmware to the
    // boot code.
    running = QueryRunningMode(port, progress, nullptr, 3);
    const int started = EnsureLoaderRunning(port, progress, running);
    if (started != 0 && !Cancelled(progress)) {
        if (mode != nullptr)
            *mode = running == kModeBootCode ? kModeLoaderGen1 : running;
        return state;
    }
    // The loader runs but the user cancelled: any flash write is waited for first, then the loader
    // is left so that the device does not stay in it.
    if (Cancelled(progress) && started != 0 && !keepLoader) {
        WaitDevice(port, progress);
        LeaveLoader(port, progress);
    }
    FreeDbBuffer(buffer);
    return 0;
}

// --- Waits ----------------------------------------------------------------------------------

int CFirmwareLoader::WaitDevice(CComPort& port, CProgressLogDlg* progress)
{
    // Only a Q47 loader with its busy flag set keeps the wait going. Another mode, or no answer,
    // ends it with 1 unless the user cancelled or the port was aborted, so 1 does not prove that a
    // loader is there.
    const uint32_t start = platform::TickCount();
    bool told = false;
    for (;;) {
        bool busy = false;
        const int mode = QueryRunningMode(port, progress, &busy, 3);
        m_busy = busy;
        if (mode != kModeLoaderQ47 || !busy)
            return Cancelled(progress) || port.IsAborted() ? 0 : 1;
        if (!told) {
            Log(progress, "DEVICE IS WRITING FLASH");
            Log(progress, "WAITING DEVICE");
            told = true;
        }
        // Polls every 2 seconds and gives up after 300000 ms, which is five minutes.
        if (platform::TicksElapsed(start, kBusyWaitMs) || !PumpedWait(kBusyPollMs, progress))
            return 0;
    }
}

int CFirmwareLoader::WaitResetAllowed(CComPort& port, CProgressLogDlg* progress, int passes)
{
    bool told = false;
    for (int pass = 0; pass < passes; ++pass) {
        if (Cancelled(progress) || port.IsAborted())
            return 0;
        // Above zero means allowed, zero means not yet, and a negative answer ends the wait as a
        // failure. Twenty passes make about 20 seconds of waiting plus the queries.
        const int allowed = port.IsResetAllowed(progress);
        if (allowed > 0) {
            Log(progress, "Reset allowed");
            return 1;
        }
        if (allowed < 0)
            return 0;
        if (!told)
            Log(progress, "Reset not yet allowed");
        told = true;
        if (!PumpedWait(1000, progress))
            return 0;
    }
    return 0;
}

int CFirmwareLoader::IsLoaderStillRunning(CComPort& port, CProgressLogDlg* progress)
{
    port.Purge();
    // The query is sent as two raw bytes. The reply must begin with 1, followed by the mode byte.
    const uint8_t query[2] = {1, kLoaderModeQuery};
    if (!port.WriteRaw(query, sizeof query))
        return 0;
    PumpedWait(50, progress);
    uint8_t byte = 0;
    if (ReadReplyBytes(port, progress, &byte, 1, kStillRunningWaitMs) < 1 || byte != 1)
        return 0;
    if (ReadReplyBytes(port, progress, &byte, 1, kStillRunningWaitMs) < 1)
        return 0;
    // The busy flag is masked out, so a loader that is still writing flash also counts as running.
    return (byte & static_cast<uint8_t>(~kModeBusyFlag)) == kModeLoaderQ47 ? 1 : 0;
}

int CFirmwareLoader::WaitUntilReady(CComPort& port, CProgressLogDlg* progress)
{
    // A reported rate below 38400 is replaced by 38400 and gets the long times: 9600 leads to 15
    // seconds of reading and a 20 second settling limit. A reported 115200 is kept, with 5 and 2
    // seconds.
    const bool slow = m_reportedBitRate < kDefaultLoaderRate;
    const int32_t before = slow ? kDefaultLoaderRate : m_reportedBitRate;
    port.SetBaudRate(before);
    const uint32_t readingMs = slow ? 15000 : 5000;
    const uint32_t settleS = slow ? 20 : 2;
    Log(progress, "Waiting few seconds until the device is ready");
    int32_t rate = ReadLoaderBitRate(port, progress, readingMs);
    // A rate read from the loader shows that it is already talking, so a short quiet period is
    // enough; without one the longer wait applies and the assumed rate is kept.
    if (rate != 0) {
        port.WaitForQuiet(2, 1, progress);
    } else {
        port.WaitForQuiet(settleS, settleS / 2, progress);
        rate = before;
    }
    if (Cancelled(progress))
        return 0;
    port.SetBaudRate(rate);
    port.Purge();
    bool ready = false;
    for (int attempt = 0; attempt < 2 && !ready; ++attempt)
        ready = QueryRunningMode(port, progress, nullptr, 1) == kModeLoaderQ47;
    if (!ready) {
        if (port.IsAborted())
            return 0;
        // The last try is made at 38400, in case the loader did not take the expected rate.
        port.SetBaudRate(kDefaultLoaderRate);
        if (QueryRunningMode(port, progress, nullptr, 1) != kModeLoaderQ47)
            return 0;
        Log(progress, "38400 bps");
    }
    Log(progress, "Ready");
    return 1;
}

// --- Back to the firmware -------------------------------------------------------------------

int CFirmwareLoader::LookForDevice(CComPort& port, CProgressLogDlg* progress)
{
    for (int pass = 1; pass <= kWakePasses; ++pass) {
        if (Cancelled(progress))
            return 0;
        bool up = false;
        if (m_map.generation == kGenerationQ47) {
            // Starts as nothing running, so a detection that leaves it untouched counts as not up.
            int running = CComPort::kRunningNothing;
            port.DetectRunningFirmware(progress, running);
            up = running == CComPort::kRunningFirmware;
        } else {
            up = port.CheckAlive(false, progress);
        }
        if (up)
            return 1;
        if (QueryRunningMode(port, progress, nullptr, 3) == kModeFirmware)
            return 1;
        if (pass >= kPowerCycleFromPass) {
            IHost::Current().ShowSystemMessage(kPowerCycleText, ProgramContext::Current().programName,
                                               SystemIcon::Warning);
            if (!PumpedWait(2000, progress))
                return 0;
        } else if (!PumpedWait(5000, progress)) {
            return 0;
        }
        // The device may come back at another rate, so the rate is searched again and old port
        // errors are cleared before the next pass.
        port.FindDeviceBaudRate(progress);
        port.ResetErrorFlags();
    }
    return 0;
}

int CFirmwareLoader::BootDevice(CComPort& port, CProgressLogDlg* progress, int mode)
{
    const bool loader = IsLoaderMode(mode);
    if (!loader && port.IsResetAllowed(progress) == 0) {
        Log(progress, "WAITING DEVICE");
        // There is no pass limit: only a nonzero answer or an interrupted wait ends this loop.
        while (port.IsResetAllowed(progress) == 0) {
            if (!PumpedWait(1000, progress))
                return 0;
        }
    }
    Log(progress, "BOOTING DEVICE");
    if (loader) {
        // Leaving the loader must wait until the flash has been written.
        if (WaitDevice(port, progress) == 0 || LeaveLoader(port, progress) == 0)
            return 0;
    } else {
        port.ResetDevice(progress);
    }
    if (!PumpedWait(1500, progress))
        return 0;
    if (!IsNetwork(port)) {
        if (m_file.UsesFastSerialCard() && mode != kModeLoaderQ47)
            port.SetBootLine(0, progress);
        // Raises the port only: 38400 becomes a reported 115200, while a faster port is left
        // alone.
        if (port.GetBaudRate() < m_reportedBitRate)
            port.SetBaudRate(m_reportedBitRate);
    }
    if (port.WaitForRestart(progress, false)) {
        port.LogPortAndRate(progress);
        port.DetectBaudRate(m_map.generation, progress);
        return 1;
    }
    port.LogPortAndRate(progress);
    port.ResetErrorFlags();
    // If the loader still answers, the restart did not happen, and the user is asked to cut the
    // power.
    if (IsLoaderStillRunning(port, progress) != 0)
        IHost::Current().ShowSystemMessage(kPowerCycleText, ProgramContext::Current().programName, SystemIcon::Warning);
    // A device never seen again is no success, on a network port either.
    bool up = LookForDevice(port, progress) != 0;
    if (Cancelled(progress))
        return 0;
    if (!IsNetwork(port)) {
        // On a serial port, finding a bit rate proves that the device is back, so it overrides
        // what LookForDevice said. The search repeats until it succeeds, or the user cancels or
        // the port is aborted. A network port relies on LookForDevice alone.
        while (port.FindDeviceBaudRate(progress) == 0) {
            if (Cancelled(progress) || port.IsAborted())
                return 0;
            port.ResetErrorFlags();
        }
        up = true;
    }
    return up ? 1 : 0;
}
