/*
 * Talks to a device's loader over a port in small frames: it reads and writes memory, asks for
 * checksums, fills and burns a RAM buffer, erases sectors and changes the bit rate. Requests go
 * out through WriteFrame or SendShortCommand, and replies come back through ReadReplyBytes as a
 * two-byte status or a longer checksummed frame. QueryRunningMode finds out what is running and
 * has the memory map set; m_map then decides how an address is written or burned, so it must fit
 * the device first. Both sides must share one bit rate, which ChangeBitRate and ReadBurnRestart
 * keep in step. The int results are 0 for failure or cancelling.
 */
#include "loader/FirmwareLoader.h"
#include "loader/FileNamePart.h"

#include "comm/BitRates.h"
#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "common/PumpedWait.h"
#include "platform/Clock.h"
#include "platform/ProgramFiles.h"

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using platform::TickCount;
using platform::TicksSince;

namespace {

constexpr uint32_t kReplyTimeoutMs = 5000;
// Burning takes far longer than other commands, so its status gets a minute instead of five
// seconds.
constexpr uint32_t kFlashStatusTimeoutMs = 60000;
constexpr uint32_t kCrcTimeoutMs = 30000;
constexpr uint32_t kRetryPauseMs = 500;
constexpr uint32_t kSingleQueryMs = 500;
constexpr uint32_t kQueryTryMs = 5000;
constexpr uint32_t kLeaveWaitMs = 5000;
constexpr uint32_t kBurnRecoveryWaitMs = 5000;
constexpr int kBurnRetries = 100;
constexpr size_t kResyncBytes = 512;
constexpr uint32_t kQuietWithinS = 5;
constexpr uint32_t kQuietForS = 2;
// Longer lines are cut at this length, not refused, which bounds memory when noise comes without
// line ends.
constexpr size_t kBitRateLineMax = 198;
constexpr int32_t kFastRate = 187500;
constexpr int32_t kLoaderDefaultRate = 38400;
constexpr uint32_t kWaitSliceMs = 10;

void Log(CProgressLogDlg* progress, std::string_view text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

// A line reporting a failed device step goes into the error list too.
void LogError(CProgressLogDlg* progress, std::string_view text)
{
    if (progress == nullptr)
        return;
    progress->AddLine(text);
    progress->AddError(text);
}

bool Cancelled(const CProgressLogDlg* progress)
{
    return progress != nullptr && progress->IsCancelled();
}

void PutBigEndian(uint8_t* out, uint32_t value)
{
    // Most significant byte first: 0x00012345 goes out as 00 01 23 45.
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

uint32_t GetBigEndian32(const uint8_t* in)
{
    // The casts come before the shifts, because a byte of 0x80 or more shifted by 24 as an int
    // would reach the sign bit.
    return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
           static_cast<uint32_t>(in[2]) << 8 | in[3];
}

uint16_t GetBigEndian16(const uint8_t* in)
{
    return static_cast<uint16_t>(in[0] << 8 | in[1]);
}

// "D.ddd" style durations of the log.
std::string Seconds(uint32_t ms, const char* format, uint32_t fractionDivisor)
{
    // The divisor sets the digits of the fraction: 2345 ms with 100 gives 2 and 3, with 1 it gives
    // 2 and 345. The format must pad to match, as "%03d" does for a divisor of 1.
    return FormatText(format, static_cast<int>(ms / 1000), static_cast<int>(ms % 1000 / fractionDivisor));
}

bool IsQ47Loader(uint8_t mode)
{
    // The busy flag is masked out first, so a busy loader is recognised like an idle one.
    const uint8_t plain = mode & static_cast<uint8_t>(~kModeBusyFlag);
    return plain == kModeLoaderQ47 || plain == kModeLoaderQ47Validate;
}

} // namespace

// --- Object services ------------------------------------------------------------------------

namespace {
uint32_t PayloadSize(int64_t n)
{
    // The limit keeps frames within their one-byte length: a read reply with 247 data bytes has
    // length byte 253. A size outside 1 to 247 selects the default and is not clamped.
    return n >= 1 && n <= 247 ? static_cast<uint32_t>(n) : CFirmwareLoader::kDefaultPayload;
}
} // namespace

void CFirmwareLoader::SetWriteBlockSize(int64_t n)
{
    m_writePayload = PayloadSize(n);
}

void CFirmwareLoader::SetReadBlockSize(int64_t n)
{
    m_readPayload = PayloadSize(n);
}

bool CFirmwareLoader::SetWorkFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    m_workFolder = path;
    // The stored folder always ends in '/'.
    if (!m_workFolder.endsWith(u'/'))
        m_workFolder += u'/';
    return true;
}

bool CFirmwareLoader::CreateFolderPath() const
{
    if (m_workFolder.isEmpty())
        return false;
    return QDir().mkpath(m_workFolder);
}


std::optional<QString> CFirmwareLoader::MakeDeviceFileName(std::string_view extension, std::string_view extra) const
{
    if (m_workFolder.isEmpty() || extension.empty())
        return std::nullopt;
    const std::string_view type = m_identity.deviceType.empty() ? std::string_view("ZOLT") : m_identity.deviceType;
    // Device type ZOLT, serial number 42, extra "boot" and extension "bin" give
    // "ZOLT-000042-boot.bin". Only the type has its first blank replaced; each text part is
    // stripped of separators before it joins the name.
    QString name = FileNamePart(type, true);
    name += QString::asprintf("-%06ld", static_cast<long>(m_serialNumber));
    if (!extra.empty())
        name += u'-' + FileNamePart(extra, false);
    name += u'.' + FileNamePart(extension, false);
    return platform::SafeJoin(m_workFolder, name);
}

bool CFirmwareLoader::SaveLog(const CProgressLogDlg* progress, bool production) const
{
    if (progress == nullptr)
        return false;
    std::optional<QString> path;
    if (production) {
        const QString program = QString::fromStdString(ProgramContext::Current().programName);
        if (!m_workFolder.isEmpty())
            path = platform::SafeJoin(m_workFolder, program + QStringLiteral(".log"));
    } else {
        path = MakeDeviceFileName("log");
    }
    if (!path)
        return false;
    QFile file(*path);
    // A production log starts afresh each time, while a device's log is appended to, so earlier
    // sessions with the same device stay in it.
    const QIODevice::OpenMode mode = production ? QIODevice::WriteOnly | QIODevice::Truncate
                                                : QIODevice::WriteOnly | QIODevice::Append;
    if (!file.open(mode))
        return false;
    return progress->WriteLog(file);
}

void CFirmwareLoader::LogProgramVersion(CProgressLogDlg* progress) const
{
    Log(progress, ProgramContext::Current().programName + " 2.2.213");
    if (!m_loadedPath.isEmpty())
        Log(progress, m_loadedPath.toStdString());
}

std::string CFirmwareLoader::LoaderErrorText(uint32_t code)
{
    switch (code) {
    case kLoaderErrorFlashType: return "DEVICE: INCORRECT FLASH TYPE";
    case kLoaderErrorUnknownCommand: return "DEVICE: UNKNOWN COMMAND";
    case kLoaderErrorFlashTimeout: return "DEVICE: FLASH TIMEOUT";
    case kLoaderErrorNotErased: return "DEVICE: FLASH NOT ERASED";
    case kLoaderErrorOddAddress: return "DEVICE: FLASH ODD ADDRESS";
    case kLoaderErrorIllegalAddress:
    case kLoaderErrorIllegalAddress2: return "DEVICE: ILLEGAL ADDRESS";
    case kLoaderErrorNotAllowed: return "DEVICE: NOT ALLOWED";
    case kLoaderErrorCrc: return "DEVICE: CRC ERROR";
    case kLoaderErrorMoreThanOne: return "DEVICE: SEND MORE THAN ONE";
    case kLoaderErrorCommand: return "DEVICE: COMMAND ERROR";
    default: return FormatText("DEVICE: ERROR %d", static_cast<int>(code));
    }
}

void CFirmwareLoader::LogDeviceError(CProgressLogDlg* progress, uint32_t code)
{
    // Zero is success, and a value above 255 cannot have come from a one-byte status, so neither
    // is logged as a device error.
    if (code != 0 && code < 256)
        Log(progress, LoaderErrorText(code));
}

// --- Frames ---------------------------------------------------------------------------------

uint8_t CFirmwareLoader::FrameChecksum(std::span<const uint8_t> bytes)
{
    // The sum wraps at 256 and is then inverted: 03 10 05 add up to 18 hex, which gives E7.
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    return static_cast<uint8_t>(~sum);
}

bool CFirmwareLoader::CheckFrame(std::span<const uint8_t> frame)
{
    if (frame.empty() || frame[0] == 0)
        return false;
    // The length byte does not count itself, so the checksum stands at index n and the frame needs
    // n + 1 bytes. Length 1 is the short form of two bytes, which has no checksum. Bytes behind
    // the frame are ignored.
    const size_t n = frame[0];
    if (n == 1)
        return frame.size() >= 2;
    return frame.size() > n && frame[n] == FrameChecksum(frame.first(n));
}

std::string CFirmwareLoader::BuildFrame(uint8_t command, std::span<const uint8_t> payload)
{
    std::vector<uint8_t> frame;
    frame.reserve(payload.size() + 3);
    // Counts the command, the payload and the checksum: a 4-byte payload gives length 6 and 7
    // bytes in all. The payload may be at most 253 bytes for this to fit.
    frame.push_back(static_cast<uint8_t>(payload.size() + 2));
    frame.push_back(command);
    frame.insert(frame.end(), payload.begin(), payload.end());
    // Summed before it is appended, so it covers the length byte, the command and the payload.
    frame.push_back(FrameChecksum(frame));
    return {frame.begin(), frame.end()};
}

bool CFirmwareLoader::WriteFrame(CComPort& port, uint8_t command, std::span<const uint8_t> payload)
{
    const std::string frame = BuildFrame(command, payload);
    return port.WriteRaw(frame.data(), frame.size());
}

uint32_t CFirmwareLoader::ReadReplyBytes(CComPort& port, CProgressLogDlg* progress, uint8_t* buffer, uint32_t count,
                                         uint32_t timeoutMs)
{
    if (port.ReadBytes(buffer, count, timeoutMs, progress) == static_cast<int>(count))
        return count;
    // A short reply gives the number of bytes that did come, so callers can tell silence from a
    // cut reply.
    return std::min(port.BytesRead(), count);
}

// --- Short commands and status --------------------------------------------------------------

int CFirmwareLoader::SendShortCommand(CComPort& port, CProgressLogDlg* progress, uint8_t code, bool wantStatus)
{
    // Leftover input is dropped before the request, or it would be taken for the answer.
    port.Purge();
    const uint8_t frame[2] = {1, code};
    if (!port.WriteRaw(frame, sizeof frame))
        return 0;
    // Here 1 only means that the command was sent. The caller reads the reply itself, as
    // QueryRunningMode does.
    if (!wantStatus)
        return 1;
    uint8_t reply[2] = {};
    if (ReadReplyBytes(port, progress, reply, 2, kReplyTimeoutMs) < 2 || reply[0] != 1)
        return 0;
    LogDeviceError(progress, reply[1]);
    return reply[1] == 0 ? 1 : 0;
}

int CFirmwareLoader::SendCommand(CComPort& port, CProgressLogDlg* progress, uint8_t command, uint32_t value,
                                 bool wantStatus)
{
    port.Purge();
    uint8_t payload[4];
    PutBigEndian(payload, value);
    if (!WriteFrame(port, command, payload))
        return 0;
    if (!wantStatus)
        return 1;
    return ReadCommandStatus(port, progress, command, value);
}

int CFirmwareLoader::ReadCommandStatus(CComPort& port, CProgressLogDlg* progress, uint8_t command,
                                       uint32_t flashAddress)
{
    const bool burn = command == kLoaderBurnBuffer;
    uint8_t reply[2] = {};
    if (ReadReplyBytes(port, progress, reply, 2, burn ? kFlashStatusTimeoutMs : kReplyTimeoutMs) < 2)
        return 0;
    // A leading 1 marks a status: 01 00 is success, and another second byte is the device's error
    // code.
    if (reply[0] == 1) {
        LogDeviceError(progress, reply[1]);
        return reply[1] == 0 ? 1 : 0;
    }
    // A burn into CPU flash may restart the loader, which then tells its bit rate.
    if (burn && m_map.InCpuFlash(flashAddress))
        return ReadBurnRestart(port, progress, reply);
    return 0;
}

int CFirmwareLoader::ReadBurnRestart(CComPort& port, CProgressLogDlg* progress, const uint8_t (&first)[2])
{
    // The last two bytes slide along the input, so a status is found even if it starts at an odd
    // place: after 41 01, a 00 makes the pair 01 00, which is success.
    uint8_t last[2] = {first[0], first[1]};
    const uint32_t start = TickCount();
    bool restarted = first[0] == '*' || first[1] == '*';
    while (!restarted) {
        // Limits the whole search to a minute. The timeout of each single byte would not end it
        // while the device keeps sending.
        if (platform::TicksElapsed(start, kFlashStatusTimeoutMs) || Cancelled(progress))
            return 0;
        uint8_t byte = 0;
        if (ReadReplyBytes(port, progress, &byte, 1, kReplyTimeoutMs) < 1)
            return 0;
        last[0] = last[1];
        last[1] = byte;
        if (last[0] == 1) {
            LogDeviceError(progress, last[1]);
            return last[1] == 0 ? 1 : 0;
        }
        // The '*' is used up here, and ReadLoaderBitRate collects the lines that follow it.
        restarted = byte == '*';
    }
    const int32_t rate = ReadLoaderBitRate(port, progress, kReplyTimeoutMs);
    // A restart counts as success even when no rate could be read; the port then stays at its
    // present rate.
    if (rate != 0) {
        port.SetBaudRate(rate);
        // A session that began at the fast rate returns to it after the loader restarts at a
        // slower one. A failed change does not alter the result of the burn.
        if (m_startingBitRate == kFastRate && rate < kFastRate)
            ChangeBitRate(port, progress, kFastRate);
    }
    return 1;
}

uint32_t CFirmwareLoader::ReadStatus(CComPort& port, CProgressLogDlg* progress)
{
    uint8_t reply[2] = {};
    if (ReadReplyBytes(port, progress, reply, 2, kFlashStatusTimeoutMs) < 2)
        return kStatusNoReply;
    // A reply that is not a status gets its own code, so callers see it as a failure and not as
    // success.
    if (reply[0] != 1)
        return kStatusNotStatus;
    return reply[1];
}

// --- Memory ---------------------------------------------------------------------------------

int CFirmwareLoader::CheckReadReply(CProgressLogDlg* progress, const uint8_t* reply, uint32_t got,
                                    uint32_t expected)
{
    if (got == 0) {
        Log(progress, "No response from the device!");
        return 0;
    }
    // The byte count is checked before the contents, so the checks below read only bytes that have
    // arrived.
    if (got != expected) {
        Log(progress, "Invalid response length!");
        return 0;
    }
    // The length byte leaves itself out: a read of 240 bytes expects 247 bytes and a length byte
    // of 246.
    if (reply[0] != expected - 1) {
        Log(progress, "Response length invalid!");
        return 0;
    }
    if (!CheckFrame({reply, got})) {
        Log(progress, "Response CRC error!");
        return 0;
    }
    return 1;
}

int CFirmwareLoader::ReadMemory(CComPort& port, CProgressLogDlg* progress, uint8_t* destination, uint32_t count,
                                uint32_t address)
{
    port.Purge();
    // Progress moves in steps of 16 bytes below 256 KB and of 256 bytes from there on, so a
    // 0x40000-byte read has 1024 steps.
    const int shift = count < 0x40000 ? 4 : 8;
    const bool showProgress = count >= 1024 && progress != nullptr;
    if (showProgress)
        progress->SetRange(0, static_cast<int>(count >> shift));
    const uint32_t start = TickCount();
    // Room for the length, the command, four address bytes, the data and the checksum.
    std::vector<uint8_t> reply(m_readPayload + 7);
    uint32_t done = 0;
    while (done < count) {
        if (Cancelled(progress))
            return 0;
        const uint32_t n = std::min(m_readPayload, count - done);
        uint8_t request[5];
        PutBigEndian(request, address);
        // The count travels in one byte, which the block size limit of 247 respects.
        request[4] = static_cast<uint8_t>(n);
        // A reply that echoes another command or address is a stale one: asked once more.
        bool echoed = false;
        // Only a wrong echo is asked again. A missing, short or damaged reply ends the read at
        // once.
        for (int attempt = 0; attempt < 2 && !echoed; ++attempt) {
            if (attempt > 0) {
                Log(progress, "Response address error!");
                if (!PumpedWait(kRetryPauseMs, progress))
                    return 0;
                port.Purge();
            }
            if (!WriteFrame(port, kLoaderReadMemory, request))
                return 0;
            const uint32_t got = ReadReplyBytes(port, progress, reply.data(), n + 7, kReplyTimeoutMs);
            if (CheckReadReply(progress, reply.data(), got, n + 7) == 0)
                return 0;
            // The reply repeats the command at index 1 and the address at 2 to 5, which proves
            // that it answers this very request. The data follows at index 6.
            echoed = reply[1] == kLoaderReadMemory && std::equal(request, request + 4, reply.begin() + 2);
        }
        if (!echoed) {
            LogError(progress, FormatText("READ REPLY FOR ANOTHER ADDRESS THAN 0x%06lX", static_cast<unsigned long>(address)));
            return 0;
        }
        std::copy_n(reply.begin() + 6, n, destination + done);
        done += n;
        address += n;
        if (showProgress)
            progress->SetPos(static_cast<int>(done >> shift));
    }
    const uint32_t took = TicksSince(start);
    // Only long reads are timed in the log: 65400 ms shows as 1:5.4.
    if (took > 5000)
        Log(progress, FormatText("Time: %d:%d.%d", static_cast<int>(took / 60000), static_cast<int>(took / 1000 % 60),
                             static_cast<int>(took % 1000 / 100)));
    return 1;
}

int CFirmwareLoader::WriteMemory(CComPort& port, CProgressLogDlg* progress, const uint8_t* source, uint32_t count,
                                 uint32_t address)
{
    if (progress != nullptr)
        progress->SetSubRange(0, static_cast<int>(count));
    // The only purge of the transfer. One inside the loop would throw away the status still due
    // for the previous frame.
    port.Purge();
    const uint32_t start = TickCount();
    // Judged from the first address alone, so the whole block must lie in one kind of memory.
    const bool flash = m_map.InFlash(address);
    bool pending = false;
    const auto statusOk = [&] {
        const uint32_t status = ReadStatus(port, progress);
        LogDeviceError(progress, status);
        return status == 0;
    };
    // A 16-bit flash takes only even addresses: frames into flash stay even.
    const uint32_t frameSize = flash ? std::max<uint32_t>(2, m_writePayload & ~1u) : m_writePayload;
    uint32_t done = 0;
    std::vector<uint8_t> payload(4 + m_writePayload);
    while (done < count) {
        // Erased flash already holds 0xFF: pairs of them at either end of a frame need no writing.
        if (flash) {
            // Skipping by pairs keeps the address even. A block holding nothing but such pairs
            // sends no frame and still succeeds.
            while (count - done >= 2 && source[done] == 0xFF && source[done + 1] == 0xFF)
                done += 2;
            if (done == count)
                break;
        }
        // `n` is the stretch dealt with, `sent` what remains after trimming its end. With n = 8
        // and the last four bytes 0xFF, 4 bytes go out but `done` moves by 8.
        const uint32_t n = std::min(frameSize, count - done);
        uint32_t sent = n;
        if (flash) {
            // At least one byte is left to send, because the skip above made sure that the first
            // pair is not all 0xFF.
            while (sent >= 2 && source[done + sent - 1] == 0xFF && source[done + sent - 2] == 0xFF)
                sent -= 2;
        }
        PutBigEndian(payload.data(), address + done);
        std::copy_n(source + done, sent, payload.begin() + 4);
        // The status belongs to the frame before this one. Reading it only now lets the next frame
        // be prepared while the device is still writing, with never more than one frame
        // unanswered.
        if (pending && !statusOk())
            return 0;
        if (!WriteFrame(port, kLoaderWriteMemory, {payload.data(), 4 + sent}))
            return 0;
        pending = true;
        done += n;
        if (progress != nullptr)
            progress->SetSubPos(static_cast<int>(done));
        if (Cancelled(progress))
            return 0;
    }
    // The last frame's status is still due after the loop; without this its failure would go
    // unnoticed.
    if (pending && !statusOk())
        return 0;
    const uint32_t took = TicksSince(start);
    if (took > 3000)
        Log(progress, Seconds(took, "  Block written in %d.%d seconds", 100));
    return 1;
}

int CFirmwareLoader::ReadDeviceCrc(CComPort& port, CProgressLogDlg* progress, uint32_t first, uint32_t last,
                                   uint16_t& crc)
{
    if (last < first)
        return 0;
    // Both ends are included: 0x10000 to 0x1FFFF is 65536 bytes.
    const uint32_t length = last - first + 1;
    Log(progress, FormatText("  CALCULATING CRC (starting 0x%lx, %ld bytes)", static_cast<unsigned long>(first),
                         static_cast<long>(length)));
    port.Purge();
    uint8_t request[8];
    PutBigEndian(request, first);
    PutBigEndian(request + 4, length);
    if (!WriteFrame(port, kLoaderCrc, request))
        return 0;
    // The device may take longer than one wait to sum a large range: a second wait for the rest.
    uint8_t reply[5] = {};
    uint32_t got = ReadReplyBytes(port, progress, reply, 5, kCrcTimeoutMs);
    // The second read goes on behind the bytes already received, so a reply split between the two
    // waits is still put together.
    if (got < 5 && !Cancelled(progress))
        got += ReadReplyBytes(port, progress, reply + got, 5 - got, kCrcTimeoutMs);
    if (got < 5 || reply[0] != 4)
        return 0;
    // A byte other than the command here is treated as the device's error code.
    if (reply[1] != kLoaderCrc) {
        LogDeviceError(progress, reply[1]);
        return 0;
    }
    if (!CheckFrame(reply))
        return 0;
    // The CRC stands most significant byte first behind the length and command. `crc` is set only
    // on success.
    crc = GetBigEndian16(reply + 2);
    Log(progress, FormatText("  CRC(device) = 0x%04X", static_cast<unsigned>(crc)));
    return 1;
}

// --- RAM buffer and flash -------------------------------------------------------------------

uint32_t CFirmwareLoader::AllocRamBuffer(CComPort& port, CProgressLogDlg* progress, uint32_t size)
{
    port.Purge();
    uint8_t request[4];
    PutBigEndian(request, size);
    if (!WriteFrame(port, kLoaderAllocBuffer, request))
        return 0;
    uint8_t reply[7] = {};
    // The reply has 7 bytes: length 6, the reply code, four address bytes and the checksum.
    if (ReadReplyBytes(port, progress, reply, 7, kReplyTimeoutMs) < 7 || reply[0] != 6 ||
        reply[1] != kLoaderBufferAddress || !CheckFrame(reply))
        return 0;
    const uint32_t address = GetBigEndian32(reply + 2);
    // Zero is the failure result, so it is no valid address. One outside RAM and NVRAM is refused
    // too, since the caller would write the block there.
    if (address == 0 || !(m_map.InRam(address) || m_map.InNvram(address)))
        return 0;
    return address;
}

int CFirmwareLoader::BurnRamBuffer(CComPort& port, CProgressLogDlg* progress, uint32_t flashAddress)
{
    const unsigned long a = flashAddress;
    // The map decides both the log text and whether to burn at all: an address in neither flash
    // returns 0 with nothing sent.
    if (m_map.InExtFlash(flashAddress))
        Log(progress, FormatText("WRITING RAM BUFF TO EXT FLASH (%06lX)", a));
    else if (m_map.InCpuFlash(flashAddress))
        Log(progress, FormatText("WRITING RAM BUFF TO INT FLASH (%06lX)", a));
    else
        return 0;
    const uint32_t start = TickCount();
    const auto succeeded = [&] {
        Log(progress, Seconds(TicksSince(start), "BURNING TIME: %d.%03d seconds", 1));
        return 1;
    };
    if (SendCommand(port, progress, kLoaderBurnBuffer, flashAddress, true) != 0)
        return succeeded();
    if (Cancelled(progress))
        return 0;
    // Apart from the first generation, a failed burn of CPU flash is not repeated: the loader
    // itself may have restarted, so it has to be found again first.
    if (m_map.InCpuFlash(flashAddress) && m_map.generation != kGenerationFirst)
        return RecoverCpuFlashBurn(port, progress);
    // Up to 100 further tries after the first, each after half a second, so a lasting fault takes
    // at least 50 seconds to report. Cancelling ends them early.
    for (int retry = 0; retry < kBurnRetries; ++retry) {
        port.Purge();
        Log(progress, FormatText("RETRY WRITING FLASH %lx", a));
        if (!PumpedWait(kRetryPauseMs, progress))
            return 0;
        if (SendCommand(port, progress, kLoaderBurnBuffer, flashAddress, true) != 0)
            return succeeded();
        if (Cancelled(progress))
            return 0;
    }
    LogError(progress, FormatText("COULD NOT WRITE FLASH %lx", a));
    return 0;
}

// A failed burn of the Q47 loader's own flash leaves the device in whatever runs now: find it at
// its speed so that the caller can go on.
int CFirmwareLoader::RecoverCpuFlashBurn(CComPort& port, CProgressLogDlg* progress)
{
    // Gives the device time to settle before it is searched for.
    if (!PumpedWait(kBurnRecoveryWaitMs, progress))
        return 0;
    int mode = 0;
    const int32_t rate = port.DetectRunningFirmware(progress, mode);
    // Found at the default rate in a session that began fast, the device is brought back to the
    // fast rate.
    if (rate == kLoaderDefaultRate && m_startingBitRate == kFastRate)
        ChangeBitRate(port, progress, kFastRate);
    // The burn did fail, so the result is 0 even when the device was found.
    return 0;
}

int CFirmwareLoader::UnpackRamBuffer(CComPort& port, CProgressLogDlg* progress, uint32_t ramAddress)
{
    // One failure is forgiven: after a pause the command is sent once more, and a second failure
    // goes into the error list.
    if (SendCommand(port, progress, kLoaderUnpackBuffer, ramAddress, true) != 0)
        return 1;
    if (Cancelled(progress))
        return 0;
    const unsigned long a = ramAddress;
    port.Purge();
    Log(progress, FormatText("RETRY UNPACKING %lx", a));
    if (!PumpedWait(kRetryPauseMs, progress))
        return 0;
    if (SendCommand(port, progress, kLoaderUnpackBuffer, ramAddress, true) != 0)
        return 1;
    LogError(progress, FormatText("COULD NOT UNPACK %lx", a));
    return 0;
}

int CFirmwareLoader::EraseSector(CComPort& port, CProgressLogDlg* progress, uint32_t address)
{
    const unsigned long a = address;
    // Checked against the map before anything is sent, so an address outside flash never reaches
    // the device.
    if (!m_map.InFlash(address)) {
        LogError(progress, FormatText("ILLEGAL FLASH SECTOR ADDRESS FOR ERASING %lx", a));
        return 0;
    }
    if (SendCommand(port, progress, kLoaderEraseSector, address, true) != 0)
        return 1;
    port.Purge();
    const auto cancelled = [&] {
        Log(progress, FormatText("ERASING %lx CANCELLED", a));
        return 0;
    };
    if (Cancelled(progress))
        return cancelled();
    Log(progress, FormatText("RETRY ERASING FLASH SECTOR %lx", a));
    if (!PumpedWait(kRetryPauseMs, progress))
        return cancelled();
    // The answer is not used, and the second erase goes out whatever it is. When the Q47 loader
    // answers, the query also has the memory map set again.
    QueryRunningMode(port, progress, nullptr, 1);
    if (SendCommand(port, progress, kLoaderEraseSector, address, true) != 0)
        return 1;
    LogError(progress, FormatText("COULD NOT ERASE FLASH SECTOR %lx", a));
    return 0;
}

// --- Bit rates ------------------------------------------------------------------------------

int CFirmwareLoader::ChangeBitRate(CComPort& port, CProgressLogDlg* progress, int32_t rate)
{
    if (rate <= 0)
        return 0;
    // Nothing is sent when the port already runs at the rate, and that counts as success.
    if (rate == port.GetBaudRate())
        return 1;
    // No status is read, because the rate changes around it. The port follows, waits for the line
    // to fall quiet, and the mode query then proves that both sides understand each other.
    SendCommand(port, progress, kLoaderSetBitRate, static_cast<uint32_t>(rate), false);
    port.SetBaudRate(rate);
    port.WaitForQuiet(kQuietWithinS, kQuietForS, progress);
    const int mode = QueryRunningMode(port, progress, nullptr, 1);
    // Only boot code or a loader confirms the change; running firmware does not. The Q47 validate
    // mode is covered, since QueryRunningMode reports it as the plain Q47 loader.
    if (mode == kModeBootCode || mode == kModeLoaderGen1 || mode == kModeLoaderQ47) {
        Log(progress, FormatText("Bitrate changed to %ld bps", static_cast<long>(rate)));
        return 1;
    }
    port.SetBaudRate(0);
    port.Purge();
    Log(progress, FormatText("CANNOT CHANGE BITRATE TO %ld bps", static_cast<long>(rate)));
    return 0;
}

int32_t CFirmwareLoader::ReadLoaderBitRate(CComPort& port, CProgressLogDlg* progress, uint32_t waitMs)
{
    const uint32_t start = TickCount();
    std::string line;
    while (!platform::TicksElapsed(start, waitMs)) {
        if (Cancelled(progress))
            return 0;
        if (port.BytesWaiting() <= 0) {
            // A closed or aborted port will bring no more data, so the wait ends at once and not
            // at its timeout.
            if (!port.IsOpen() || port.IsAborted())
                return 0;
            // Short looks that end at the next byte: the line's own pace, not a slice's, sets
            // when the rate line has been read.
            const uint32_t left = waitMs - platform::TicksSince(start);
            port.WaitForData(std::min(left, kWaitSliceMs), progress);
            continue;
        }
        char c = '\0';
        if (port.ReadBytes(&c, 1, 0, progress) != 1)
            continue;
        if (c == '*') {
            // A '*' starts the line again, which drops noise received before it.
            line.clear();
        } else if (c == '\r' || c == '\n') {
            long rate = 0;
            // The text must open the line, with or without blanks in front: "  Bitrate: 38400"
            // gives 38400, and other lines are dropped while reading goes on.
            if (std::sscanf(line.c_str(), "  Bitrate: %ld", &rate) == 1 && rate > 0) {
                // A rate the port does not run at (a garbled line, 12 bit/s) keeps the port's own.
                if (rate > INT32_MAX || !IsSupportedBitRate(static_cast<int32_t>(rate))) {
                    Log(progress, "Loader speed line ignored: \"" + line.substr(line.find_first_not_of(' ')) + "\"");
                    return 0;
                }
                Log(progress, FormatText("Loader speed %d bps", static_cast<int>(rate)));
                return static_cast<int32_t>(rate);
            }
            line.clear();
        } else if (line.size() < kBitRateLineMax) {
            line.push_back(c);
        }
    }
    return 0;
}

// --- Other exchanges ------------------------------------------------------------------------

int CFirmwareLoader::LeaveLoader(CComPort& port, CProgressLogDlg* progress)
{
    PumpedWait(kLeaveWaitMs, progress);
    // Sent even if the wait was cut short by cancelling.
    const int result = SendShortCommand(port, progress, kLoaderLeave, true);
    // The port follows to the firmware's rate only after the device has confirmed leaving;
    // otherwise it stays where the loader can still be reached.
    if (result != 0 && m_firmwareBitRate != 0)
        port.SetBaudRate(m_firmwareBitRate);
    return result;
}

void CFirmwareLoader::ResyncLoader(CComPort& port, CProgressLogDlg* progress)
{
    // A frame is at most 256 bytes long, with a length byte of 255, so 512 zeros are enough to
    // fill up one that the loader has received only in part. Whatever it answers is waited out and
    // purged.
    const std::vector<uint8_t> zeros(kResyncBytes, 0);
    port.WriteRaw(zeros.data(), zeros.size());
    port.WaitForQuiet(kQuietWithinS, kQuietForS, progress);
    port.Purge();
}

// Returns the mode found, or 0 for no usable answer. A single try is a quick, mostly silent probe
// of half a second; several tries wait 5 seconds each, log their progress and resynchronise the
// loader after silence.
int CFirmwareLoader::QueryRunningMode(CComPort& port, CProgressLogDlg* progress, bool* busy, int tries)
{
    if (busy != nullptr)
        *busy = false;
    const bool several = tries > 1;
    const int count = several ? tries : 1;
    const uint32_t timeout = several ? kQueryTryMs : kSingleQueryMs;
    for (int attempt = 0; attempt < count; ++attempt) {
        if (Cancelled(progress))
            return 0;
        if (several)
            Log(progress, "Checking device");
        // The status is not asked for, because the second byte is a mode here and SendShortCommand
        // would take a nonzero one for an error.
        SendShortCommand(port, progress, kLoaderModeQuery, false);
        uint8_t reply[2] = {};
        const uint32_t got = ReadReplyBytes(port, progress, reply, 2, timeout);
        if (got == 0) {
            if (!several)
                return 0;
            ResyncLoader(port, progress);
            Log(progress, "Waiting for response");
            continue;
        }
        if (got == 1) {
            if (several)
                Log(progress, "Incorrect response");
            continue;
        }
        // A mode reply has exactly two bytes, so more input means something else is talking, and
        // the try is lost unless it is the echo below.
        if (port.BytesWaiting() > 0) {
            // An echoing firmware answers the query's CR with "\r ".
            const bool echo = reply[0] == '\r' && reply[1] == ' ';
            port.Purge();
            if (!echo) {
                if (several)
                    Log(progress, "Incorrect response");
                continue;
            }
            // The echo is rewritten as a normal mode reply, so that the code below handles both
            // the same way.
            reply[0] = 1;
            reply[1] = kModeFirmware;
        } else if (port.GetPortType() == kPortTypeNetwork) {
            port.Purge();
        }
        if (reply[0] != 1) {
            Log(progress, FormatText("1. character %02Xh", static_cast<unsigned>(reply[0])));
            Log(progress, FormatText("2. character %02Xh", static_cast<unsigned>(reply[1])));
            continue;
        }
        const uint8_t mode = reply[1];
        if (mode == kModeFirmware) {
            Log(progress, "FIRMWARE RUNNING");
            // Running firmware counts only if its memory map could be read; otherwise the result
            // is 0, as if nothing had answered.
            return QueryFirmwareMemoryMap(port, progress) != 0 ? kModeFirmware : 0;
        }
        if (mode == kModeBootCode || mode == kModeLoaderGen1) {
            if (several)
                Log(progress, mode == kModeBootCode ? "BOOT CODE RUNNING" : "FIRMWARE LOADER RUNNING");
            return mode;
        }
        if (IsQ47Loader(mode)) {
            if (several)
                Log(progress, "Q47 FIRMWARE LOADER RUNNING");
            // The mode is passed on with its flag still in it, while the result below is the same
            // for plain, validate and busy. A caller learns of the busy state only through `busy`.
            SetLoaderMemoryMap(port, progress, mode);
            if (busy != nullptr && (mode & kModeBusyFlag) != 0)
                *busy = true;
            return kModeLoaderQ47;
        }
    }
    return 0;
}
