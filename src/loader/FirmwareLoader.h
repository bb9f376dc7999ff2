#pragma once
// The firmware loader: one object per maintenance command, talking to a relay below its text
// command line through a port that the command has opened and locked. It holds what it learns of
// the device (bit rates, identity, memory map) and speaks the binary loader protocol, every
// exchange of which is an operation here. Every wait pumps the event loop and the long loops end
// at the progress window's cancel; log lines go to the progress window when there is one.

#include "loader/FirmwareFile.h"
#include "loader/LoaderProtocol.h"

#include <QFile>
#include <QString>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>
#include <string>
#include <string_view>

class CComPort;
class CProgressLogDlg;
class QIODevice;
class IFileChooser;
struct LanguagePacketData;

// Which records of a section count for its highest address.
enum ImageClass : int {
    kImageClassFlash = 0,     // all but those ending in RAM or NVRAM
    kImageClassAll = 1,       // all, the loader program included
    kImageClassCpuFlash = 2,  // only those ending in the CPU flash
};

class CFirmwareLoader {
public:
    static constexpr uint32_t kDefaultPayload = 248;
    static constexpr uint32_t kSizeUnknown = 0xFFFFFFFF;
    static constexpr uint16_t kUpdateCountUnknown = 0xFFFE;

    // Address ranges of the device's memories; a range whose start lies above its end is absent.
    struct MemoryMap {
        uint32_t cpuFlashStart = 0x0FFFFFFF;
        uint32_t cpuFlashEnd = 0;
        uint32_t cpuFlashSize = 0;
        uint32_t probedRamSize = 0;
        uint32_t extFlashStart = 0x000000;
        uint32_t extFlashEnd = 0x1FFFFF;
        uint32_t extFlashSize = 0x200000;
        uint32_t ramStart = 0x400000;
        uint32_t ramEnd = 0x4FFFFF;
        uint32_t nvramStart = 0;
        uint32_t nvramEnd = 0;
        uint32_t deviceBufferStart = 0;
        uint32_t deviceBufferEnd = 0;
        uint32_t bootHeaderAddress = 0x3F00;
        DeviceGeneration generation = kGenerationFirst;
        bool validateSupported = false;

        bool InCpuFlash(uint32_t a) const { return a >= cpuFlashStart && a <= cpuFlashEnd; }
        bool InExtFlash(uint32_t a) const { return a >= extFlashStart && a <= extFlashEnd; }
        bool InFlash(uint32_t a) const { return InCpuFlash(a) || InExtFlash(a); }
        bool InRam(uint32_t a) const { return a >= ramStart && a <= ramEnd; }
        bool InNvram(uint32_t a) const { return a >= nvramStart && a <= nvramEnd; }
    };

    // What the boot header, the program header and the device info file tell of the device.
    struct DeviceIdentity {
        std::string firmwareMode, deviceType, deviceName, mAOption;   // 48 bytes each
        std::string softwareType;      // 20
        std::string softwareForDevice; // 40
        std::string bootCodeRevision;  // 32
        std::string hwVersion;         // 12
        std::string deviceId;          // 16
        std::string orderCode;         // 32
        std::array<int32_t, 5> birthDate{};  // year, month, day, hour, minute
        bool checkingDisabled = false;
        bool databaseWritingDisabled = false;
        std::array<int32_t, 3> version{};    // major, minor, build of the firmware
        std::array<int32_t, 5> updateDate{}; // year, month, day, hour, minute of the last update
        // FLASH, RAM, E2PROM8, E2PROM9, CPU flash and NVRAM.
        std::array<uint32_t, 6> memorySizes{kSizeUnknown, kSizeUnknown, kSizeUnknown,
                                            kSizeUnknown, kSizeUnknown, kSizeUnknown};
    };

    // What the loaded firmware-format file says of itself.
    struct FileIdentity {
        std::string softwareType;      // 20
        std::string softwareForDevice; // 40
        std::string hwVersion;         // 12
        std::string orderCode;         // 32
        uint32_t codeEnd = 0;          // + 1
        std::array<int32_t, 3> version{};
    };

    CFirmwareLoader() = default;
    virtual ~CFirmwareLoader() = default;
    CFirmwareLoader(const CFirmwareLoader&) = delete;
    CFirmwareLoader& operator=(const CFirmwareLoader&) = delete;

    // Object services.
    // 1 to 247 is taken, anything else sets 248.
    void SetWriteBlockSize(int64_t n);
    void SetReadBlockSize(int64_t n);
    uint32_t WriteBlockSize() const { return m_writePayload; }
    uint32_t ReadBlockSize() const { return m_readPayload; }
    // Keeps the folder with a trailing '/'; false for an empty path.
    bool SetWorkFolder(const QString& path);
    const QString& WorkFolder() const { return m_workFolder; }
    bool CreateFolderPath() const;
    // The work folder and "<device type>-<serial, 6 digits>[-<extra>].<extension>"; nothing
    // without a work folder or an extension. Names from the device become one safe file name.
    std::optional<QString> MakeDeviceFileName(std::string_view extension, std::string_view extra = {}) const;
    // The progress window's lines into "<program>.log" in the work folder (production, new file)
    // or appended to the device's own log.
    bool SaveLog(const CProgressLogDlg* progress, bool production) const;
    void LogProgramVersion(CProgressLogDlg* progress) const;
    static void LogDeviceError(CProgressLogDlg* progress, uint32_t code);
    static std::string LoaderErrorText(uint32_t code);

    // Frames.
    static uint8_t FrameChecksum(std::span<const uint8_t> bytes);
    // A received frame: N not 0, all its bytes there, and for N above 1 the checksum right.
    static bool CheckFrame(std::span<const uint8_t> frame);
    // [N][command][payload][checksum] with N = payload + 2.
    static std::string BuildFrame(uint8_t command, std::span<const uint8_t> payload);

    // Exchanges; 1 or a value on success, 0 on failure.
    int SendShortCommand(CComPort& port, CProgressLogDlg* progress, uint8_t code, bool wantStatus);
    int SendCommand(CComPort& port, CProgressLogDlg* progress, uint8_t command, uint32_t value, bool wantStatus);
    uint32_t ReadStatus(CComPort& port, CProgressLogDlg* progress);
    int ReadMemory(CComPort& port, CProgressLogDlg* progress, uint8_t* destination, uint32_t count, uint32_t address);
    int WriteMemory(CComPort& port, CProgressLogDlg* progress, const uint8_t* source, uint32_t count,
                    uint32_t address);
    int ReadDeviceCrc(CComPort& port, CProgressLogDlg* progress, uint32_t first, uint32_t last, uint16_t& crc);
    uint32_t AllocRamBuffer(CComPort& port, CProgressLogDlg* progress, uint32_t size);
    int BurnRamBuffer(CComPort& port, CProgressLogDlg* progress, uint32_t flashAddress);
    int UnpackRamBuffer(CComPort& port, CProgressLogDlg* progress, uint32_t ramAddress);
    int EraseSector(CComPort& port, CProgressLogDlg* progress, uint32_t address);
    int ChangeBitRate(CComPort& port, CProgressLogDlg* progress, int32_t rate);
    int ReadFlashId(CComPort& port, CProgressLogDlg* progress, uint32_t address, uint16_t& manufacturer,
                    uint16_t& type);
    int CfiQuery(CComPort& port, CProgressLogDlg* progress, uint16_t* words, uint32_t address, uint32_t count);
    // The rate of the line "  Bitrate: N" that a restarted loader prints; 0 on time-out, cancel,
    // or a rate the port does not run at (that line is logged).
    int32_t ReadLoaderBitRate(CComPort& port, CProgressLogDlg* progress, uint32_t waitMs);
    int LeaveLoader(CComPort& port, CProgressLogDlg* progress);
    void ResyncLoader(CComPort& port, CProgressLogDlg* progress);
    // The running mode (a LoaderMode, the Q47 loader as 0x44) or 0; `tries` below 2 is one try
    // of 500 ms.
    int QueryRunningMode(CComPort& port, CProgressLogDlg* progress, bool* busy, int tries);

    // Device info file: "ZOLT<serial, 8 digits>.txt" in the work folder, or in the user's own data
    // folder when the work folder cannot be used.
    static QString InfoFileName(uint32_t serialNumber);
    // Reads the existing file and keeps it open for writing: 1, or 0 without a work folder, for
    // serial number 100 or when no folder can be used.
    int SaveDeviceInfoFile(uint32_t serialNumber, CProgressLogDlg* progress);
    // Takes over the values of the open file; 0 when fewer than 6 bytes could be read.
    int ReadDeviceInfoFile(CProgressLogDlg* progress);
    // Rewrites the open file with every key and closes it; 0 at the first line not written.
    int WriteDeviceInfoFile(CProgressLogDlg* progress);
    int ReadInfoValue(std::string_view key, std::string& value, size_t capacity) const;
    int WriteInfoLine(std::string_view key, std::string_view value);
    int WriteInfoNumber(std::string_view key, long number);
    QString InfoFilePath() const { return m_infoFile.fileName(); }
    bool IsInfoFileOpen() const { return m_infoFile.isOpen(); }

    // Device identity items.
    int ReadDeviceIdentity(CComPort& port, CProgressLogDlg* progress);
    int CheckFirmwareMode(CComPort* port, CProgressLogDlg* progress);
    // Writes the kept identity items back into new firmware; 0 when one of them could not be
    // written (its name is logged).
    int WriteProductionData(CComPort& port, CProgressLogDlg* progress);

    // Mode and memory map.
    // Up to five resynchronisations, each followed by a three-try query: the first mode seen or 0.
    int ResyncAndQueryMode(CComPort& port, CProgressLogDlg* progress);
    // The firmware's family as the generation; the Q47 map for generation 1; 0 without answer.
    int QueryFirmwareMemoryMap(CComPort& port, CProgressLogDlg* progress);
    void SetLoaderMemoryMap(CComPort& port, CProgressLogDlg* progress, uint8_t mode);
    uint32_t ProbeCpuFlashSize(CComPort& port, CProgressLogDlg* progress, uint8_t mode);
    uint32_t ProbeRamSize(CComPort& port, CProgressLogDlg* progress, uint8_t mode);
    // The CPU flash size told by two reads of 1024 bytes at 0x80000.
    static uint32_t ClassifyMirror(std::span<const uint8_t> first, std::span<const uint8_t> second);
    uint32_t ProbeMemorySize(CComPort& port, CProgressLogDlg* progress, uint32_t address);
    int IsMemoryErased(CComPort& port, CProgressLogDlg* progress, uint32_t address);

    // Bit rates of the way into the loader.
    int32_t DetectBootBitRate(CComPort& port, CProgressLogDlg* progress, int mode);
    int RaiseBitRate(CComPort& port, CProgressLogDlg* progress, int mode);
    int RestoreStartingBitRate(CComPort& port, CProgressLogDlg* progress);
    int32_t GetBootLoaderBitRate(CComPort& port, CProgressLogDlg* progress);

    // The database text of a firmware update; absent when none is held.
    using DbTextBuffer = std::optional<std::string>;
    // Far above any real database: a text that grows past it is refused, not cut.
    static constexpr size_t kDbTextLimit = 16 * 1024 * 1024;

    // Entering and leaving the loader. StartUpdate gives a DbStorageState and the mode that runs.
    int StartLoader(CComPort& port, CProgressLogDlg* progress, int mode);
    int EnsureLoaderRunning(CComPort& port, CProgressLogDlg* progress, int mode);
    int StartUpdate(CComPort& port, CProgressLogDlg* progress, bool production, bool keepLoader,
                    DbTextBuffer* buffer, int* mode);
    int SetDownloadState(CComPort& port, CProgressLogDlg* progress, int mode, bool production, DbTextBuffer* buffer);
    int IsFreshDevice(CComPort& port, CProgressLogDlg* progress, bool production);
    int WaitQuibMarker(CComPort& port, CProgressLogDlg* progress);
    int WaitDevice(CComPort& port, CProgressLogDlg* progress);
    int BootDevice(CComPort& port, CProgressLogDlg* progress, int mode);
    int WaitUntilReady(CComPort& port, CProgressLogDlg* progress);
    int WaitResetAllowed(CComPort& port, CProgressLogDlg* progress, int passes);
    int IsLoaderStillRunning(CComPort& port, CProgressLogDlg* progress);
    // Writes a section to the device at its addresses + `offset`; here the RAM and NVRAM blocks.
    int WriteImage(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t offset, int imageClass);
    // Flash programming and verification.
    // The erase sector that begins at `address`: its size, or 0 for an address that begins none.
    uint32_t GetSectorSize(uint32_t address) const;
    // The start of the sector holding `address`; 0 outside both flashes.
    uint32_t SectorStart(uint32_t address) const;
    // 1 when both ends lie in CPU flash, external flash, RAM or NVRAM; else the error lines and 0.
    int CheckWriteRange(CProgressLogDlg* progress, uint32_t first, uint32_t last) const;
    int VerifyRange(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t offset,
                    uint32_t first, uint32_t last);
    int SectorNeedsErase(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t offset,
                         uint32_t address, uint32_t size);
    int VerifyWrittenRanges(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t offset,
                            uint32_t lowest, uint32_t highest);
    // The last address of the run of sectors holding file data that begins with the sector of
    // `address`; below `address` when the run cannot be walked.
    uint32_t FindDataRunEnd(ImageSection section, uint32_t offset, uint32_t address, uint32_t highest) const;
    // The first sector after `address`, at or below `highest`, that holds file data.
    std::optional<uint32_t> FindNextDataSector(ImageSection section, uint32_t offset, uint32_t address,
                                               uint32_t highest) const;
    int EraseExternalRange(CComPort& port, CProgressLogDlg* progress, uint32_t first, uint32_t last);
    // The Q47 generation's CPU flash and external flash code of the section.
    int WriteFirmwareCode(CComPort& port, CProgressLogDlg* progress, ImageSection section);
    int WriteViaRamBuffer(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t first,
                          uint32_t last);
    int WriteFlashObjectCompressed(CComPort& port, CProgressLogDlg* progress, uint32_t address,
                                   std::span<const uint8_t> source);
    // [6][0xF7][address]: the loader marks the flash valid up to the address.
    int ValidateUpTo(CComPort& port, CProgressLogDlg* progress, uint32_t address);

    // Erase and dump tools.
    int EraseRange(CComPort& port, CProgressLogDlg* progress, uint32_t start, uint32_t size, std::string_view name);
    int EraseWholeFlash(CComPort& port, CProgressLogDlg* progress, bool external);
    int DumpMemory(CComPort& port, CProgressLogDlg* progress);
    int DumpRangeToFile(CComPort& port, CProgressLogDlg* progress, uint32_t start, uint32_t size,
                        std::string_view name);
    // The first external flash address an erase tool may touch: above the boot sectors.
    uint32_t FirstErasableExtAddress() const;

    // Stored defaults.
    struct DefaultsBlock {
        uint32_t address = 0;
        std::vector<uint8_t> bytes;
    };
    struct RamDefaults {
        std::vector<DefaultsBlock> blocks;
        uint32_t lowest = 0;
        uint32_t highestEnd = 0;
    };
    int StoreDefaults(CComPort& port, CProgressLogDlg* progress);
    int ParseRamDefaults(CComPort& port, CProgressLogDlg* progress, RamDefaults& defaults);
    // One reply line of "g RAMdefValues": 1 a data line (appended), 2 a "LINES:" line, 3 passed over,
    // 0 a refused line (logged).
    int ParseRamDefaultsLine(CProgressLogDlg* progress, std::string_view line, RamDefaults& defaults,
                             long& announced) const;
    // `end` is the sector's end, one past its last byte.
    static int MergeDefaultsIntoSector(const std::vector<DefaultsBlock>& blocks, std::span<uint8_t> image,
                                       uint32_t start, uint32_t end);
    // With the .sdb backup loaded as the firmware file.
    int RestoreDatabaseImage(CComPort& port, CProgressLogDlg* progress);

    // Before the first generation's loader is started: its section lies in RAM, the start address
    // inside its data, and RAM holds the file's bytes. 1 or 0 with the reason logged.
    int CheckLoaderInRam(CComPort& port, CProgressLogDlg* progress, uint32_t startAddress);

    // Database text transfer.
    int ReceiveDatabase(CComPort& port, CProgressLogDlg* progress, DbTextBuffer* buffer, bool production);
    // 1 for a valid line; counts "s" and "w" lines and items. FORMAT opens free text.
    int ParseDbLine(std::string_view line, int& lines, int& items);
    void ResetDbParser() { m_dbFreeText = false; }
    int ExpectCountLine(CComPort& port, CProgressLogDlg* progress, std::string_view keyword, long count);
    int ReadKeywordNumber(CComPort& port, CProgressLogDlg* progress, std::string_view keyword, long& number);
    // One line (without its end), repeated for 5 s while nothing comes; -1 for a partial line.
    int WaitForLine(CComPort& port, CProgressLogDlg* progress, char* buffer, size_t size);
    bool HasDbText(const DbTextBuffer* buffer) const;
    static void FreeDbBuffer(DbTextBuffer* buffer);

    // Boot and program headers. The helpers work on a header block and refuse ranges outside it.
    static uint32_t GetBE(std::span<const uint8_t> header, uint32_t first, uint32_t last);
    static bool PutBE(std::span<uint8_t> header, uint32_t value, uint32_t first, uint32_t last);
    // n - 1 bytes from `offset`, up to the first zero byte.
    static std::string CopyHeaderText(std::span<const uint8_t> header, uint32_t offset, uint32_t n);
    static bool FillFF(std::span<uint8_t> header, uint32_t offset, uint32_t n);
    // n - 1 bytes of 0xFF and a zero byte.
    static bool ClearHeaderText(std::span<uint8_t> header, uint32_t offset, uint32_t n);
    // The text, cut to n - 1 bytes at a character boundary, zero-padded to n bytes.
    static bool PutHeaderText(std::span<uint8_t> header, uint32_t offset, uint32_t n, std::string_view text);
    // The boot code revision the text at 24 gives; empty when it gives none.
    static std::string BootCodeRevision(std::string_view text);
    int ReadBootHeader(CComPort& port, CProgressLogDlg* progress, bool production);
    int ReadProgramHeader(CComPort& port, CProgressLogDlg* progress, bool& empty, bool production);
    // Fills the header identity fields from the loader's members; the other bytes stay as given.
    void CreateBootHeader(CProgressLogDlg* progress, std::span<uint8_t> header);
    // After an update: creates the boot header when its serial number is missing, and checks the
    // whole header as the device then holds it.
    int CheckBootHeader(CComPort& port, CProgressLogDlg* progress);
    int CreateProgramHeader(CComPort& port, CProgressLogDlg* progress);
    // `serialNumber` below 2 shows the boot header dialog.
    int EditBootHeader(CComPort& port, bool leave, int64_t serialNumber, std::string_view deviceId,
                       std::string_view orderCode, bool production, CProgressLogDlg* progress);
    int PrintFileHeaders(CProgressLogDlg* progress, uint32_t address, std::vector<std::string>* texts);
    int ReadFileBootHeaderInfo();
    // The sector image that was meant for the boot sector when writing it kept failing.
    const QString& KeptBootSectorPath() const { return m_keptBootSector; }

    // Database restore and backup.
    // The five-digit value that the firmware takes with "ForcedE2promInit": the profile's
    // "Loader"/"ForcedE2promInitGuard" unless set here; the command is not sent while neither
    // gives one.
    void SetForcedE2promGuard(std::optional<std::string> value) { m_forcedE2promGuard = std::move(value); }
    std::optional<std::string> ForcedE2promGuard() const;
    int RestoreDatabaseText(CComPort& port, const QString* path, CProgressLogDlg* progress, const std::string* text);
    int WriteDbBackupFile(CComPort& port, const QString* path, CProgressLogDlg* progress);
    // The save dialog asks the chooser; without one it counts as cancelled.
    int BackupDatabase(CComPort& port, CProgressLogDlg* progress);
    void SetFileChooser(IFileChooser* chooser) { m_chooser = chooser; }

    // The firmware update and the update-safe command.
    // 1 when the device runs the new firmware with its settings. A serial number below 2 is none.
    int RunFirmwareUpdate(CComPort* port, int64_t serialNumber, std::string_view deviceId,
                          std::string_view orderCode, bool production, CProgressLogDlg* progress);
    int UpdateSafe(CComPort* port, bool production, CProgressLogDlg* progress);
    int SendUpdateSafe(CComPort& port, CProgressLogDlg* progress);
    int CheckFirmwareAge(CProgressLogDlg* progress) const;
    int RunFirstStartSetup(CComPort& port, CProgressLogDlg* progress);
    int IsFirstStart(CComPort& port, CProgressLogDlg* progress);
    // File against device: 1 newer, -1 older, 0 equal or not comparable.
    static int CompareVersions(const std::array<int32_t, 3>& file, const std::array<int32_t, 3>& device);
    // The line of the downgrade rule that erases the external flash, when one applies.
    static std::optional<std::string> DowngradeEraseLine(const std::array<int32_t, 3>& file,
                                                         const std::array<int32_t, 3>& device);
    // Each 1 when the loaded file may go on the device.
    int CheckModelCompatibility(CProgressLogDlg* progress, int mode, bool production);
    int CheckFlashRequirement(CProgressLogDlg* progress, int mode, bool fromImageStart);
    int CheckFirmwareCompatibility(CProgressLogDlg* progress, bool lenient, bool production);
    int IsAllowedCrossModel(bool production) const;
    int IsSeriesVariant() const;
    int IsTestGeneration() const;

    // Firmware-format files.
    // 1 when the file was read and holds a code section that reaches above 0x600000 or comes with
    // a loader section; else 0 with nothing loaded.
    int LoadFirmwareFile(const QString& path);
    // Why the last LoadFirmwareFile gave 0, for the command to show; empty after a success.
    const std::string& LoadError() const { return m_loadError; }
    // Frees the image, forgets its sections and closes both file members.
    void UnloadFile();
    const CFirmwareFile& File() const { return m_file; }
    std::optional<ImagePos> FindLine(std::optional<std::size_t> startLine, std::string_view key,
                                     bool skipLine) const;
    // Lowest and highest address of the section, the highest rounded up to its 256-byte block
    // and, for the flash classes above 0x1000FE, to its 64 KB block. 0 without an image.
    int GetImageRange(ImageSection section, uint32_t& lowest, uint32_t& highest, int imageClass) const;
    // 0 for no image, no bytes, more than 0x1000000 bytes or a malformed record.
    int ReadImage(ImageSection section, std::span<uint8_t> destination, uint32_t start) const;
    int HasImageData(ImageSection section, uint32_t start, uint32_t count) const;
    static bool ParseHexByte(std::string_view text, uint8_t& byte);
    static int WriteSRecords(QIODevice* file, uint32_t start, std::span<const uint8_t> data);
    int WriteLoaderSection(QIODevice* file) const;
    // The CRC-16 of the section's bytes for the device range [first, last] moved down by
    // `offset`, gaps as 0xFF; 0 after a logged failure.
    uint16_t FileRangeCrc(CProgressLogDlg* progress, ImageSection section, uint32_t offset, uint32_t first,
                          uint32_t last) const;

    // Language packets. Fills the record from a tab-separated translation text file of 16,000 to
    // 32,000,000 bytes; 1 when at least one item was taken.
    int ReadLanguageTextFile(const QString& path, LanguagePacketData& record, bool utf8, bool translatedOnly);
    // Shows a box for each suspicious difference of a translated description; always 1.
    static int CheckTranslation(std::string_view english, std::string_view translated, bool utf8);
    // The loader part and the packet image of the record as S2 records, made now or at `created`
    // (year, month, day, hour, minute); 0 without a loader section or for a failed write.
    int WriteLanguagePacketFile(QIODevice* file, const LanguagePacketData& record);
    int WriteLanguagePacketFile(QIODevice* file, const LanguagePacketData& record,
                                const std::array<int, 5>& created);

    // The device flash file system: objects at 64 KB boundaries of the external flash above the
    // firmware code, found by their headers. Removals and copies cover every sector that placement
    // may use: from the flash start + 0xF0000, never below the firmware code's end.
    int ClassifyFlashSector(CComPort& port, CProgressLogDlg* progress, uint32_t address);
    // The lowest address of the highest run of erased sectors holding `bytes`, or 0.
    uint32_t FindFreeFlashSpace(CComPort& port, CProgressLogDlg* progress, uint32_t bytes);
    // 1 when an object of the kind with a size in its range starts at `address`, 0 when none does,
    // -1 when the device could not be read.
    int ReadLanguagePacketInfo(CComPort& port, CProgressLogDlg* progress, uint32_t address, uint32_t& size,
                               std::string& name);
    int ReadFontInfo(CComPort& port, CProgressLogDlg* progress, uint32_t address, uint32_t& size,
                     std::string& name);
    int ReadFileInfo(CComPort& port, CProgressLogDlg* progress, uint32_t address, uint32_t& size,
                     std::string& name);
    // Each erases every object of its kind from `from` to the end of external flash; 0 when a read
    // or an erase fails.
    int RemoveLanguagePackets(CComPort& port, CProgressLogDlg* progress, uint32_t from);
    int RemoveFonts(CComPort& port, CProgressLogDlg* progress, uint32_t from);
    int RemoveOtherFiles(CComPort& port, CProgressLogDlg* progress, uint32_t from);
    static void LogRemoving(CProgressLogDlg* progress, std::string_view name, uint32_t address, uint32_t size);
    // The file objects from `from` and the fonts chained behind them, saved under "Relays" in the
    // user's data folder; 0 when one could not be read or saved.
    int FetchFlashFiles(CComPort& port, CProgressLogDlg* progress, uint32_t from);
    int SaveFetchedFile(CComPort& port, CProgressLogDlg* progress, uint32_t address);
    // The folder the copies of this device's objects go to.
    QString FetchedFilesFolder() const;
    // Places one PC file as an object at `address`, or at free space for 0. `fileFlag` set: any
    // file behind a file header; clear: a font file as it is.
    int WriteFlashFile(CComPort& port, CProgressLogDlg* progress, const QString& path, uint32_t address,
                       bool fileFlag);
    // The first sector removals, copies and placement may use.
    uint32_t PlacementAreaStart() const;
    // The maintenance commands; each 1 on success.
    int SendLanguagePacket(CComPort& port, CProgressLogDlg* progress, bool production);
    int SendFlashFile(CComPort& port, CProgressLogDlg* progress, bool fileFlag, const QString& path);
    int RemoveFlashObjects(CComPort& port, CProgressLogDlg* progress);
    int GetFlashFiles(CComPort& port, CProgressLogDlg* progress);
    // Boot code and flash information. The first generation's boot code from the loaded file
    // (code from 0 up to below 0x4000 or to 0xFFFF): 1 when written and the device restarted.
    int UpdateBootCode(CComPort* port, CProgressLogDlg* progress);
    // Brings one boot sector to `bytes` in up to three compare-erase-write passes.
    int WriteBootCodeDiff(CComPort& port, const uint8_t* bytes, uint32_t size, uint32_t address,
                          CProgressLogDlg* progress);
    int ReportFlashInfo(CComPort* port, CProgressLogDlg* progress);
    // The identification and CFI lines of the flash at `address`, which must be the external
    // flash start; 0 for any other address and for a chip without CFI.
    int PrintFlashCfi(CComPort& port, CProgressLogDlg* progress, uint32_t address);

    // State the other maintenance steps read and set.
    MemoryMap& Map() { return m_map; }
    const MemoryMap& Map() const { return m_map; }
    DeviceIdentity& Identity() { return m_identity; }
    FileIdentity& LoadedFileIdentity() { return m_fileIdentity; }
    int32_t StartingBitRate() const { return m_startingBitRate; }
    void SetStartingBitRate(int32_t rate) { m_startingBitRate = rate; }
    int32_t FirmwareBitRate() const { return m_firmwareBitRate; }
    void SetFirmwareBitRate(int32_t rate) { m_firmwareBitRate = rate; }
    int32_t LoaderBitRate() const { return m_loaderBitRate; }
    void SetLoaderBitRate(int32_t rate) { m_loaderBitRate = rate; }
    int32_t ReportedBitRate() const { return m_reportedBitRate; }
    void SetReportedBitRate(int32_t rate) { m_reportedBitRate = rate; }
    uint16_t UpdateCount() const { return m_updateCount; }
    void SetUpdateCount(uint16_t count) { m_updateCount = count; }
    uint32_t SerialNumber() const { return m_serialNumber; }
    void SetSerialNumber(uint32_t number) { m_serialNumber = number; }
    const QString& LoadedPath() const { return m_loadedPath; }
    void SetLoadedPath(const QString& path) { m_loadedPath = path; }

private:
    int ReceiveDbText(CComPort& port, CProgressLogDlg* progress, DbTextBuffer* buffer, bool production);
    int ReceiveDbLines(CComPort& port, CProgressLogDlg* progress, std::string firstLine, QFile* file,
                       DbTextBuffer* buffer);
    int FinishDbTransfer(CComPort& port, CProgressLogDlg* progress, DbTextBuffer* buffer, bool production,
                         bool saved, bool errors);
    int AfterReadyFailed(CComPort& port, CProgressLogDlg* progress);
    int AfterDbFailure(CComPort& port, CProgressLogDlg* progress, DbTextBuffer* buffer, bool production);
    void FindBootCode(CComPort& port, CProgressLogDlg* progress);
    int WaitForDevice(CComPort& port, CProgressLogDlg* progress, bool& waited);
    int LookForDevice(CComPort& port, CProgressLogDlg* progress);
    int OpenInfoFile();
    void WriteInfoKeys(bool& ok);
    int ReadMirrorProbe(CComPort& port, CProgressLogDlg* progress, uint8_t mode, std::vector<uint8_t>& bytes);
    // Reads exactly `count` bytes within `timeoutMs`; how many came.
    static uint32_t ReadReplyBytes(CComPort& port, CProgressLogDlg* progress, uint8_t* buffer, uint32_t count,
                                   uint32_t timeoutMs);
    bool WriteFrame(CComPort& port, uint8_t command, std::span<const uint8_t> payload);
    int ReadCommandStatus(CComPort& port, CProgressLogDlg* progress, uint8_t command, uint32_t flashAddress);
    int ReadBurnRestart(CComPort& port, CProgressLogDlg* progress, const uint8_t (&first)[2]);
    int RecoverCpuFlashBurn(CComPort& port, CProgressLogDlg* progress);
    int CheckReadReply(CProgressLogDlg* progress, const uint8_t* reply, uint32_t got, uint32_t expected);
    void SetFirstGenerationMap();
    void ApplyBootHeader(CProgressLogDlg* progress, std::span<const uint8_t> header, uint32_t probedFlash,
                         uint32_t probedRam);
    void LogBootHeader(CProgressLogDlg* progress) const;
    void DecodeProgramHeader(CProgressLogDlg* progress, std::span<const uint8_t> header);
    int VerifyHeader(CComPort& port, CProgressLogDlg* progress, std::span<const uint8_t> meant, uint32_t address);
    void PrepareEditedHeader(std::span<uint8_t> header, bool clearHwVersion);
    int WriteBootSector(CComPort& port, CProgressLogDlg* progress, std::span<const uint8_t> image, uint32_t address);
    int RunBootHeaderDialog(std::span<uint8_t> header, bool production);
    void UseKeptBootSector(CProgressLogDlg* progress, std::vector<uint8_t>& sector);
    void ApplyBatchEdit(CProgressLogDlg* progress, std::span<uint8_t> header, int64_t serialNumber,
                        std::string_view deviceId, std::string_view orderCode);
    int SendDbLines(CComPort& port, CProgressLogDlg* progress, const std::vector<std::string>& lines);
    int FinishRestore(CComPort& port, CProgressLogDlg* progress);

    // The update's steps after the loader was entered; each gives 0 when the run ends there.
    struct UpdateRun;
    int CheckFileFitsDevice(CComPort& port, CProgressLogDlg* progress, UpdateRun& run);
    int CheckDeviceDatabase(CComPort& port, CProgressLogDlg* progress, UpdateRun& run);
    int SendUpdateCode(CComPort& port, CProgressLogDlg* progress, UpdateRun& run);
    int WriteBackAfterUpdate(CComPort& port, CProgressLogDlg* progress, UpdateRun& run);
    int FinishFirstSetup(CComPort& port, CProgressLogDlg* progress);
    int FindRunningMode(CComPort& port, CProgressLogDlg* progress, bool q47File);
    void LogWaitingBytes(CComPort& port, CProgressLogDlg* progress);

    int WriteFlashBlock(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t offset,
                        uint32_t address, uint32_t size, uint32_t lowest, int& retries);
    int EraseEmptyCodeSector(CComPort& port, CProgressLogDlg* progress, uint32_t address, uint32_t size);
    int BlockDiffers(CComPort& port, CProgressLogDlg* progress, std::span<const uint8_t> block, uint32_t address);
    int EraseWithRetry(CComPort& port, CProgressLogDlg* progress, uint32_t address);
    int SendRamBufferImage(CComPort& port, CProgressLogDlg* progress, uint32_t ramAddress, uint32_t flashAddress,
                           std::span<const uint8_t> image, long& sent);
    int BurnAndReport(CComPort& port, CProgressLogDlg* progress, uint32_t flashAddress);
    int BufferAndBurn(CComPort& port, CProgressLogDlg* progress, uint32_t flashAddress,
                      std::span<const uint8_t> image, long& sent);
    // StartUpdate for a maintenance tool, any database text it received dropped.
    int EnterLoaderForTool(CComPort& port, CProgressLogDlg* progress, bool keepLoader, int& mode);
    int WriteCpuFlashCode(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t cpuEnd);
    int WriteExtFlashCode(CComPort& port, CProgressLogDlg* progress, ImageSection section, uint32_t lowest,
                          uint32_t highest);
    int WriteDefaultsSectors(CComPort& port, CProgressLogDlg* progress, const RamDefaults& defaults);
    int WriteDefaultsSector(CComPort& port, CProgressLogDlg* progress, std::span<const uint8_t> image,
                            uint32_t address);
    // The boot code image 0..end with the relay's header fields blanked; 0 for a file that is none.
    int CheckBootCodeFile(CProgressLogDlg* progress, std::vector<uint8_t>& image);
    int SendBootCode(CComPort& port, CProgressLogDlg* progress, const std::vector<uint8_t>& image);

    // Flash file system helpers.
    using ObjectInfoReader = int (CFirmwareLoader::*)(CComPort&, CProgressLogDlg*, uint32_t, uint32_t&, std::string&);
    int RemoveObjects(CComPort& port, CProgressLogDlg* progress, uint32_t from, ObjectInfoReader reader,
                      bool chained);
    // The object a PC file becomes, its size checked against what the file system finds again;
    // nothing (and the reason logged) when it cannot be placed.
    std::optional<std::vector<uint8_t>> BuildFlashObject(CProgressLogDlg* progress, const QString& path,
                                                         bool fileFlag, std::string* objectName);
    int EnterLoaderForFlashFiles(CComPort& port, CProgressLogDlg* progress, int& mode);
    uint32_t m_programFlashUsage = kSizeUnknown;

    bool m_cpuBurnFailed = false;
    QFile m_infoFile;
    std::string m_infoText;
    bool m_dbFreeText = false;
    bool m_busy = false;
    bool m_dbRetried = false;
    int32_t m_bootLoaderRate = 38400;
    QString m_workFolder;
    uint32_t m_writePayload = kDefaultPayload;
    uint32_t m_readPayload = kDefaultPayload;
    int32_t m_startingBitRate = 0;
    int32_t m_firmwareBitRate = 0;
    int32_t m_loaderBitRate = 38400;
    int32_t m_reportedBitRate = 0;
    uint16_t m_updateCount = kUpdateCountUnknown;
    uint32_t m_serialNumber = 0;
    DeviceIdentity m_identity;
    // Which of the identity items written back after an update the relay gave us (by their order).
    std::bitset<4> m_identityKnown;
    MemoryMap m_map;
    FileIdentity m_fileIdentity;
    QString m_loadedPath;
    QString m_keptBootSector;
    std::optional<std::string> m_forcedE2promGuard;
    IFileChooser* m_chooser = nullptr;
    std::string m_loadError;
    QFile m_firmwareFile;
    CFirmwareFile m_file;
};
