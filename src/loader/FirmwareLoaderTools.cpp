// CFirmwareLoader: the maintenance menu's erase and dump tools. The erase tools never touch the
// boot sectors, which hold the boot code and the relay's identity.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/PumpedWait.h"
#include "loader/LoaderLog.h"

#include <QFile>

#include <algorithm>
#include <vector>

using loader_log::Cancelled;
using loader_log::Hex;
using loader_log::Log;
using loader_log::LogError;

namespace {

// Erases flash sector by sector or dumps it to files, working through the loader. Each tool checks
// that a file with a code section is loaded, enters the loader through EnterLoaderForTool and
// reads both headers before it touches a range. The sizes come from the memory map or a probe and
// are clipped again in EraseRange and DumpRangeToFile. The internal flash is handled only in the
// Q47 loader mode.
constexpr uint32_t k4K = 0x1000;
constexpr uint32_t k32K = 0x8000;
constexpr uint32_t k64K = 0x10000;
constexpr uint32_t kMB = 0x100000;
constexpr uint32_t kFirstBootEnd = 0x4000;
constexpr uint32_t kQ47BootSector = 0x2000;
constexpr int kSmallStepsUpTo = 127;   // the progress position, in 256-byte units
constexpr int kEraseFailures = 11;
constexpr uint32_t kEraseAgainMs = 500;

std::string Megabytes(const char* format, uint32_t start, uint32_t size)
{
    return FormatText(format, Hex(start), static_cast<long>(size / kMB), static_cast<long>(size % kMB * 10 / kMB));
}

bool IsProductionSerial(uint32_t serial)
{
    return serial == 0 || serial == 1 || serial == 100 || serial == 200;
}

} // namespace

// Starts the loader as an update would, but frees any database text at once because the tools have
// no use for it. Returns the state of StartUpdate, where 0 means failure.
int CFirmwareLoader::EnterLoaderForTool(CComPort& port, CProgressLogDlg* progress, bool keepLoader, int& mode)
{
    DbTextBuffer buffer;
    const int state = StartUpdate(port, progress, false, keepLoader, &buffer, &mode);
    FreeDbBuffer(&buffer);
    return state;
}

// External flash mapped at address 0 keeps its first 0x4000 bytes; mapped elsewhere it keeps
// 0x2000 from its start.
uint32_t CFirmwareLoader::FirstErasableExtAddress() const
{
    return m_map.extFlashStart + (m_map.extFlashStart == 0 ? kFirstBootEnd : kQ47BootSector);
}

int CFirmwareLoader::EraseRange(CComPort& port, CProgressLogDlg* progress, uint32_t start, uint32_t size,
                                std::string_view name)
{
    // Internal flash can be erased only from its very start, since the sector steps below are
    // counted from there. External flash may start at or after the first erasable address.
    const bool cpu = m_map.generation == kGenerationQ47 && start == m_map.cpuFlashStart && m_map.InCpuFlash(start);
    const bool ext = m_map.InExtFlash(start) && start >= FirstErasableExtAddress();
    if (!cpu && !ext) {
        LogError(progress, FormatText("NOTHING ERASED AT 0x%06lX", Hex(start)));
        return 0;
    }
    const uint32_t probed = ProbeMemorySize(port, progress, start);
    size = std::min(size, probed);
    // extFlashEnd is the last address inside the flash, hence the 1 added to the difference.
    if (ext)
        size = std::min(size, m_map.extFlashEnd - start + 1);
    Log(progress, Megabytes("Erasing 0x%06lX %ld.%ldM", start, size));
    if (progress != nullptr) {
        progress->SetSubRange(0, static_cast<int>(size >> 8));
        progress->SetSubPos(0);
    }
    // Counted over the whole range and not reset per sector: ten failed tries are repeated, the
    // eleventh gives up.
    int failures = 0;
    for (uint32_t done = 0; done < size;) {
        if (Cancelled(progress))
            return 0;
        const uint32_t address = start + done;
        const int position = static_cast<int>(done >> 8);
        uint32_t step = 0;
        // Internal flash begins with eight 4K sectors, then one of 32K, then 64K each. At 0x7000
        // the position is 112, so the step is 4K; at 0x8000 it is 128 and the step 32K; from
        // 0x10000 on it is 64K.
        if (cpu)
            step = position <= kSmallStepsUpTo ? k4K : (done == k32K ? k32K : k64K);
        else
            step = GetSectorSize(address);
        // A zero step would never advance the loop.
        if (step == 0) {
            LogError(progress, "Internal error (flash block size 0)");
            return 0;
        }
        // A sector counts as erased only when the command succeeded and the memory then reads as
        // erased.
        bool erased = EraseSector(port, progress, address) != 0 && IsMemoryErased(port, progress, address) != 0;
        while (!erased) {
            if (++failures >= kEraseFailures) {
                LogError(progress, FormatText("COULD NOT ERASE %s FLASH AT 0x%06lX", std::string(name).c_str(),
                                              Hex(address)));
                return 0;
            }
            if (Cancelled(progress) || !PumpedWait(kEraseAgainMs, progress))
                return 0;
            erased = EraseSector(port, progress, address) != 0 && IsMemoryErased(port, progress, address) != 0;
        }
        done += step;
        // The last sector may reach past the requested size, so the position is capped at the
        // range.
        if (progress != nullptr)
            progress->SetSubPos(static_cast<int>(std::min(done, size) >> 8));
    }
    return 1;
}

// Ways out before the erase leave the loader. Once EraseRange has been called its result is
// returned directly, and the loader is not left here.
int CFirmwareLoader::EraseWholeFlash(CComPort& port, CProgressLogDlg* progress, bool external)
{
    if (!m_file.CodeSection())
        return 0;
    int mode = 0;
    if (EnterLoaderForTool(port, progress, false, mode) == 0)
        return 0;
    const auto leave = [&] {
        LeaveLoader(port, progress);
        return 0;
    };
    bool empty = false;
    if (ReadBootHeader(port, progress, false) == 0 || ReadProgramHeader(port, progress, empty, false) == 0)
        return leave();
    if (IHost::Current().AskMessage(kMsgFlashErase, kMbYesNo | kMbIconExclamation, {}) != kResultYes)
        return leave();
    if (external) {
        Log(progress, "/   ERASING EXTERNAL FLASH");
        const uint32_t first = FirstErasableExtAddress();
        Log(progress, FormatText("  BOOT SECTORS KEPT: ERASING FROM 0x%06lX", Hex(first)));
        // The kept boot part is taken off the size: with flash at 0 and 0x200000 long, 0x1FC000
        // bytes are erased from 0x4000.
        return EraseRange(port, progress, first, m_map.extFlashSize - (first - m_map.extFlashStart), "external");
    }
    if (!IsQ47LoaderMode(mode))
        return leave();
    Log(progress, "/   ERASING INTERNAL FLASH");
    const uint32_t size = ProbeCpuFlashSize(port, progress, static_cast<uint8_t>(mode));
    return EraseRange(port, progress, m_map.cpuFlashStart, size, "internal");
}

int CFirmwareLoader::DumpRangeToFile(CComPort& port, CProgressLogDlg* progress, uint32_t start, uint32_t size,
                                     std::string_view name)
{
    const uint32_t probed = ProbeMemorySize(port, progress, start);
    size = std::min(size, probed);
    if (size == 0)
        return 0;
    Log(progress, Megabytes("Reading 0x%06lX %ld.%ldM", start, size));
    std::vector<uint8_t> bytes(size);
    // The whole range is read into memory before the file is opened, so a failed read does not
    // truncate an earlier dump.
    if (ReadMemory(port, progress, bytes.data(), size, start) == 0)
        return 0;
    const std::optional<QString> path = MakeDeviceFileName("mot", name);
    if (!path)
        return 0;
    CreateFolderPath();
    Log(progress, "Writing " + path->toStdString());
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || WriteSRecords(&file, 0, bytes) == 0) {
        LogError(progress, "COULD NOT WRITE " + path->toStdString());
        return 0;
    }
    return 1;
}

int CFirmwareLoader::DumpMemory(CComPort& port, CProgressLogDlg* progress)
{
    LogProgramVersion(progress);
    if (!m_file.CodeSection())
        return 0;
    int running = QueryRunningMode(port, progress, nullptr, 3);
    // A silent device gets one zero byte and a resync, and is then asked once more before the dump
    // gives up.
    if (running == 0) {
        const uint8_t zero = 0;
        port.WriteRaw(&zero, 1);
        ResyncLoader(port, progress);
        running = QueryRunningMode(port, progress, nullptr, 3);
    }
    if (running == 0)
        return 0;
    // A device found in the Q47 loader is left there: neither a failure nor the normal end boots
    // it.
    const bool keep = IsQ47LoaderMode(running);
    int mode = 0;
    if (EnterLoaderForTool(port, progress, keep, mode) == 0)
        return 0;
    const auto fail = [&] {
        if (!keep)
            LeaveLoader(port, progress);
        return 0;
    };
    if (ReadBootHeader(port, progress, false) == 0)
        return fail();
    // Test generations and devices with a setup serial number get their boot header edited first;
    // the header is then read again below.
    const bool setUpFirst = IsTestGeneration() != 0 || IsProductionSerial(m_serialNumber);
    if (setUpFirst && EditBootHeader(port, false, 0, {}, {}, false, progress) == 0)
        return fail();
    bool empty = false;
    if (ReadBootHeader(port, progress, false) == 0 || ReadProgramHeader(port, progress, empty, false) == 0)
        return fail();
    // The rate is only ever raised; a port already at this speed or faster is not changed.
    const int32_t oka = m_file.PcLoaderOkaSpeed();
    if (oka > port.GetBaudRate())
        ChangeBitRate(port, progress, oka);
    Log(progress, "/   DUMPING MEMORY");
    if (DumpRangeToFile(port, progress, m_map.extFlashStart, m_map.extFlashSize, "external") == 0)
        return fail();
    if (IsQ47LoaderMode(mode)) {
        const uint32_t size = ProbeCpuFlashSize(port, progress, static_cast<uint8_t>(mode));
        if (DumpRangeToFile(port, progress, m_map.cpuFlashStart, size, "internal") == 0)
            return fail();
    }
    if (keep)
        return 1;
    WaitDevice(port, progress);
    Log(progress, "/   BOOTING DEVICE");
    return LeaveLoader(port, progress);
}
