// CFirmwareLoader: what the external flash chip tells of itself through its identification and
// its CFI tables. The chip answers in word mode, so each CFI word lies at twice its offset.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/Host.h"
#include "common/ProgramContext.h"
#include "common/PumpedWait.h"
#include "loader/LoaderLog.h"

#include <optional>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::Status;

namespace {

constexpr int kModeTries = 3;
constexpr uint32_t kAfterResyncMs = 100;
constexpr uint32_t kLowest16M = 0x1000000;
constexpr uint32_t kMB = 0x100000;

// Byte offsets of the words from the flash start.
namespace cfi {
// The three letters are one word each, at 32, 34 and 36; 32 is twice the CFI offset 0x10.
constexpr uint32_t kSignature = 32;     // 'Q', 'R', 'Y'
constexpr uint32_t kPrimarySet = 38;
constexpr uint32_t kPrimaryTable = 42;  // its word address P; 'P', 'R', 'I' at 2P
constexpr uint32_t kAlternateSet = 46;
constexpr uint32_t kVccMin = 54;        // then Vcc max, Vpp min, Vpp max
constexpr uint32_t kWordProgram = 62;
constexpr uint32_t kBlockErase = 66;
constexpr uint32_t kWordProgramMax = 70;
constexpr uint32_t kBlockEraseMax = 74;
// The word holds an exponent, not a size: the flash has 2^n bytes.
constexpr uint32_t kDeviceSize = 78;
// This and the page mode word are read at fixed places, whereas kVersionAfterPri counts from the
// table that kPrimaryTable points to.
constexpr uint32_t kBurstMode = 150;
constexpr uint32_t kPageMode = 152;
constexpr uint32_t kVersionAfterPri = 6;
} // namespace cfi

// The order must match the four words from kVccMin on, since one index picks both name and word.
constexpr const char* kVoltageNames[] = {"Vcc min PRG/ERASE voltage", "Vcc max PRG/ERASE voltage",
                                         "Vpp min PRG/ERASE voltage", "Vpp max PRG/ERASE voltage"};
constexpr const char* kCardWarning = "FLASH WARNING: CPU card should be replaced!";

// 2^n for an exponent the chip gives; capped so that no product of two overflows.
long Pow2(uint16_t n)
{
    return 1L << (n < 30 ? n : 30);
}

} // namespace

// Needs the loader already running on the device, as each word is a separate query over the port.
// Returns 0 if the address is not the external flash start, the identification fails or the chip
// shows no CFI signature.
int CFirmwareLoader::PrintFlashCfi(CComPort& port, CProgressLogDlg* progress, uint32_t address)
{
    if (address != m_map.extFlashStart || address >= kLowest16M)
        return 0;
    Log(progress, "External FLASH memory information:");
    uint16_t manufacturer = 0;
    uint16_t type = 0;
    if (ReadFlashId(port, progress, address, manufacturer, type) == 0)
        return 0;
    // An empty result keeps a failed query apart from a word that is really zero.
    const auto word = [&](uint32_t offset) -> std::optional<uint16_t> {
        uint16_t value = 0;
        if (CfiQuery(port, progress, &value, address + offset, 1) == 0)
            return std::nullopt;
        return value;
    };
    const auto signature = [&](uint32_t at, const char* letters) {
        for (uint32_t i = 0; i < 3; ++i) {
            // An empty optional equals no letter, so a failed query counts as a missing signature,
            // and the first mismatch saves the remaining queries.
            if (word(at + 2 * i) != static_cast<uint16_t>(letters[i]))
                return false;
        }
        return true;
    };
    if (!signature(cfi::kSignature, "QRY")) {
        Log(progress, "FLASH: CFI Query not supported. Cannot get information.");
        return 0;
    }
    // From here on a failed query reads as 0, so one lost word spoils its own line of the report
    // without ending it.
    const auto value = [&](uint32_t offset) { return word(offset).value_or(0); };
    Log(progress, FormatText("FLASH Primary vendor cmd set: %04Xh", unsigned{value(cfi::kPrimarySet)}));
    if (const uint16_t alternate = value(cfi::kAlternateSet); alternate == 0)
        Log(progress, "FLASH No alternate vendor cmd set");
    else
        Log(progress, FormatText("FLASH Alternate vendor cmd set: %04Xh", unsigned{alternate}));
    const uint16_t n = value(cfi::kDeviceSize);
    // A shift by 64 or more is undefined, so such an exponent gives size 0. An n of 22 prints 4.0
    // MBytes and 19 prints 0.5.
    const unsigned long long size = n < 64 ? 1ULL << n : 0;
    Log(progress, FormatText("FLASH size %d.%d MBytes", static_cast<int>(size / kMB),
                             static_cast<int>(size % kMB * 10 / kMB)));
    for (uint32_t i = 0; i < 4; ++i) {
        // The high four bits are volts and the low four tenths: 0x27 prints 2.7V.
        const unsigned volts = value(cfi::kVccMin + 2 * i) & 0xFFu;
        if (volts == 0)
            Log(progress, FormatText("FLASH %s not available", kVoltageNames[i]));
        else
            Log(progress, FormatText("FLASH %s %d.%dV", kVoltageNames[i], static_cast<int>(volts >> 4),
                                     static_cast<int>(volts & 0xFu)));
    }
    static constexpr const char* kBurst[] = {"FLASH Burst mode not supported", "FLASH Burst mode supported"};
    const uint16_t burst = value(cfi::kBurstMode);
    // The comparison keeps the chip's value from indexing past the two texts.
    Log(progress, burst < 2 ? kBurst[burst] : "FLASH Burst mode unknown");
    static constexpr const char* kPage[] = {"FLASH Page mode not supported", "FLASH Page mode: 4 page word",
                                            "FLASH Page mode: 8 page word"};
    const uint16_t page = value(cfi::kPageMode);
    Log(progress, page < 3 ? kPage[page] : "FLASH Burst mode unknown");
    // The maximum is stored as a factor on the typical time, itself a power of two: exponents 4
    // and 5 print 16us/512us.
    const long program = Pow2(value(cfi::kWordProgram));
    Log(progress, FormatText("FLASH word PRG time (typical/max) %ldus/%ldus", program,
                             program * Pow2(value(cfi::kWordProgramMax))));
    // This time is in milliseconds. Exponents 10 and 4 give 1024 ms, printed as 1.0s, and a
    // maximum of 16 * 10 / 10 = 16s.
    const long erase = Pow2(value(cfi::kBlockErase));
    Log(progress, FormatText("FLASH block ERASE time (typical/max) %ld.%lds/%lds", erase / 1000, erase / 100 % 10,
                             Pow2(value(cfi::kBlockEraseMax)) * (erase / 100) / 10));
    // The table holds a word address, so it is doubled: 0x40 puts the letters at byte offsets 128,
    // 130 and 132.
    const uint32_t pri = 2u * value(cfi::kPrimaryTable);
    // The main report is already logged by now, so a chip without this table still counts as a
    // success.
    if (!signature(pri, "PRI"))
        return 1;
    // The version words are character codes, hence the %c and the comparison with '1' and '0'
    // below.
    const auto major = static_cast<char>(value(pri + cfi::kVersionAfterPri));
    const auto minor = static_cast<char>(value(pri + cfi::kVersionAfterPri + 2));
    Log(progress, FormatText("FLASH Algorithm version: %c.%c", major, minor));
    if (m_map.generation == kGenerationFirst && major == '1' && minor == '0')
        IHost::Current().ShowSystemMessage(kCardWarning, ProgramContext::Current().programName, SystemIcon::Warning);
    return 1;
}

// Brings the device into the loader, logs both headers and the CFI data, then restores the device.
// Without a code section or a port nothing is sent.
int CFirmwareLoader::ReportFlashInfo(CComPort* port, CProgressLogDlg* progress)
{
    LogProgramVersion(progress);
    if (!m_file.CodeSection() || port == nullptr)
        return 0;
    int running = QueryRunningMode(*port, progress, nullptr, kModeTries);
    // No answer gets one recovery round of a raw zero byte, a resync and a short pause before the
    // mode is asked for again.
    if (running == 0) {
        const uint8_t zero = 0;
        port->WriteRaw(&zero, 1);
        ResyncLoader(*port, progress);
        PumpedWait(kAfterResyncMs, progress);
        running = QueryRunningMode(*port, progress, nullptr, kModeTries);
    }
    if (running == 0)
        return 0;
    // A device found already in a Q47 loader mode is left in the loader at the end, on success and
    // on failure alike.
    const bool keep = IsQ47LoaderMode(running);
    int mode = 0;
    if (EnterLoaderForTool(*port, progress, keep, mode) == 0)
        return 0;
    // Once the loader has been entered, an early return must go through here, or a device that was
    // running its program would stay in the loader.
    const auto fail = [&] {
        if (!keep)
            LeaveLoader(*port, progress);
        return 0;
    };
    Status(progress, ProgressStatus::kSeparator);
    if (ReadBootHeader(*port, progress, false) == 0)
        return fail();
    Status(progress, ProgressStatus::kSeparator);
    bool empty = false;
    if (ReadProgramHeader(*port, progress, empty, false) == 0)
        return fail();
    // A cancel skips only the speed change and the queries; the steps below still take the device
    // out of the loader.
    if (!Cancelled(progress)) {
        const int32_t oka = m_file.PcLoaderOkaSpeed();
        // The rate is only ever raised, and before the CFI queries, so that they run at the faster
        // speed.
        if (oka > port->GetBaudRate())
            ChangeBitRate(*port, progress, oka);
        // The result is ignored on purpose of the flow: a chip without CFI data does not make the
        // report fail.
        PrintFlashCfi(*port, progress, m_map.extFlashStart);
    }
    if (keep)
        return 1;
    Log(progress, "/   BOOTING DEVICE");
    WaitDevice(*port, progress);
    return LeaveLoader(*port, progress);
}
