// CFirmwareLoader: the Q47 generation's flash, written through a RAM buffer in the device. Each
// 16 KB chunk travels compressed when that is shorter, the device unpacks it in place, and a
// burn command copies the whole buffer into flash; a CRC over the range proves it.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/BlockCompressor.h"
#include "loader/LoaderLog.h"
#include "platform/Clock.h"

#include <algorithm>
#include <memory>
#include <vector>

using loader_log::Cancelled;
using loader_log::Hex;
using loader_log::Log;
using loader_log::LogError;

namespace {

// Brings the flash in line with the file, the CPU flash first and the external flash after it.
// Each walk compares a chunk with the device and rewrites it only when it differs. A rewrite
// builds the chunk in memory, fills a RAM buffer in the device, burns it and checks the CRC.
// WriteFirmwareCode clears m_cpuBurnFailed, BurnAndReport sets it, and the CPU walk stops on it
// instead of trying again. WriteFlashObjectCompressed uses the same buffer and burn steps for
// bytes that come from the caller.
constexpr uint32_t kChunk = 16 * 1024;
constexpr uint32_t k64K = 0x10000;
constexpr uint32_t k256K = 0x40000;
constexpr uint32_t kQ47BootHeader = 0x400000;
constexpr uint32_t kBootHeaderSize = 256;
constexpr uint32_t kHeadersSize = 512;  // the boot header and the program header made after the code
constexpr int kChunkRetries = 10;
constexpr int kCpuAttemptsLogged = 7;
constexpr int kCpuAttempts = 11;

int Percent(long part, long whole)
{
    // An empty whole gives 0 instead of a division by zero. Negative results are wanted: they show
    // how much compression saved.
    return whole == 0 ? 0 : static_cast<int>(part * 100 / whole);
}

void LogBufferWritten(CProgressLogDlg* progress, uint32_t start, long sent, uint32_t size)
{
    const long whole = static_cast<long>(size);
    // With 40960 bytes sent for 65536, the difference of -24576 is logged as -37%.
    Log(progress, FormatText(" Buffer written in %ds (total compr %d%%)",
                             static_cast<int>(platform::TicksSince(start) / 1000), Percent(sent - whole, whole)));
}

} // namespace

// Both calls below are guarded by m_map.validateSupported, because the command belongs to loaders
// that announced the validating mode.
int CFirmwareLoader::ValidateUpTo(CComPort& port, CProgressLogDlg* progress, uint32_t address)
{
    if (SendCommand(port, progress, kLoaderValidate, address, true) != 0) {
        Log(progress, FormatText(" Validated upto 0x%lX", Hex(address)));
        return 1;
    }
    LogError(progress, FormatText(" Validating error 0x%lX", Hex(address)));
    return 0;
}

// Fills the buffer chunk by chunk; at moves on only after a chunk has arrived, so a retry sends
// the same chunk again from its start. sent grows by the bytes that travelled, compressed or not,
// and failed tries are not counted.
int CFirmwareLoader::SendRamBufferImage(CComPort& port, CProgressLogDlg* progress, uint32_t ramAddress,
                                        uint32_t flashAddress, std::span<const uint8_t> image, long& sent)
{
    const auto compressor = std::make_unique<CBlockCompressor>();
    std::vector<uint8_t> packed(CBlockCompressor::MaxCompressedSize(kChunk));
    int retries = 0;
    for (size_t at = 0; at < image.size();) {
        if (Cancelled(progress))
            return 0;
        const std::span<const uint8_t> chunk = image.subspan(at, std::min<size_t>(kChunk, image.size() - at));
        const int distance = compressor->ChooseDeltaDistance(chunk);
        const size_t size = compressor->CompressBlock(chunk, packed, false, distance);
        const uint32_t ram = ramAddress + static_cast<uint32_t>(at);
        const uint32_t rom = flashAddress + static_cast<uint32_t>(at);
        const int done = Percent(static_cast<long>(at), static_cast<long>(image.size()));
        const int kb = static_cast<int>(chunk.size() / 1024);
        bool ok = false;
        // A size of 0 means there is no compressed form. A result no shorter than the chunk is not
        // worth the unpack command, so the plain bytes go to the same address and the buffer ends
        // up the same.
        if (size != 0 && size < chunk.size()) {
            const int change = Percent(static_cast<long>(size) - static_cast<long>(chunk.size()),
                                       static_cast<long>(chunk.size()));
            Log(progress, FormatText(" %02d%% WR %02dk RAM=%06lX (ROM=%06lX) Comp. %d%% (w=%d)", done, kb, Hex(ram),
                                     Hex(rom), change, distance));
            // The unpack is asked for only after the whole packed block was written; if either
            // step fails, the chunk counts as not sent.
            ok = WriteMemory(port, progress, packed.data(), static_cast<uint32_t>(size), ram) != 0 &&
                 UnpackRamBuffer(port, progress, ram) != 0;
            if (ok)
                sent += static_cast<long>(size);
        } else {
            Log(progress, FormatText(" %02d%% WR %02dk RAM=%06lX (ROM=%06lX)", done, kb, Hex(ram), Hex(rom)));
            ok = WriteMemory(port, progress, chunk.data(), static_cast<uint32_t>(chunk.size()), ram) != 0;
            if (ok)
                sent += static_cast<long>(chunk.size());
        }
        if (ok) {
            // The count is per chunk: one first try and up to ten retries, so the eleventh failure
            // in a row ends the transfer.
            retries = 0;
            at += chunk.size();
            continue;
        }
        // Asked again because the user may have cancelled during the failed transfer; a resync
        // would only delay the end.
        if (Cancelled(progress))
            return 0;
        port.Purge();
        if (retries >= kChunkRetries)
            return 0;
        ++retries;
        Log(progress, FormatText("  RETRYING %d/%d", retries, kChunkRetries));
        ResyncLoader(port, progress);
    }
    return 1;
}

int CFirmwareLoader::BufferAndBurn(CComPort& port, CProgressLogDlg* progress, uint32_t flashAddress,
                                   std::span<const uint8_t> image, long& sent)
{
    const uint32_t buffer = AllocRamBuffer(port, progress, static_cast<uint32_t>(image.size()));
    // Address 0 stands for no buffer; nothing has been sent at this point.
    if (buffer == 0) {
        LogError(progress, "NO RAM BUFFER");
        return 0;
    }
    Log(progress, FormatText("RAM BUFFER AT %06lX", Hex(buffer)));
    sent = 0;
    if (SendRamBufferImage(port, progress, buffer, flashAddress, image, sent) == 0)
        return 0;
    return BurnAndReport(port, progress, flashAddress);
}

// A failed burn of the CPU flash is a failure even when the loader is found again afterwards:
// the device holds a program that is not the file's.
int CFirmwareLoader::BurnAndReport(CComPort& port, CProgressLogDlg* progress, uint32_t flashAddress)
{
    if (BurnRamBuffer(port, progress, flashAddress) != 0)
        return 1;
    // Only the CPU flash sets the flag. For external flash a plain 0 is enough, and the caller may
    // try the range again.
    if (m_map.InCpuFlash(flashAddress)) {
        m_cpuBurnFailed = true;
        LogError(progress, FormatText("CPU FLASH NOT WRITTEN AT %06lX: UPDATE STOPPED", Hex(flashAddress)));
    }
    return 0;
}

// Writes first...last, both inclusive, and returns 1 only after the CRC matched and, where
// supported, the range was validated.
int CFirmwareLoader::WriteViaRamBuffer(CComPort& port, CProgressLogDlg* progress, ImageSection section,
                                       uint32_t first, uint32_t last)
{
    if (last < first || CheckWriteRange(progress, first, last) == 0)
        return 0;
    const uint32_t start = platform::TickCount();
    // Cannot wrap for a range in order, because last < first was refused above.
    const uint32_t size = last - first + 1;
    // The image is whole before the device is asked for anything.
    std::vector<uint8_t> image(size, 0xFF);
    if (ReadImage(section, image, first) == 0) {
        LogError(progress, FormatText("Could not read %06lX...%06lX from file!", Hex(first), Hex(last)));
        return 0;
    }
    // The size test keeps the 256-byte read and the header span inside the image.
    const bool bootHeader = first == kQ47BootHeader && m_map.generation == kGenerationQ47 && size >= kBootHeaderSize;
    // The fresh header starts from the device's own, so that what it alone knows (its memory
    // sizes) survives the rewrite of its sector.
    if (bootHeader) {
        // Replaces the file's bytes at the start of the image with the device's header, which
        // CreateBootHeader then updates. A failed read ends the call before the flash is touched.
        if (ReadMemory(port, progress, image.data(), kBootHeaderSize, first) == 0)
            return 0;
        CreateBootHeader(progress, std::span(image).first(kBootHeaderSize));
    }
    long sent = 0;
    if (BufferAndBurn(port, progress, first, image, sent) == 0)
        return 0;
    // A rebuilt header no longer equals the file's bytes, so the comparison starts behind it: for
    // 400000h...40FFFFh it covers 400100h...40FFFFh.
    if (VerifyRange(port, progress, section, 0, first + (bootHeader ? kBootHeaderSize : 0), last) == 0) {
        LogError(progress, "CRC FAILED!");
        return 0;
    }
    if (m_map.validateSupported && ValidateUpTo(port, progress, last) == 0)
        return 0;
    LogBufferWritten(progress, start, sent, size);
    return 1;
}

int CFirmwareLoader::WriteFlashObjectCompressed(CComPort& port, CProgressLogDlg* progress, uint32_t address,
                                                std::span<const uint8_t> source)
{
    // The empty test has to come first, since size() - 1 would wrap for an empty source.
    if (source.empty() || CheckWriteRange(progress, address, address + static_cast<uint32_t>(source.size()) - 1) == 0)
        return 0;
    const uint32_t start = platform::TickCount();
    long sent = 0;
    // There is no file section to compare with, so a result of 1 means that the burn succeeded,
    // not that a CRC was checked.
    if (BufferAndBurn(port, progress, address, source, sent) == 0)
        return 0;
    LogBufferWritten(progress, start, sent, static_cast<uint32_t>(source.size()));
    return 1;
}

// A successful write does not advance the address. The loop comes round, compares the same chunk
// again, and only a match moves on, so every chunk is confirmed by a separate comparison.
int CFirmwareLoader::WriteCpuFlashCode(CComPort& port, CProgressLogDlg* progress, ImageSection section,
                                       uint32_t cpuEnd)
{
    // The first try covers the whole CPU range in one piece; it is cut to 64 KB only after two
    // failed writes.
    uint32_t chunk = cpuEnd - m_map.cpuFlashStart + 1;
    int attempts = 0;
    for (uint32_t address = m_map.cpuFlashStart; address <= cpuEnd && address >= m_map.cpuFlashStart;) {
        const uint32_t last = std::min(cpuEnd, address + chunk - 1);
        if (SectorNeedsErase(port, progress, section, 0, address, last - address + 1) == 0) {
            // A matching chunk takes back one attempt, never below 0, so a long run of 64 KB
            // chunks that each need one write does not use up the limit.
            attempts = std::max(0, attempts - 1);
            address = last + 1;
            continue;
        }
        // Errors are logged from the seventh attempt on; the eleventh gives up before writing.
        // This ends a loop in which writes report success but the comparison keeps failing.
        if (++attempts >= kCpuAttemptsLogged)
            LogError(progress, "CANNOT WRITE INTERNAL FLASH!!");
        if (attempts >= kCpuAttempts || Cancelled(progress))
            return 0;
        if (WriteViaRamBuffer(port, progress, section, address, last) != 0)
            continue;
        // A second write makes sense only while the device still answers and the failure was not
        // the burn itself.
        if (m_cpuBurnFailed || QueryRunningMode(port, progress, nullptr, 1) == 0)
            return 0;
        if (WriteViaRamBuffer(port, progress, section, address, last) != 0)
            continue;
        // Chunks of 64 KB or less have no smaller size to fall back to, so two failures in a row
        // end the walk.
        if (m_cpuBurnFailed || chunk <= k64K)
            return 0;
        chunk = k64K;
    }
    return 1;
}

int CFirmwareLoader::WriteExtFlashCode(CComPort& port, CProgressLogDlg* progress, ImageSection section,
                                       uint32_t lowest, uint32_t highest)
{
    const bool small = m_identity.softwareType == "ZOLT 812" || m_identity.softwareType == "ZOLT 8XX";
    uint32_t chunk = k64K;
    // The second condition catches wrap-around: after a chunk ending at FFFFFFFFh the next address
    // would be 0, which is below lowest.
    for (uint32_t address = lowest; address <= highest && address >= lowest;) {
        if (Cancelled(progress))
            return 0;
        const uint32_t last = std::min(highest, address + chunk - 1);
        // The headers of the first chunk are the device's own, not the file's.
        const bool differs = address == kQ47BootHeader
                                 ? VerifyRange(port, progress, section, 0, address + kHeadersSize, last) == 0
                                 : SectorNeedsErase(port, progress, section, 0, address, last - address + 1) != 0;
        if (differs) {
            // The second call runs only if the first failed, so each chunk gets two tries before
            // the update stops.
            if (WriteViaRamBuffer(port, progress, section, address, last) == 0 &&
                WriteViaRamBuffer(port, progress, section, address, last) == 0)
                return 0;
        } else if (m_map.validateSupported) {
            // A chunk that already matches skips WriteViaRamBuffer and with it the validation
            // there, so it is done here. Its result does not stop the walk.
            ValidateUpTo(port, progress, last);
        }
        address = last + 1;
        // The first chunk is 64 KB for every device. After it, all but the two named software
        // types continue with 256 KB: from 400000h, the second chunk is 410000h...44FFFFh.
        chunk = small ? k64K : k256K;
    }
    return 1;
}

int CFirmwareLoader::WriteFirmwareCode(CComPort& port, CProgressLogDlg* progress, ImageSection section)
{
    m_cpuBurnFailed = false;
    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (GetImageRange(section, lowest, highest, kImageClassFlash) == 0)
        return 0;
    // The flash range also includes CPU code at low addresses; raising the start leaves only the
    // external part for the second walk.
    lowest = std::max(lowest, m_map.extFlashStart);
    uint32_t cpuLowest = 0;
    uint32_t cpuEnd = 0;
    const bool hasCpu = GetImageRange(section, cpuLowest, cpuEnd, kImageClassCpuFlash) != 0 && cpuEnd != 0 &&
                        m_map.InCpuFlash(cpuEnd);
    // The rounded end may lie beyond the real flash, so it is capped. Without CPU code the value
    // serves only the log line below.
    cpuEnd = hasCpu ? std::min(cpuEnd, m_map.cpuFlashEnd) : m_map.cpuFlashStart;
    Log(progress, FormatText("IFLASH CODE %06lX...%06lX", Hex(m_map.cpuFlashStart), Hex(cpuEnd)));
    // A failed CPU flash ends the update before any external flash is written.
    if (hasCpu && WriteCpuFlashCode(port, progress, section, cpuEnd) == 0)
        return 0;
    Log(progress, FormatText("EFLASH CODE %06lX...%06lX", Hex(lowest), Hex(highest)));
    // With either end outside the external flash nothing is written there, and the result is
    // whatever CheckWriteRange returns for the range.
    if (!m_map.InExtFlash(lowest) || !m_map.InExtFlash(highest))
        return CheckWriteRange(progress, lowest, highest);
    return WriteExtFlashCode(port, progress, section, lowest, highest);
}
