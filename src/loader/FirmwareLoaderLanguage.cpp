// Language packets: the translation text file read into a packet's record, the checks of a
// translated description, and the packet file written from the record.

#include "loader/FirmwareLoader.h"

#include "common/Host.h"
#include "common/LineTools.h"
#include "common/ProgramContext.h"
#include "common/Utf8.h"
#include "loader/LanguagePacketData.h"
#include "loader/LanguagePacketImage.h"
#include "model/DeviceText.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Turns a tab-separated translation text into a packet record, and writes such a record out as a
// packet file. Reading finds the item name in each line, takes the other columns relative to it,
// drops what is not translated, warns about doubtful descriptions and adds the rest to the record.
// Writing copies the loader section of the loaded firmware file and then appends a code section
// built by CLanguagePacketImage, so a firmware file with a loader section has to be loaded first.
constexpr qint64 kMinTextFileSize = 16000;
constexpr qint64 kMaxTextFileSize = 32000000;
constexpr std::size_t kMinTextLines = 10;
constexpr std::size_t kMinItemLineLength = 11;
constexpr std::size_t kMaxTranslatedLength = 40;
constexpr std::string_view kItemPrefixes[] = {"dbItem_", "_dbItem_"};
constexpr std::string_view kLanguagePacketTitle = "LANGUAGE PACKET";

// Fields counted from the item's name field.
enum TextField : std::size_t {
    kEnglishLabel = 2,
    kLabel = 3,
    kEnglishDescription = 5,
    kDescription = 6,
};

// A line may end before its last columns; a missing field reads as empty, which the reader treats
// as no translation.
std::string_view FieldAt(const std::vector<std::string_view>& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : std::string_view{};
}

// The name field's place and the name without its prefix.
std::optional<std::pair<std::size_t, std::string_view>> FindItemName(const std::vector<std::string_view>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::string_view prefix : kItemPrefixes) {
            // The first field with either prefix wins, whatever its column. A field holding just
            // the prefix yields an empty name, and the reader skips that line.
            if (fields[i].starts_with(prefix))
                return std::pair{i, fields[i].substr(prefix.size())};
        }
    }
    return std::nullopt;
}

// An unopened file and a size outside the limits both give an empty string, which then fails the
// caller's minimum line count.
std::string ReadTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    // Refused before anything is read or allocated.
    if (size < kMinTextFileSize || size > kMaxTextFileSize)
        return {};
    return file.readAll().toStdString();
}

std::string Checked(std::string_view text, bool utf8)
{
    std::string out(text);
    // UTF-8 text is kept byte for byte; other text is converted in place, which is why a copy of
    // the view is made first.
    if (!utf8)
        ToDeviceCharset(out);
    return out;
}

struct MarkCounts {
    int stars = 0, less = 0, greater = 0;
    // The digits are kept in order of appearance, not just counted: "5 to 10" gives "510" and "10
    // to 5" gives "105", so swapped numbers are noticed too.
    std::string digits;
    bool operator==(const MarkCounts&) const = default;
};

MarkCounts CountMarks(std::string_view text)
{
    MarkCounts counts;
    for (char c : text) {
        counts.stars += c == '*';
        counts.less += c == '<';
        counts.greater += c == '>';
        if (c >= '0' && c <= '9')
            counts.digits += c;
    }
    return counts;
}

void ShowTranslationBox(std::string_view title, std::string_view english, std::string_view translated)
{
    std::string text(title);
    text.append("\nENGLISH=").append(english).append("\nTRANSLATED=").append(translated);
    IHost::Current().ShowSystemMessage(text, ProgramContext::Current().programName, SystemIcon::Warning);
}

} // namespace

// Only warns: the result is 1 whatever is found, and a description with several problems brings up
// a box for each of the three checks it fails.
int CFirmwareLoader::CheckTranslation(std::string_view english, std::string_view translated, bool utf8)
{
    const MarkCounts a = CountMarks(english);
    const MarkCounts b = CountMarks(translated);
    if (a.stars != b.stars || a.less != b.less || a.greater != b.greater)
        ShowTranslationBox("DESCRIPTION", english, translated);
    if (a.digits != b.digits)
        ShowTranslationBox("NUMBER MISMATCH IN DESCRIPTION!", english, translated);
    // The limit is in characters: UTF-8 text is counted by character, other text by byte. Exactly
    // 40 still passes.
    if ((utf8 ? Utf8CharCount(translated) : translated.size()) > kMaxTranslatedLength)
        ShowTranslationBox("TOO LONG DESCRIPTION!", english, translated);
    return 1;
}

int CFirmwareLoader::ReadLanguageTextFile(const QString& path, LanguagePacketData& record, bool utf8,
                                          bool translatedOnly)
{
    // Cleared before the file is opened, so a failed read leaves an empty record rather than the
    // items of an earlier file.
    record.Clear();
    const std::string text = ReadTextFile(path);
    // The lines and their fields are views, so text must stay alive and unchanged until the loop
    // has finished.
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() < kMinTextLines)
        return 0;
    for (std::string_view line : lines) {
        if (line.size() < kMinItemLineLength)
            continue;
        const std::vector<std::string_view> all = SplitTabFields(line);
        if (all.size() <= 2)
            continue;
        const auto name = FindItemName(all);
        if (!name || name->second.empty())
            continue;
        // Drops the columns before the name, so the TextField values hold wherever the name
        // stands: with the name in column 1, the label comes from column 4.
        const std::vector<std::string_view> fields(all.begin() + static_cast<std::ptrdiff_t>(name->first), all.end());
        std::string_view label = FieldAt(fields, kLabel);
        // A label equal to its English counterpart counts as untranslated and is blanked, as is
        // the description below. The line is skipped only when both end up empty.
        if (translatedOnly && label == FieldAt(fields, kEnglishLabel))
            label = {};
        std::string_view description = FieldAt(fields, kDescription);
        if (translatedOnly && description == FieldAt(fields, kEnglishDescription))
            description = {};
        // Runs after the blanking, so text left in English under translatedOnly raises no warning.
        if (!description.empty())
            CheckTranslation(FieldAt(fields, kEnglishDescription), description, utf8);
        if (label.empty() && description.empty())
            continue;
        record.AddItem(name->second, Checked(description, utf8), Checked(label, utf8), {}, utf8);
    }
    return record.Count() != 0 ? 1 : 0;
}

int CFirmwareLoader::WriteLanguagePacketFile(QIODevice* file, const LanguagePacketData& record)
{
    // Date and time come from one reading of the clock, so a call around midnight cannot pair the
    // old date with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return WriteLanguagePacketFile(file, record, {d.year(), d.month(), d.day(), t.hour(), t.minute()});
}

int CFirmwareLoader::WriteLanguagePacketFile(QIODevice* file, const LanguagePacketData& record,
                                             const std::array<int, 5>& created)
{
    // The order matters: the null test comes before the first use of file, and the loader section
    // is checked before the file is moved or written.
    if (file == nullptr || !m_file.LoaderSection() || !file->seek(0) || !m_file.WriteLoaderSection(file))
        return 0;
    std::string section = "\r\n-CODE \"";
    section.append(kLanguagePacketTitle).append("\"\r\n");
    if (file->write(section.data(), static_cast<qint64>(section.size())) != static_cast<qint64>(section.size()))
        return 0;

    // Stays all zero when the loaded file has no code section; the image is built from it either
    // way.
    std::array<uint8_t, CLanguagePacketImage::kHeaderSize> programHeader{};
    if (const auto code = m_file.CodeSection())
        m_file.ReadImage(*code, programHeader, m_file.PrgHeaderAddress());
    const CLanguagePacketImage image(record, programHeader,
                                     {created[0], created[1], created[2], created[3], created[4]});
    // The offsets of the name, the names and the table are relative to this address, while the
    // records carry complete addresses of their own.
    const uint32_t a = image.Address();
    // Empty areas (a packet without items) give no records.
    const auto put = [file](uint32_t at, std::span<const uint8_t> bytes) {
        return bytes.empty() || CFirmwareFile::WriteSRecords(file, at, bytes);
    };
    bool ok = put(a + CLanguagePacketImage::kNameOffset, image.LanguageName());
    // Once a write fails, ok short-circuits every later one. What was written up to then stays in
    // the file, and the caller gets 0.
    for (const CLanguagePacketImage::Record& r : image.Records())
        ok = ok && put(r.address, r.bytes);
    ok = ok && put(a, image.Header()) && put(a + CLanguagePacketImage::kNamesOffset, image.Names()) &&
         put(a + image.TableOffset(), image.Table());
    return ok ? 1 : 0;
}
