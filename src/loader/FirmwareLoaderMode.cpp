// CFirmwareLoader: the memory map of the generation that answers, and the probes that size the
// Q47 generation's CPU flash, its internal RAM and any memory that repeats itself.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "loader/LoaderLog.h"

#include <algorithm>

using loader_log::Cancelled;
using loader_log::Log;

namespace {

// Fills m_map for the device that answers, so that other code can tell flash from RAM by address.
// The RAM size comes from writing a pattern and reading it back, the CPU flash size from the look
// of the bytes at 512 KB, and the RAM result then overrules the flash result where the two
// disagree. Running firmware is reached through the port's own memory commands after the
// calibration password, a loader through ReadMemory and WriteMemory. Sizes once found are kept in
// m_map and not probed again.
constexpr int kResyncPasses = 5;
constexpr int kFamilyTries = 4;
constexpr uint32_t k512K = 0x80000;
constexpr uint32_t k1M = 0x100000;
constexpr uint32_t kRamSmall = 0xA000;
constexpr uint32_t kRamLarge = 0xE000;
constexpr uint32_t kRamTestAddress = 0xFEE000;
constexpr uint32_t kMirrorProbeAddress = 0x80000;
constexpr uint32_t kMirrorProbeBytes = 1024;
constexpr uint32_t kSizeProbeBytes = 300;
constexpr uint32_t kSizeProbeStart = 0x20000;
constexpr uint32_t kSizeLimit = 0x200000;
constexpr uint32_t kQ47ExtFlashStart = 0x400000;
constexpr uint32_t k4M = 0x400000;
constexpr uint32_t k8M = 0x800000;
constexpr std::string_view kRamTestPattern = "RAM test";

bool IsQ47Mode(uint8_t mode)
{
    // The busy flag can be set on top of any mode, so it is masked off before comparing.
    const uint8_t plain = mode & static_cast<uint8_t>(~kModeBusyFlag);
    return plain == kModeLoaderQ47 || plain == kModeLoaderQ47Validate;
}

} // namespace

// Each pass resynchronises before asking. A mode outside the four listed counts as no answer and
// starts the next pass; cancelling or running out of passes gives 0.
int CFirmwareLoader::ResyncAndQueryMode(CComPort& port, CProgressLogDlg* progress)
{
    for (int pass = 0; pass < kResyncPasses; ++pass) {
        if (Cancelled(progress))
            return 0;
        ResyncLoader(port, progress);
        const int mode = QueryRunningMode(port, progress, nullptr, 3);
        if (mode == kModeFirmware || mode == kModeBootCode || mode == kModeLoaderGen1 || mode == kModeLoaderQ47)
            return mode;
    }
    return 0;
}

int CFirmwareLoader::QueryFirmwareMemoryMap(CComPort& port, CProgressLogDlg* progress)
{
    int family = 0;
    for (int attempt = 0; attempt < kFamilyTries && family == 0; ++attempt) {
        if (Cancelled(progress))
            return 0;
        family = port.IdentifyFamily(progress);
    }
    // Also stored when no attempt was answered, which leaves generation 0 in the map. Cancelling
    // returns earlier and leaves the map untouched.
    m_map.generation = static_cast<DeviceGeneration>(family);
    if (family == kGenerationQ47)
        SetLoaderMemoryMap(port, progress, kModeFirmware);
    return family;
}

void CFirmwareLoader::SetLoaderMemoryMap(CComPort& port, CProgressLogDlg* progress, uint8_t mode)
{
    m_map.generation = kGenerationQ47;
    const uint8_t plain = mode & static_cast<uint8_t>(~kModeBusyFlag);
    // Only ever switched on here; a later call with another mode does not withdraw it.
    if (plain == kModeLoaderQ47Validate)
        m_map.validateSupported = true;
    // Probed first so that ProbeCpuFlashSize, which needs the RAM size for its decision, normally
    // finds it stored already.
    ProbeRamSize(port, progress, mode);
    const uint32_t cpuSize = ProbeCpuFlashSize(port, progress, mode);
    m_map.cpuFlashStart = 0;
    // The end is inclusive: 80000h bytes give 7FFFFh. A failed probe leaves the previous end in
    // place.
    if (cpuSize != 0)
        m_map.cpuFlashEnd = cpuSize - 1;
    // The start address doubles as the sign that this map is already set, so a later call does not
    // undo an external flash end or size that was changed in between.
    if (m_map.extFlashStart != kQ47ExtFlashStart) {
        m_map.extFlashStart = kQ47ExtFlashStart;
        m_map.extFlashEnd = 0x7FFFFF;
        m_map.extFlashSize = k4M;
        m_map.ramStart = 0x200000;
        m_map.ramEnd = 0x3FFFFF;
        m_map.nvramStart = 0xC00000;
        m_map.nvramEnd = 0xCFFFFF;
        m_map.bootHeaderAddress = 0x400000;
    }
    m_writePayload = kDefaultPayload;
    m_readPayload = kDefaultPayload;
}

// Both spans are reads of the same address, 512 KB into the CPU flash. Erased bytes there mean 1
// MB. Otherwise the content has to look like real data and read the same twice; bytes that are
// nearly uniform or change between reads mean that only 512 KB exist.
uint32_t CFirmwareLoader::ClassifyMirror(std::span<const uint8_t> first, std::span<const uint8_t> second)
{
    if (std::all_of(first.begin(), first.end(), [](uint8_t b) { return b == 0xFF; }))
        return k1M;
    size_t changes = 0;
    for (size_t i = 1; i < first.size(); ++i)
        changes += first[i] != first[i - 1] ? 1 : 0;
    const auto fill = static_cast<size_t>(std::count(first.begin(), first.end(), uint8_t{0x10}));
    const size_t n = first.size();
    // With 1024 bytes, fewer than 16 changes between neighbours or more than 896 bytes of 10h
    // count as no real memory.
    if (changes < n / 64 || fill > n - n / 8)
        return k512K;
    return std::equal(first.begin(), first.end(), second.begin(), second.end()) ? k1M : k512K;
}

int CFirmwareLoader::ReadMirrorProbe(CComPort& port, CProgressLogDlg* progress, uint8_t mode,
                                     std::vector<uint8_t>& bytes)
{
    bytes.assign(kMirrorProbeBytes, 0);
    if (mode == kModeFirmware)
        return port.DumpMemory(bytes.data(), kMirrorProbeAddress, static_cast<int>(kMirrorProbeBytes), progress);
    return ReadMemory(port, progress, bytes.data(), kMirrorProbeBytes, kMirrorProbeAddress);
}

uint32_t CFirmwareLoader::ProbeCpuFlashSize(CComPort& port, CProgressLogDlg* progress, uint8_t mode)
{
    if (m_map.cpuFlashSize == k512K || m_map.cpuFlashSize == k1M)
        return m_map.cpuFlashSize;
    // Running firmware is asked for the password before its memory is read; without it the size
    // stays unknown and 0 is returned.
    if (mode == kModeFirmware && port.SendCalibrationPassword(progress) == 0) {
        Log(progress, "ERROR: COULD NOT OPEN CALIB PASSWORD");
        return 0;
    }
    if (mode != kModeFirmware && !IsQ47Mode(mode))
        return 0;
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    if (ReadMirrorProbe(port, progress, mode, first) == 0 || ReadMirrorProbe(port, progress, mode, second) == 0)
        return 0;
    uint32_t size = ClassifyMirror(first, second);
    const uint32_t ram = ProbeRamSize(port, progress, mode);
    // The RAM size decides a conflict: large RAM goes with 1 MB of flash, small RAM with 512 KB. A
    // failed RAM probe returns 0, matches neither case and leaves the flash result as it is.
    if (size == k512K && ram == kRamLarge)
        size = k1M;
    else if (size == k1M && ram == kRamSmall)
        size = k512K;
    m_map.cpuFlashSize = size;
    m_identity.memorySizes[4] = size;
    return size;
}

// Writes eight bytes at FEE000h and reads them back; they return intact only where RAM exists,
// which means the large size. The bytes stay overwritten. A failed transfer returns 0 and stores
// nothing, so the next call probes again.
uint32_t CFirmwareLoader::ProbeRamSize(CComPort& port, CProgressLogDlg* progress, uint8_t mode)
{
    if (m_map.probedRamSize == kRamSmall || m_map.probedRamSize == kRamLarge)
        return m_map.probedRamSize;
    const auto* pattern = reinterpret_cast<const uint8_t*>(kRamTestPattern.data());
    const auto count = static_cast<uint32_t>(kRamTestPattern.size());
    // Must be at least as long as kRamTestPattern, since count bytes are read into it.
    uint8_t back[8] = {};
    if (mode == kModeFirmware) {
        if (port.SendCalibrationPassword(progress) == 0) {
            Log(progress, "ERROR: COULD NOT OPEN CALIB PASSWORD");
            return 0;
        }
        if (port.WriteMemory(1, kRamTestAddress, pattern, static_cast<int>(count), progress, false) == 0 ||
            port.DumpMemory(back, kRamTestAddress, static_cast<int>(count), progress) == 0)
            return 0;
    } else if (IsQ47Mode(mode)) {
        if (WriteMemory(port, progress, pattern, count, kRamTestAddress) == 0 ||
            ReadMemory(port, progress, back, count, kRamTestAddress) == 0)
            return 0;
    } else {
        return 0;
    }
    m_map.probedRamSize = std::equal(back, back + count, pattern) ? kRamLarge : kRamSmall;
    return m_map.probedRamSize;
}

// Finds where memory starts to repeat: the bytes at address are compared with those at doubling
// distances. For a 512 KB part the reads at +20000h and +40000h differ and the one at +80000h
// matches, giving 80000h. Without a match the result is the limit; a failed read gives 0.
uint32_t CFirmwareLoader::ProbeMemorySize(CComPort& port, CProgressLogDlg* progress, uint32_t address)
{
    std::vector<uint8_t> first(kSizeProbeBytes);
    if (ReadMemory(port, progress, first.data(), kSizeProbeBytes, address) == 0)
        return 0;
    uint32_t limit = kSizeLimit;
    if (m_map.generation == kGenerationQ47 && address == kQ47ExtFlashStart)
        limit = m_map.extFlashSize == k8M ? k8M : k4M;
    // Erased bytes would match any other erased area, so no repeat could be recognised and the
    // limit is reported instead.
    if (std::all_of(first.begin(), first.end(), [](uint8_t b) { return b == 0xFF; })) {
        Log(progress, FormatText("Memory %06lX empty", static_cast<unsigned long>(address)));
        return limit;
    }
    std::vector<uint8_t> again(kSizeProbeBytes);
    uint32_t size = kSizeProbeStart;
    for (; size < limit; size *= 2) {
        if (ReadMemory(port, progress, again.data(), kSizeProbeBytes, address + size) == 0)
            return 0;
        if (again == first)
            break;
    }
    return size;
}

// Looks at the first 300 bytes only, not at the whole sector. A failed read also returns 0, the
// same as memory that holds data.
int CFirmwareLoader::IsMemoryErased(CComPort& port, CProgressLogDlg* progress, uint32_t address)
{
    std::vector<uint8_t> bytes(kSizeProbeBytes);
    if (ReadMemory(port, progress, bytes.data(), kSizeProbeBytes, address) == 0)
        return 0;
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; }) ? 1 : 0;
}
