// CFirmwareLoader: writing a section block by block into the first generation's flash and into
// RAM or NVRAM. A flash sector whose content already matches is neither erased nor written; every
// flash block is checked by CRC after writing, and a block that fails is written again within a
// budget of ten retries shared with the failed writes.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/Crc16.h"
#include "loader/LoaderLog.h"

#include <algorithm>
#include <vector>

using loader_log::Cancelled;
using loader_log::Hex;
using loader_log::Log;
using loader_log::LogError;

namespace {

constexpr uint32_t kRamBlock = 8192;
// This is a mask, not a size: a RAM start of 0x1234 is rounded down to 0x1000. The bytes added
// below the section are then read back from the device by WriteFlashBlock.
constexpr uint32_t kRamAlign = 0xFFF;
constexpr uint32_t kBlock64K = 0x10000;
constexpr uint32_t kBootSectorEnd = 0x4000;
constexpr uint32_t kKeptStartLimit = 0x10000;
constexpr int kBlockRetries = 10;
constexpr uint32_t kRetryPauseMs = 2000;

} // namespace

// Makes at most two attempts, with a resync between two pauses of 2 seconds. A cancel during the
// waiting gives 0 without the second erase. The block retry budget is not touched here.
int CFirmwareLoader::EraseWithRetry(CComPort& port, CProgressLogDlg* progress, uint32_t address)
{
    if (EraseSector(port, progress, address) != 0)
        return 1;
    if (Cancelled(progress) || !PumpedWait(kRetryPauseMs, progress))
        return 0;
    ResyncLoader(port, progress);
    if (!PumpedWait(kRetryPauseMs, progress))
        return 0;
    return EraseSector(port, progress, address);
}

// A sector of the code range that the file leaves empty must not keep old code that a new program
// header would vouch for.
int CFirmwareLoader::EraseEmptyCodeSector(CComPort& port, CProgressLogDlg* progress, uint32_t address, uint32_t size)
{
    const std::vector<uint8_t> erased(size, 0xFF);
    uint16_t device = 0;
    // The sector is left alone only if its CRC could be read and equals that of size bytes of
    // 0xFF. A CRC that cannot be read leads to an erase, since nothing then shows that the sector
    // is empty.
    if (ReadDeviceCrc(port, progress, address, address + size - 1, device) != 0 && device == CCrc16::Compute(erased))
        return 1;
    Log(progress, FormatText("  ERASING FLASH AT 0x%06lX (no data)", Hex(address)));
    return EraseWithRetry(port, progress, address);
}

// Returns 1 for a block that was written and verified, for external flash that already matched,
// and for RAM as soon as the write is accepted. On 0, WriteImage decides whether the whole block
// is tried again; retries is passed by reference so that failed writes here and failed blocks
// there draw on one count.
int CFirmwareLoader::WriteFlashBlock(CComPort& port, CProgressLogDlg* progress, ImageSection section,
                                     uint32_t offset, uint32_t address, uint32_t size, uint32_t lowest,
                                     int& retries)
{
    std::vector<uint8_t> block(size, 0xFF);
    if (ReadImage(section, block, address - offset) == 0) {
        LogError(progress, FormatText("Could not read %06lX...%06lX from file!", Hex(address - offset),
                                      Hex(address - offset + size - 1)));
        return 0;
    }
    const bool ext = m_map.InExtFlash(address);
    const bool ram = !m_map.InFlash(address);
    // The block starts on a sector or alignment boundary, which can lie below the section. Those
    // leading bytes are replaced by what the device holds: with a block at 0x20000 and lowest at
    // 0x20100, the first 0x100 bytes are read back, so that writing the block does not change
    // them.
    if (lowest > address && lowest - address <= kKeptStartLimit) {
        Log(progress, FormatText("  READING BLOCK START 0x%06lX, %d bytes", Hex(address),
                                 static_cast<int>(lowest - address)));
        if (ReadMemory(port, progress, block.data(), lowest - address, address) == 0)
            return 0;
    }
    // Comparing and erasing apply to external flash only; CPU flash and RAM go straight to the
    // write. The comparison comes after the kept bytes are filled in, so they count as part of the
    // wanted content.
    if (ext) {
        if (BlockDiffers(port, progress, block, address) == 0) {
            Log(progress, FormatText("  SKIPPING 0x%06lX", Hex(address)));
            return 1;
        }
        Log(progress, FormatText("  ERASING FLASH AT 0x%06lX", Hex(address)));
        if (EraseWithRetry(port, progress, address) == 0)
            return 0;
    }
    if (ext)
        Log(progress, FormatText("  WRITING FLASH AT 0x%06lX", Hex(address)));
    else if (ram)
        Log(progress, FormatText("  WRITING RAM AT 0x%06lX", Hex(address)));
    else if (m_map.InCpuFlash(address))
        Log(progress, FormatText("  WRITING CPU-FLASH (RAM BUFF) AT 0x%06lX", Hex(address)));
    else
        Log(progress, FormatText("  WRITING ??? 0x%06lX", Hex(address)));
    for (;;) {
        if (WriteMemory(port, progress, block.data(), size, address) != 0) {
            if (ram)
                return 1;
            // The kept device bytes below the section are not the file's.
            return VerifyRange(port, progress, section, offset, std::max(address, lowest), address + size - 1);
        }
        if (Cancelled(progress) || !PumpedWait(kRetryPauseMs, progress))
            return 0;
        ResyncLoader(port, progress);
        // The limit is tested before counting, so a block whose writes keep failing ends here once
        // ten retries are used. WriteImage then finds the budget spent and gives up too.
        if (!PumpedWait(kRetryPauseMs, progress) || retries >= kBlockRetries)
            return 0;
        ++retries;
        if (ext) {
            Log(progress, FormatText("  ERASING AND WRITING AGAIN FLASH AT 0x%06lX", Hex(address)));
            // A failed write may have programmed part of the sector, and flash has to be erased
            // before it can be programmed again. This is a single erase, because the resync and
            // the pauses have just been done.
            if (EraseSector(port, progress, address) == 0)
                return 0;
        }
    }
}

// Walks from the aligned start to the highest address, one sector or RAM block at a time, and
// advances only past blocks that were written or skipped. The offset shifts file addresses to
// device addresses, so each lookup in the image subtracts it again.
int CFirmwareLoader::WriteImage(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t offset,
                                int imageClass)
{
    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (GetImageRange(section, lowest, highest, imageClass) == 0)
        return 0;
    lowest += offset;
    highest += offset;
    if (CheckWriteRange(progress, lowest, highest) == 0)
        return 0;
    const bool flash = m_map.InFlash(lowest);
    // Flash must start at a sector boundary because erasing works on whole sectors; RAM needs only
    // the 4 KB alignment.
    uint32_t address = flash ? SectorStart(lowest) : lowest & ~kRamAlign;
    // The first generation's boot sector is the boot code's own.
    if (m_map.extFlashStart == 0 && m_map.InExtFlash(address) && address < kBootSectorEnd)
        return 0;
    const std::optional<ImageSection> code = m_file.CodeSection();
    // Only the code section written at its own addresses may have its empty sectors erased. With
    // an offset, or for another section, an empty sector is merely skipped.
    const bool codeRange = imageClass == kImageClassFlash && offset == 0 && code && code->line == section.line;
    // Progress is counted in units of 256 bytes, here and in SetPos: a section spanning 0x20000
    // bytes gives a range of 512.
    if (progress != nullptr)
        progress->SetRange(0, static_cast<int>((highest - lowest) >> 8));
    int retries = 0;
    while (address <= highest) {
        if (Cancelled(progress))
            return 0;
        uint32_t size = 0;
        if (m_map.InFlash(address)) {
            size = GetSectorSize(address);
        } else if (imageClass == kImageClassAll) {
            size = kRamBlock;
        } else {
            // Outside flash, a class other than kImageClassAll has nothing to write, so the
            // address moves to the next 64 KB boundary: 0x12345 becomes 0x20000, and an address
            // already on a boundary moves a full 64 KB.
            address = (address / kBlock64K + 1) * kBlock64K;
            continue;
        }
        if (size == 0) {
            LogError(progress, "Internal error (flash block size 0)");
            return 0;
        }
        if (HasImageData(section, address - offset, size) == 0) {
            if (codeRange && m_map.InExtFlash(address) && EraseEmptyCodeSector(port, progress, address, size) == 0)
                return 0;
            Log(progress, FormatText("  SKIPPING 0x%06lX, %d bytes (no data)", Hex(address), static_cast<int>(size)));
            address += size;
            continue;
        }
        if (WriteFlashBlock(port, progress, section, offset, address, size, lowest, retries) != 0) {
            // The budget belongs to one block: ten retries on this sector leave the next one with
            // ten again.
            retries = 0;
            address += size;
            if (progress != nullptr)
                progress->SetPos(static_cast<int>((std::min(address, highest) - lowest) >> 8));
            // A block that ends at the top of the 32-bit address space makes the sum wrap to 0.
            // Without this test the loop would start again from address 0.
            if (address == 0)
                break;
            continue;
        }
        if (Cancelled(progress))
            return 0;
        port.Purge();
        if (retries >= kBlockRetries)
            return 0;
        // The address has not moved, so the next pass repeats the same block, including the
        // comparison that may find it already correct.
        ++retries;
        Log(progress, FormatText("  RETRYING %d/%d", retries, kBlockRetries));
        ResyncAndQueryMode(port, progress);
    }
    // A cancel gives 0 even if the last block was written. A kImageClassAll write, or one that
    // began outside flash, has no final check and counts as done; otherwise the result is that of
    // a last pass over the whole range.
    if (Cancelled(progress) || imageClass == kImageClassAll || !flash)
        return Cancelled(progress) ? 0 : 1;
    return VerifyWrittenRanges(port, progress, section, offset, lowest, highest);
}
