// CFirmwareLoader: the update-safe command of the Q47 loader, run from the command line on
// firmware new enough to know it.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/LoaderLog.h"
#include "platform/Clock.h"

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;
using loader_log::Status;

namespace {

constexpr uint32_t kUpdateSafeWaitMs = 25000;
// The version is compared as a pair, major number first: 30.201 is the oldest accepted, 30.200 is
// refused, and 31.0 passes although its minor number is below 201.
constexpr int32_t kOldestMajor = 30;
constexpr int32_t kOldestMinor = 201;

} // namespace

int CFirmwareLoader::CheckFirmwareAge(CProgressLogDlg* progress) const
{
    const auto& v = m_identity.version;
    if (v[0] > kOldestMajor || (v[0] == kOldestMajor && v[1] >= kOldestMinor))
        return 1;
    LogError(progress, FormatText("ERROR: firmware %d.%d-%d is too old (minimum %d.%d)", v[0], v[1], v[2], kOldestMajor,
                                  kOldestMinor));
    return 0;
}

// Returns 1 when the two reply bytes report success or when more bytes follow them, and 0 on a
// wrong platform, a failed send, a short reply, a device error or a cancel. UpdateSafe holds this
// result until it has dealt with the loader mode.
int CFirmwareLoader::SendUpdateSafe(CComPort& port, CProgressLogDlg* progress)
{
    if (m_map.generation != kGenerationQ47) {
        LogError(progress, "ERROR: incorrect platform for update-safe");
        return 0;
    }
    Log(progress, "Sending update-safe command");
    const uint32_t started = platform::TickCount();
    // Bytes left from earlier traffic would be read as the reply below, or be counted as the sign
    // of a restart.
    port.Purge();
    if (SendShortCommand(port, progress, kLoaderUpdateSafe, false) == 0) {
        LogError(progress, "ERROR: Could not send update-safe command");
        return 0;
    }
    uint8_t reply[2] = {};
    const uint32_t got = ReadReplyBytes(port, progress, reply, 2, kUpdateSafeWaitMs);
    if (Cancelled(progress))
        return 0;
    // A relay that never answered has not been shown to take the command.
    if (got < 2) {
        LogError(progress, "ERROR: no answer to update-safe command");
        return 0;
    }
    if (!PumpedWait(100, progress))
        return 0;
    // The two status bytes have already been read, so anything waiting after the pause is extra
    // output, which is taken as a restart. This test comes first, so in that case the reply's
    // value no longer matters.
    if (port.BytesWaiting() > 0) {
        Log(progress, "DEVICE RESTARTED");
    } else if (reply[0] == 1 && reply[1] == 0) {
        Log(progress, "OK");
    } else {
        // The second byte is a status code only if the first is 1; any other first byte is
        // reported as kStatusNotStatus.
        LogDeviceError(progress, reply[0] == 1 ? reply[1] : kStatusNotStatus);
        return 0;
    }
    // Unsigned subtraction keeps the difference right across one wrap of the 32-bit count. A run
    // of 3045 ms is logged as 3.045 seconds.
    const uint32_t ms = platform::TickCount() - started;
    Log(progress, FormatText("UPDATE-SAFE took %d.%03d seconds", static_cast<int>(ms / 1000), static_cast<int>(ms % 1000)));
    return 1;
}

int CFirmwareLoader::UpdateSafe(CComPort* port, bool production, CProgressLogDlg* progress)
{
    LogProgramVersion(progress);
    Log(progress, "UPDATE-SAFE");
    if (port == nullptr) {
        LogError(progress, "Internal error");
        return 0;
    }
    LogWaitingBytes(*port, progress);
    int running = CComPort::kRunningNothing;
    port->DetectRunningFirmware(progress, running);
    // The device is asked for its mode only if the detection above recognised neither firmware nor
    // loader. The mode then decides where the memory map comes from, and the map must be set
    // before SendUpdateSafe checks its generation.
    int mode = running == CComPort::kRunningFirmware ? kModeFirmware
               : running == CComPort::kRunningLoader ? kModeLoaderQ47
                                                     : QueryRunningMode(*port, progress, nullptr, 3);
    if (mode == kModeFirmware) {
        QueryFirmwareMemoryMap(*port, progress);
    } else if (IsQ47LoaderMode(mode)) {
        SetLoaderMemoryMap(*port, progress, static_cast<uint8_t>(mode));
    } else if (mode == kModeBootCode || mode == kModeLoaderGen1) {
        LogError(progress, "ERROR: device not supported");
        return 0;
    } else {
        LogError(progress, "ERROR: unknown running mode");
        return 0;
    }

    DbTextBuffer buffer;
    if (StartUpdate(*port, progress, production, false, &buffer, &mode) == 0)
        return 0;
    FreeDbBuffer(&buffer);
    bool empty = false;
    // The checks run in this order and stop at the first failure. From here on the update has been
    // started, so a failure or a cancel has to go through LeaveLoader instead of simply returning.
    if (ReadBootHeader(*port, progress, production) == 0 || ReadProgramHeader(*port, progress, empty, production) == 0 ||
        CheckFirmwareAge(progress) == 0 || Cancelled(progress)) {
        WaitDevice(*port, progress);
        LeaveLoader(*port, progress);
        return 0;
    }
    const int done = SendUpdateSafe(*port, progress);
    // This runs whether or not the command succeeded. A device already back in firmware needs no
    // LeaveLoader; any other answer goes through it before the result in done is reported.
    if (QueryRunningMode(*port, progress, nullptr, 3) != kModeFirmware) {
        WaitDevice(*port, progress);
        LeaveLoader(*port, progress);
    }
    Status(progress, ProgressStatus::kSeparator);
    if (done == 0) {
        LogError(progress, "ERROR in running update-safe");
        return 0;
    }
    Log(progress, "OK update-safe successfull");
    return 1;
}
