// CFirmwareLoader: the boot header and the program header as the device and the loaded file hold
// them: read, decoded into the loader's members, printed, and created when missing after an update.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/Utf8.h"
#include "loader/HeaderLayout.h"
#include "loader/LoaderLog.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;
using loader_log::Status;

namespace bh = boot_header;
namespace ph = program_header;

namespace {

// Tries for the boot header in ReadBootHeader; the program header is read once, without a retry.
constexpr int kReadTries = 3;
constexpr uint32_t k4K = 0x1000;
constexpr uint32_t k1M = 0x100000;
constexpr uint32_t k8M = 0x800000;
constexpr uint32_t k16M = 0x1000000;
// Smallest external flash size taken from a boot header of the first generation. A smaller value
// is replaced by the probed size.
constexpr uint32_t kFirstMinimumFlash = 0x40000;
constexpr uint32_t kQ47MinimumFlash = 0x200000;
// Four erased bytes read as one number. It is compared with the serial number and also with the
// program header's flash usage, where it means that nothing was written.
constexpr uint32_t kNoSerial = 0xFFFFFFFF;
// For this serial number both read methods skip the info file. They have to, because
// SaveDeviceInfoFile refuses the number and ReadBootHeader would then fail.
constexpr uint32_t kSerialNotSaved = 100;
constexpr uint16_t kNoUpdateCount = 0xFFFF;
// CreateProgramHeader counts up after setting this start value, so the first count that reaches
// the device is 10001.
constexpr uint16_t kFirstUpdateCount = 10000;
constexpr size_t kRevisionBelow = 31;
constexpr uint32_t kFileBootHeaderRead = 128;
// Start of the code CRC for the first generation. The file and the device must both be summed from
// here, or their CRCs cannot be compared.
constexpr uint32_t kCodeCrcStart = 0x10100;
constexpr uint32_t kQ47CodeCrcOffset = 512;

// Firmware modes whose relays had a HW version "2..." that no longer applies.
constexpr std::string_view kHwVersionClearedModes[] = {"10", "96", "257", "259", "857"};

// True when n bytes from offset lie inside the header. The offset is tested first so that the
// subtraction cannot wrap, and offset + n is never formed because it could overflow. In a 128-byte
// block, offset 120 takes 8 bytes but not 9. Zero bytes are refused, which lets the callers use n
// - 1 freely.
bool Fits(std::span<const uint8_t> header, uint32_t offset, uint32_t n)
{
    return n > 0 && offset < header.size() && n <= header.size() - offset;
}

// Tells whether a range is still erased, as flash reads 0xFF until it is programmed. An empty
// range counts as erased.
bool AllFF(std::span<const uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

// "%d.%d" of megabytes, the tenths rounded down.
std::string Megabytes(uint32_t size)
{
    // The remainder is below 0x100000, so ten times it still fits in 32 bits. 0x1F0000 leaves
    // 0xF0000, which gives 9.375 tenths and prints "1.9".
    return FormatText("%d.%d", static_cast<int>(size / k1M), static_cast<int>(size % k1M * 10 / k1M));
}

// The same, the tenths rounded up.
std::string MegabytesUp(uint32_t size)
{
    // The product needs 64 bits, as ten times a size above 0x19999999 overflows 32. Rounding is
    // done on the total number of tenths so that it carries into the whole part: 0x1F8000 is
    // 19.6875 tenths, becomes 20 and prints "2.0".
    const uint64_t tenths = (uint64_t{size} * 10 + k1M - 1) / k1M;
    return FormatText("%d.%d", static_cast<int>(tenths / 10), static_cast<int>(tenths % 10));
}

// Writes six bytes from the given offset: the year with its high byte first, then month, day, hour
// and minute. Only the year goes through a range check, so the caller must pass a header that
// reaches at least to year + 5.
void PutDate(std::span<uint8_t> header, uint32_t year, const QDateTime& now)
{
    CFirmwareLoader::PutBE(header, static_cast<uint32_t>(now.date().year()), year, year + 1);
    header[year + 2] = static_cast<uint8_t>(now.date().month());
    header[year + 3] = static_cast<uint8_t>(now.date().day());
    header[year + 4] = static_cast<uint8_t>(now.time().hour());
    header[year + 5] = static_cast<uint8_t>(now.time().minute());
}

} // namespace

// --- Helpers on a header block --------------------------------------------------------------

uint32_t CFirmwareLoader::GetBE(std::span<const uint8_t> header, uint32_t first, uint32_t last)
{
    // Both ends are inclusive and at most four bytes are read, the high byte first: 0x12 0x34
    // gives 0x1234. A bad range returns 0, which the caller cannot tell from a stored zero.
    if (last < first || last - first >= 4 || last >= header.size())
        return 0;
    uint32_t value = 0;
    for (uint32_t i = first; i <= last; ++i)
        value = value << 8 | header[i];
    return value;
}

// The counterpart of GetBE, with the same inclusive range of one to four bytes. High bytes that do
// not fit are dropped: 0x12345 put into two bytes is stored as 0x23 0x45. A bad range changes
// nothing and returns false.
bool CFirmwareLoader::PutBE(std::span<uint8_t> header, uint32_t value, uint32_t first, uint32_t last)
{
    if (last < first || last - first >= 4 || last >= header.size())
        return false;
    // Runs backwards so that the lowest byte lands at last. The comparison is made before the
    // decrement, so the loop also ends correctly when first is 0, where an unsigned i >= first
    // would never become false.
    for (uint32_t i = last + 1; i-- > first;) {
        header[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
    return true;
}

// The last byte of a field is reserved for the terminator, so at most n - 1 characters are
// returned, ending at the first zero. An erased field has no zero and comes back as n - 1 bytes of
// 0xFF rather than as an empty text; callers that print or compare must allow for that.
std::string CFirmwareLoader::CopyHeaderText(std::span<const uint8_t> header, uint32_t offset, uint32_t n)
{
    if (!Fits(header, offset, n))
        return {};
    const auto begin = header.begin() + offset;
    const auto end = std::find(begin, begin + (n - 1), uint8_t{0});
    return std::string(begin, end);
}

bool CFirmwareLoader::FillFF(std::span<uint8_t> header, uint32_t offset, uint32_t n)
{
    if (!Fits(header, offset, n))
        return false;
    std::fill_n(header.begin() + offset, n, uint8_t{0xFF});
    return true;
}

// Leaves the field erased except for a zero in its last byte, so a reader that looks for a
// terminator stops inside the field.
bool CFirmwareLoader::ClearHeaderText(std::span<uint8_t> header, uint32_t offset, uint32_t n)
{
    if (!FillFF(header, offset, n))
        return false;
    header[offset + n - 1] = 0;
    return true;
}

bool CFirmwareLoader::PutHeaderText(std::span<uint8_t> header, uint32_t offset, uint32_t n, std::string_view text)
{
    if (!Fits(header, offset, n))
        return false;
    // Cutting to n - 1 bytes leaves at least one byte of the zero fill behind the text as its
    // terminator. An empty text turns the whole field into zeros.
    const std::string_view kept = Utf8Prefix(text, n - 1);
    std::fill_n(header.begin() + offset, n, uint8_t{0});
    std::copy(kept.begin(), kept.end(), header.begin() + offset);
    return true;
}

// Knows two forms of boot code text. "$Revision: 1.23 $" gives "1.23", because the scan stops at
// the next blank, and a text starting with "Q470" is returned without its first letter. Anything
// else gives an empty revision.
std::string CFirmwareLoader::BootCodeRevision(std::string_view text)
{
    if (text.size() < kRevisionBelow) {
        char revision[32] = {};
        // The view need not end in a zero, which sscanf requires, hence the copy. The width of 31
        // leaves room for the terminator in the 32-byte buffer.
        const std::string copy(text);
        if (std::sscanf(copy.c_str(), "$Revision: %31s", revision) == 1)
            return revision;
    }
    if (text.starts_with("Q470"))
        return std::string(text.substr(1));
    return {};
}

// --- Reading from the device ----------------------------------------------------------------

void CFirmwareLoader::SetFirstGenerationMap()
{
    // Sets the fixed starts of this generation. The ends of the external flash and the RAM are
    // left to ApplyBootHeader, which knows the sizes. The CPU flash gets a start above its end, so
    // no address falls into it.
    m_map.generation = kGenerationFirst;
    m_map.bootHeaderAddress = bh::kFirstAddress;
    m_map.cpuFlashStart = 0x0FFFFFFF;
    m_map.cpuFlashEnd = 0;
    m_map.extFlashStart = 0;
    m_map.ramStart = 0x400000;
    m_map.nvramStart = 0;
    m_map.nvramEnd = 0;
}

// Decodes the block into the identity and completes the memory map. The generation and the start
// addresses must be set beforehand, because the minimum size and the range ends depend on them.
// Single bytes are indexed without a check, so the header must be a whole boot header.
void CFirmwareLoader::ApplyBootHeader(CProgressLogDlg* progress, std::span<const uint8_t> header,
                                      uint32_t probedFlash, uint32_t probedRam)
{
    // The order is year, month, day, hour, minute. LogBootHeader and CreateBootHeader rely on
    // these positions, the day being index 2.
    m_identity.birthDate = {static_cast<int32_t>(GetBE(header, bh::kBirthYear, bh::kBirthYear + 1)),
                            header[bh::kBirthMonth], header[bh::kBirthDay], header[bh::kBirthHour],
                            header[bh::kBirthMinute]};
    m_identity.hwVersion = CopyHeaderText(header, bh::kHwVersion, bh::kHwVersionSize);
    m_identity.deviceId = CopyHeaderText(header, bh::kDeviceId, bh::kDeviceIdSize);
    m_identity.orderCode = CopyHeaderText(header, bh::kOrderCode, bh::kTextSize);
    m_identity.bootCodeRevision = BootCodeRevision(CopyHeaderText(header, bh::kBootCode, bh::kTextSize));

    const uint32_t minimum = m_map.generation == kGenerationQ47 ? kQ47MinimumFlash : kFirstMinimumFlash;
    uint32_t flash = GetBE(header, bh::kFlashSize, bh::kFlashSize + 3);
    // The stored size counts only as a multiple of 4K that is not below the minimum. Erased bytes
    // fail, since 0xFFFFFFFF leaves a remainder of 0xFFF. A size of 0x80000 is kept for the first
    // generation but replaced by the probed one for Q47, whose minimum is 0x200000.
    if (flash % k4K != 0 || flash < minimum) {
        flash = probedFlash;
        Log(progress, "EFLASH size calculated: " + Megabytes(flash) + "Mbytes");
    }
    uint32_t ram = GetBE(header, bh::kRamSize, bh::kRamSize + 3);
    // RAM has an upper bound instead of a lower one: 8 Mbytes or more, or an uneven size, gives
    // way to the probed value.
    if (ram % k4K != 0 || ram >= k8M)
        ram = probedRam;
    // The positions are shared with LogBootHeader and WriteDeviceInfoFile: 0 is flash, 1 RAM, 2
    // and 3 the two E2PROMs, 5 NVRAM. Position 4 is not touched here, though the info file stores
    // it as the CPU ROM size.
    m_identity.memorySizes[0] = flash;
    m_identity.memorySizes[1] = ram;
    m_identity.memorySizes[2] = GetBE(header, bh::kE2promCpuSize, bh::kE2promCpuSize + 3);
    m_identity.memorySizes[3] = GetBE(header, bh::kE2promTrafoSize, bh::kE2promTrafoSize + 3);
    m_identity.memorySizes[5] = GetBE(header, bh::kNvramSize, bh::kNvramSize + 3);
    m_map.extFlashSize = flash;
    // Range ends are inclusive: a start of 0 and a size of 0x200000 end at 0x1FFFFF.
    m_map.extFlashEnd = m_map.extFlashStart + flash - 1;
    m_map.ramEnd = m_map.ramStart + ram - 1;
    // With a size of 0 the end would fall just before the start, so it is left alone. The first
    // generation keeps its empty range for the same reason.
    if (m_map.generation == kGenerationQ47 && m_map.cpuFlashSize != 0)
        m_map.cpuFlashEnd = m_map.cpuFlashStart + m_map.cpuFlashSize - 1;
}

void CFirmwareLoader::LogBootHeader(CProgressLogDlg* progress) const
{
    const auto& d = m_identity.birthDate;
    Log(progress, "/   BOOT HEADER:");
    Log(progress, FormatText("  serno: %ld", static_cast<long>(m_serialNumber)));
    Log(progress, FormatText("  date:  %02d.%02d.%04d %02d:%02d", d[2], d[1], d[0], d[3], d[4]));
    Log(progress, "  boot code:  " + m_identity.bootCodeRevision);
    Log(progress, "  HW version: " + m_identity.hwVersion);
    Log(progress, "  Device ID: " + m_identity.deviceId);
    // An erased field begins with 0xFF, which lies outside these bounds whether char is signed or
    // not, so it is not printed as an order code.
    if (!m_identity.orderCode.empty() && m_identity.orderCode[0] >= '!' && m_identity.orderCode[0] <= 'z')
        Log(progress, "  order code: " + m_identity.orderCode);
    const auto& sizes = m_identity.memorySizes;
    if (m_map.generation == kGenerationQ47 && m_map.cpuFlashSize < k16M)
        Log(progress, "  CPU-FLASH: " + Megabytes(m_map.cpuFlashSize) + " Mbytes");
    if (sizes[0] < k16M)
        Log(progress, "  FLASH: " + Megabytes(sizes[0]) + " Mbytes");
    const auto kbytes = [&](const char* label, uint32_t size) {
        // The E2PROM sizes come from the header unchecked. An erased one is far above 16 Mbytes
        // and is left out rather than printed as nonsense.
        if (size < k16M)
            Log(progress, FormatText("  %s: %d kbytes", label, static_cast<int>(size / 1024)));
    };
    kbytes("RAM", sizes[1]);
    kbytes("E2PROM8", sizes[2]);
    kbytes("E2PROM9", sizes[3]);
}

// Finds the loader's generation first, since the map it selects gives the header address and the
// places to probe. On success the info file stays open, except for the serial number without a
// file or in production, and ReadProgramHeader later writes into it. So this call has to come
// before that one.
int CFirmwareLoader::ReadBootHeader(CComPort& port, CProgressLogDlg* progress, bool production)
{
    const int mode = QueryRunningMode(port, progress, nullptr, 3);
    if (mode == kModeLoaderGen1) {
        SetFirstGenerationMap();
    } else if (IsQ47LoaderMode(mode)) {
        SetLoaderMemoryMap(port, progress, static_cast<uint8_t>(mode));
    } else {
        Log(progress, "LOADER NOT RUNNING!");
        return 0;
    }
    std::array<uint8_t, bh::kSize> header{};
    int tries = 0;
    // Only a full run of failures leaves tries at kReadTries, which is how the check after the
    // loop tells failure from a late success. The user can cancel after each failed read.
    for (; tries < kReadTries; ++tries) {
        if (ReadMemory(port, progress, header.data(), bh::kSize, m_map.bootHeaderAddress) != 0)
            break;
        Log(progress, "UNABLE TO READ BOOT HEADER!");
        if (Cancelled(progress))
            return 0;
    }
    if (tries == kReadTries)
        return 0;
    // Has to come before ApplyBootHeader and LogBootHeader, which both use the CPU flash size held
    // in the map.
    if (m_map.generation == kGenerationQ47)
        ProbeCpuFlashSize(port, progress, static_cast<uint8_t>(mode));
    // Both memories are probed even when the header holds good sizes; ApplyBootHeader decides
    // which values count.
    const uint32_t probedFlash = ProbeMemorySize(port, progress, m_map.extFlashStart);
    const uint32_t probedRam = ProbeMemorySize(port, progress, m_map.ramStart);

    m_serialNumber = GetBE(header, bh::kSerial, bh::kSerial + 3);
    if (m_serialNumber == kNoSerial) {
        Log(progress, "DEVICE HAS NO SERIAL NUMBER!");
        m_serialNumber = 1;
    }
    // Comes before the header is applied and logged: without its info file the read fails, and the
    // identity is not taken from this header. Reading an existing file here also fills identity
    // texts that are still empty.
    if (m_serialNumber != kSerialNotSaved && !production && SaveDeviceInfoFile(m_serialNumber, progress) == 0) {
        Log(progress, "UNABLE TO OPEN TEMP FILE!");
        return 0;
    }
    ApplyBootHeader(progress, header, probedFlash, probedRam);
    LogBootHeader(progress);
    return 1;
}

void CFirmwareLoader::DecodeProgramHeader(CProgressLogDlg* progress, std::span<const uint8_t> header)
{
    m_identity.softwareType = CopyHeaderText(header, ph::kSoftwareType, ph::kSoftwareTypeRead);
    m_identity.softwareForDevice = CopyHeaderText(header, ph::kForDevice, ph::kForDeviceRead);
    // Two erased bytes give 0xFFFF, which is kept in the member but not printed as a count.
    m_updateCount = static_cast<uint16_t>(GetBE(header, ph::kUpdateCount, ph::kUpdateCount + 1));
    auto& date = m_identity.updateDate;
    date = {static_cast<int32_t>(GetBE(header, ph::kYear, ph::kYear + 1)), header[ph::kMonth], header[ph::kDay],
            header[ph::kHour], header[ph::kMinute]};
    auto& version = m_identity.version;
    version = {static_cast<int32_t>(GetBE(header, ph::kVersionMajor, ph::kVersionMajor + 1)),
               static_cast<int32_t>(GetBE(header, ph::kVersionMinor, ph::kVersionMinor + 1)),
               static_cast<int32_t>(GetBE(header, ph::kVersionBuild, ph::kVersionBuild + 1))};
    const uint32_t usage = GetBE(header, ph::kFlashUsage, ph::kFlashUsage + 3);
    // Stored even when the field is erased; only the log line below is left out then.
    m_programFlashUsage = usage;
    Log(progress, "/   PROGRAM HEADER:");
    Log(progress, FormatText("  sw version: %d.%d-%d", version[0], version[1], version[2]));
    Log(progress, "  sw type: " + m_identity.softwareType);
    Log(progress, "  for device: " + m_identity.softwareForDevice);
    if (usage != kNoSerial)
        Log(progress, FormatText("  FLASH usage: 0x%lX", static_cast<unsigned long>(usage)));
    if (m_updateCount != kNoUpdateCount)
        Log(progress, FormatText("  sw updated %ld times", static_cast<long>(m_updateCount)));
    Log(progress, FormatText("  last time: %02d.%02d.%04d %02d:%02d", date[2], date[1], date[0], date[3], date[4]));
}

// A return of 1 does not prove that a program header was decoded: for an erased one it also
// returns 1, with empty set. Callers have to look at both.
int CFirmwareLoader::ReadProgramHeader(CComPort& port, CProgressLogDlg* progress, bool& empty, bool production)
{
    empty = false;
    // Reset before anything can fail, so an early return does not leave the usage of a previously
    // read device behind.
    m_programFlashUsage = kSizeUnknown;
    const int mode = QueryRunningMode(port, progress, nullptr, 3);
    uint32_t address = 0;
    if (mode == kModeLoaderGen1)
        address = ph::kFirstAddress;
    else if (IsQ47LoaderMode(mode))
        address = ph::kQ47Address;
    else {
        Log(progress, "LOADER NOT RUNNING!");
        return 0;
    }
    std::array<uint8_t, ph::kSize> header{};
    if (ReadMemory(port, progress, header.data(), ph::kSize, address) == 0) {
        Log(progress, "UNABLE TO READ PRG HEADER!");
        return 0;
    }
    // For the first generation an erased flash usage marks the whole header as missing. The info
    // file is closed without being rewritten, so what it held from an earlier run stays on disk,
    // and texts taken from it are not replaced by erased bytes.
    if (mode == kModeLoaderGen1 && GetBE(header, ph::kFlashUsage, ph::kFlashUsage + 3) == kNoSerial) {
        Log(progress, "EMPTY PROGRAM HEADER");
        m_infoFile.close();
        empty = true;
        return 1;
    }
    DecodeProgramHeader(progress, header);
    if (m_serialNumber != kSerialNotSaved && !production) {
        Status(progress, ProgressStatus::kSeparator);
        // Failing to save the file is only logged, because the header itself was read and decoded.
        if (WriteDeviceInfoFile(progress) == 0)
            Log(progress, "UNABLE TO SAVE DEVICE INFO FILE!");
    }
    return 1;
}

// --- Creating after an update ---------------------------------------------------------------

void CFirmwareLoader::CreateBootHeader(CProgressLogDlg* progress, std::span<uint8_t> header)
{
    // Works on a block in memory and sends nothing to the device; CheckBootHeader chooses which
    // parts of it are written. A block shorter than a boot header is left untouched.
    if (header.size() < bh::kSize)
        return;
    Log(progress, "CREATING BOOT HEADER");
    // Numbers 0 and 1 mean that no serial number is known. The field then stays erased, and a
    // later run still sees the header as missing.
    PutBE(header, m_serialNumber >= 2 ? m_serialNumber : kNoSerial, bh::kSerial, bh::kSerial + 3);
    auto& birth = m_identity.birthDate;
    // A day below 1 means that no birth date is held. The current time is then stored in the
    // identity as well as in the header, so both agree.
    if (birth[2] < 1) {
        const QDateTime now = QDateTime::currentDateTime();
        birth = {now.date().year(), now.date().month(), now.date().day(), now.time().hour(), now.time().minute()};
        Log(progress, "SETTING BIRTH DAY");
    }
    PutBE(header, static_cast<uint32_t>(birth[0]), bh::kBirthYear, bh::kBirthYear + 1);
    // Month, day, hour and minute follow the two year bytes directly: i = 1 puts the month at
    // kBirthYear + 2 and i = 4 the minute at kBirthYear + 5.
    for (uint32_t i = 1; i < 5; ++i)
        header[bh::kBirthYear + 1 + i] = static_cast<uint8_t>(birth[i]);
    // The mode must match an entry completely, so "10" does not cover "100". The version is
    // cleared only if it also begins with "2".
    const bool clears = std::find(std::begin(kHwVersionClearedModes), std::end(kHwVersionClearedModes),
                                  m_identity.firmwareMode) != std::end(kHwVersionClearedModes);
    if (m_identity.hwVersion.starts_with('2') && clears) {
        ClearHeaderText(header, bh::kHwVersion, bh::kHwVersionSize);
        // Emptying the member as well keeps the next block from writing the old version straight
        // back.
        m_identity.hwVersion.clear();
        Log(progress, "  HW version cleared");
    }
    if (!m_identity.hwVersion.empty()) {
        // Bytes between the text and the final zero stay 0xFF here, where PutHeaderText would
        // write zeros. With no version known the field keeps what the header held.
        std::fill_n(header.begin() + bh::kHwVersion, bh::kHwVersionSize - 1, uint8_t{0xFF});
        const std::string_view hw = Utf8Prefix(m_identity.hwVersion, bh::kHwVersionSize - 1);
        std::copy(hw.begin(), hw.end(), header.begin() + bh::kHwVersion);
        header[bh::kHwVersion + bh::kHwVersionSize - 1] = 0;
    }
    PutHeaderText(header, bh::kDeviceId, bh::kDeviceIdSize, m_identity.deviceId);
    PutHeaderText(header, bh::kOrderCode, bh::kTextSize, m_identity.orderCode);
}

// The header as the device holds it after a write must be the one meant, byte for byte: bytes
// that were not erased cannot be programmed and still read back.
int CFirmwareLoader::VerifyHeader(CComPort& port, CProgressLogDlg* progress, std::span<const uint8_t> meant,
                                  uint32_t address)
{
    std::vector<uint8_t> back(meant.size());
    if (ReadMemory(port, progress, back.data(), static_cast<uint32_t>(back.size()), address) == 0) {
        LogError(progress, FormatText("UNABLE TO READ HEADER BACK AT %06lX", static_cast<unsigned long>(address)));
        return 0;
    }
    // The first differing byte gives the address in the log: index 4 of a header at 0x10000 is
    // reported as 010004.
    const auto differs = std::mismatch(meant.begin(), meant.end(), back.begin());
    if (differs.first == meant.end())
        return 1;
    const auto at = static_cast<unsigned long>(address + (differs.first - meant.begin()));
    LogError(progress, FormatText("HEADER WRITTEN WRONG AT %06lX", at));
    return 0;
}

// Returns 1 when the device already has a serial number, without writing, or when a new header was
// written and read back correctly. The loaded file must have a code section, although the header's
// contents come from the device and the loader's members.
int CFirmwareLoader::CheckBootHeader(CComPort& port, CProgressLogDlg* progress)
{
    if (!m_file.CodeSection())
        return 0;
    const bool q47 = IsQ47LoaderMode(QueryRunningMode(port, progress, nullptr, 3));
    const uint32_t address = q47 ? bh::kQ47Address : bh::kFirstAddress;
    std::array<uint8_t, bh::kSize> header{};
    if (ReadMemory(port, progress, header.data(), bh::kSize, address) == 0)
        return 0;
    // The serial number alone decides whether the header is missing; other fields may be filled
    // and are then mostly carried over.
    if (!AllFF(std::span(header).subspan(bh::kSerial, 4)))
        return 1;
    // The header as read stays the base: its boot code text, second line, sizes and kept bytes
    // are the device's own. Only the two written ranges change.
    std::array<uint8_t, bh::kSize> created = header;
    CreateBootHeader(progress, created);
    // Fields that CreateBootHeader changed outside the two ranges must not count as written.
    // Starting again from the block as read gives exactly what the device should hold afterwards,
    // which is what VerifyHeader compares.
    std::array<uint8_t, bh::kSize> meant = header;
    // One stretch from the serial number through the last byte of the HW version, including
    // everything that lies between them.
    const uint32_t firstPart = bh::kHwVersion + bh::kHwVersionSize - bh::kSerial;
    std::copy_n(created.begin() + bh::kSerial, firstPart, meant.begin() + bh::kSerial);
    std::copy_n(created.begin() + bh::kOrderCode, bh::kTextSize, meant.begin() + bh::kOrderCode);
    // If the first write fails the second is not tried. The same ranges are sent that were copied
    // into meant; changing one without the other would make the verification fail.
    if (WriteMemory(port, progress, meant.data() + bh::kSerial, firstPart, address + bh::kSerial) == 0 ||
        WriteMemory(port, progress, meant.data() + bh::kOrderCode, bh::kTextSize, address + bh::kOrderCode) == 0) {
        LogError(progress, "COULD NOT WRITE BOOT HEADER");
        return 0;
    }
    return VerifyHeader(port, progress, meant, address);
}

// Must run after the memory map has been set, because flash usage and the Q47 CRC ranges are
// worked out from its start addresses. A header whose flash usage is already filled is left alone
// and counts as success.
int CFirmwareLoader::CreateProgramHeader(CComPort& port, CProgressLogDlg* progress)
{
    const std::optional<ImageSection> code = m_file.CodeSection();
    if (!code)
        return 0;
    const bool q47 = IsQ47LoaderMode(QueryRunningMode(port, progress, nullptr, 3));
    const uint32_t address = q47 ? ph::kQ47Address : ph::kFirstAddress;
    // The first generation reads, writes and verifies only the leading part of the block. The
    // remaining bytes stay zero in memory and are never sent.
    const uint32_t size = q47 ? ph::kSize : ph::kFirstWritten;
    uint32_t lowest = 0;
    uint32_t codeEnd = 0;
    uint32_t cpuEnd = 0;
    GetImageRange(*code, lowest, codeEnd, kImageClassFlash);
    uint32_t cpuLowest = 0;
    const bool hasCpu = GetImageRange(*code, cpuLowest, cpuEnd, kImageClassCpuFlash) != 0 && cpuEnd != 0;
    std::array<uint8_t, ph::kSize> header{};
    if (ReadMemory(port, progress, header.data(), size, address) == 0)
        return 0;
    if (!AllFF(std::span(header).subspan(ph::kFlashUsage, 4)))
        return 1;
    Log(progress, "  CREATING PRG HEADER");
    std::array<uint8_t, ph::kSize> meant = header;
    uint16_t crc = 0;
    if (q47) {
        // The Q47 sum starts 512 bytes into the external flash and runs to the last code address.
        crc = FileRangeCrc(progress, *code, 0, m_map.extFlashStart + kQ47CodeCrcOffset, codeEnd);
        // Without CPU code its CRC is written as 0, while the code size field keeps the bytes read
        // from the device.
        const uint16_t cpuCrc = hasCpu ? FileRangeCrc(progress, *code, 0, m_map.cpuFlashStart, cpuEnd) : 0;
        PutBE(meant, cpuCrc, ph::kCpuCrc, ph::kCpuCrc + 1);
        if (hasCpu)
            PutBE(meant, cpuEnd - m_map.cpuFlashStart + 1, ph::kCpuCodeSize, ph::kCpuCodeSize + 3);
    } else {
        // The header vouches for the file's code: the device must hold exactly that.
        crc = FileRangeCrc(progress, *code, 0, kCodeCrcStart, codeEnd);
        uint16_t device = 0;
        // A failed read and a differing CRC end alike, before anything is written, so the device
        // is left without a header rather than with a wrong one.
        if (ReadDeviceCrc(port, progress, kCodeCrcStart, codeEnd, device) == 0 || device != crc) {
            LogError(progress, "CODE CRC FAILED: NO PRG HEADER WRITTEN");
            return 0;
        }
    }
    PutBE(meant, crc, ph::kCrc, ph::kCrc + 1);
    if (m_updateCount == kUpdateCountUnknown)
        m_updateCount = kFirstUpdateCount;
    ++m_updateCount;
    PutBE(meant, m_updateCount, ph::kUpdateCount, ph::kUpdateCount + 1);
    // The code end is inclusive: an end of 0x1FFFF with a start of 0 gives a usage of 0x20000.
    // This is also the field tested above, so once it is written the next call finds a header and
    // returns early.
    PutBE(meant, codeEnd - m_map.extFlashStart + 1, ph::kFlashUsage, ph::kFlashUsage + 3);
    PutDate(meant, ph::kYear, QDateTime::currentDateTime());
    // A zero is written only when the info file asked for it; otherwise the field stays as the
    // device held it.
    if (q47 && m_identity.databaseWritingDisabled)
        PutBE(meant, 0, ph::kDatabaseWriting, ph::kDatabaseWriting + 1);
    const std::span<const uint8_t> written(meant.data(), size);
    if (WriteMemory(port, progress, written.data(), size, address) == 0) {
        LogError(progress, "COULD NOT WRITE PRG HEADER");
        return 0;
    }
    return VerifyHeader(port, progress, written, address);
}

// --- The loaded file's headers --------------------------------------------------------------

int CFirmwareLoader::PrintFileHeaders(CProgressLogDlg* progress, uint32_t address, std::vector<std::string>* texts)
{
    // The description is logged, and copied when texts is given, before the code section is looked
    // for. The caller therefore gets the lines even if 0 is returned.
    Log(progress, "/   FILE DESCRIPTION:");
    for (std::string_view line : m_file.DescriptionLines()) {
        Log(progress, line);
        if (texts != nullptr)
            texts->emplace_back(line);
    }
    const std::optional<ImageSection> code = m_file.CodeSection();
    if (!code)
        return 0;
    std::array<uint8_t, bh::kSize> header{};
    m_file.ReadImage(*code, header, address);
    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (GetImageRange(*code, lowest, highest, kImageClassFlash) == 0)
        return 0;
    uint32_t cpuLowest = 0;
    uint32_t cpuHighest = 0;
    const bool hasCpu = GetImageRange(*code, cpuLowest, cpuHighest, kImageClassCpuFlash) != 0 && cpuHighest != 0;
    m_fileIdentity.softwareType = CopyHeaderText(header, ph::kSoftwareType, ph::kSoftwareTypeRead);
    m_fileIdentity.softwareForDevice = CopyHeaderText(header, ph::kForDevice, ph::kForDeviceRead);

    Status(progress, ProgressStatus::kSeparator);
    // The address names the kind of header: from the Q47 address up it is K9 firmware, up to
    // 0xF0000 other firmware, and between the two a language packet.
    if (address >= bh::kQ47Address)
        Log(progress, "/   FIRMWARE (K9) PROGRAM HEADER:");
    else if (address <= 0xF0000)
        Log(progress, "/   FIRMWARE PROGRAM HEADER:");
    else
        Log(progress, "/   LANGUAGE PACKET HEADER:");
    Log(progress, "  sw type: " + m_fileIdentity.softwareType);
    Log(progress, "  for device: " + m_fileIdentity.softwareForDevice);
    // What the code needs of the external flash, from where that flash begins.
    const uint32_t externalStart = address >= bh::kQ47Address ? bh::kQ47Address : 0;
    // The highest address is inclusive, so 0x1FFFFF from a start of 0 needs 0x200000 bytes and
    // prints as "2.0". Code ending below the start gives 0 instead of wrapping to a huge size.
    const uint32_t external = highest >= externalStart ? highest - externalStart + 1 : 0;
    Log(progress, "  FLASH requirement (external): " + MegabytesUp(external) + " Mbytes");
    const uint32_t internal = hasCpu ? cpuHighest + 1 : 0;
    // The CPU flash is counted from address 0. Less than a tenth of a Mbyte, 104857 bytes, is not
    // worth a line.
    if (internal >= k1M / 10)
        Log(progress, "  FLASH requirement (internal): " + MegabytesUp(internal) + " Mbytes");
    // One past the last code byte, unlike the inclusive codeEnd in CreateProgramHeader.
    // WriteDeviceInfoFile stores it as the new firmware's size.
    m_fileIdentity.codeEnd = highest + 1;
    m_fileIdentity.version = {static_cast<int32_t>(GetBE(header, ph::kVersionMajor, ph::kVersionMajor + 1)),
                              static_cast<int32_t>(GetBE(header, ph::kVersionMinor, ph::kVersionMinor + 1)),
                              static_cast<int32_t>(GetBE(header, ph::kVersionBuild, ph::kVersionBuild + 1))};
    return 1;
}

// The order code lies at 88, beyond the first 64 bytes: the header is read as far as its end.
int CFirmwareLoader::ReadFileBootHeaderInfo()
{
    // Needs no device: it takes the HW version and order code from the file's image at the first
    // generation's boot header address. On failure both members keep their earlier values.
    const std::optional<ImageSection> code = m_file.CodeSection();
    if (!code)
        return 0;
    std::array<uint8_t, kFileBootHeaderRead> header{};
    if (!m_file.ReadImage(*code, header, bh::kFirstAddress))
        return 0;
    m_fileIdentity.hwVersion = CopyHeaderText(header, bh::kHwVersion, bh::kHwVersionSize);
    m_fileIdentity.orderCode = CopyHeaderText(header, bh::kOrderCode, bh::kTextSize);
    return 1;
}
