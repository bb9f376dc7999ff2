// CFirmwareLoader: the first generation's boot code replaced sector by sector. The whole image is
// built and checked before the first erase, and only the boot sectors below 64 KB are written.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/HeaderLayout.h"
#include "loader/LoaderLog.h"

#include <algorithm>
#include <new>
#include <vector>

using loader_log::Hex;
using loader_log::Log;
using loader_log::LogError;
using loader_log::Status;

namespace bh = boot_header;

namespace {

constexpr int kModeTries = 3;
constexpr int kSectorPasses = 3;
// The two limits are used differently: this one is exclusive, while kWholeBootEnd is the exact
// last address. A file ending at 0x3FFF passes and one ending at 0x4000 does not, unless it runs
// all the way to 0xFFFF.
constexpr uint32_t kSmallBootEnd = 0x4000;   // the boot code alone, below this
constexpr uint32_t kWholeBootEnd = 0xFFFF;   // or all the small sectors, up to this
constexpr uint32_t kBeforeBootMs = 100;

// The header fields that belong to the relay, not to the file: the relay's own values are written
// back into them afterwards.
void BlankRelayFields(std::vector<uint8_t>& image)
{
    // Offsets are counted from the start of the header, and the image starts at flash address 0,
    // so adding kFirstAddress gives the index. The image must reach past the last field blanked
    // here.
    const auto blank = [&](uint32_t first, uint32_t count) {
        std::fill_n(image.begin() + bh::kFirstAddress + first, count, uint8_t{0xFF});
    };
    blank(bh::kHwVersion, bh::kHwVersionSize);
    blank(bh::kOrderCode, bh::kTextSize);
    // One run from the first byte of kFlashSize to the last of the four bytes at kNvramSize, so
    // whatever lies between the two is blanked as well.
    blank(bh::kFlashSize, bh::kNvramSize + 4 - bh::kFlashSize);
}

} // namespace

// Success is returned only from a comparison: a sector written in one pass counts once the next
// pass reads it back equal. A sector that already matches is neither erased nor written.
int CFirmwareLoader::WriteBootCodeDiff(CComPort& port, const uint8_t* bytes, uint32_t size, uint32_t address,
                                       CProgressLogDlg* progress)
{
    std::vector<uint8_t> read;
    try {
        // The buffer is allocated before any erase, so running out of memory leaves the flash as
        // it was.
        read.resize(size);
    } catch (const std::bad_alloc&) {
        LogError(progress, FormatText("Memory allocation error (%d bytes)!!", static_cast<int>(size)));
        return 0;
    }
    // Inclusive end for the erase: address 0x4000 with size 0x2000 gives 0x5FFF. The size must not
    // be zero, which SendBootCode rules out.
    const uint32_t last = address + size - 1;
    for (int pass = 0; pass < kSectorPasses; ++pass) {
        Log(progress, FormatText("Comparing data at %06lX, %d bytes", Hex(address), static_cast<int>(size)));
        // A failed read uses up a pass without erasing, because nothing is known yet about what
        // the sector holds.
        if (ReadMemory(port, progress, read.data(), size, address) == 0) {
            Log(progress, FormatText("Read error at %06lX, %d bytes", Hex(address), static_cast<int>(size)));
            continue;
        }
        if (std::equal(read.begin(), read.end(), bytes)) {
            Log(progress, FormatText("   No differencies found at %06lX, %d bytes", Hex(address),
                                     static_cast<int>(size)));
            return 1;
        }
        Log(progress, FormatText("   Erasing FLASH sectors %06lX...%06lX", Hex(address), Hex(last)));
        if (EraseExternalRange(port, progress, address, last) == 0) {
            Log(progress, "   Could not erase FLASH!");
            continue;
        }
        Log(progress, FormatText("   Writing FLASH %06lX...%06lX", Hex(address), Hex(last)));
        // A failed write is only logged, since the next pass compares the sector and erases it
        // again if it differs.
        if (WriteMemory(port, progress, bytes, size, address) == 0)
            Log(progress, "   Could not write FLASH!");
    }
    return 0;
}

int CFirmwareLoader::CheckBootCodeFile(CProgressLogDlg* progress, std::vector<uint8_t>& image)
{
    const std::optional<ImageSection> code = m_file.CodeSection();
    uint32_t lowest = 0;
    uint32_t highest = 0;
    // The order matters: GetImageRange fills both bounds before they are tested. Without a code
    // section they stay 0, and the message shows that.
    if (!code || GetImageRange(*code, lowest, highest, kImageClassFlash) == 0 || lowest != 0 ||
        ReadFileBootHeaderInfo() == 0 || (highest >= kSmallBootEnd && highest != kWholeBootEnd)) {
        LogError(progress, FormatText("NOT A BOOT CODE FILE: CODE AT %06lX...%06lX", Hex(lowest), Hex(highest)));
        return 0;
    }
    // Gaps between the file's records stay 0xFF, the value of erased flash. A highest address of
    // 0xFFFF gives 65536 bytes, each indexed by its flash address.
    image.assign(highest + 1, 0xFF);
    if (ReadImage(*code, image, 0) == 0) {
        LogError(progress, "NOT A BOOT CODE FILE: ITS RECORDS CANNOT BE READ");
        return 0;
    }
    // Blanking has to follow ReadImage, which would otherwise put the file's own values back into
    // these fields.
    BlankRelayFields(image);
    return 1;
}

int CFirmwareLoader::SendBootCode(CComPort& port, CProgressLogDlg* progress, const std::vector<uint8_t>& image)
{
    // Dereferenced without a test, because UpdateBootCode has already turned away a file without a
    // code section.
    const ImageSection code = *m_file.CodeSection();
    const auto end = static_cast<uint32_t>(image.size());
    for (uint32_t sector = 0; sector < end;) {
        // The last piece is cut at the end of the image: with 0x1000 bytes left in a 0x2000
        // sector, size is 0x1000.
        const uint32_t size = std::min(GetSectorSize(sector), end - sector);
        // A zero size would never advance the loop.
        if (size == 0)
            return 0;
        // The file's records are asked, not the image, whose padding cannot be told from data.
        // Sectors the file does not cover keep what the device holds.
        if (HasImageData(code, sector, size) != 0 &&
            WriteBootCodeDiff(port, image.data() + sector, size, sector, progress) == 0) {
            LogError(progress, "Could not write boot code to device!!!");
            LogError(progress, "Do not power off the device!!!");
            return 0;
        }
        sector += size;
    }
    return 1;
}

int CFirmwareLoader::UpdateBootCode(CComPort* port, CProgressLogDlg* progress)
{
    LogProgramVersion(progress);
    if (!m_file.LoaderSection() || !m_file.CodeSection() || port == nullptr)
        return 0;
    // Checked before the loader is entered, and again below with the mode and generation known
    // after entering.
    if (IsQ47LoaderMode(QueryRunningMode(*port, progress, nullptr, kModeTries)))
        return 0;
    int mode = 0;
    if (EnterLoaderForTool(*port, progress, false, mode) == 0)
        return 0;
    // For failures before the first erase: the boot code is still intact, so the device can be let
    // out of the loader. It returns 0 so that callers can return it directly.
    const auto leave = [&] {
        WaitDevice(*port, progress);
        LeaveLoader(*port, progress);
        return 0;
    };
    if (IsQ47LoaderMode(mode) || m_map.generation == kGenerationQ47)
        return leave();
    Status(progress, ProgressStatus::kSeparator);
    // Must come before SendBootCode: the image carries 0xFF in the relay's own fields, so their
    // values can only be read while the old sector is in place.
    if (ReadBootHeader(*port, progress, false) == 0)
        return leave();
    Status(progress, ProgressStatus::kSeparator);
    std::vector<uint8_t> image;
    if (CheckBootCodeFile(progress, image) == 0)
        return leave();
    Status(progress, ProgressStatus::kSeparator);
    Log(progress, "TRANSMITTING BOOT-CODE");
    // From here on a failure returns without leave(), so the device is not told to boot from a
    // partly written boot code.
    if (SendBootCode(*port, progress, image) == 0)
        return 0;
    Log(progress, "Writing succesfull");
    Status(progress, ProgressStatus::kSeparator);
    Log(progress, "/   CHECKING BOOT HEADER");
    m_identity.hwVersion.clear();
    if (CheckBootHeader(*port, progress) == 0)
        return 0;
    Status(progress, ProgressStatus::kSeparator);
    if (!PumpedWait(kBeforeBootMs, progress))
        return 0;
    Log(progress, "/   BOOTING DEVICE");
    if (LeaveLoader(*port, progress) == 0)
        return 0;
    port->WaitForRestart(progress, false);
    Status(progress, ProgressStatus::kReady);
    RestoreStartingBitRate(*port, progress);
    return 1;
}
