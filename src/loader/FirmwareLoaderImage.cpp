// CFirmwareLoader: the firmware-format file it holds — loading it, the ranges and bytes of its
// sections, and the CRC of a range as the device would compute it.

#include "loader/FirmwareLoader.h"

#include "common/FormatText.h"
#include "common/ProgressLogDlg.h"
#include "loader/Crc16.h"
#include "loader/SRecord.h"

#include <new>
#include <vector>

namespace {

// Wraps the firmware file held in m_file and adds the loader's own rules: which file is
// acceptable, which addresses count for a memory class, and how far a range end is rounded up.
// LoadFirmwareFile keeps a file only when its code section passes the range check; every other
// outcome unloads it and leaves the reason in m_loadError. The remaining methods pass the section
// they are given on to m_file and turn its answer into 1 or 0. FileRangeCrc reports through a
// progress dialog that may be null.
void Log(CProgressLogDlg* progress, std::string_view text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

} // namespace

// --- Firmware-format files ------------------------------------------------------------------

namespace {
// Compared with the rounded end from GetImageRange, so code ending at 5FFF12h gives 5FFFFFh and
// fails, while a single byte at 600000h gives 60FFFFh and passes.
constexpr uint32_t kValidCodeAbove = 0x600000;
// Tested after the low byte is already FFh, so 1000FFh is the first end that qualifies: everything
// below 100000h is rounded to 256 bytes only.
constexpr uint32_t kRoundTo64kAbove = 0x1000FE;
} // namespace

int CFirmwareLoader::LoadFirmwareFile(const QString& path)
{
    m_loadError.clear();
    if (!m_file.Load(path)) {
        // The text is copied before UnloadFile runs below, so the reason does not depend on what
        // m_file keeps after unloading.
        m_loadError = m_file.Error();
    } else if (const auto code = m_file.CodeSection(); !code) {
        m_loadError = "No code section";
    } else {
        uint32_t lowest = 0;
        uint32_t highest = 0;
        // A loader section makes up for code that ends too low, but not for a section without any
        // flash range: GetImageRange has to succeed in both cases.
        if (GetImageRange(*code, lowest, highest, kImageClassFlash) &&
            (highest > kValidCodeAbove || m_file.LoaderSection())) {
            m_loadedPath = path;
            return 1;
        }
        m_loadError = "The code section does not reach above 600000h and there is no loader section";
    }
    UnloadFile();
    return 0;
}

void CFirmwareLoader::UnloadFile()
{
    m_file.Unload();
    m_infoFile.close();
    m_firmwareFile.close();
}

std::optional<ImagePos> CFirmwareLoader::FindLine(std::optional<std::size_t> startLine, std::string_view key,
                                                  bool skipLine) const
{
    return m_file.FindLine(startLine, key, skipLine);
}

// The range is inclusive. Only the end is rounded; lowest stays as the scan found it. Returns 0
// when the scan finds nothing that counts for the class.
int CFirmwareLoader::GetImageRange(ImageSection section, uint32_t& lowest, uint32_t& highest,
                                   int imageClass) const
{
    const auto counts = [&](uint32_t last) {
        switch (imageClass) {
        case kImageClassAll:
            return true;
        case kImageClassCpuFlash:
            return m_map.InCpuFlash(last);
        default:
            // The flash class is defined by exclusion: whatever the map does not place in RAM or
            // NVRAM counts, and an end of 0 counts without asking the map. The result therefore
            // depends on m_map being set for the device.
            return last == 0 || !(m_map.InRam(last) || m_map.InNvram(last));
        }
    };
    if (!m_file.ScanRange(section, counts, lowest, highest))
        return 0;
    // An end of 412345h becomes 4123FFh, and for the flash classes then 41FFFFh; kImageClassAll
    // stops at 4123FFh.
    highest |= 0xFF;
    if (imageClass != kImageClassAll && highest > kRoundTo64kAbove)
        highest |= 0xFFFF;
    return 1;
}

int CFirmwareLoader::ReadImage(ImageSection section, std::span<uint8_t> destination, uint32_t start) const
{
    return m_file.ReadImage(section, destination, start) ? 1 : 0;
}

int CFirmwareLoader::HasImageData(ImageSection section, uint32_t start, uint32_t count) const
{
    return m_file.HasImageData(section, start, count) ? 1 : 0;
}

bool CFirmwareLoader::ParseHexByte(std::string_view text, uint8_t& byte)
{
    return CSRecord::ParseHexByte(text, byte);
}

int CFirmwareLoader::WriteSRecords(QIODevice* file, uint32_t start, std::span<const uint8_t> data)
{
    return CFirmwareFile::WriteSRecords(file, start, data) ? 1 : 0;
}

int CFirmwareLoader::WriteLoaderSection(QIODevice* file) const
{
    return m_file.WriteLoaderSection(file) ? 1 : 0;
}

// Both ends are inclusive. Each failure logs its own line and returns 0, so the log tells what
// went wrong.
uint16_t CFirmwareLoader::FileRangeCrc(CProgressLogDlg* progress, ImageSection section, uint32_t offset,
                                       uint32_t first, uint32_t last) const
{
    const auto hex = [](uint32_t a) { return static_cast<unsigned long>(a); };
    if (last < first) {
        Log(progress, FormatText("CRC address error %06lX...%06lX", hex(first), hex(last)));
        return 0;
    }
    // Counted in 64 bits because 0...FFFFFFFFh holds 100000000h bytes, which would wrap to 0 in 32
    // bits and slip past the size limit.
    const uint64_t count = uint64_t{last} - first + 1;
    const std::string readError = FormatText("Could not read %06lX...%06lX from file!", hex(first), hex(last));
    // A range the copy would refuse allocates nothing.
    if (count > CFirmwareFile::kMaxReadCount) {
        Log(progress, readError);
        return 0;
    }
    std::vector<uint8_t> buffer;
    try {
        // FFh is what erased flash reads as, so a byte the read leaves alone enters the CRC as
        // erased.
        buffer.assign(count, 0xFF);
    } catch (const std::bad_alloc&) {
        Log(progress, FormatText("Could not allocate %ldk buffers!!", static_cast<long>(count / 1024)));
        return 0;
    }
    // The offset is the distance between device and file addresses: with offset 400000h, device
    // address 400200h is read at 200h in the section.
    if (!m_file.ReadImage(section, buffer, first - offset)) {
        Log(progress, readError);
        return 0;
    }
    const uint16_t crc = CCrc16::Compute(buffer);
    Log(progress, FormatText("  CRC(file) = 0x%04X", static_cast<unsigned>(crc)));
    return crc;
}
