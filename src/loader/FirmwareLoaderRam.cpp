// CFirmwareLoader: checking the first generation's loader, written into RAM, before it is started.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/LoaderLog.h"

#include <algorithm>
#include <vector>

using loader_log::Cancelled;
using loader_log::Hex;
using loader_log::Log;
using loader_log::LogError;

namespace {

constexpr uint32_t kRamBlock = 8192;
constexpr uint32_t kRamAlign = 0xFFF;

} // namespace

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
