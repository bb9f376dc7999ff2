// CFirmwareLoader: writing a section into the device's RAM or NVRAM (the first generation's
// loader program travels this way) and checking the written loader before it is started.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/LoaderLog.h"

#include <algorithm>
#include <vector>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;

namespace {

constexpr uint32_t kRamBlock = 8192;
constexpr uint32_t kRamAlign = 0xFFF;
constexpr uint32_t kBlock64K = 0x10000;
constexpr int kBlockRetries = 10;
constexpr uint32_t kRetryPauseMs = 2000;

unsigned long Hex(uint32_t a)
{
    return a;
}

} // namespace

int CFirmwareLoader::WriteImage(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t offset,
                                int imageClass)
{
    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (GetImageRange(section, lowest, highest, imageClass) == 0)
        return 0;
    lowest += offset;
    highest += offset;
    const auto inRam = [&](uint32_t a) { return m_map.InRam(a) || m_map.InNvram(a); };
    // Only the RAM path is built here: flash writing erases and verifies sectors.
    if (!inRam(lowest) || !inRam(highest)) {
        LogError(progress, FormatText("  ILLEGAL RAM RANGE 0x%06lX - 0x%06lX", Hex(lowest), Hex(highest)));
        return 0;
    }
    if (progress != nullptr)
        progress->SetRange(0, static_cast<int>((highest - lowest) >> 8));
    std::vector<uint8_t> block;
    int retries = 0;
    uint32_t address = lowest & ~kRamAlign;
    while (address <= highest) {
        if (Cancelled(progress))
            return 0;
        if (imageClass != kImageClassAll) {
            address = (address / kBlock64K + 1) * kBlock64K;
            continue;
        }
        const uint32_t size = kRamBlock;
        block.assign(size, 0xFF);
        if (HasImageData(section, address - offset, size) == 0) {
            Log(progress, FormatText("  SKIPPING 0x%06lX, %d bytes (no data)", Hex(address), static_cast<int>(size)));
            address += size;
            continue;
        }
        ReadImage(section, block, address - offset);
        bool failed = false;
        if (lowest > address && lowest < address + size) {
            Log(progress, FormatText("  READING BLOCK START 0x%06lX, %d bytes", Hex(address),
                                     static_cast<int>(lowest - address)));
            failed = ReadMemory(port, progress, block.data(), lowest - address, address) == 0;
        }
        if (!failed) {
            Log(progress, FormatText("  WRITING RAM AT 0x%06lX", Hex(address)));
            failed = WriteMemory(port, progress, block.data(), size, address) == 0;
        }
        if (!failed) {
            retries = 0;
            address += size;
            if (progress != nullptr)
                progress->SetPos(static_cast<int>((std::min(address, highest) - lowest) >> 8));
            continue;
        }
        if (Cancelled(progress))
            return 0;
        port.Purge();
        if (++retries >= kBlockRetries)
            return 0;
        Log(progress, FormatText("  RETRYING %d/%d", retries, kBlockRetries));
        if (!PumpedWait(kRetryPauseMs, progress))
            return 0;
        ResyncAndQueryMode(port, progress);
    }
    return 1;
}

int CFirmwareLoader::CheckLoaderInRam(CComPort& port, CProgressLogDlg* progress, uint32_t startAddress)
{
    const std::optional<ImageSection> section = m_file.LoaderSection();
    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (!section || GetImageRange(*section, lowest, highest, kImageClassAll) == 0) {
        LogError(progress, "LOADER NOT STARTED: NO LOADER DATA");
        return 0;
    }
    if (!m_map.InRam(lowest) || !m_map.InRam(highest)) {
        LogError(progress, FormatText("LOADER NOT STARTED: 0x%06lX - 0x%06lX IS NOT RAM", Hex(lowest), Hex(highest)));
        return 0;
    }
    if (startAddress < lowest || startAddress > highest || HasImageData(*section, startAddress, 1) == 0) {
        LogError(progress, FormatText("LOADER NOT STARTED: START 0x%06lX OUTSIDE ITS DATA", Hex(startAddress)));
        return 0;
    }
    // Every block written is summed by the device and compared with the file's bytes.
    for (uint32_t address = lowest & ~kRamAlign; address <= highest; address += kRamBlock) {
        if (HasImageData(*section, address, kRamBlock) == 0)
            continue;
        // Below the section the block holds what the device had there before.
        const uint32_t first = std::max(address, lowest);
        const uint32_t last = address + kRamBlock - 1;
        uint16_t device = 0;
        const uint16_t file = FileRangeCrc(progress, *section, 0, first, last);
        if (ReadDeviceCrc(port, progress, first, last, device) == 0 || device != file) {
            LogError(progress, FormatText("LOADER NOT STARTED: RAM AT 0x%06lX DIFFERS FROM THE FILE", Hex(address)));
            return 0;
        }
    }
    return 1;
}
