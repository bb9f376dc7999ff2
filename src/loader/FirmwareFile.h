#pragma once
// A firmware-format file held whole in memory: 8-bit text lines of key words ("-PCLOADER Speed",
// "-FIRMWARE PrgHeader", ...) and sections of S-records behind "-OKA-CODE " (the loader program)
// and "-CODE " (firmware, boot code, database or language packet). A section's data records are
// parsed once, at its first query, and kept until the image changes: a write asks for the bytes of
// every block, and parsing the whole section each time kept the line idle between blocks. A file
// whose sections hold a malformed record, or one that the loader cannot take (an S3 record, a
// record of more than 126 data bytes, records after a comment line that would end the section
// early), is not taken: no query works on a damaged or holed image, and Error() names the line.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

// Where a section's records begin: a line of the image. Line 0 stands for the whole image.
struct ImageSection {
    std::size_t line = 0;
    static constexpr ImageSection WholeImage() { return {}; }
};

// A place in the image: a line and a column in it.
struct ImagePos {
    std::size_t line = 0;
    std::size_t column = 0;
};

class CFirmwareFile {
public:
    static constexpr qint64 kMinFileSize = 16000;
    static constexpr qint64 kMaxFileSize = 32000000;
    static constexpr std::size_t kMinLines = 10;
    static constexpr std::size_t kMaxLines = 500000;
    static constexpr uint32_t kMaxReadCount = 0x1000000;
    static constexpr uint32_t kMaxWriteCount = 0x800000;
    static constexpr uint32_t kMaxAddress = 0xFFFFFF;
    static constexpr int32_t kDefaultSpeed = 38400;
    static constexpr int32_t kFastLoaderSpeed = 250000;
    static constexpr uint32_t kDefaultPrgHeader = 0x10000;

    CFirmwareFile() = default;
    // The line table points into the image.
    CFirmwareFile(const CFirmwareFile&) = delete;
    CFirmwareFile& operator=(const CFirmwareFile&) = delete;

    // Reads a file of 16,000 to 32,000,000 bytes and takes it as the image; false with nothing
    // loaded for any failure.
    bool Load(const QString& path);
    // Takes a text as the image: 10 to 500,000 lines, every data record of both sections well
    // formed. False with nothing loaded otherwise.
    bool SetImage(std::string bytes);
    void Unload();
    bool IsLoaded() const { return !m_lines.empty(); }
    // Why the last Load or SetImage refused the file, naming the line of a record at fault (its
    // line in the file, from 1); empty when the file was taken.
    const std::string& Error() const { return m_error; }

    // The first line at or after `startLine` that begins with `key`: the place just behind the
    // key, or with `skipLine` the start of the next line. None when there is no such line or the
    // next line does not exist.
    std::optional<ImagePos> FindLine(std::optional<std::size_t> startLine, std::string_view key,
                                     bool skipLine) const;
    // The rest of the line from a place.
    std::string_view TextAt(ImagePos pos) const;

    std::optional<ImageSection> LoaderSection() const { return m_loaderSection; }
    std::optional<ImageSection> CodeSection() const { return m_codeSection; }

    // The text behind "-OKA-CODE ", as written.
    std::string_view LoaderTitle() const;
    // The description lines at the start of the file, without their '!'.
    std::vector<std::string_view> DescriptionLines() const;

    // Key values with their defaults.
    int32_t PcLoaderSpeed() const;
    int32_t PcLoaderOkaSpeed() const;
    uint32_t PrgHeaderAddress() const;
    // 2 for a loader title "...foka.<ext>", 1 for "...oka.<ext>", else 0.
    int LoaderVariant() const;
    // The second loader variant at 38400 bps starts through the fast serial card.
    bool UsesFastSerialCard() const { return LoaderVariant() == 2 && PcLoaderSpeed() == kDefaultSpeed; }

    // Lowest address of all data records of the section, and the highest last address of those
    // that `counts` takes. False when no image is loaded; a malformed record ends the scan with
    // what was found before it. Without records the lowest is 0xFFFFFFFF and the highest 0.
    bool ScanRange(ImageSection section, const std::function<bool(uint32_t lastAddress)>& counts,
                   uint32_t& lowest, uint32_t& highest) const;
    // Copies the section's data bytes of [start, start + size - 1] to destination[address - start].
    bool ReadImage(ImageSection section, std::span<uint8_t> destination, uint32_t start) const;
    bool HasImageData(ImageSection section, uint32_t start, uint32_t count) const;

    // Appends S2 records of at most 16 bytes; false for no file, no data, a count outside
    // 1..0x800000, an end above 0xFFFFFF or a failed write.
    static bool WriteSRecords(QIODevice* file, uint32_t start, std::span<const uint8_t> data);
    // "# LOADER", the loader's section line, its S lines and an empty line; false without a
    // loader section or for a failed write.
    bool WriteLoaderSection(QIODevice* file) const;
    // A whole file of the loader part and one code section titled `title` (in double quotes)
    // holding `data` from `start`. The old file stays as it was unless all is written.
    bool SaveImageFile(const QString& path, std::string_view title, uint32_t start,
                       std::span<const uint8_t> data) const;

private:
    // A section's data records in file order, up to a malformed record if one stopped the walk.
    struct ParsedSection {
        struct Record {
            uint32_t address;
            std::size_t offset;  // of its bytes in `bytes`
            std::size_t count;
        };
        std::vector<uint8_t> bytes;
        std::vector<Record> records;
        bool malformed = false;
    };
    std::shared_ptr<const ParsedSection> Parsed(ImageSection section) const;

    // Calls `take(address, data)` for every data record of the section until it returns false.
    // False when a malformed record stopped the walk.
    template <class F>
    bool ForEachRecord(ImageSection section, F&& take) const;
    // Empty when every record of the section can be loaded, else what is wrong and where.
    std::string CheckSection(std::optional<ImageSection> section, const char* name) const;
    // The line of the file (from 1) that line table entry `index` stands on.
    std::size_t FileLineOf(std::size_t index) const;
    std::string_view KeyValue(std::string_view key) const;

    std::string m_image;
    std::vector<std::string_view> m_lines;
    std::optional<ImageSection> m_loaderSection;
    std::optional<ImageSection> m_codeSection;
    std::string m_error;
    // Queries may come from more than one thread; the parsed sections are built under the lock.
    mutable std::mutex m_parsedLock;
    mutable std::map<std::size_t, std::shared_ptr<const ParsedSection>> m_parsed;
};
