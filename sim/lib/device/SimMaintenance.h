#pragma once
// The relay as maintenance meets it: one device that moves between its firmware (the text command
// line), its boot code, the first generation's loader sent into RAM and the Q47 generation's
// built-in loader. The firmware's side of the way into the loader lives here: the download-state
// requests "!", "!swload!" and "!quib!", the database text it sends, memory commands that need the
// calibration level, and an "AllowReset" that says no for a while. The loader's side is CSimLoader,
// whose mode tells which program runs and whose memory both sides read and write.
//
// A database text written back: "s" lines go to the items; "w" lines, each with its four CRC
// digits, are memory writes ("w <address> <bytes>") that the relay takes only with a right CRC.
//
// Database text as sent: "PACK n", structure and free-text lines, "s name=value" and "w ..." lines
// each followed by four hexadecimal digits, the CRC-16/MODBUS of everything before them with its
// two bytes exchanged, then "END", "ITEMS n", "LINES n" and "BAUDRATE r".

#include "commands/CommandTable.h"
#include "device/SimFlashContents.h"
#include "device/SimLoader.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct MaintenanceConfig {
    int generation = 2;              // 2 first generation, 1 Q47
    bool databaseInFile = true;      // "!" answers that the text can be had
    bool bootWithoutText = false;    // "!swload!" answers "[@@" and goes to the boot code
    std::vector<std::string> dbText; // lines; "s " and "w " lines without their CRC digits
    int curvePoints = 0;             // after them "s Curve[i]=..." lines, i from 0: a large database
    uint32_t firmwareBitRate = 38400; // the firmware's line at the start; after the loader only
                                      // without a "LocalPortBitRate" setting, which else decides
    uint32_t bootBitRate = 38400;    // the first generation's boot code
    uint32_t ramLoaderBitRate = 0;   // its RAM loader once started (0: the boot code's)
    uint8_t q47Mode = 0x55;
    uint32_t reportedBitRate = 38400; // the "BAUDRATE" line
    uint32_t cpuFlashSize = 0x100000; // Q47: 512 KB or 1 MB
    uint32_t extFlashSize = 0x200000; // first generation 2 MB, Q47 4 MB
    uint32_t internalRamSize = 0xE000; // Q47: 0xE000 has RAM at 0xFEE000, 0xA000 not
    int resetRefusals = 0;            // "AllowReset" answers "No" so many times first
    std::string calibrationLevel = "CALIBRATION"; // the level the memory commands need
    std::optional<SimBootHeader> bootHeader;       // in the boot sector from the start
    std::optional<SimProgramHeader> programHeader;
    // What "g RAMdefValues" lists: blocks of default values (address, bytes), and how far its
    // "LINES:" count is off.
    std::vector<std::pair<uint32_t, std::string>> ramDefaults;
    int ramDefaultsLinesOff = 0;
    // Objects of the flash file system and other bytes in external flash (address, bytes).
    std::vector<std::pair<uint32_t, std::string>> flashObjects;
    // The first generation's external flash chip: its identification and its CFI words by their
    // word offset (a chip without CFI has none). The chip sits on the byte bus in word mode, so
    // the loader finds word k at address 2k.
    uint16_t flashManufacturer = 0x0001;
    uint16_t flashType = 0x2249;
    std::vector<uint16_t> cfiWords;
    std::vector<std::pair<uint32_t, int>> weakSectors; // (sector start, writes that fail)
};

// The "maintenance" object of a device fixture; absent when the fixture has none.
std::optional<MaintenanceConfig> ParseMaintenance(const QByteArray& json, std::string& error);
// The loader's memory map and modes for the generation, starting in the firmware.
LoaderConfig LoaderConfigFor(const MaintenanceConfig& config);
// The database text as the relay sends it, every line with CR LF.
std::string DatabaseText(const MaintenanceConfig& config);
// The CRC digits the relay puts after a line.
std::string CrcSuffix(std::string_view text);
// The reply lines of "g RAMdefValues": "AAAAAA:<bytes>:<CRC>" each, then "LINES:n".
std::vector<std::string> RamDefaultsLines(const MaintenanceConfig& config);

void RegisterMaintenanceCommands(CCommandTable& table, std::shared_ptr<CSimLoader> loader, MaintenanceConfig config);

} // namespace sim
