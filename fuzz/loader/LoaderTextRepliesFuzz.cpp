// Fuzzes the loader's readers of the relay's text replies: the lines of "g RAMdefValues" (data
// lines with their CRC suffixes and the "LINES:" count), merged into a sector image afterwards,
// and the database text lines written into a translation file. The input is the lines, one per
// line feed; its first byte picks the dump's character set and the sector.

#include "../FuzzSupport.h"

#include "common/ProgressLogDlg.h"
#include "loader/DbTextDump.h"
#include "loader/FirmwareLoader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    CFirmwareLoader loader;
    CProgressLogDlg window;
    window.Create();
    CFirmwareLoader::RamDefaults defaults;
    CDbTextDump dump((choice & 1) != 0, (choice & 2) != 0);
    long announced = -1;
    while (!input.empty()) {
        const size_t end = std::min(input.find('\n'), input.size());
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        const size_t before = defaults.blocks.size();
        const int taken = loader.ParseRamDefaultsLine(&window, line, defaults, announced);
        Check(taken >= 0 && taken <= 3);
        Check(defaults.blocks.size() == before + (taken == 1 ? 1 : 0));
        if (taken == 1) {
            const auto& block = defaults.blocks.back();
            Check(!block.bytes.empty() && block.bytes.size() <= 200);
            if (before > 0) {
                const auto& previous = defaults.blocks[before - 1];
                Check(block.address >= previous.address + previous.bytes.size());
            }
        }
        std::string out;
        dump.Take(line, out);
    }
    // A sector of 8 KB somewhere in the lowest 16 MB, as the stored defaults are merged.
    const uint32_t start = 0x10000u + (static_cast<uint32_t>(choice) << 13);
    std::vector<uint8_t> image(0x2000, 0xFF);
    const int merged = CFirmwareLoader::MergeDefaultsIntoSector(defaults.blocks, image, start, start + 0x2000);
    Check(merged == 0 || merged == 1);
    return 0;
}
