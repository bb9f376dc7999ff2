// Firmware-format files: S-records, loading and its limits, the image queries, the key values and
// the writer. Records and checksums in the fixtures and tables are worked out by hand (the
// checksum is the NOT of the 8-bit sum of the count, address and data bytes).

#include "TempFolder.h"

#include "common/ProgressLogDlg.h"
#include "loader/Crc16.h"
#include "loader/FirmwareFile.h"
#include "loader/FirmwareLoader.h"
#include "loader/SRecord.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// The file is opened without text conversion, so its CR LF ends reach the tests unchanged on any
// platform.
std::string ReadFixture(const char* name)
{
    QFile file(TestDataPath(QString("loader/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// Lines joined with CR LF.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The text with comment lines added until it has `lines` lines and `size` bytes.
std::string Padded(std::string text, std::size_t size, std::size_t lines = 0)
{
    // Only LF is counted, which fits texts with CR LF or LF ends. A text that already has enough
    // lines is not shortened.
    std::size_t have = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        have += text[i] == '\n';
    // Stops one line short, because the long filler line added below is the last one. For 10
    // lines, a text of two gets seven short comments and then the filler.
    while (have + 1 < lines) {
        text += "#\r\n";
        ++have;
    }
    // The filler needs at least '#', CR and LF. With less room the unsigned subtraction below
    // would wrap to a huge length.
    EXPECT_GE(size, text.size() + 3);
    text += '#' + std::string(size - text.size() - 3, 'x') + "\r\n";
    return text;
}

// A record worked out from the rule, for tables where the checksum is not the point.
std::string Record(int type, uint32_t address, const Bytes& data)
{
    // S1 and S9 records have a two-byte address; each other type given to this function is written
    // with three bytes.
    const int addressBytes = type == 1 || type == 9 ? 2 : 3;
    // The count covers the address, the data and the checksum byte. It must fit in a byte, so an
    // S1 record can hold at most 255 - 3 = 252 data bytes.
    Bytes bytes = {static_cast<uint8_t>(addressBytes + data.size() + 1)};
    // The address goes out with its highest byte first.
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string line = "S" + std::to_string(type);
    char hex[3];
    for (uint8_t b : bytes) {
        sum += b;
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    // For type 2, address 0x600000 and the data byte 1 the sum is 05 + 60 + 00 + 00 + 01 = 0x66,
    // and its NOT is 0x99, so the record is "S2056000000199". The mask drops the higher bits,
    // which the NOT has set.
    std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
    return line + hex;
}

class FirmwareFileTest : public ::testing::Test {
protected:
    // Each call without a name overwrites the same f.zef, so a test that needs two files at once
    // must give names.
    QString Write(const std::string& bytes, const QString& name = "f.zef")
    {
        const QString path = temp.File(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    // The firmware fixture grown to the smallest size a firmware file may have.
    int LoadFixture() { return loader.LoadFirmwareFile(Write(Padded(ReadFixture("firmware.zef"), 16000))); }
    // Fills the text up to the smallest size and line count that a file may have, so that a
    // refusal comes from the content and not from these limits.
    int LoadText(const std::string& text) { return loader.LoadFirmwareFile(Write(Padded(text, 16000, 10))); }

    // Without the section the result is a line number far beyond these small files. A query on it
    // then fails as an ordinary check, where reading an empty optional would be undefined.
    ImageSection Code() const { return loader.File().CodeSection().value_or(ImageSection{99999}); }
    ImageSection Loader() const { return loader.File().LoaderSection().value_or(ImageSection{99999}); }

    TempFolder temp;
    CFirmwareLoader loader;
};

// --- Records ------------------------------------------------------------------------------------

TEST(SRecord, ParseTakesOnlyWellFormedDataRecords)
{
    using Kind = CSRecord::Kind;
    // The kind decides what else is checked. Types other than 1, 2 and 3 are passed over without a
    // look at their digits, so "S9 anything" is no error. "S2030000FC" has a right checksum, but
    // its count of 3 leaves only two bytes for an address of three.
    struct Case {
        const char* line;
        Kind kind;
        uint32_t address;
        Bytes data;
    } const cases[] = {
        // 07 + 01 + 00 + DE + AD + BE + EF = 0x340; NOT 0x40 = 0xBF.
        {"S1070100DEADBEEFBF", Kind::kData, 0x0100, {0xDE, 0xAD, 0xBE, 0xEF}},
        {"S1070100deadbeefbf", Kind::kData, 0x0100, {0xDE, 0xAD, 0xBE, 0xEF}},
        {"S206600000A55A9A", Kind::kData, 0x600000, {0xA5, 0x5A}},
        {"S1070100DEADBEEFBE", Kind::kMalformed, 0, {}},   // checksum one off
        {"S1070100DEADBEEFBF0", Kind::kMalformed, 0, {}},  // one digit too many
        {"S1070100DEADBEEFB", Kind::kMalformed, 0, {}},    // one digit short
        {"S1070100DEADBEXFBF", Kind::kMalformed, 0, {}},   // not a digit
        {"S1G70100DEADBEEFBF", Kind::kMalformed, 0, {}},   // count not hexadecimal
        {"S1", Kind::kMalformed, 0, {}},
        {"S2030000FC", Kind::kMalformed, 0, {}},           // count too small for the address
        {"S1030100FB", Kind::kPassOver, 0, {}},            // no data
        {"S00600004844521B", Kind::kPassOver, 0, {}},
        {"S9030000FC", Kind::kPassOver, 0, {}},
        {"S9 anything", Kind::kPassOver, 0, {}},
        {"S", Kind::kPassOver, 0, {}},
        // 09 + 00 + 60 + 00 + 00 + A5 + 5A = 0x168; NOT 0x68 = 0x97. Data the loader cannot take.
        {"S30900600000A55A97", Kind::kLongAddress, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CSRecord record;
        EXPECT_EQ(record.Parse(c.line), c.kind);
        // Address and data have a meaning only for a data record; for the other kinds the table
        // holds fillers.
        if (c.kind == Kind::kData) {
            EXPECT_EQ(record.Address(), c.address);
            EXPECT_EQ(Bytes(record.Data().begin(), record.Data().end()), c.data);
        }
    }
}

TEST(SRecord, RecordsOfMoreThan126DataBytesAreTooLong)
{
    CSRecord record;
    EXPECT_EQ(record.Parse(Record(2, 0x700000, Bytes(126, 0x11))), CSRecord::Kind::kData);
    // 126 bytes from 0x700000 end at 0x700000 + 125 = 0x70007D: the last address is that of the
    // last byte, not the one behind it.
    EXPECT_EQ(record.LastAddress(), 0x70007Du);
    EXPECT_EQ(record.Parse(Record(2, 0x700000, Bytes(127, 0x11))), CSRecord::Kind::kTooLong);
    // The refused record still tells its length, which the error message for the file needs. It is
    // the count less address and checksum: 131 - 4 = 127 for S2 and 255 - 3 = 252 for S1, the most
    // a count byte allows.
    EXPECT_EQ(record.DeclaredDataBytes(), 127u);
    EXPECT_EQ(record.Parse(Record(1, 0x7000, Bytes(252, 0x11))), CSRecord::Kind::kTooLong);
    EXPECT_EQ(record.DeclaredDataBytes(), 252u);
}

TEST(SRecord, ParseHexByte)
{
    uint8_t byte = 0;
    EXPECT_TRUE(CFirmwareLoader::ParseHexByte("aF", byte));
    EXPECT_EQ(byte, 0xAF);
    // Exactly two hexadecimal digits are needed. " 1" and "-1" are in the list because the usual
    // number conversions of the C library would accept them.
    for (const char* text : {"G0", "0g", " 1", "1", "", "-1"})
        EXPECT_FALSE(CFirmwareLoader::ParseHexByte(text, byte)) << text;
}

// --- Writing ------------------------------------------------------------------------------------

TEST(SRecord, TwentyBytesBecomeARecordOfSixteenAndOneOfFour)
{
    Bytes data(20);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The second record begins at 0x8000 + 16 = 0x8010. The fixture is compared byte for byte, so
    // digits, case and line ends must match too.
    EXPECT_EQ(CFirmwareLoader::WriteSRecords(&out, 0x8000, data), 1);
    EXPECT_EQ(out.data().toStdString(), ReadFixture("block20.mot"));
}

TEST(SRecord, WriteSRecordsRefusesWhatCannotBeWrittenOrReadBack)
{
    // The table holds only spans of these vectors, so they must live as long as the table does.
    const Bytes sixteen(16, 0xAA);
    const Bytes tooMany(CFirmwareFile::kMaxWriteCount + 1, 0xAA);
    // The limit applies to the last byte: 16 bytes from 0xFFFFF0 end at 0xFFFFFF and still fit,
    // while from 0xFFFFF1 they would end at 0x1000000, which an S2 address cannot hold.
    struct Case {
        const char* what;
        bool withFile;
        uint32_t start;
        std::span<const uint8_t> data;
        int result;
    } const cases[] = {
        {"no file", false, 0x8000, sixteen, 0},
        {"no data", true, 0x8000, {}, 0},
        {"more than 8 MB", true, 0, tooMany, 0},
        {"up to the last 24-bit address", true, 0xFFFFF0, sixteen, 1},
        {"past the last 24-bit address", true, 0xFFFFF1, sixteen, 0},
    };
    for (const Case& c : cases) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(CFirmwareLoader::WriteSRecords(c.withFile ? &out : nullptr, c.start, c.data), c.result) << c.what;
        // A refusal has to come before the first record is written, or a caller would be left with
        // a partial file.
        if (c.result == 0) {
            EXPECT_TRUE(out.data().isEmpty()) << c.what;
        }
    }
    // This buffer was never opened, so the writer must also check that the device can be written
    // to.
    QBuffer closed;
    EXPECT_EQ(CFirmwareLoader::WriteSRecords(&closed, 0x8000, sixteen), 0);
}

// --- Loading ------------------------------------------------------------------------------------

TEST_F(FirmwareFileTest, FileSizeAndLineCountLimits)
{
    // A valid file in two lines, with its code at 0x600000, so that only size and line count
    // decide the results below.
    const std::string code = Lines({"-CODE \"T\"", "S206600000A55A9A"});
    // Both ends of each limit are tried. The rows with half a million lines use short comments of
    // 3 bytes, about 1.5 MB, which leaves room for the filler line within 1,600,000 bytes.
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t lines;
        int result;
    } const cases[] = {
        {"15,999 bytes", 15999, 10, 0},
        {"16,000 bytes", 16000, 10, 1},
        {"32,000,000 bytes", 32000000, 10, 1},
        {"32,000,001 bytes", 32000001, 10, 0},
        {"9 lines", 16000, 9, 0},
        {"500,000 lines", 1600000, 500000, 1},
        {"500,001 lines", 1600000, 500001, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loader.LoadFirmwareFile(Write(Padded(code, c.size, c.lines))), c.result) << c.what;
        loader.UnloadFile();
    }
    EXPECT_EQ(loader.LoadFirmwareFile(temp.File("missing.zef")), 0);
    // A path that leads to a folder is refused in the same way as a missing file.
    EXPECT_EQ(loader.LoadFirmwareFile(temp.Path()), 0);
}

TEST_F(FirmwareFileTest, ValidityNeedsCodeAbove6MbOrALoaderSection)
{
    // Four bytes from 0x5FFFFC end at 0x5FFFFF, one below the limit, so this record alone does not
    // make a file valid.
    const std::string endsBelow = Record(2, 0x5FFFFC, {1, 2, 3, 4}); // last byte at 0x5FFFFF
    const std::string endsAt = Record(2, 0x600000, {1});
    const std::string ramOnly = Record(2, 0x4FFF00, Bytes(16, 7));
    std::string badChecksum = endsAt;
    // Another decimal digit takes the place of the last one, so the record keeps its length and
    // its hexadecimal form and fails by its checksum only.
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
    // A file needs a code section in each case, and then either a loader section or code that
    // reaches 0x600000. Damage counts wherever a section is read. A key line ends the section for
    // good, but after a comment line a further data record refuses the file, since it would
    // otherwise be left out silently.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int result;
    } const cases[] = {
        {"code ends at 0x5FFFFF", {"-CODE \"T\"", endsBelow}, 0},
        {"with a loader line", {"-OKA-CODE \"ldr.mot\"", "-CODE \"T\"", endsBelow}, 1},
        {"code reaches 0x600000", {"-CODE \"T\"", endsBelow, endsAt}, 1},
        {"no code section", {"-OKA-CODE \"ldr.mot\"", Record(2, 0x405678, {1})}, 0},
        {"code only in RAM", {"-CODE \"T\"", ramOnly}, 0},
        {"a record of 127 bytes", {"-CODE \"T\"", endsAt, Record(2, 0x700000, Bytes(127, 1))}, 0},
        {"key word not at the line start", {" -CODE \"T\"", endsAt}, 0},
        // Damaged records refuse the whole file.
        {"bad checksum in the code", {"-CODE \"T\"", endsBelow, badChecksum}, 0},
        {"bad checksum in the loader", {"-OKA-CODE \"l.mot\"", badChecksum, "-CODE \"T\"", endsAt}, 0},
        {"cut record", {"-CODE \"T\"", endsAt.substr(0, 10)}, 0},
        {"record with a blank", {"-CODE \"T\"", endsAt + " "}, 0},
        // The section ends at the first line that is not a record; what follows is not checked,
        // unless a comment line would leave out the records behind it.
        {"bad record after a key line", {"-CODE \"T\"", endsAt, "-FIRMWARE PrgHeader 100", badChecksum}, 1},
        {"a record after a comment line", {"-CODE \"T\"", endsAt, "# end", "# more", endsBelow}, 0},
        {"an end record after a comment line", {"-CODE \"T\"", endsAt, "# end", "S9030000FC"}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadText(Lines(c.lines)), c.result) << c.what;
        // The result and the state must agree: a refused file leaves nothing loaded.
        EXPECT_EQ(loader.File().IsLoaded(), c.result == 1) << c.what;
        loader.UnloadFile();
    }
}

// Records the loader cannot take used to be passed over while the file still loaded, leaving holes
// in the image that the file's CRC then shared with a relay flashed from it.
TEST_F(FirmwareFileTest, RecordsTheLoaderCannotTakeRefuseTheFileNamingTheirLine)
{
    const std::string endsAt = Record(2, 0x600000, {1});
    // The messages count lines from 1, while the line of an ImageSection counts from 0. A record
    // after a comment is reported with both lines, its own and that of the first comment behind
    // the records.
    struct Case {
        std::vector<std::string> lines;
        const char* error;
    } const cases[] = {
        {{"-OKA-CODE \"l.mot\"", "S30900600000A55A97", "-CODE \"T\"", endsAt},
         "Line 2 (loader section): S3 record; only S1 and S2 records can be loaded"},
        {{"!text", "-CODE \"T\"", endsAt, Record(2, 0x600001, Bytes(127, 1))},
         "Line 4 (code section): record of 127 data bytes; at most 126 can be loaded"},
        {{"-CODE \"T\"", endsAt, "# end", "#", Record(2, 0x600001, {2})},
         "Line 5 (code section): record after the comment on line 3"},
        {{"-CODE \"T\"", endsAt, "S1030100FF"}, "Line 3 (code section): malformed record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(LoadText(Lines(c.lines)), 0);
        EXPECT_EQ(loader.LoadError(), c.error);
        EXPECT_FALSE(loader.File().IsLoaded());
    }
    // Line numbers count the file's own lines, empty ones and lone CR or LF ends included.
    EXPECT_EQ(LoadText("-CODE \"T\"\n\r\n" + endsAt + "\r\r" + Record(3, 0x600001, {2}) + "\r\n"), 0);
    // The text has five lines: the key line ended by LF, an empty one ended by CR LF, the record
    // ended by CR, an empty one ended by CR, and the S3 record. CR LF counts as one end, and the
    // empty lines do not end the section.
    EXPECT_EQ(loader.LoadError(), "Line 5 (code section): S3 record; only S1 and S2 records can be loaded");
    // A successful load clears the message of the failure before it.
    ASSERT_EQ(LoadText(Lines({"-CODE \"T\"", endsAt})), 1);
    EXPECT_EQ(loader.LoadError(), "");
}

// Files of S-records written by Debian's srecord 1.64 (an S0 header, the data, an S5 count) inside
// the firmware-file frame. Each is
//   !srecord test file <name> / -PCLOADER Speed 38400 / # LOADER / -OKA-CODE "ldr_oka.mot" /
//   <loader records> / # CODE / -CODE "<title>" / <code records>
// with CR LF ends, where the records come from
//   srec_cat -generate <first> <end> -repeat-string "ZOLT relay firmware " -o - -Motorola
//            -address-length=<2, 3 or 4> -obs=<data bytes per record> -header "srec"
// (loader 0x405600..0x405700, 3, 16; code as in the table). srec-comment.zef is srec-s2.zef with
// the line "# second half" after its hundredth code record.
TEST_F(FirmwareFileTest, FilesMadeByAStandardSRecordTool)
{
    struct Case {
        const char* file;
        uint32_t first;  // code from `first`, 8 KB
        const char* error;
    } const cases[] = {
        {"srec-s2.zef", 0x600000, ""},                                      // 0x600000..0x602000, 3, 32
        {"srec-s1-126.zef", 0x1000, ""},                                    // 0x1000..0x3000, 2, 126
        {"srec-s1-127.zef", 0x1000, "Line 26 (code section): record of 127 data bytes; at most 126 can be loaded"},
        {"srec-s2-200.zef", 0x600000, "Line 26 (code section): record of 200 data bytes; at most 126 can be loaded"},
        {"srec-s3.zef", 0x600000, "Line 26 (code section): S3 record; only S1 and S2 records can be loaded"},
        {"srec-comment.zef", 0x600000, "Line 127 (code section): record after the comment on line 126"},
    };
    const std::string pattern = "ZOLT relay firmware ";
    // The tool repeats the text from the first address of each range.
    const auto expected = [&](uint32_t count) {
        Bytes bytes(count);
        for (uint32_t i = 0; i < count; ++i)
            bytes[i] = static_cast<uint8_t>(pattern[i % pattern.size()]);
        return bytes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // These files are loaded as they are, without padding.
        const int loaded = loader.LoadFirmwareFile(TestDataPath(QString("loader/") + c.file));
        EXPECT_EQ(loader.LoadError(), c.error);
        // An empty message and a loaded file must go together.
        ASSERT_EQ(loaded, *c.error == '\0' ? 1 : 0);
        // A refused file has no image to compare.
        if (loaded == 0)
            continue;
        // Every byte the tool wrote is in the image, and the file's CRC is that of the data.
        Bytes code(0x2000, 0x00);
        // The buffer starts as zeros, which the pattern does not contain, so a byte missing from
        // the image would show up in the comparison.
        EXPECT_EQ(loader.ReadImage(Code(), code, c.first), 1);
        EXPECT_EQ(code, expected(0x2000));
        CProgressLogDlg dlg;
        // Both ends of the range are included, so the last address is 0x1FFF, not 0x2000, behind
        // the first.
        EXPECT_EQ(loader.FileRangeCrc(&dlg, Code(), 0, c.first, c.first + 0x1FFF), CCrc16::Compute(code));
        Bytes ldr(0x100, 0x00);
        EXPECT_EQ(loader.ReadImage(Loader(), ldr, 0x405600), 1);
        EXPECT_EQ(ldr, expected(0x100));
        loader.UnloadFile();
    }
}

TEST_F(FirmwareFileTest, ATruncatedOrGarbledFileIsNotLoadedAndLeavesNothing)
{
    const std::string fixture = Padded(ReadFixture("firmware.zef"), 16000);
    // The code section last, cut in the middle of its last record.
    const std::string codeLast = Padded("", 16000, 10) + Lines({"-CODE \"T\"", Record(2, 0x600000, Bytes(16, 1))});
    // The padding comes first here, so the file can be cut at its end and still have more than
    // 16,000 bytes. Removing 9 characters takes the CR LF and the last 7 digits of the record.
    EXPECT_EQ(loader.LoadFirmwareFile(Write(codeLast)), 1);
    EXPECT_EQ(loader.LoadFirmwareFile(Write(codeLast.substr(0, codeLast.size() - 9))), 0);
    // The file before this one was loaded and never unloaded, so the failed load itself has to
    // clear it.
    EXPECT_FALSE(loader.File().IsLoaded());
    EXPECT_FALSE(loader.File().CodeSection());

    std::string garbled = fixture;
    // The NUL replaces one digit of a code record. Text handling that took it as the end of a
    // string would miss the damage.
    garbled[garbled.find("DEADBEEF")] = '\0';
    EXPECT_EQ(loader.LoadFirmwareFile(Write(garbled)), 0);
    // After a refused file the queries and the section writer report failure and do not work on
    // remains of the text.
    uint32_t lowest = 0;
    uint32_t highest = 0;
    EXPECT_EQ(loader.GetImageRange(ImageSection::WholeImage(), lowest, highest, kImageClassAll), 0);
    Bytes buffer(4, 0);
    EXPECT_EQ(loader.ReadImage(ImageSection::WholeImage(), buffer, 0x100), 0);
    EXPECT_EQ(loader.WriteLoaderSection(nullptr), 0);
}

TEST_F(FirmwareFileTest, SectionsDescriptionAndFindLine)
{
    ASSERT_EQ(LoadFixture(), 1);
    const CFirmwareFile& file = loader.File();
    EXPECT_EQ(file.DescriptionLines(),
              (std::vector<std::string_view>{"Relay firmware 4.2.17", "Needs boot code 2.0 or newer"}));
    EXPECT_EQ(file.LoaderTitle(), "\"ldr_foka.mot\"");
    EXPECT_EQ(Loader().line, 6u);
    EXPECT_EQ(Code().line, 12u);

    // With no start line the whole file is searched. With the last argument false the position
    // found is just behind the key, on the same line, so TextAt gives the rest of it, quotes
    // included.
    const auto behind = loader.FindLine(std::nullopt, "-CODE ", false);
    ASSERT_TRUE(behind);
    EXPECT_EQ(file.TextAt(*behind), "\"FIRMWARE 4.2.17\"");
    EXPECT_FALSE(loader.FindLine(std::size_t{12}, "-CODE ", false));
    EXPECT_EQ(loader.FindLine(std::size_t{11}, "-CODE ", false)->line, 11u);
    const auto hash = loader.FindLine(std::size_t{5}, "#", false);
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->line, 10u);
    // The padding is the last line: skipping it leads past the image.
    EXPECT_FALSE(loader.FindLine(std::size_t{16}, "#x", true));
    EXPECT_FALSE(loader.FindLine(std::nullopt, "-NOTHING", false));

    // LF alone ends lines as well.
    std::string lf = Padded(ReadFixture("firmware.zef"), 16017);
    // The fixture with its filler has 17 lines, so removing the CRs takes 17 bytes from 16,017 and
    // leaves exactly the smallest size allowed.
    std::erase(lf, '\r');
    ASSERT_EQ(lf.size(), 16000u);
    CFirmwareLoader other;
    ASSERT_EQ(other.LoadFirmwareFile(Write(lf, "lf.zef")), 1);
    // The line numbers and values must be the same as with CR LF ends.
    EXPECT_EQ(other.File().CodeSection()->line, 12u);
    EXPECT_EQ(other.File().PcLoaderSpeed(), 115200);
    EXPECT_EQ(other.File().PrgHeaderAddress(), 0x10100u);
    Bytes code(4, 0);
    EXPECT_EQ(other.ReadImage(*other.File().CodeSection(), code, 0x100), 1);
    EXPECT_EQ(code, (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));

    // '!' lines count as description only at the start of the file.
    CFirmwareFile late;
    // SetImage takes a text of 100 bytes: the minimum of 16,000 is a rule of LoadFirmwareFile, not
    // of the image.
    ASSERT_TRUE(late.SetImage(Padded(Lines({"# first", "!late"}), 100, 10)));
    EXPECT_TRUE(late.DescriptionLines().empty());
}

TEST_F(FirmwareFileTest, KeyValuesAndTheirDefaults)
{
    // Missing or unusable values fall back to 38400 and 0x10000. The loader's variant comes from
    // the letters before the last dot of its title: "oka" gives 1, "foka" gives 2. OkaSpeed
    // follows Speed when it is missing, except that variant 2 then gets 250000; an OkaSpeed that
    // is present but unreadable follows Speed even there. In this table the fast card goes with
    // variant 2 and a Speed of 38400.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int32_t speed;
        int32_t okaSpeed;
        uint32_t prgHeader;
        int variant;
        bool fastCard;
    } const cases[] = {
        {"nothing given", {"-OKA-CODE \"ldr.mot\""}, 38400, 38400, 0x10000, 0, false},
        {"no loader at all", {}, 38400, 38400, 0x10000, 0, false},
        {"filled values", {"-PCLOADER Speed \t\"115200\"", "-FIRMWARE PrgHeader \"1F000\""}, 115200, 115200,
         0x1F000, 0, false},
        {"not numbers", {"-PCLOADER Speed fast", "-FIRMWARE PrgHeader zz"}, 38400, 38400, 0x10000, 0, false},
        {"zero and too big", {"-PCLOADER Speed 0", "-PCLOADER OkaSpeed 99999999999"}, 38400, 38400, 0x10000, 0,
         false},
        {"first line counts", {"-PCLOADER Speed 57600", "-PCLOADER Speed 9600"}, 57600, 57600, 0x10000, 0, false},
        {"hex with prefix", {"-FIRMWARE PrgHeader 0x20000"}, 38400, 38400, 0x20000, 0, false},
        {"header past 24 bits", {"-FIRMWARE PrgHeader 1000000"}, 38400, 38400, 0x10000, 0, false},
        {"first loader", {"-OKA-CODE \"ldr_oka.s19\""}, 38400, 38400, 0x10000, 1, false},
        {"second loader", {"-OKA-CODE \"ldr_foka.mot\""}, 38400, 250000, 0x10000, 2, true},
        {"second loader, faster card", {"-PCLOADER Speed 115200", "-OKA-CODE ldr_foka.mot"}, 115200, 250000,
         0x10000, 2, false},
        {"second loader with its rate", {"-PCLOADER OkaSpeed 57600", "-OKA-CODE \"foka.mot\""}, 38400, 57600,
         0x10000, 2, true},
        {"second loader, unreadable rate", {"-PCLOADER Speed 19200", "-PCLOADER OkaSpeed x", "-OKA-CODE foka.mot"},
         19200, 19200, 0x10000, 2, false},
        {"last dot counts", {"-OKA-CODE \"a.foka.b\""}, 38400, 250000, 0x10000, 2, true},
        {"no dot", {"-OKA-CODE \"ldr_foka\""}, 38400, 38400, 0x10000, 0, false},
        {"other case", {"-OKA-CODE \"LDR_FOKA.MOT\""}, 38400, 38400, 0x10000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFirmwareFile file;
        // A new file object for each row, filled directly, so no value can stay from the row
        // before and no file on disk is needed.
        ASSERT_TRUE(file.SetImage(Padded(Lines(c.lines), 200, 10)));
        EXPECT_EQ(file.PcLoaderSpeed(), c.speed);
        EXPECT_EQ(file.PcLoaderOkaSpeed(), c.okaSpeed);
        EXPECT_EQ(file.PrgHeaderAddress(), c.prgHeader);
        EXPECT_EQ(file.LoaderVariant(), c.variant);
        EXPECT_EQ(file.UsesFastSerialCard(), c.fastCard);
    }
}

// --- Image queries ------------------------------------------------------------------------------

TEST_F(FirmwareFileTest, ImageRangeRoundsUpByClass)
{
    // The highest address is rounded up to the end of its block: 0x0FFF12 gives 0x0FFFFF. From
    // 0x100000 on the flash classes round to 64 KB, so 0x100123 gives 0x10FFFF, while the class
    // for all memory gives 0x1001FF. The lowest address is never rounded. Without any data record
    // the start values remain: 0xFFFFFFFF, and 0 rounded up to 0xFF.
    struct Case {
        const char* what;
        std::vector<std::string> records;
        int imageClass;
        uint32_t lowest;
        uint32_t highest;
    } const cases[] = {
        {"256-byte block", {Record(2, 0x0FFF10, {1, 2, 3})}, kImageClassFlash, 0x0FFF10, 0x0FFFFF},
        {"256-byte block, all", {Record(2, 0x0FFF10, {1, 2, 3})}, kImageClassAll, 0x0FFF10, 0x0FFFFF},
        {"256-byte block, CPU flash", {Record(2, 0x0FFF10, {1, 2, 3})}, kImageClassCpuFlash, 0x0FFF10, 0x0FFFFF},
        {"64 KB block", {Record(2, 0x100120, {1, 2, 3, 4})}, kImageClassFlash, 0x100120, 0x10FFFF},
        {"64 KB block, CPU flash", {Record(2, 0x100120, {1, 2, 3, 4})}, kImageClassCpuFlash, 0x100120, 0x10FFFF},
        {"no 64 KB rounding for all", {Record(2, 0x100120, {1, 2, 3, 4})}, kImageClassAll, 0x100120, 0x1001FF},
        {"RAM records do not count", {Record(2, 0x100, {1}), Record(2, 0x400000, {1})}, kImageClassFlash, 0x100,
         0x1FF},
        {"NVRAM records do not count", {Record(2, 0x100, {1}), Record(2, 0x580000, {1})}, kImageClassFlash, 0x100,
         0x1FF},
        {"but do for all", {Record(2, 0x100, {1}), Record(2, 0x400000, {1})}, kImageClassAll, 0x100, 0x4000FF},
        {"only CPU flash", {Record(2, 0x1000, {1}), Record(2, 0x300000, {1})}, kImageClassCpuFlash, 0x1000, 0x10FF},
        {"the highest last address wins", {Record(1, 0x2000, {1, 2}), Record(1, 0x0100, {1})}, kImageClassAll,
         0x0100, 0x20FF},
        {"S9 passed over", {Record(2, 0x100, {1}), "S9030000FC", Record(2, 0x2000, {1})}, kImageClassAll, 0x100,
         0x20FF},
        {"a record ending at 0 counts", {Record(1, 0x0000, {1})}, kImageClassFlash, 0, 0xFF},
        {"no data records", {Record(9, 0, {})}, kImageClassAll, 0xFFFFFFFF, 0xFF},
    };
    // The classes depend on this map. With these limits 0x300000 lies outside the CPU flash and
    // 0x580000 inside the NVRAM, as the rows need.
    loader.Map().cpuFlashStart = 0;
    loader.Map().cpuFlashEnd = 0x1FFFFF;
    loader.Map().nvramStart = 0x580000;
    loader.Map().nvramEnd = 0x58FFFF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loader line makes each file valid, so the rows can use code addresses far below
        // 0x600000.
        std::vector<std::string> lines = {"-OKA-CODE \"l.mot\"", "-CODE \"T\""};
        lines.insert(lines.end(), c.records.begin(), c.records.end());
        ASSERT_EQ(LoadText(Lines(lines)), 1);
        uint32_t lowest = 0;
        uint32_t highest = 0;
        // The result is 1 even for the row without data, so a caller has to notice a lowest
        // address above the highest.
        EXPECT_EQ(loader.GetImageRange(Code(), lowest, highest, c.imageClass), 1);
        EXPECT_EQ(lowest, c.lowest);
        EXPECT_EQ(highest, c.highest);
        loader.UnloadFile();
    }
}

TEST_F(FirmwareFileTest, WholeImageScanStopsAtAMalformedRecord)
{
    // Records at the very start of the file belong to no section and are not checked on loading.
    ASSERT_EQ(LoadText(Lines({Record(1, 0x0100, {1}), "S1040200AAFF", Record(1, 0x3000, {1}), "-OKA-CODE \"l.mot\"",
                              "-CODE \"T\"", Record(1, 0x0100, {1})})),
              1);
    // The range query keeps what it had found before the damaged record: 0x0100 rounded up to
    // 0x01FF, without the record at 0x3000 behind it. Reading the same stretch fails, since
    // missing bytes there would go unnoticed. The code section has no damage and can still be
    // read.
    uint32_t lowest = 0;
    uint32_t highest = 0;
    EXPECT_EQ(loader.GetImageRange(ImageSection::WholeImage(), lowest, highest, kImageClassAll), 1);
    EXPECT_EQ(lowest, 0x0100u);
    EXPECT_EQ(highest, 0x01FFu);
    Bytes buffer(4, 0);
    EXPECT_EQ(loader.ReadImage(ImageSection::WholeImage(), buffer, 0x100), 0);
    EXPECT_EQ(loader.ReadImage(Code(), buffer, 0x100), 1);
}

TEST_F(FirmwareFileTest, ReadImageCopiesOnlyTheSectionsBytesOfTheRange)
{
    ASSERT_EQ(LoadFixture(), 1);
    // The read starts two bytes before the record at 0x100 and ends two behind it. Bytes that the
    // section does not hold keep the value the buffer had, so a caller must fill it beforehand.
    Bytes buffer(8, 0x00);
    EXPECT_EQ(loader.ReadImage(Code(), buffer, 0x00FE), 1);
    EXPECT_EQ(buffer, (Bytes{0x00, 0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x00}));

    Bytes tail(4, 0x00);
    // The record begins before this address, so only its last two bytes, 03 and 04, are copied.
    EXPECT_EQ(loader.ReadImage(Code(), tail, 0x0FFF10), 1);
    EXPECT_EQ(tail, (Bytes{0x03, 0x04, 0x00, 0x00}));

    // The loader section ends at "# CODE": the code's bytes are not part of it.
    Bytes loaderBytes(12, 0x00);
    EXPECT_EQ(loader.ReadImage(Loader(), loaderBytes, 0x405678), 1);
    EXPECT_EQ(loaderBytes, (Bytes{0x4E, 0x71, 0x4E, 0x71, 0x60, 0xFE, 0x00, 0x01, 0x12, 0x34, 0x56, 0x78}));
    // A range without any data is no failure: the result is 1 and the buffer is unchanged.
    // HasImageData is the call that tells the difference.
    Bytes none(4, 0x00);
    EXPECT_EQ(loader.ReadImage(Loader(), none, 0x0100), 1);
    EXPECT_EQ(none, Bytes(4, 0x00));

    EXPECT_EQ(loader.ReadImage(Code(), {}, 0x100), 0);
    // One byte above the limit is refused, and the limit itself is accepted below.
    Bytes huge(CFirmwareFile::kMaxReadCount + 1);
    EXPECT_EQ(loader.ReadImage(Code(), huge, 0), 0);
    Bytes largest(CFirmwareFile::kMaxReadCount, 0x00);
    EXPECT_EQ(loader.ReadImage(Code(), largest, 0), 1);
    // The read began at address 0, so the index is the address itself.
    EXPECT_EQ(largest[0x600001], 0x5A);
}

TEST_F(FirmwareFileTest, HasImageData)
{
    ASSERT_EQ(LoadFixture(), 1);
    // The second value is a count, not an end. From 0x00FF one byte misses the data at 0x100 and
    // two reach it. From 0x0104 a count of 0x0FFE0A ends at 0x0FFF0D, one before the next record,
    // and one more byte meets it. A count of 0 and a range that runs past 32 bits give 0.
    struct Case {
        uint32_t start;
        uint32_t count;
        int result;
    } const cases[] = {
        {0x00FF, 1, 0}, {0x00FF, 2, 1}, {0x0103, 1, 1}, {0x0104, 0x0FFE0A, 0},
        {0x0104, 0x0FFE0B, 1}, {0x0FFF12, 0x100, 0}, {0x0100, 0, 0}, {0xFFFFFF00, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loader.HasImageData(Code(), c.start, c.count), c.result) << std::hex << c.start << " " << c.count;
    // 0x405683 is the last of the loader's twelve bytes, 0x405678 + 11.
    EXPECT_EQ(loader.HasImageData(Loader(), 0x405683, 1), 1);
}

TEST_F(FirmwareFileTest, FileRangeCrc)
{
    ASSERT_EQ(LoadFixture(), 1);
    CProgressLogDlg dlg;
    // DE AD BE EF FF FF FF FF: CRC-16/MODBUS 0x4C7F, bytes exchanged.
    dlg.Create();
    // Both ends are included, which makes eight bytes. The file has only the first four, and the
    // rest count as 0xFF, like erased flash.
    EXPECT_EQ(loader.FileRangeCrc(&dlg, Code(), 0, 0x100, 0x107), 0x7F4C);
    EXPECT_EQ(loader.FileRangeCrc(&dlg, Code(), 0, 0x107, 0x100), 0);
    // The third argument is taken off the addresses before the file is read: 0x400100 - 0x400000 =
    // 0x100, so the CRC is the same as above.
    EXPECT_EQ(loader.FileRangeCrc(&dlg, Code(), 0x400000, 0x400100, 0x400107), 0x7F4C);
    EXPECT_EQ(loader.FileRangeCrc(&dlg, Code(), 0, 0, 0x1000000), 0);
    // Log entries begin with a prefix that ends in " - ", so only the end of each is compared.
    // Adding the bool counts the matches.
    const auto logged = [&](const QString& text) {
        int times = 0;
        for (const auto& entry : dlg.State()->LogLines(0))
            times += entry.text.endsWith(" - " + text);
        return times;
    };
    // Twice, for the two ranges that could be read. The two failed calls return 0, which could
    // also be a real CRC, so their messages are what tells the failure.
    EXPECT_EQ(logged("  CRC(file) = 0x7F4C"), 2);
    EXPECT_EQ(logged("CRC address error 000107...000100"), 1);
    EXPECT_EQ(logged("Could not read 000000...1000000 from file!"), 1);
}

// --- Writing files ------------------------------------------------------------------------------

TEST_F(FirmwareFileTest, BackupLayoutAndRoundTrip)
{
    ASSERT_EQ(LoadFixture(), 1);
    Bytes twenty(20);
    for (std::size_t i = 0; i < twenty.size(); ++i)
        twenty[i] = static_cast<uint8_t>(i);
    const QString small = temp.File("small.sdb");
    // The data comes from the caller, and the loader section is copied from the file now loaded,
    // which is why the fixture has to be loaded first.
    ASSERT_TRUE(loader.File().SaveImageFile(small, "DATABASE BACKUP", 0x8000, twenty));
    QFile written(small);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), ReadFixture("backup.sdb"));

    // A backup of 32 KB from 0x8000 loads as a firmware-format file of its own.
    Bytes database(0x8000);
    // i * 7 alone repeats every 256 bytes. Adding the number of the page makes neighbouring pages
    // differ, so a record read back to the wrong page would be noticed.
    for (std::size_t i = 0; i < database.size(); ++i)
        database[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    const QString backup = temp.File("db.sdb");
    ASSERT_TRUE(loader.File().SaveImageFile(backup, "DATABASE BACKUP", 0x8000, database));

    CFirmwareLoader reloaded;
    // The data ends at 0xFFFF, far below 0x600000, so the backup is valid only because the loader
    // section was written with it.
    ASSERT_EQ(reloaded.LoadFirmwareFile(backup), 1);
    const ImageSection code = *reloaded.File().CodeSection();
    Bytes back(database.size(), 0);
    EXPECT_EQ(reloaded.ReadImage(code, back, 0x8000), 1);
    EXPECT_EQ(back, database);
    uint32_t lowest = 0;
    uint32_t highest = 0;
    EXPECT_EQ(reloaded.GetImageRange(code, lowest, highest, kImageClassFlash), 1);
    EXPECT_EQ(lowest, 0x8000u);
    EXPECT_EQ(highest, 0xFFFFu);
    EXPECT_EQ(reloaded.File().LoaderTitle(), loader.File().LoaderTitle());
    EXPECT_EQ(reloaded.File().LoaderVariant(), 2);
    // The loader code is read from both files at the same address and compared, which shows that
    // it was copied complete and not just its title.
    Bytes loaderBytes(12, 0), original(12, 0);
    EXPECT_EQ(reloaded.ReadImage(*reloaded.File().LoaderSection(), loaderBytes, 0x405678), 1);
    EXPECT_EQ(loader.ReadImage(Loader(), original, 0x405678), 1);
    EXPECT_EQ(loaderBytes, original);
    const auto title = reloaded.FindLine(std::nullopt, "-CODE ", false);
    ASSERT_TRUE(title);
    EXPECT_EQ(reloaded.File().TextAt(*title), "\"DATABASE BACKUP\"");
}

TEST_F(FirmwareFileTest, AFailedSaveKeepsTheOldFile)
{
    const QString path = Write("old contents", "keep.sdb");
    const Bytes data(16, 0x55);
    // Reads the file again at each call, so it sees what is on disk after the latest attempt.
    const auto unchanged = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "old contents";
    };

    // No loader section to write.
    CFirmwareFile codeOnly;
    // The object is filled directly and has only a code section, so there is no loader to copy
    // into a backup.
    ASSERT_TRUE(codeOnly.SetImage(Padded(Lines({"-CODE \"T\"", Record(2, 0x600000, {1})}), 100, 10)));
    EXPECT_FALSE(codeOnly.SaveImageFile(path, "DATABASE BACKUP", 0x8000, data));
    EXPECT_TRUE(unchanged());

    ASSERT_EQ(LoadFixture(), 1);
    // 16 bytes from 0xFFFFF8 would end at 0x1000007, past the last 24-bit address. By then the
    // save may have begun, and the old file must still be whole.
    EXPECT_FALSE(loader.File().SaveImageFile(path, "DATABASE BACKUP", 0xFFFFF8, data));
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(loader.File().SaveImageFile(path, "DATABASE BACKUP", 0x8000, {}));
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(loader.File().SaveImageFile(temp.File("no/such/folder.sdb"), "DATABASE BACKUP", 0x8000, data));
    // Only f.zef, written by LoadFixture, and keep.sdb may be there. Hidden files are counted too,
    // so a temporary file left by a failed save would be found.
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(FirmwareFileTest, UnloadForgetsEverything)
{
    ASSERT_EQ(LoadFixture(), 1);
    loader.UnloadFile();
    EXPECT_FALSE(loader.File().IsLoaded());
    EXPECT_FALSE(loader.File().LoaderSection());
    // The search for a key must fail as well, not only the section queries, since it works on the
    // text itself.
    EXPECT_FALSE(loader.FindLine(std::nullopt, "-CODE ", false));
    uint32_t lowest = 0;
    uint32_t highest = 0;
    EXPECT_EQ(loader.GetImageRange(ImageSection::WholeImage(), lowest, highest, kImageClassAll), 0);
    // The range covers the whole 24-bit address space, so any record left over would be found.
    EXPECT_EQ(loader.HasImageData(ImageSection::WholeImage(), 0, 0x1000000), 0);
    // The buffer is open and could be written to, so the refusal can only come from the missing
    // loader section.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(loader.WriteLoaderSection(&out), 0);
}

} // namespace
