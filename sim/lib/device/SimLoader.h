#pragma once
// The relay's loader as the program expects it below the text command line: it answers the mode
// query with its mode, reads and writes a simulated memory, sums ranges with the CRC-16 the
// program compares, erases and burns a simulated flash, and refuses what a device refuses with
// its status codes. One object is shared by the sessions on its line and by the test, which can
// set faults on coming commands and look at every frame received.
//
// Frames: [N][command][payload][checksum], the checksum the NOT of the byte sum of the first N
// bytes; [1][code] has none. Status replies are [1][s], s = 0 for success.

#include "device/SimLoaderMemory.h"
#include "links/Output.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

struct LoaderRegion {
    uint32_t start = 0;
    uint32_t size = 0;
    bool flash = false;       // erased bytes read 0xFF and only erased bytes can be written
    bool restarts = false;    // a burn here restarts the loader, which then tells its bit rate
    uint32_t window = 0;      // above `size` and below start + window the memory repeats itself
    bool discardsWrites = false; // writes are taken and forgotten
    int fill = -1;            // what unwritten bytes read, when not 0xFF (flash) or 0 (RAM)
};

struct LoaderConfig {
    uint8_t mode = 0x22;      // the query's answer; 0x0D: the firmware runs and frames are text;
                              // 0: nothing runs and nothing answers
    // The first generation's map: external flash at 0, RAM at 0x400000.
    std::vector<LoaderRegion> regions = {{0x000000, 0x200000, true, false}, {0x400000, 0x100000, false, false}};
    uint32_t sectorSize = 0x10000;
    // Sectors of their own size (start, size), such as the small boot sectors; elsewhere flash
    // erases in `sectorSize` blocks.
    std::vector<std::pair<uint32_t, uint32_t>> sectors;
    // What memory holds when the relay starts (address, bytes).
    std::vector<std::pair<uint32_t, std::string>> contents;
    uint32_t bufferAddress = 0x480000;   // the answer to a buffer request
    uint16_t flashManufacturer = 0x0001;
    uint16_t flashType = 0x2249;
    std::vector<uint16_t> cfi;           // the CFI table from word address 0
    // Weak sectors (start, writes): so many of the first writes into the sector starting there
    // are acknowledged but store one byte with a bit cleared.
    std::vector<std::pair<uint32_t, int>> weakSectors;
    uint32_t restartBitRate = 115200;    // after a burn into a restarting region
    int busyQueries = 0;                 // a Q47 loader still writing flash answers so many queries busy
    uint32_t ramLoaderBitRate = 0;       // the rate of the first generation's loader once started
    uint32_t firmwareBitRate = 0;        // the firmware's own rate once the loader is left (0: unchanged)
    // Datasheet-like times on the platform clock: programming per KB, erasing per sector.
    double programMsPerKB = 0;
    uint32_t eraseMsPerSector = 0;
    // Update-safe: how long the relay works before it answers, and whether it restarts after
    // its answer (sending its start-up mark).
    uint32_t updateSafeMs = 0;
    bool updateSafeRestarts = false;
};

enum class LoaderFaultKind {
    Silence,       // no answer, nothing done
    ErrorStatus,   // [1][code] instead of the answer, nothing done
    ErrorInReply,  // the data reply with `code` in place of its command byte
    BadChecksum,   // the reply's checksum one above the true one
    Truncate,      // only the first `keep` bytes of the answer
    WrongLength,   // the data reply's length byte one above the true one (checksum to match)
    IgnoreBitRate, // a bit-rate change is taken but the line keeps its rate
    CorruptWrite,  // a write into flash is acknowledged but one of its bytes is stored with a bit cleared
                   // (a write elsewhere uses up the fault unchanged)
    OtherAddress,  // the data reply echoes an address two above the one asked for (checksum to match)
};

struct LoaderFault {
    LoaderFaultKind kind = LoaderFaultKind::Silence;
    uint8_t code = 0xFF;
    size_t keep = 1;
};

class CSimLoader {
public:
    explicit CSimLoader(LoaderConfig config = {});

    // What the line sends back for one received frame, and the bit rate the relay's line takes
    // after sending it.
    struct Answer {
        COutput output;
        std::optional<uint32_t> newBitRate;
        bool bootsFirmware = false; // the firmware starts once the answer has gone
    };
    Answer Execute(std::string_view frame);
    // A lone CR LF at a frame's start: the Q47 loader's greeting, none from the others.
    std::optional<std::string> Greeting();

    uint8_t Mode() const;
    void SetMode(uint8_t mode);
    // The loader just started prints its rate line ("*  Bitrate: <rate>") `afterMs` from now; the
    // line side takes it with TakeStartMark.
    void AnnounceStart(uint32_t afterMs, uint32_t rate);
    std::optional<COutput> TakeStartMark();
    // The rate the firmware is configured to, at which it runs again once the loader is left; the
    // firmware tells it as it hands over (0: the line keeps the loader's rate).
    void SetFirmwareBitRate(uint32_t rate);
    // The next `times` frames of `command` meet the fault.
    void FailNext(uint8_t command, LoaderFault fault, int times = 1);
    void ClearFaults();
    // Memory as the device holds it; unset flash reads 0xFF and unset RAM 0.
    void Poke(uint32_t address, std::string_view bytes);
    std::string Peek(uint32_t address, size_t count) const;
    // A write as the device's own memory takes it (the firmware's "mem"): 0 or a refusing status.
    uint8_t Write(uint32_t address, std::string_view bytes);
    // Every frame received, as received.
    std::vector<std::string> Frames() const;
    std::vector<std::string> FramesOf(uint8_t command) const;
    int Count(uint8_t command) const;
    void ClearFrames();

    // The value the device sends for a range: the standard CRC-16/MODBUS, its low byte first.
    static uint16_t ModbusCrc(std::string_view bytes);

    // The programming and erase time the device has spent so far, in clock milliseconds.
    double BusyMs() const;

    // The bytes of [start, start + size) into a file, raw; false when it cannot be written.
    bool SaveImage(const std::string& path, uint32_t start, uint32_t size) const;
    // Whether the relay would start from its flash: a boot header with a serial number, and a
    // program header whose CRCs cover the code it describes. Empty when it would, else why not.
    // `generation` 2 is the first, 1 the Q47.
    std::string WouldBoot(int generation) const;

private:
    Answer Run(uint8_t command, std::string_view payload);
    const LoaderRegion* RegionOf(uint32_t address, uint32_t count) const;
    // The address a mirrored one stands for.
    uint32_t Fold(uint32_t address) const;
    Answer StartProgram(std::string_view payload);
    uint8_t ByteAt(uint32_t address) const;
    // 0 or the status that refuses the write.
    uint8_t Program(uint32_t address, std::string_view bytes);
    // Erases the sector holding `address`; its size.
    uint32_t EraseAt(uint32_t address);
    Answer Burn(std::string_view payload);
    Answer Unpack(std::string_view payload);
    uint16_t RangeCrc(uint32_t start, uint32_t length) const;
    // Whether a write at `address` meets a weak sector that still fails; uses up one failure.
    bool TakeWeakWrite(uint32_t address);
    static void Corrupt(std::string& frame);
    static std::string Frame(uint8_t command, std::string_view payload);
    static std::string Status(uint8_t status);
    std::optional<LoaderFault> TakeFault(uint8_t command);
    static void Apply(const LoaderFault& fault, std::string& reply);

    struct PendingFault {
        uint8_t command;
        LoaderFault fault;
        int times;
    };
    mutable std::mutex m_mutex;
    LoaderConfig m_config;
    CSimLoaderMemory m_memory;
    uint32_t m_bufferSize = 0;
    std::optional<uint32_t> m_lowestRamWrite;
    std::vector<PendingFault> m_faults;
    std::vector<std::string> m_frames;
    double m_busyMs = 0;
    std::optional<COutput> m_startMark;
};

} // namespace sim
