// CFirmwareLoader: storing the relay's current settings as its defaults. The firmware lists its
// default values ("g RAMdefValues"); they are merged into the flash sectors that hold them, and
// each sector is erased, written and checked by CRC. No sector is erased before every merged
// image has been built, and an image that cannot be written is kept in the work folder.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/Crc16.h"
#include "loader/LoaderLog.h"

#include <QFile>

#include <cctype>
#include <cstdio>
#include <vector>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;
using loader_log::Status;

namespace {

constexpr size_t kReplyLineMax = 1018;
constexpr size_t kDataLineMax = 200;
constexpr int kMostLines = 4096;
constexpr size_t kMostBlockBytes = 200;
constexpr size_t kLargestSector = 200000;
// A first block below this address is refused as overlapping.
constexpr uint32_t kLowestDefaults = 0x10000;
constexpr uint32_t kLoaderSettleMs = 5000;
constexpr uint32_t kE2promInitMs = 10000;
constexpr uint32_t kRetryPauseMs = 2000;
constexpr int kSectorRetries = 10;
constexpr int kQuibMarkerFound = 3;
constexpr size_t kAddressDigits = 6;
constexpr size_t kCrcDigits = 4;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    // The cast matters because tolower is undefined for negative char values. The result is -1 for
    // a character that is no hex digit.
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Recognises a data line by six hex digits and a colon, as in "012000:". Nothing after the colon
// is looked at here.
bool IsDataLine(std::string_view line)
{
    if (line.size() <= kAddressDigits || line[kAddressDigits] != ':')
        return false;
    for (size_t i = 0; i < kAddressDigits; ++i) {
        if (HexDigit(line[i]) < 0)
            return false;
    }
    return true;
}

// The line as the firmware writes it, in lower- or upper-case digits.
std::string RebuiltLine(uint32_t address, const std::vector<uint8_t>& bytes, bool upper)
{
    std::string text = FormatText(upper ? "%06X:" : "%06x:", static_cast<unsigned>(address));
    for (uint8_t b : bytes)
        text += FormatText(upper ? "%02X" : "%02x", static_cast<unsigned>(b));
    text += ':';
    // The checksum covers the text up to and including the second colon. Address 0x012000 with
    // bytes 0A 0B gives "012000:0a0b:" followed by four digits.
    return text + FormatText(upper ? "%04X" : "%04x", static_cast<unsigned>(CCrc16::Compute(text)));
}

} // namespace

// Returns 1 for a stored block, 2 for the "LINES:" total, 3 for a line to ignore and 0 for an
// error, which makes the caller drop the whole list. The length limit applies to every line, not
// just data.
int CFirmwareLoader::ParseRamDefaultsLine(CProgressLogDlg* progress, std::string_view line, RamDefaults& defaults,
                                          long& announced) const
{
    if (line.size() > kDataLineMax) {
        LogError(progress, "Incorrect line length");
        return 0;
    }
    if (!IsDataLine(line)) {
        long lines = 0;
        if (std::sscanf(std::string(line).c_str(), "LINES:%ld", &lines) == 1) {
            announced = lines;
            return 2;
        }
        return 3;
    }
    const std::string text(line);
    Log(progress, text);
    const auto refuse = [&](const char* why) {
        LogError(progress, why);
        return 0;
    };
    if (!CCrc16::CheckHexSuffix(line))
        return refuse("!CRC!");
    // stoul cannot throw here, because IsDataLine has already found six hex digits.
    const uint32_t address = static_cast<uint32_t>(std::stoul(text.substr(0, kAddressDigits), nullptr, 16));
    // Position of the second colon, counted from the end: "012000:0a0b:1234" has 16 characters, so
    // it is at 16 - 4 - 1 = 11 and the data digits fill 7 to 10.
    const size_t second = line.size() - kCrcDigits - 1;
    // The first test keeps the colon after the address from serving as the second one too, and the
    // length below from wrapping.
    if (second <= kAddressDigits || line[second] != ':')
        return refuse("!LEN!");
    const std::string_view digits = line.substr(kAddressDigits + 1, second - kAddressDigits - 1);
    // Blocks must come in rising order; gaps are fine. After two bytes at 0x012000 the next block
    // may start at 0x012002 or later. This order is also why the first and last blocks give the
    // limits of the area.
    const uint32_t previousEnd =
        defaults.blocks.empty() ? kLowestDefaults
                                : defaults.blocks.back().address + static_cast<uint32_t>(defaults.blocks.back().bytes.size());
    if (address < previousEnd)
        return refuse("Overlapping addresses!");
    // An even count makes reading digits[i + 1] in the loop valid.
    if (digits.size() % 2 != 0)
        return refuse("!ERR!");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]);
        const int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            return refuse("!BUG!");
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    if (bytes.empty() || bytes.size() > kMostBlockBytes)
        return refuse("!LEN!");
    // Building the line anew from the parsed values must give the same text, all in lower or all
    // in upper case; a line with mixed case is refused.
    if (text != RebuiltLine(address, bytes, false) && text != RebuiltLine(address, bytes, true)) {
        LogError(progress, "!ASCII LINE!");
        Log(progress, text);
        return 0;
    }
    defaults.blocks.push_back({address, std::move(bytes)});
    return 1;
}

// Collects the firmware's list until a prompt or an empty read, and succeeds only if the number of
// data lines equals the announced total.
int CFirmwareLoader::ParseRamDefaults(CComPort& port, CProgressLogDlg* progress, RamDefaults& defaults)
{
    defaults = {};
    port.Purge();
    static constexpr char kRequest[] = "g RAMdefValues\r\n";
    // The terminating zero of the array is not sent.
    if (!port.WriteRaw(kRequest, sizeof kRequest - 1))
        return 0;
    // Starts at -1, which no line count can equal, so a list without a "LINES:" line is refused.
    long announced = -1;
    int lines = 0;
    std::vector<char> buffer(kReplyLineMax + 1);
    for (;;) {
        if (Cancelled(progress))
            return 0;
        const int n = port.ReadLineRaw(buffer.data(), kReplyLineMax, progress);
        if (n <= 0)
            break;
        std::string_view line(buffer.data(), static_cast<size_t>(n));
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == '\r' || line.front() == '\n' || line.front() == ' '))
            line.remove_prefix(1);
        // The firmware's prompt marks the end of its reply.
        if (line.starts_with('>'))
            break;
        const int kind = ParseRamDefaultsLine(progress, line, defaults, announced);
        if (kind == 0)
            return 0;
        // Only stored blocks count towards the limit and the total; other lines pass uncounted.
        if (kind == 1 && ++lines > kMostLines) {
            LogError(progress, "Too many lines received");
            return 0;
        }
    }
    if (defaults.blocks.empty() || announced != lines) {
        LogError(progress, FormatText("DEFAULTS NOT STORED: %d LINES RECEIVED, %ld ANNOUNCED", lines, announced));
        defaults = {};
        return 0;
    }
    defaults.lowest = defaults.blocks.front().address;
    // One past the last byte, as the sector loop expects.
    defaults.highestEnd = defaults.blocks.back().address + static_cast<uint32_t>(defaults.blocks.back().bytes.size());
    return 1;
}

// Copies into the image those bytes of the blocks that fall in start up to, but not including,
// end. It returns 1 even if no byte did; 0 means unusable arguments.
int CFirmwareLoader::MergeDefaultsIntoSector(const std::vector<DefaultsBlock>& blocks, std::span<uint8_t> image,
                                             uint32_t start, uint32_t end)
{
    // start >= end is tested first, so that end - start cannot wrap in the later tests.
    if (start >= end || image.empty() || blocks.empty() || end - start > kLargestSector || image.size() < end - start)
        return 0;
    for (const DefaultsBlock& block : blocks) {
        if (block.address == 0 || block.bytes.empty())
            break;
        if (block.bytes.size() >= kMostBlockBytes + 1)
            continue;
        for (size_t i = 0; i < block.bytes.size(); ++i) {
            const uint32_t at = block.address + static_cast<uint32_t>(i);
            // Tested for each byte because a block may cross a sector border. With a border at
            // 0x30000, four bytes at 0x2FFFE put two at the end of one image and two at the start
            // of the next.
            if (at >= start && at < end)
                image[at - start] = block.bytes[i];
        }
    }
    return 1;
}

// Erase, write and check one sector; when that keeps failing the image is kept for a later try.
int CFirmwareLoader::WriteDefaultsSector(CComPort& port, CProgressLogDlg* progress, std::span<const uint8_t> image,
                                         uint32_t address)
{
    // The erase and the CRC both take the last address itself, not the one after it.
    const uint32_t last = address + static_cast<uint32_t>(image.size()) - 1;
    const uint16_t meant = CCrc16::Compute(image);
    // One first try and up to ten repeats. A failure at any step goes back to the erase, since a
    // partly written sector cannot simply be written over.
    for (int attempt = 0; attempt <= kSectorRetries; ++attempt) {
        if (Cancelled(progress))
            return 0;
        if (attempt > 0) {
            Log(progress, FormatText("  RETRYING %d/%d", attempt, kSectorRetries));
            if (!PumpedWait(kRetryPauseMs, progress))
                return 0;
            ResyncLoader(port, progress);
        }
        if (EraseExternalRange(port, progress, address, last) == 0)
            continue;
        Log(progress, FormatText("WRITING FLASH %06X", static_cast<unsigned>(address)));
        uint16_t device = 0;
        // Success needs all three: the write went through, the device returned a CRC, and it
        // equals that of the image.
        if (WriteMemory(port, progress, image.data(), static_cast<uint32_t>(image.size()), address) != 0 &&
            ReadDeviceCrc(port, progress, address, last, device) != 0 && device == meant)
            return 1;
    }
    // Reached only when all the tries have failed. The sector's address is part of the name, so
    // images of different sectors do not replace each other: 0x20000 gives "defaults-020000".
    const std::optional<QString> kept = MakeDeviceFileName("mot", FormatText("defaults-%06X", static_cast<unsigned>(address)));
    QFile file(kept.value_or(QString()));
    if (kept && CreateFolderPath() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        WriteSRecords(&file, address, image) != 0)
        LogError(progress, FormatText("FLASH %06X NOT WRITTEN, ITS IMAGE KEPT IN ", static_cast<unsigned>(address)) +
                               kept->toStdString());
    else
        LogError(progress, FormatText("FLASH %06X NOT WRITTEN", static_cast<unsigned>(address)));
    return 0;
}

// Reads and merges all the sectors first, then writes them from the lowest up, stopping at the
// first that fails.
int CFirmwareLoader::WriteDefaultsSectors(CComPort& port, CProgressLogDlg* progress, const RamDefaults& defaults)
{
    struct Sector {
        uint32_t address;
        std::vector<uint8_t> image;
    };
    std::vector<Sector> sectors;
    // Begins at the start of the sector that holds the lowest default, since flash is erased by
    // whole sectors and the bytes around the defaults must be read to survive.
    for (uint32_t address = SectorStart(defaults.lowest); address < defaults.highestEnd;) {
        const uint32_t size = GetSectorSize(address);
        // A size of 0 would keep the address in place and the loop running forever.
        if (size == 0) {
            LogError(progress, "Internal error (flash block size 0)");
            return 0;
        }
        if (address > kLowestDefaults) {
            Log(progress, FormatText("READING FLASH %06X", static_cast<unsigned>(address)));
            Sector sector{address, std::vector<uint8_t>(size)};
            if (ReadMemory(port, progress, sector.image.data(), size, address) == 0 ||
                MergeDefaultsIntoSector(defaults.blocks, sector.image, address, address + size) == 0)
                return 0;
            sectors.push_back(std::move(sector));
        }
        address += size;
    }
    for (const Sector& sector : sectors) {
        if (WriteDefaultsSector(port, progress, sector.image, sector.address) == 0)
            return 0;
    }
    return 1;
}

// Runs in a fixed order: the defaults are read while the firmware still runs, the sectors are
// written in the loader, and after the restart the firmware is told to initialise its E2PROMs.
// Returns 1 only if every checked step succeeded.
int CFirmwareLoader::StoreDefaults(CComPort& port, CProgressLogDlg* progress)
{
    if (!m_file.LoaderSection())
        return 0;
    // The firmware runs at the port's rate: leaving the loader goes back to it.
    if (m_firmwareBitRate == 0)
        m_firmwareBitRate = port.GetBaudRate();
    Status(progress, ProgressStatus::kSeparator);
    Log(progress, "   READING DATA:");
    RamDefaults defaults;
    // Done before the device is taken out of its firmware, which is what answers the request; a
    // faulty list thus ends the job with the flash untouched.
    if (ParseRamDefaults(port, progress, defaults) == 0)
        return 0;
    if (port.SendCalibrationPassword(progress) == 0) {
        Log(progress, "ERROR: COULD NOT OPEN CALIB PASSWORD");
        return 0;
    }
    Status(progress, ProgressStatus::kSeparator);
    Log(progress, "   ENTERING BOOT-CODE");
    if (WaitQuibMarker(port, progress) != kQuibMarkerFound) {
        Log(progress, "  ERROR");
        return 0;
    }
    if (!PumpedWait(kLoaderSettleMs, progress))
        return 0;
    const int mode = QueryRunningMode(port, progress, nullptr, 3);
    // The loader is started only if the device is not in a Q47 loader mode already.
    if (!IsQ47LoaderMode(mode) && StartLoader(port, progress, mode) == 0)
        return 0;
    Status(progress, ProgressStatus::kSeparator);
    Log(progress, FormatText("DEF ROM AREA = %06X ... %06X", static_cast<unsigned>(defaults.lowest),
                             static_cast<unsigned>(defaults.highestEnd)));
    if (WriteDefaultsSectors(port, progress, defaults) == 0)
        return 0;
    Log(progress, "/   BOOTING DEVICE");
    if (LeaveLoader(port, progress) == 0)
        return 0;
    if (m_file.UsesFastSerialCard())
        port.SetBootLine(0, progress);
    port.LogPortAndRate(progress);
    port.WaitForRestart(progress, false);
    // Sent again because the device has restarted since the first time, and the item set below
    // comes after it.
    if (port.SendCalibrationPassword(progress) == 0) {
        Log(progress, "ERROR: COULD NOT OPEN CALIB PASSWORD");
        return 0;
    }
    Log(progress, "/   INITIALIZING E2PROMS");
    if (port.SetItem("InitE2proms", "1", progress) == 0)
        return 0;
    // Gives the device 10 s for the initialisation before the default password is sent; a cancel
    // in this time returns 0.
    if (!PumpedWait(kE2promInitMs, progress))
        return 0;
    port.SendDefaultPassword();
    Status(progress, ProgressStatus::kReady);
    return 1;
}
