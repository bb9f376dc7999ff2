// The font converter's device font files, drawn with a fixed font file (DejaVu Sans Mono from
// fonts-dejavu-core, loaded into the application) so that the glyph bytes are the same on every
// machine. Blocks are read back by the format's rules: the size field, the offset table counted
// from byte 88, and records of a width byte and width × bytes-per-column bytes.

#include "loader/FontConverterDlg.h"

#include "FakeHost.h"
#include "TestFont.h"
#include "TempFolder.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Dlg = CFontConverterDlg;

// One parsed block. An empty `error` means the block followed the format; otherwise the fields
// hold only what was read before the fault was found. `offsets` has an entry for each code of the
// range, while `glyphs` has only the codes with a record.
struct Block {
    uint32_t size = 0;
    int widest = 0, height = 0, bytesPerColumn = 0;
    std::string face;
    uint32_t first = 0, last = 0;
    std::vector<uint32_t> offsets;
    std::map<uint32_t, std::pair<int, QByteArray>> glyphs;  // code: width, bytes
    std::string error;  // why the block does not follow the format
};

// One block at `at`, read by the format's rules; the records must follow each other without gaps.
Block ReadBlock(const QByteArray& b, qsizetype at)
{
    Block block;
    // The length is tested first, so the later header reads stay within the data. The cast matters
    // where char is signed: there 0xFF would compare as -1.
    if (b.size() < at + 88 || b.mid(at, 8) != "RIVIZIVI" || static_cast<uint8_t>(b[at + 15]) != 0xFF) {
        block.error = "no block header";
        return block;
    }
    block.size = Be32(b, at + 8);
    block.widest = static_cast<uint8_t>(b[at + 12]);
    block.height = static_cast<uint8_t>(b[at + 13]);
    block.bytesPerColumn = static_cast<uint8_t>(b[at + 14]);
    block.face = b.mid(at + 16, 64).constData();
    block.first = Be32(b, at + 80);
    block.last = Be32(b, at + 84);
    // The range includes both ends: 0x41 to 0x43 is three characters.
    const uint32_t n = block.last - block.first + 1;
    // Offsets count from byte 88, where the table itself begins, so the first record follows its
    // four-byte entries: at 12 for three characters.
    uint32_t next = 4 * n;
    for (uint32_t i = 0; i < n; ++i) {
        block.offsets.push_back(Be32(b, at + 88 + 4 * i));
        const uint32_t offset = block.offsets.back();
        // 0 marks a character without a record. It cannot be a real offset, because the table lies
        // there.
        if (offset == 0)
            continue;
        // `next` is the end of the previous record, so this catches gaps, overlaps and records out
        // of order.
        if (offset != next) {
            block.error = "record out of place";
            return block;
        }
        const int width = static_cast<uint8_t>(b[at + 88 + offset]);
        const QByteArray bytes = b.mid(at + 88 + offset + 1, width * block.bytesPerColumn);
        block.glyphs[block.first + i] = {width, bytes};
        // One width byte plus the bitmap: a width of 7 with 2 bytes per column takes 15 bytes.
        next += 1 + static_cast<uint32_t>(width * block.bytesPerColumn);
    }
    // The size field counts the header, the table and the records, so it must equal the end of the
    // last record.
    if (block.size != 88 + next)
        block.error = "size field " + std::to_string(block.size) + ", records end at " + std::to_string(88 + next);
    return block;
}

// Reads to the end of the bytes, so stray data behind the last block shows up as a block with an
// error. A broken block is kept as the last entry; a size of 0 also stops the walk, as it could
// not advance.
std::vector<Block> ReadBlocks(const QByteArray& bytes)
{
    std::vector<Block> blocks;
    for (qsizetype at = 0; at < bytes.size();) {
        blocks.push_back(ReadBlock(bytes, at));
        if (!blocks.back().error.empty() || blocks.back().size == 0)
            break;
        at += blocks.back().size;
    }
    return blocks;
}

// A file that cannot be opened reads as empty, so a caller that compares contents should check for
// that first.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FontFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(TestFamily().isEmpty()) << "cannot load " << kTestFontFile.toStdString();
        IHost::SetCurrent(&host);
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        platform::CProfile::SetCurrent(profile.get());
    }
    void TearDown() override { platform::CProfile::SetCurrent(nullptr); }

    // Writes one block to a scratch file and returns its bytes. Truncate removes what an earlier
    // call left. If the file cannot be opened, `result` keeps the caller's value.
    QByteArray Write(const QFont& font, uint32_t first, uint32_t last, int* result = nullptr)
    {
        QFile file(temp.File("block.zff"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        const int written = dlg.WriteFontFile(file, font, first, last);
        if (result != nullptr)
            *result = written;
        // Closing flushes the buffered bytes before the file is read again by name.
        file.close();
        return Contents(file.fileName());
    }
    QFont Font(int height) const { return Dlg::MakeFont(TestFamily(), height, 400); }

    TempFolder temp;
    ScopedFakeHost host;
    std::unique_ptr<platform::CProfile> profile;
    Dlg dlg{temp.File("Fonts")};
};

TEST_F(FontFile, BlocksAtTheEdgesOfTheRange)
{
    struct Case {
        const char* what;
        int height;
        uint32_t first, last;
        size_t glyphs;  // records in the block
    };
    // A range without glyphs still gives a valid block: five characters make a table of 20 zero
    // bytes and a size of 108. At 300 pixels the glyphs are likewise left out.
    const std::vector<Case> cases = {
        {"a range the font lacks", 14, 0x0E01, 0x0E05, 0},
        {"one character", 14, 0x0041, 0x0041, 1},
        {"glyphs larger than the area", 300, 0x0041, 0x0043, 0},
        {"digits", 14, 0x0030, 0x0039, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int result = 0;
        const QByteArray bytes = Write(Font(c.height), c.first, c.last, &result);
        EXPECT_EQ(result, 1);
        const Block block = ReadBlock(bytes, 0);
        ASSERT_EQ(block.error, "");
        EXPECT_EQ(bytes.size(), static_cast<qsizetype>(block.size));
        EXPECT_EQ(block.first, c.first);
        EXPECT_EQ(block.last, c.last);
        EXPECT_EQ(block.offsets.size(), c.last - c.first + 1);
        EXPECT_EQ(block.glyphs.size(), c.glyphs);
        EXPECT_EQ(block.face, TestFamily().toStdString());
        // The height field is a single byte, so the 300-pixel case is not compared.
        if (c.height < 256) {
            EXPECT_EQ(block.height, Dlg::CellHeight(Font(c.height)));
            // Rounds up to whole bytes: a cell of 17 rows needs (17 + 7) / 8 = 3 bytes per column.
            EXPECT_EQ(block.bytesPerColumn, (block.height + 7) / 8);
        }
        // The header's widest value covers only characters with a record, and is 0 when there are
        // none.
        int widest = 0;
        for (const auto& [code, glyph] : block.glyphs)
            widest = std::max(widest, glyph.first);
        EXPECT_EQ(block.widest, widest);
    }

    // One character: its record right behind the one-entry table.
    const Block one = ReadBlock(Write(Font(14), 0x41, 0x41), 0);
    ASSERT_EQ(one.offsets, std::vector<uint32_t>{4});
    const int width = one.glyphs.at(0x41).first;
    // The stored width is the advance, which includes the space beside the glyph, and not the
    // inked width.
    EXPECT_EQ(width, QFontMetrics(Font(14)).horizontalAdvance(QChar(0x41)));
    EXPECT_EQ(one.size, static_cast<uint32_t>(88 + 4 + 1 + width * one.bytesPerColumn));
}

TEST_F(FontFile, ARefusedRangeWritesNothing)
{
    // A range that ends before it starts, and one of 60001 characters, since both ends count.
    for (const auto& [first, last] : std::vector<std::pair<uint32_t, uint32_t>>{{0x42, 0x41}, {0x20, 0x20 + 60000}}) {
        SCOPED_TRACE(last);
        // Starts at the opposite of the expected value, so the 0 must come from the call.
        int result = 1;
        EXPECT_TRUE(Write(Font(14), first, last, &result).isEmpty());
        EXPECT_EQ(result, 0);
    }
    int result = 0;
    // Exactly 60000 characters, the longest range accepted.
    EXPECT_FALSE(Write(Font(14), 0x20, 0x20 + 59999, &result).isEmpty());
    EXPECT_EQ(result, 1);
}

TEST_F(FontFile, BitZeroIsTheTopPixelOfEachBand)
{
    const Block block = ReadBlock(Write(Font(16), 0x00AF, 0x00AF), 0);  // the macron, a bar at the top
    const Block low = ReadBlock(Write(Font(16), 0x005F, 0x005F), 0);    // the low line, at the bottom
    ASSERT_EQ(block.glyphs.size(), 1u);
    ASSERT_EQ(low.glyphs.size(), 1u);
    const auto& [width, bytes] = block.glyphs.begin()->second;
    // With a single band the first and the last would be the same, and the checks below would
    // contradict each other.
    ASSERT_GE(block.bytesPerColumn, 2);
    // The bar lies in the top rows: the first band's low bits, nothing in the last band.
    const uint8_t middle = static_cast<uint8_t>(bytes[width / 2]);
    EXPECT_NE(middle, 0);
    // The expression keeps only the lowest set bit, which is the topmost inked row: 0x0C gives
    // 0x04. A value below 0x10 places it in the first four rows.
    EXPECT_LT(middle & -middle, 0x10);
    // A glyph is stored band by band, `width` bytes each, so this slice is the last band; as many
    // zeros as columns means it is blank.
    EXPECT_EQ(bytes.mid(width * (block.bytesPerColumn - 1)).count('\0'), width);
    // The low line lies in the lowest rows: nothing in the first band.
    const auto& [lowWidth, lowBytes] = low.glyphs.begin()->second;
    EXPECT_EQ(lowBytes.left(lowWidth).count('\0'), lowWidth);
    // Fewer zeros than columns: at least one column has ink in the last band.
    EXPECT_NE(lowBytes.mid(lowWidth * (low.bytesPerColumn - 1)).count('\0'), lowWidth);
}

TEST_F(FontFile, ASmallRangeGivesTheGoldenBlock)
{
    const QByteArray golden = Contents(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/dejavu-mono-12-0041-0043.zff"));
    // Without this, a missing reference file would be compared as empty bytes.
    ASSERT_FALSE(golden.isEmpty());
    // Hex text keeps a mismatch readable in the test output.
    EXPECT_EQ(Write(Font(12), 0x41, 0x43).toHex().toStdString(), golden.toHex().toStdString());
}

TEST_F(FontFile, ALongFaceNameIsCutAtACharacterBoundary)
{
    const QString name(40, QChar(0x00C4));  // 80 bytes in UTF-8
    const QByteArray bytes = Write(Dlg::MakeFont(name, 14, 400), 0x41, 0x41);
    ASSERT_GE(bytes.size(), 88);
    // The field at byte 16 has 64 bytes. 32 of these characters would fill it without a closing
    // zero, so 31 are kept: 62 bytes, followed by the two zeros checked below. No half character
    // remains.
    EXPECT_EQ(bytes.mid(16, 62), QString(31, QChar(0x00C4)).toUtf8());
    EXPECT_EQ(bytes.mid(78, 2), QByteArray(2, '\0'));
}

TEST_F(FontFile, FileNamesTellFaceCellHeightAndRange)
{
    const QFont font = Font(14);
    const QString cell = QString::number(Dlg::CellHeight(font));
    // The range is written as upper-case hex with at least four digits. A prefix, as in the next
    // check, goes directly before the face name.
    EXPECT_EQ(dlg.MakeFontFileName({}, font, 0x41, 0x3FF),
              temp.File("Fonts/") + TestFamily() + "_" + cell + "_0041_03FF.zff");
    EXPECT_EQ(dlg.MakeFontFileName("x", font, 0, 0xFFFF), temp.File("Fonts/x") + TestFamily() + "_" + cell + "_0000_FFFF.zff");
    EXPECT_EQ(dlg.MakeDefaultFontFileName("Korean", font), temp.File("Fonts/Korean-") + cell + ".zff");
    // Without a name there is no default file, and the result is an empty string.
    EXPECT_EQ(dlg.MakeDefaultFontFileName({}, font), QString());
    // A face name is one file name component.
    EXPECT_EQ(dlg.MakeFontFileName({}, Dlg::MakeFont("a/b\\c", 14, 400), 1, 2).section('/', -1).left(6), "a_b_c_");
}

TEST_F(FontFile, AppendingAddsABlockBehindTheFirst)
{
    const QFont font = Font(14);
    ASSERT_EQ(dlg.OpenFontFile(font, "Two", false, 0x41, 0x42), 1);
    const QString path = dlg.MakeDefaultFontFileName("Two", font);
    // Kept from before the append, so that the first block can be compared byte for byte
    // afterwards.
    const QByteArray first = Contents(path);
    // The third argument chooses between appending (true) and creating the file anew (false).
    ASSERT_EQ(dlg.OpenFontFile(font, "Two", true, 0x30, 0x31), 1);
    const QByteArray both = Contents(path);
    EXPECT_TRUE(both.startsWith(first));
    const std::vector<Block> blocks = ReadBlocks(both);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].error, "");
    EXPECT_EQ(blocks[1].first, 0x30u);
    // The two sizes add up to the file's length, so nothing lies between or behind the blocks.
    EXPECT_EQ(first.size() + static_cast<qsizetype>(blocks[1].size), both.size());
    // Created anew, the file has the one block again.
    ASSERT_EQ(dlg.OpenFontFile(font, "Two", false, 0x41, 0x42), 1);
    EXPECT_EQ(Contents(path), first);
}

TEST_F(FontFile, AFileThatCannotBeWrittenIsNamed)
{
    const QFont font = Font(14);
    const QString path = dlg.MakeDefaultFontFileName("Korean", font);
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
    EXPECT_EQ(dlg.OpenFontFile(font, "Korean", false, 0x41, 0x42), 0);
    const std::vector<FakeHost::Message> shown = host.Messages();
    ASSERT_EQ(shown.size(), 1u);
    // The message shows the path with the platform's separators, so the expected path is converted
    // in the same way.
    EXPECT_NE(shown[0].text.find(QDir::toNativeSeparators(path).toStdString()), std::string::npos) << shown[0].text;
}

} // namespace
