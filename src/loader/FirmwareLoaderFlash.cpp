// CFirmwareLoader: the flash's identification and CFI table, the sector maps of both generations, the ranges a write may reach, and
// the CRC checks that decide whether a block must be written and whether it was.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/Crc16.h"
#include "loader/LoaderLog.h"

#include <algorithm>

using loader_log::Cancelled;
using loader_log::Hex;
using loader_log::Log;
using loader_log::LogError;

namespace {

// Sizes are in bytes. The sector maps below answer with one of these for the first address of a
// sector and with 0 for an address that starts none, so 0 ends the walks that use them.
constexpr uint32_t k8K = 0x2000;
constexpr uint32_t k16K = 0x4000;
constexpr uint32_t k32K = 0x8000;
constexpr uint32_t k64K = 0x10000;
constexpr uint32_t kQ47ExtFlash = 0x400000;
// Sectors and blocks are compared in four parts, so a difference near the front is found without
// asking the device for a CRC over the rest.
constexpr int kQuarters = 4;
// Bounds the reply buffer in CfiQuery, 2 * 100 + 3 = 203 bytes, and keeps the word count within
// the single request byte that carries it.
constexpr uint32_t kMaxCfiWords = 100;
constexpr uint32_t kIdReplyTimeoutMs = 5000;
constexpr uint32_t kIdRetryPauseMs = 500;

// The first generation's boot block: 16 KB, two of 8 KB, one of 32 KB, then 64 KB sectors.
uint32_t FirstGenerationSector(uint32_t offset)
{
    // Only exact sector starts match: 0x4000 gives 8 KB, but 0x5000 falls to the default and gives
    // 0. From 64 KB on, 0x20000 gives 64 KB and 0x18000 gives 0.
    switch (offset) {
    case 0: return k16K;
    case 0x4000:
    case 0x6000: return k8K;
    case 0x8000: return k32K;
    default: return offset >= k64K && offset % k64K == 0 ? k64K : 0;
    }
}

// The Q47 external flash: 8 KB sectors below 64 KB, then 64 KB sectors.
uint32_t Q47Sector(uint32_t offset)
{
    if (offset < k64K)
        return offset % k8K == 0 ? k8K : 0;
    return offset % k64K == 0 ? k64K : 0;
}

} // namespace

// In CPU flash any address yields 64 KB, while in external flash only a sector's first address
// yields a size. Code holding an arbitrary external address must therefore go through SectorStart
// first.
uint32_t CFirmwareLoader::GetSectorSize(uint32_t address) const
{
    if (m_map.InCpuFlash(address))
        return k64K;
    if (!m_map.InExtFlash(address))
        return 0;
    const uint32_t offset = address - m_map.extFlashStart;
    // The map is chosen by where the external flash begins, not by the generation field. A start
    // other than 0 or 0x400000 has no map and gives 0, which stops every loop that steps by
    // sector.
    if (m_map.extFlashStart == 0)
        return FirstGenerationSector(offset);
    if (m_map.extFlashStart == kQ47ExtFlash)
        return Q47Sector(offset);
    return 0;
}

// Sectors differ in size, so the start cannot be had by masking; the region is walked from its
// beginning. In the first map 0x5000 passes sector 0 (16 KB) and lands in the one at 0x4000. The
// result 0 means not found, but is also the true start of the first sector when the flash begins
// at 0.
uint32_t CFirmwareLoader::SectorStart(uint32_t address) const
{
    uint32_t start = 0;
    uint32_t end = 0;
    if (m_map.InExtFlash(address)) {
        start = m_map.extFlashStart;
        end = m_map.extFlashEnd;
    } else if (m_map.InCpuFlash(address)) {
        start = m_map.cpuFlashStart;
        end = m_map.cpuFlashEnd;
    } else {
        return 0;
    }
    for (uint32_t sector = start; sector <= end;) {
        const uint32_t size = GetSectorSize(sector);
        if (size == 0)
            return 0;
        // The difference cannot wrap: the walk moves past a sector only when the address lies
        // beyond it, so sector never exceeds address.
        if (address - sector < size)
            return sector;
        sector += size;
    }
    return 0;
}

int CFirmwareLoader::CheckWriteRange(CProgressLogDlg* progress, uint32_t first, uint32_t last) const
{
    // A start of zero, or an end below the start, marks RAM or NVRAM as absent, and no address is
    // then accepted on its account.
    const bool hasRam = m_map.ramStart != 0 && m_map.ramStart <= m_map.ramEnd;
    const bool hasNvram = m_map.nvramStart != 0 && m_map.nvramStart <= m_map.nvramEnd;
    const auto legal = [&](uint32_t a) {
        return m_map.InCpuFlash(a) || m_map.InExtFlash(a) || (hasRam && m_map.InRam(a)) ||
               (hasNvram && m_map.InNvram(a));
    };
    // A reversed range is refused even if both ends are legal. On refusal the known regions are
    // logged, so the reader can see which bounds were missed.
    if (first <= last && legal(first) && legal(last))
        return 1;
    LogError(progress, FormatText("Illegal address range %06lX...%06lX", Hex(first), Hex(last)));
    Log(progress, FormatText("CPUFLASH %06lX...%06lX", Hex(m_map.cpuFlashStart), Hex(m_map.cpuFlashEnd)));
    Log(progress, FormatText("EFLASH %06lX...%06lX", Hex(m_map.extFlashStart), Hex(m_map.extFlashEnd)));
    Log(progress, FormatText("RAM %06lX...%06lX", Hex(m_map.ramStart), Hex(m_map.ramEnd)));
    if (hasNvram)
        Log(progress, FormatText("NVRAM %06lX...%06lX", Hex(m_map.nvramStart), Hex(m_map.nvramEnd)));
    return 0;
}

// Both ends are inclusive. The result 1 means that the CRCs of file and device agree; an empty
// range gives 0, so it never passes as verified.
int CFirmwareLoader::VerifyRange(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t offset,
                                 uint32_t first, uint32_t last)
{
    if (last < first)
        return 0;
    const uint16_t file = FileRangeCrc(progress, section, offset, first, last);
    uint16_t device = 0;
    // A failed read is tried once more. A second failure gives the same 0 as a mismatch, so
    // callers deciding on an erase choose to erase, and callers checking a write report failure.
    if (ReadDeviceCrc(port, progress, first, last, device) == 0 && !Cancelled(progress) &&
        ReadDeviceCrc(port, progress, first, last, device) == 0)
        return 0;
    return file == device ? 1 : 0;
}

int CFirmwareLoader::SectorNeedsErase(CComPort& port, CProgressLogDlg* progress, ImageSection section,
                                      uint32_t offset, uint32_t address, uint32_t size)
{
    // A 64 KB sector is compared as four ranges of 0x4000 bytes, the first being address to
    // address + 0x3FFF. The sector sizes of both maps divide by four without remainder.
    const uint32_t quarter = size / kQuarters;
    if (quarter == 0)
        return 1;
    for (int q = 0; q < kQuarters; ++q) {
        const uint32_t first = address + static_cast<uint32_t>(q) * quarter;
        // One differing or unreadable quarter settles the matter; the sector is left alone only
        // when all four agree.
        if (VerifyRange(port, progress, section, offset, first, first + quarter - 1) == 0)
            return 1;
    }
    return 0;
}

// As SectorNeedsErase, against the block as it would be written: the device's own bytes that the
// block keeps below the section count as they are.
int CFirmwareLoader::BlockDiffers(CComPort& port, CProgressLogDlg* progress, std::span<const uint8_t> block,
                                  uint32_t address)
{
    const size_t quarter = block.size() / kQuarters;
    if (quarter == 0)
        return 1;
    for (int q = 0; q < kQuarters; ++q) {
        const size_t at = static_cast<size_t>(q) * quarter;
        const uint32_t first = address + static_cast<uint32_t>(at);
        const uint32_t last = first + static_cast<uint32_t>(quarter) - 1;
        // The CRC is taken from the block in memory and not from the image through FileRangeCrc,
        // because the block may hold bytes that came from the device.
        const uint16_t file = CCrc16::Compute(block.subspan(at, quarter));
        uint16_t device = 0;
        // A quarter that cannot be read twice in a row counts as different, so the block is
        // written again rather than skipped on a guess.
        if (ReadDeviceCrc(port, progress, first, last, device) == 0 && !Cancelled(progress) &&
            ReadDeviceCrc(port, progress, first, last, device) == 0)
            return 1;
        if (device != file)
            return 1;
    }
    return 0;
}

// Returns the last address of the unbroken run of sectors with image data that begins at the
// sector holding address. That first sector is taken as having data without a check. The end is a
// sector's end and may lie above highest.
uint32_t CFirmwareLoader::FindDataRunEnd(ImageSection section, uint32_t offset, uint32_t address,
                                         uint32_t highest) const
{
    const uint32_t start = SectorStart(address);
    const uint32_t size = GetSectorSize(start);
    // SectorStart's 0 can also be a real sector, so the address itself is tested against the flash
    // too. The result address - 1 tells the caller that there is no run.
    if (size == 0 || !m_map.InFlash(address))
        return address - 1;
    uint32_t end = start + size - 1;
    while (end < highest) {
        const uint32_t next = end + 1;
        const uint32_t nextSize = GetSectorSize(next);
        // Subtracting offset turns a device address into a position in the image section. With
        // data at 0x4000 and 0x6000 but none at 0x8000, a run from 0x4000 grows to 0x7FFF and
        // stops.
        if (nextSize == 0 || HasImageData(section, next - offset, nextSize) == 0)
            break;
        end = next + nextSize - 1;
    }
    return end;
}

// The address must be a sector start in external flash, since any other gives size 0 and ends the
// search with no result. The end of the mapped flash ends it the same way.
std::optional<uint32_t> CFirmwareLoader::FindNextDataSector(ImageSection section, uint32_t offset,
                                                            uint32_t address, uint32_t highest) const
{
    uint32_t sector = address;
    // The second condition stops the loop if adding a size wraps past the top of the 32-bit range.
    while (sector <= highest && sector >= address) {
        const uint32_t size = GetSectorSize(sector);
        if (size == 0)
            return std::nullopt;
        if (HasImageData(section, sector - offset, size) != 0)
            return sector;
        sector += size;
    }
    return std::nullopt;
}

// Checks run by run: one CRC covers each stretch of sectors with image data, and sectors without
// any are passed over, so whatever the device holds there cannot fail the check.
int CFirmwareLoader::VerifyWrittenRanges(CComPort& port, CProgressLogDlg* progress, ImageSection section,
                                         uint32_t offset, uint32_t lowest, uint32_t highest)
{
    uint32_t address = lowest;
    for (;;) {
        if (Cancelled(progress))
            return 0;
        const uint32_t end = FindDataRunEnd(section, offset, address, highest);
        // An end below address is FindDataRunEnd's sign that the address lies in no known sector;
        // it counts as a failed check.
        if (end < address || VerifyRange(port, progress, section, offset, address, end) == 0) {
            LogError(progress, "CRC FAILED!");
            return 0;
        }
        if (end >= highest)
            return 1;
        // A run ends on a sector boundary, so end + 1 is the sector start that FindNextDataSector
        // needs. No further data up to highest means that everything written has been checked.
        const std::optional<uint32_t> next = FindNextDataSector(section, offset, end + 1, highest);
        if (!next)
            return 1;
        address = *next;
    }
}

// Whole sectors are erased, beginning with the one that holds first, so bytes outside the range
// but in its outer sectors are lost too. A failure or a cancel stops at once and leaves the
// earlier sectors erased.
int CFirmwareLoader::EraseExternalRange(CComPort& port, CProgressLogDlg* progress, uint32_t first, uint32_t last)
{
    if (!m_map.InExtFlash(first) || !m_map.InExtFlash(last) || last < first) {
        LogError(progress, FormatText("ILLEGAL ERASE RANGE %06lX...%06lX", Hex(first), Hex(last)));
        return 0;
    }
    if (progress != nullptr) {
        // Progress counts in units of 256 bytes, which keeps the numbers small: a range of 0x20000
        // bytes makes 512 steps.
        progress->SetSubRange(0, static_cast<int>((last - first + 1) >> 8));
        progress->SetSubPos(0);
    }
    for (uint32_t sector = SectorStart(first); sector <= last;) {
        const uint32_t size = GetSectorSize(sector);
        if (size == 0 || Cancelled(progress) || EraseSector(port, progress, sector) == 0)
            return 0;
        if (progress != nullptr)
            progress->SetSubPos(static_cast<int>((sector + size - first) >> 8));
        // A sector ending at the very top of the address space would wrap the sum to 0, and the
        // loop would start again from low addresses.
        if (sector + size < sector)
            break;
        sector += size;
    }
    return 1;
}

// --- Flash identification ----------------------------------------------------------------

int CFirmwareLoader::ReadFlashId(CComPort& port, CProgressLogDlg* progress, uint32_t address,
                                 uint16_t& manufacturer, uint16_t& type)
{
    uint8_t request[4];
    PutBE(request, address, 0, 3);
    // A garbled identification would select the wrong flash: its checksum must hold, and a bad
    // reply is asked for once more.
    uint8_t reply[7] = {};
    bool good = false;
    for (int attempt = 0; attempt < 2 && !good; ++attempt) {
        if (attempt > 0 && (Cancelled(progress) || !PumpedWait(kIdRetryPauseMs, progress)))
            return 0;
        // Purged before each attempt, so that late bytes of a bad first reply are not taken for
        // the start of the second.
        port.Purge();
        if (!WriteFrame(port, kLoaderFlashId, request))
            return 0;
        // Bytes 2 and 3 carry the manufacturer and bytes 4 and 5 the type. They are used only once
        // length, leading byte, echoed command and checksum have all passed.
        good = ReadReplyBytes(port, progress, reply, 7, kIdReplyTimeoutMs) == 7 && reply[0] == 6 &&
               reply[1] == kLoaderFlashId && CheckFrame(reply);
    }
    if (!good) {
        Log(progress, "FLASH ID REPLY INVALID");
        return 0;
    }
    manufacturer = static_cast<uint16_t>(GetBE(reply, 2, 3));
    type = static_cast<uint16_t>(GetBE(reply, 4, 5));
    Log(progress, FormatText("FLASH Manufacturer & type: %04X %04X", static_cast<unsigned>(manufacturer),
                         static_cast<unsigned>(type)));
    return 1;
}

// Reads count words starting at address into words, which must have room for them. The array is
// written only after the whole reply has passed its checks, so a failure leaves it as it was.
int CFirmwareLoader::CfiQuery(CComPort& port, CProgressLogDlg* progress, uint16_t* words, uint32_t address,
                              uint32_t count)
{
    if (count > kMaxCfiWords || words == nullptr)
        return 0;
    port.Purge();
    uint8_t request[5];
    PutBE(request, address, 0, 3);
    request[4] = static_cast<uint8_t>(count);
    if (!WriteFrame(port, kLoaderCfiQuery, request))
        return 0;
    // Two bytes for each word, two before them and one after: a single word makes a reply of 5
    // bytes.
    const uint32_t expected = 2 * count + 3;
    uint8_t reply[2 * kMaxCfiWords + 3] = {};
    const uint32_t got = ReadReplyBytes(port, progress, reply, expected, kIdReplyTimeoutMs);
    if (CheckReadReply(progress, reply, got, expected) == 0)
        return 0;
    if (reply[1] != kLoaderCfiQuery) {
        Log(progress, "Response type error!");
        return 0;
    }
    // Word i sits in bytes 2 + 2i and 3 + 2i, so word 1 is read from bytes 4 and 5.
    for (uint32_t i = 0; i < count; ++i)
        words[i] = static_cast<uint16_t>(GetBE(reply, 2 + 2 * i, 3 + 2 * i));
    return 1;
}
