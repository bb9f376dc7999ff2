/*
 * Holds a text image in one string, with a table of line views into it, and answers queries by
 * walking those lines. Load checks the byte count and hands the text to SetImage, which checks the
 * line count, builds the table, finds the two sections and refuses the image if a record in either
 * cannot be loaded. Address queries go through ForEachRecord, which gets decoded records from
 * Parsed and its locked cache; key queries go through FindLine. The writing functions turn bytes
 * back into S2 lines. Returned text views point into the image, so they end with Unload or the
 * next load.
 */
#include "loader/FirmwareFile.h"

#include "common/LineTools.h"
#include "loader/SRecord.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <climits>

namespace {

constexpr std::string_view kLoaderKey = "-OKA-CODE ";
constexpr std::string_view kCodeKey = "-CODE ";
constexpr std::string_view kSpeedKey = "-PCLOADER Speed ";
constexpr std::string_view kOkaSpeedKey = "-PCLOADER OkaSpeed ";
constexpr std::string_view kPrgHeaderKey = "-FIRMWARE PrgHeader ";
// Data bytes per written record: 40 bytes become records of 16, 16 and 8.
constexpr std::size_t kRecordBytes = 16;
constexpr std::size_t kWriteChunk = 64 * 1024;

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// A section runs as long as lines begin with 'S', whatever the record type; the first other line
// ends it.
bool IsRecordLine(std::string_view line)
{
    return !line.empty() && line.front() == 'S';
}

// Types 1 to 3 carry data in the S-record format. Header, count and end records do not match.
bool IsDataRecordLine(std::string_view line)
{
    return line.size() >= 2 && line[0] == 'S' && line[1] >= '1' && line[1] <= '3';
}

bool IsCommentLine(std::string_view line)
{
    return !line.empty() && line.front() == '#';
}

// `record` must be the one just parsed into `kind`, because the too-long text reads its declared
// size.
std::string NotLoadable(const CSRecord& record, CSRecord::Kind kind)
{
    switch (kind) {
    case CSRecord::Kind::kLongAddress:
        return "S3 record; only S1 and S2 records can be loaded";
    case CSRecord::Kind::kTooLong:
        return "record of " + std::to_string(record.DeclaredDataBytes()) + " data bytes; at most " +
               std::to_string(CSRecord::kMaxData) + " can be loaded";
    default:
        return "malformed record";
    }
}

// The number of lines SplitLines gives, counted before the table is built, so that a file of
// too many lines allocates nothing.
std::size_t CountLines(std::string_view text)
{
    // A run of line ends separates only once, so "A\r\n\r\nB" counts 2. A text that begins with a
    // line end counts one more for the empty line in front: "\nA" counts 2 as well.
    std::size_t lines = !text.empty() && IsLineEnd(text.front()) ? 1 : 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!IsLineEnd(text[i]) && (i == 0 || IsLineEnd(text[i - 1])))
            ++lines;
    return lines;
}

// An opening quote is skipped like a blank, so "\"38400\"" leaves 38400 and a closing quote, on
// which ParseNumber then stops.
std::string_view SkipFill(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\"");
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// Leading digits of the base, at least one, the value at most `limit`.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t base, uint32_t limit)
{
    // 64 bits hold the value before the limit check: it is at most a 32-bit limit before each
    // step, so times 16 plus 15 cannot overflow.
    uint64_t value = 0;
    std::size_t digits = 0;
    for (char c : text) {
        uint8_t digit = 0;
        if (base == 16) {
            // A '0' in front lets the byte parser judge a single digit: 'A' is tried as "0A" and
            // gives 10.
            const char pair[2] = {'0', c};
            if (!CSRecord::ParseHexByte({pair, 2}, digit))
                break;
        } else if (c >= '0' && c <= '9') {
            digit = static_cast<uint8_t>(c - '0');
        } else {
            break;
        }
        value = value * base + digit;
        // A value over the limit gives none, not the limit, so callers fall back to their default.
        if (value > limit)
            return std::nullopt;
        ++digits;
    }
    // The count tells "0", a valid number, from a text without digits.
    if (digits == 0)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// A bit rate: a positive decimal number.
std::optional<int32_t> ParseBitRate(std::string_view text)
{
    const auto value = ParseNumber(text, 10, INT32_MAX);
    if (!value || *value == 0)
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

// Does [a, a + n) meet [start, start + count)?
bool Overlaps(uint64_t a, uint64_t n, uint64_t start, uint64_t count)
{
    // The ranges are half open, so neighbours do not meet: 16 bytes at 0x100 end at 0x110 and miss
    // a range starting there. The sums are 64-bit so that one ending at the top of the 32-bit
    // space does not wrap.
    return a < start + count && start < a + n;
}

// A short write counts as a failure.
bool WriteAll(QIODevice* file, std::string_view text)
{
    return file->write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

} // namespace

bool CFirmwareFile::Load(const QString& path)
{
    // The old image and error go first, so a file that cannot be opened still leaves nothing
    // loaded.
    Unload();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = "Cannot open the file";
        return false;
    }
    const qint64 size = file.size();
    // Checked before the buffer is allocated, which bounds it to 32,000,000 bytes.
    if (size < kMinFileSize || size > kMaxFileSize) {
        m_error = "The file has " + std::to_string(size) + " bytes; a firmware file has " +
                  std::to_string(kMinFileSize) + " to " + std::to_string(kMaxFileSize);
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const bool read = file.read(bytes.data(), size) == size;
    file.close();
    if (!read) {
        m_error = "Cannot read the file";
        return false;
    }
    return SetImage(std::move(bytes));
}

bool CFirmwareFile::SetImage(std::string bytes)
{
    Unload();
    const std::size_t lines = CountLines(bytes);
    if (lines < kMinLines || lines > kMaxLines) {
        m_error = "The file has " + std::to_string(lines) + " lines; a firmware file has " +
                  std::to_string(kMinLines) + " to " + std::to_string(kMaxLines);
        return false;
    }
    // The text must be in its final place before it is split, since the line views point into
    // m_image.
    m_image = std::move(bytes);
    m_lines = SplitLines(m_image);

    if (const auto pos = FindLine(std::nullopt, kLoaderKey, true))
        m_loaderSection = ImageSection{pos->line};
    if (const auto pos = FindLine(std::nullopt, kCodeKey, true))
        m_codeSection = ImageSection{pos->line};
    // A missing section passes the check, so an image with neither section is still taken.
    std::string error = CheckSection(m_loaderSection, "loader");
    if (error.empty())
        error = CheckSection(m_codeSection, "code");
    if (!error.empty()) {
        // Unload clears m_error, so the text waits in a local and is stored afterwards.
        Unload();
        m_error = std::move(error);
        return false;
    }
    return true;
}

void CFirmwareFile::Unload()
{
    {
        // A walk in progress holds its own pointer to the parsed section, so emptying the map does
        // not free the bytes it reads.
        std::lock_guard lock(m_parsedLock);
        m_parsed.clear();
    }
    m_lines.clear();
    m_image.clear();
    // clear alone would keep the capacity, which can be as large as the biggest file.
    m_image.shrink_to_fit();
    m_loaderSection.reset();
    m_codeSection.reset();
    m_error.clear();
}

// The key must stand at the very start of the line, so "-CODE " does not match a line with
// "-OKA-CODE ". Only the first match counts: if it is the last line and `skipLine` is set, the
// result is none.
std::optional<ImagePos> CFirmwareFile::FindLine(std::optional<std::size_t> startLine, std::string_view key,
                                                bool skipLine) const
{
    for (std::size_t i = startLine.value_or(0); i < m_lines.size(); ++i) {
        if (!m_lines[i].starts_with(key))
            continue;
        if (!skipLine)
            return ImagePos{i, key.size()};
        if (i + 1 < m_lines.size())
            return ImagePos{i + 1, 0};
        return std::nullopt;
    }
    return std::nullopt;
}

std::string_view CFirmwareFile::TextAt(ImagePos pos) const
{
    if (pos.line >= m_lines.size())
        return {};
    const std::string_view line = m_lines[pos.line];
    return pos.column < line.size() ? line.substr(pos.column) : std::string_view{};
}

std::string_view CFirmwareFile::LoaderTitle() const
{
    const auto pos = FindLine(std::nullopt, kLoaderKey, false);
    return pos ? TextAt(*pos) : std::string_view{};
}

std::vector<std::string_view> CFirmwareFile::DescriptionLines() const
{
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i < m_lines.size() && m_lines[i].starts_with('!'); ++i)
        lines.push_back(m_lines[i].substr(1));
    return lines;
}

// Empty both for a missing key and for a key with nothing behind it; a caller that must tell them
// apart asks FindLine.
std::string_view CFirmwareFile::KeyValue(std::string_view key) const
{
    const auto pos = FindLine(std::nullopt, key, false);
    return pos ? SkipFill(TextAt(*pos)) : std::string_view{};
}

int32_t CFirmwareFile::PcLoaderSpeed() const
{
    return ParseBitRate(KeyValue(kSpeedKey)).value_or(kDefaultSpeed);
}

// The fast default applies only when the key is absent. A key with an unusable value, such as 0,
// falls back to PcLoaderSpeed even for variant 2.
int32_t CFirmwareFile::PcLoaderOkaSpeed() const
{
    if (!FindLine(std::nullopt, kOkaSpeedKey, false) && LoaderVariant() == 2)
        return kFastLoaderSpeed;
    return ParseBitRate(KeyValue(kOkaSpeedKey)).value_or(PcLoaderSpeed());
}

// The number is hexadecimal with or without "0x": "0x12000" and "12000" give the same address. A
// value above 0xFFFFFF gives the default 0x10000.
uint32_t CFirmwareFile::PrgHeaderAddress() const
{
    std::string_view text = KeyValue(kPrgHeaderKey);
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    return ParseNumber(text, 16, kMaxAddress).value_or(kDefaultPrgHeader);
}

int CFirmwareFile::LoaderVariant() const
{
    const std::string_view title = LoaderTitle();
    const std::size_t dot = title.rfind('.');
    if (dot == std::string_view::npos)
        return 0;
    const std::string_view name = title.substr(0, dot);
    // Tested before "oka", because a name ending in "foka" ends in "oka" too.
    if (name.ends_with("foka"))
        return 2;
    if (name.ends_with("oka"))
        return 1;
    return 0;
}

std::shared_ptr<const CFirmwareFile::ParsedSection> CFirmwareFile::Parsed(ImageSection section) const
{
    // Held for the whole parse, so a second thread asking for the same section waits and gets the
    // finished result.
    std::lock_guard lock(m_parsedLock);
    // The lookup makes an empty slot for a new section; the reference stays valid while the slot
    // is filled below.
    std::shared_ptr<const ParsedSection>& kept = m_parsed[section.line];
    if (kept)
        return kept;
    auto parsed = std::make_shared<ParsedSection>();
    CSRecord record;
    for (std::size_t i = section.line; i < m_lines.size() && IsRecordLine(m_lines[i]); ++i) {
        const CSRecord::Kind kind = record.Parse(m_lines[i]);
        if (kind == CSRecord::Kind::kMalformed || kind == CSRecord::Kind::kLongAddress ||
            kind == CSRecord::Kind::kTooLong) {
            // The records before the bad one stay usable, and the flag makes ForEachRecord return
            // false after handing them out.
            parsed->malformed = true;
            break;
        }
        if (kind != CSRecord::Kind::kData)
            continue;
        const auto data = record.Data();
        // The offset is taken before the bytes are appended: two records of 16 bytes get 0 and 16.
        // Offsets survive the growth of the vector, where pointers would not.
        parsed->records.push_back({record.Address(), parsed->bytes.size(), data.size()});
        parsed->bytes.insert(parsed->bytes.end(), data.begin(), data.end());
    }
    kept = std::move(parsed);
    return kept;
}

template <class F>
bool CFirmwareFile::ForEachRecord(ImageSection section, F&& take) const
{
    // The lock is already released here, so `take` may itself query the file. If `take` stops
    // early the result is true, even when a malformed record follows.
    const std::shared_ptr<const ParsedSection> parsed = Parsed(section);
    for (const ParsedSection::Record& r : parsed->records) {
        if (!take(r.address, std::span<const uint8_t>(parsed->bytes).subspan(r.offset, r.count)))
            return true;
    }
    return !parsed->malformed;
}

std::string CFirmwareFile::CheckSection(std::optional<ImageSection> section, const char* name) const
{
    if (!section)
        return {};
    const auto at = [&](std::size_t index, const std::string& what) {
        return "Line " + std::to_string(FileLineOf(index)) + " (" + name + " section): " + what;
    };
    CSRecord record;
    std::size_t i = section->line;
    for (; i < m_lines.size() && IsRecordLine(m_lines[i]); ++i) {
        const CSRecord::Kind kind = record.Parse(m_lines[i]);
        if (kind != CSRecord::Kind::kData && kind != CSRecord::Kind::kPassOver)
            return at(i, NotLoadable(record, kind));
    }
    // A comment line ends the section; records right behind it would be left out of the image.
    if (i < m_lines.size() && IsCommentLine(m_lines[i])) {
        // Skips the whole run of comment lines. An S1, S2 or S3 line right behind it refuses the
        // file, while an S0 or S9 line there does not.
        std::size_t next = i;
        while (next < m_lines.size() && IsCommentLine(m_lines[next]))
            ++next;
        if (next < m_lines.size() && IsDataRecordLine(m_lines[next]))
            return at(next, "record after the comment on line " + std::to_string(FileLineOf(i)));
    }
    return {};
}

std::size_t CFirmwareFile::FileLineOf(std::size_t index) const
{
    const auto offset = static_cast<std::size_t>(m_lines[index].data() - m_image.data());
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        // CR LF, a lone CR and a lone LF each end one line.
        if (m_image[i] == '\n' || (m_image[i] == '\r' && (i + 1 >= m_image.size() || m_image[i + 1] != '\n')))
            ++line;
    }
    return line;
}

bool CFirmwareFile::ScanRange(ImageSection section, const std::function<bool(uint32_t)>& counts,
                              uint32_t& lowest, uint32_t& highest) const
{
    if (!IsLoaded())
        return false;
    lowest = 0xFFFFFFFF;
    highest = 0;
    ForEachRecord(section, [&](uint32_t address, std::span<const uint8_t> data) {
        // The last address is inclusive: 16 bytes at 0x100 end at 0x10F. `counts` filters only the
        // highest address, never the lowest.
        const uint32_t last = address + static_cast<uint32_t>(data.size()) - 1;
        lowest = std::min(lowest, address);
        if (counts(last))
            highest = std::max(highest, last);
        return true;
    });
    return true;
}

bool CFirmwareFile::ReadImage(ImageSection section, std::span<uint8_t> destination, uint32_t start) const
{
    if (!IsLoaded() || destination.empty() || destination.size() > kMaxReadCount)
        return false;
    const uint64_t end = uint64_t{start} + destination.size();
    return ForEachRecord(section, [&](uint32_t address, std::span<const uint8_t> data) {
        // Cuts the record to the wanted range. With start 0x108, 4 bytes wanted and a record of 16
        // at 0x100, data[8] to data[11] go to destination[0] to [3]. Bytes that no record covers
        // keep what the caller put there, and a later record overwrites an earlier one.
        const uint64_t first = std::max<uint64_t>(address, start);
        const uint64_t last = std::min<uint64_t>(uint64_t{address} + data.size(), end);
        for (uint64_t a = first; a < last; ++a)
            destination[a - start] = data[a - address];
        return true;
    });
}

bool CFirmwareFile::HasImageData(ImageSection section, uint32_t start, uint32_t count) const
{
    if (!IsLoaded() || count == 0)
        return false;
    bool found = false;
    ForEachRecord(section, [&](uint32_t address, std::span<const uint8_t> data) {
        found = Overlaps(address, data.size(), start, count);
        // Stops at the first hit, so that `found` is not overwritten by the next record.
        return !found;
    });
    return found;
}

bool CFirmwareFile::WriteSRecords(QIODevice* file, uint32_t start, std::span<const uint8_t> data)
{
    // The last address is computed in 64 bits: 16 bytes at 0xFFFFF0 end at 0xFFFFFF and pass, 17
    // do not.
    if (file == nullptr || data.empty() || data.size() > kMaxWriteCount ||
        uint64_t{start} + data.size() - 1 > kMaxAddress)
        return false;
    std::string text;
    for (std::size_t pos = 0; pos < data.size(); pos += kRecordBytes) {
        const auto run = data.subspan(pos, std::min(kRecordBytes, data.size() - pos));
        CSRecord::AppendS2Record(text, start + static_cast<uint32_t>(pos), run);
        // Text goes out in pieces of about 64 KB, so a large image is not held a second time as
        // text.
        if (text.size() >= kWriteChunk) {
            if (!WriteAll(file, text))
                return false;
            text.clear();
        }
    }
    return WriteAll(file, text);
}

bool CFirmwareFile::WriteLoaderSection(QIODevice* file) const
{
    if (file == nullptr || !m_loaderSection)
        return false;
    std::string text = "# LOADER\r\n";
    text.append(kLoaderKey).append(LoaderTitle()).append("\r\n");
    // The S lines are copied as they stand, not built again, so records without data are kept too.
    for (std::size_t i = m_loaderSection->line; i < m_lines.size() && IsRecordLine(m_lines[i]); ++i)
        text.append(m_lines[i]).append("\r\n");
    text.append("\r\n");
    return WriteAll(file, text);
}

bool CFirmwareFile::SaveImageFile(const QString& path, std::string_view title, uint32_t start,
                                  std::span<const uint8_t> data) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::string section = "\r\n";
    // The key goes out exactly as SetImage looks for it, so the saved section is found on loading.
    // Without a loader section the first write below fails and nothing is committed.
    section.append(kCodeKey).append("\"").append(title).append("\"\r\n");
    // Without commit the old file is left untouched.
    return WriteLoaderSection(&file) && WriteAll(&file, section) && WriteSRecords(&file, start, data) &&
           file.commit();
}
