// Language packets: the translation text file read into the record with its checks, the packet
// image's layout, and the packet file against a golden file, the firmware-file reader and srecord.

#include "FakeHost.h"
#include "TempFolder.h"

#include "loader/FirmwareLoader.h"
#include "loader/LanguagePacketData.h"
#include "loader/LanguagePacketImage.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

std::string Contents(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// The bytes are read high byte first. Each is widened to uint32_t before its shift, because a
// promoted int would take a first byte of 0x80 or more into its sign bit.
uint32_t Get32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint32_t Get16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

// Takes exactly length characters from a fixed-size field, so the comparison relies on the stored
// length and not on a closing zero byte. A wrong length therefore fails the test even where the
// characters are right.
std::string Text(const auto& field, uint16_t length) { return std::string(field.data(), length); }

// Shared ground for the reader tests. Write makes a text file in the temporary folder, the loader
// reads it into the record, and the fake host collects the message boxes raised meanwhile. Within
// a test the same file name and the same record are used again and again, so each read has to
// replace what the one before it left.
class LanguageTextFile : public ::testing::Test {
protected:
    // The lines behind a heading, padded with comment lines to the smallest file the reader takes.
    QString Write(const std::vector<std::string>& lines, std::size_t size = 16000)
    {
        std::string text = "Name\tGroup\tEnglish label\tLabel\tUnit\tEnglish\tTranslated\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        // Stops with between 4 and 14 bytes to go, which the closing line can always fill. The
        // lines passed in must leave at least 3 bytes of size, since the length worked out for
        // that closing line is unsigned and would wrap.
        while (text.size() + 14 < size)
            text += "# padding\r\n";
        // Brings the file to exactly size bytes. With 10 bytes to go it is '#', 7 dots and the
        // line end: 1 + 7 + 2 = 10. The size limit tests depend on this being exact to the byte.
        text += '#' + std::string(size - text.size() - 3, '.') + "\r\n";
        const QString path = temp.File("t.txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    TempFolder temp;
    ScopedFakeHost host;
    CFirmwareLoader loader;
    LanguagePacketData record;
};

TEST_F(LanguageTextFile, ItemLinesGiveNameLabelAndDescriptionByTheirFlags)
{
    // The fields count from the one with the prefix: name, group, English label, label, unit,
    // English description, description. With translatedOnly a text equal to its English is left
    // out, and an item losing both its texts is not stored. Without utf8, ä becomes { and ö
    // becomes |, one byte each.
    struct Case {
        const char* what;
        std::string line;
        bool utf8, translatedOnly;
        int items;
        std::string name, label, description;
    } const cases[] = {
        {"plain", "dbItem_Lang\tSys\tLanguage\tKieli\t\tMenu language\tValikon kieli", true, false, 1, "Lang",
         "Kieli", "Valikon kieli"},
        {"second prefix", "_dbItem_Out\tO\tOutput\tLähtö\t\tOutput relay\tLähtörele", true, false, 1, "Out",
         "Lähtö", "Lähtörele"},
        {"name field later", "note\tdbItem_X\tG\tLabel\tNimi\t\tDescr\tKuvaus", true, false, 1, "X", "Nimi", "Kuvaus"},
        {"equal taken without the flag", "dbItem_S\tG\tSerial\tSerial\t\tSerial no\tSerial no", true, false, 1, "S",
         "Serial", "Serial no"},
        {"equal description left out", "dbItem_S\tG\tSerial\tSarja\t\tSerial no\tSerial no", true, true, 1, "S",
         "Sarja", ""},
        {"equal label left out", "dbItem_S\tG\tSerial\tSerial\t\tSerial no\tSarjanumero", true, true, 1, "S", "",
         "Sarjanumero"},
        {"nothing translated", "dbItem_S\tG\tSerial\tSerial\t\tSerial no\tSerial no", true, true, 0, "", "", ""},
        {"8-bit set", "dbItem_Out\tO\tOutput\tLähtö\t\tOutput relay\tLähtörele", false, false, 1, "Out", "L{ht|",
         "L{ht|rele"},
        {"no name field", "Item_Out\tO\tOutput\tLähtö\t\tOutput relay\tLähtörele", true, false, 0, "", "", ""},
        {"empty name", "dbItem_\tO\tOutput\tLähtö\t\tOutput relay\tLähtörele", true, false, 0, "", "", ""},
        {"two fields", "dbItem_Output\tLähtörele", true, false, 0, "", "", ""},
        {"ten characters", "dbItem_A\tB", true, false, 0, "", "", ""},
        {"label field only", "dbItem_Ab\tG\tOn\tPäällä", true, false, 1, "Ab", "Päällä", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result can be compared with the item count only because no case holds more than one
        // item. It is 1 for success, not a count: the test with 7002 lines also expects 1.
        EXPECT_EQ(loader.ReadLanguageTextFile(Write({c.line}), record, c.utf8, c.translatedOnly), c.items);
        // The record still holds the previous case's item if the reader did not clear it, so the
        // cases expecting 0 also check the clearing. The assertion has to stop the test here,
        // before items[0] is used.
        ASSERT_EQ(record.Count(), static_cast<std::size_t>(c.items));
        if (c.items == 0)
            continue;
        const ParamTextRecord& item = record.items[0];
        EXPECT_EQ(Text(item.name, item.nameLength), c.name);
        EXPECT_EQ(Text(item.label, item.labelLength), c.label);
        EXPECT_EQ(Text(item.description, item.descriptionLength), c.description);
        EXPECT_EQ(item.unitLength, 0);
    }
}

TEST_F(LanguageTextFile, FilesOutsideTheSizeAndLineLimitsAreRefusedAndLeaveAnEmptyRecord)
{
    const std::string line = "dbItem_Lang\tSys\tLanguage\tKieli\t\tMenu language\tValikon kieli";
    // The accepted read comes first so that the record holds an item. Only then does the zero
    // count after the next read show that a refused file empties the record.
    ASSERT_EQ(loader.ReadLanguageTextFile(Write({line}, 16000), record, true, false), 1);
    // One byte less than the size just accepted, with the same item line, so only the size can
    // make the difference.
    EXPECT_EQ(loader.ReadLanguageTextFile(Write({line}, 15999), record, true, false), 0);
    EXPECT_EQ(record.Count(), 0u);
    EXPECT_EQ(loader.ReadLanguageTextFile(temp.File("missing.txt"), record, true, false), 0);

    // Nine lines, however long: the file is not one to take.
    std::string nine;
    // Each line is 59 + 2000 + 2 = 2061 bytes, 18549 for the nine. That is above the 16000 bytes
    // needed, which leaves the number of lines as the reason for the refusal.
    for (int i = 0; i < 9; ++i)
        nine += line + std::string(2000, ' ') + "\r\n";
    QFile short9(temp.File("nine.txt"));
    ASSERT_TRUE(short9.open(QIODevice::WriteOnly));
    short9.write(nine.data(), static_cast<qint64>(nine.size()));
    // Closing writes out what QFile still buffers. The loader opens the file by its name and could
    // otherwise find it short.
    short9.close();
    EXPECT_EQ(loader.ReadLanguageTextFile(short9.fileName(), record, true, false), 0);

    // Too large: refused by its size alone (the file is sparse, nothing of it is read).
    QFile huge(Write({line}));
    // The file is not open here; QFile resizes it by its name. The item line at its start is a
    // good one, so the zero result cannot come from the contents.
    ASSERT_TRUE(huge.resize(32000001));
    EXPECT_EQ(loader.ReadLanguageTextFile(huge.fileName(), record, true, false), 0);
    EXPECT_EQ(record.Count(), 0u);
}

TEST_F(LanguageTextFile, ItemsBeyondTheRecordAreCountedAndLongTextsCutAtACharacter)
{
    std::vector<std::string> lines;
    // Two more lines than the 7000 items the record takes, so N7000 and N7001 are the ones left
    // out.
    for (int i = 0; i < 7002; ++i)
        lines.push_back("dbItem_N" + std::to_string(i) + "\tG\tOn\tPäällä");
    // 219 bytes and a two-byte character: one byte too many for the description's field.
    lines[0] += "\t\tLong\t" + std::string(219, 'a') + "ä";
    // The name is 31 + 2 = 33 bytes. The whole ä has to go, not just its second byte, or the
    // stored name would end in half a character.
    lines[1] = "dbItem_" + std::string(31, 'n') + "ä\tG\tOn\tPäällä";
    // The lines take about 29 bytes each, some 203000 together, so the default size of 16000 would
    // be too small for Write's padding. The result stays 1 although items were left out and texts
    // cut; only the record's counters tell of that.
    ASSERT_EQ(loader.ReadLanguageTextFile(Write(lines, 400000), record, true, false), 1);
    EXPECT_EQ(record.Count(), 7000u);
    EXPECT_EQ(record.itemsLeftOut, 2u);
    EXPECT_EQ(record.textsCut, 2u);
    EXPECT_EQ(Text(record.items[0].description, record.items[0].descriptionLength), std::string(219, 'a'));
    EXPECT_EQ(Text(record.items[1].name, record.items[1].nameLength), std::string(31, 'n'));
    EXPECT_EQ(Text(record.items[6999].name, record.items[6999].nameLength), "N6999");
}

TEST(LanguageCheck, SuspiciousTranslationsShowTheirBoxAndAreKept)
{
    ScopedFakeHost host;
    const std::string forty(40, 'x');
    // Digits are compared as one run whatever stands between them: "1 ja 0" matches "10", while "0
    // ja 1" does not. The length limit is 40, counted in characters with utf8 and in bytes without
    // it, so 39 x and one ä pass in the first mode and make 41 in the second.
    struct Case {
        const char* what;
        std::string english, translated;
        bool utf8;
        std::vector<std::string> boxes;  // the first line of each box, in order
    } const cases[] = {
        {"alike", "Start of I> after 10 s", "I> käynnistys 10 s jälkeen", true, {}},
        {"one star more", "Value *", "Arvo **", true, {"DESCRIPTION"}},
        {"< for >", "I>", "I<", true, {"DESCRIPTION"}},
        {"digits 1 then 0", "Delay 10 ms", "Viive 1 ja 0 ms", true, {}},
        {"digits 0 then 1", "Delay 10 ms", "Viive 0 ja 1 ms", true, {"NUMBER MISMATCH IN DESCRIPTION!"}},
        {"40 characters of two bytes", "Long", std::string(40 * 1, 'x').replace(0, 1, "ä"), true, {}},
        {"41 characters", "Long", forty + "ä", true, {"TOO LONG DESCRIPTION!"}},
        {"40 characters, 41 bytes in the 8-bit set", "Long", forty.substr(1) + "ä", false,
         {"TOO LONG DESCRIPTION!"}},
        {"all three", "Stage 1 *", forty + "**2", true,
         {"DESCRIPTION", "NUMBER MISMATCH IN DESCRIPTION!", "TOO LONG DESCRIPTION!"}},
    };
    // The host keeps the messages of all the cases in one list. This is the number already
    // checked, so the difference in size gives the boxes of the current case alone.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is 1 with and without boxes, since a box only warns.
        EXPECT_EQ(CFirmwareLoader::CheckTranslation(c.english, c.translated, c.utf8), 1);
        const auto messages = host.Messages();
        // Must stop the test when the counts differ, because the loop below indexes the messages
        // by the number of expected boxes.
        ASSERT_EQ(messages.size() - seen, c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(messages[seen + i].text, c.boxes[i] + "\nENGLISH=" + c.english + "\nTRANSLATED=" + c.translated);
        seen = messages.size();
    }
}

TEST_F(LanguageTextFile, AFlaggedDescriptionIsStillTaken)
{
    // Two stars against one in the English raise a box during the read, and the read still
    // succeeds. This ties the check to the reader, where the test above calls it alone.
    ASSERT_EQ(loader.ReadLanguageTextFile(Write({"dbItem_V\tG\tValue\tArvo\t\tValue *\tArvo **"}), record, true, false),
              1);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(Text(record.items[0].description, record.items[0].descriptionLength), "Arvo **");
}

// --- The image --------------------------------------------------------------------------------

LanguagePacketData Packet(std::initializer_list<std::array<const char*, 4>> items)
{
    LanguagePacketData data;
    data.flashAddress = LanguagePacketData::kDefaultFlashAddress;
    data.SetLanguageName("Suomi");
    data.SetVersion("2.7");
    // The order here is name, description, label, unit. In the text file the label comes before
    // the description, so take care when copying a line from there into a test.
    for (const auto& [name, description, label, unit] : items)
        data.AddItem(name, description, label, unit, true);
    return data;
}

TEST(LanguagePacketImage, OneItemPacketLaysOutItsAreasAtTheirAddresses)
{
    // Names "Lang" and its zero byte: 5 bytes. T = ((A + 512 + 5 + 32) & ~15) - A = 0x220;
    // records from ((A + 0x220 + 4 + 32) & ~15) + 2 = A + 0x242.
    const CLanguagePacketImage image(Packet({{"Lang", "Valikon kieli", "Kieli", ""}}), {}, {2026, 12, 27, 9, 5});
    EXPECT_EQ(image.Address(), 0x1A0000u);
    EXPECT_EQ(image.TableOffset(), 0x220u);
    EXPECT_EQ(image.Names(), (Bytes{'L', 'a', 'n', 'g', 0}));
    // The name field is eight bytes, filled up with zeros after the text.
    EXPECT_EQ(image.LanguageName(), (Bytes{'S', 'u', 'o', 'm', 'i', 0, 0, 0}));
    ASSERT_EQ(image.Records().size(), 1u);
    EXPECT_EQ(image.Records()[0].address, 0x1A0242u);
    // The table holds offsets from the start of the packet, not addresses: the record at 0x1A0242
    // is entered as 0x242, four bytes with the high byte first.
    EXPECT_EQ(image.Table(), (Bytes{0, 0, 0x02, 0x42}));
    // Record: 8 + "Valikon kieli\0" (14) + "Kieli\0" (6) = 28 bytes.
    EXPECT_EQ(image.Size(), 0x242u + 28);
}

TEST(LanguagePacketImage, RecordsHoldOnlyTheirPresentTextsAtEvenAddresses)
{
    struct Case {
        const char* description;
        const char* label;
        const char* unit;
        // The texts follow the eight offset bytes, each with its zero byte, and an absent text has
        // offset 0. For "Delay", "t>" and "s" that gives 8, then 8 + 6 = 14, then 14 + 3 = 17.
        // Without the description the label moves up to 8 and the unit to 11.
        Bytes offsets;  // description, label, unit, zero word
    } const cases[] = {
        {"Delay", "t>", "", {0, 8, 0, 14, 0, 0, 0, 0}},
        {"Delay", "t>", "s", {0, 8, 0, 14, 0, 17, 0, 0}},
        {"", "t>", "s", {0, 0, 0, 8, 0, 11, 0, 0}},
        {"Delay", "", "", {0, 8, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description + std::string("/") + c.label + "/" + c.unit);
        const Bytes record = CLanguagePacketImage::BuildRecord(
            std::span(c.description, std::strlen(c.description)), std::span(c.label, std::strlen(c.label)),
            std::span(c.unit, std::strlen(c.unit)));
        EXPECT_EQ(Bytes(record.begin(), record.begin() + 8), c.offsets);
        std::string texts;
        // Builds the expected texts in the order of their offsets. An empty text adds nothing, not
        // even a zero byte.
        for (const char* t : {c.description, c.label, c.unit})
            if (*t != 0)
                texts += std::string(t) + '\0';
        EXPECT_EQ(std::string(record.begin() + 8, record.end()), texts);
    }

    // Records of 8 + 2 + 2 = 12 (even) and 8 + 4 = 12 bytes, then one of 8 + 3 = 11: each next
    // record starts at (end + 2) rounded down to even.
    const CLanguagePacketImage image(Packet({{"A", "D", "L", ""}, {"B", "", "abc", ""}, {"C", "xy", "", ""}}), {},
                                     {});
    const auto& records = image.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].address, records[0].address + 12 + 2);
    EXPECT_EQ(records[2].address, records[1].address + 12 + 2);
    // The last record is followed by no filler, so the image ends with its 11th byte even though
    // that makes the size odd.
    EXPECT_EQ(image.Size(), records[2].address + 11 - image.Address());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(Get32(image.Table().data() + 4 * i), records[i].address - image.Address()) << i;
}

TEST(LanguagePacketImage, HeaderKeepsTheFirmwareIdentityAndSetsThePacketFields)
{
    // The fill value shows which header bytes come from the firmware: wherever 0xEE is expected
    // below, the packet must leave the byte alone.
    Bytes program(256, 0xEE);
    const CLanguagePacketImage image(Packet({{"Lang", "Kieli", "", ""}, {"Out", "", "Lähtö", ""}}), program,
                                     {2026, 12, 27, 9, 5});
    const uint8_t* h = image.Header().data();
    EXPECT_EQ(Get32(h + 2), image.Size());
    EXPECT_EQ(Get16(h + 6), 0u);
    // The year takes two bytes, high byte first: 0x07EA is 2026. The remaining parts take one byte
    // each.
    EXPECT_EQ(Bytes(h + 8, h + 14), (Bytes{0x07, 0xEA, 12, 27, 9, 5}));
    EXPECT_EQ(Bytes(h + 14, h + 94), Bytes(80, 0xEE)) << "software type and for-device text";
    // Version "2.7" is stored as two 16-bit numbers, 2 and 7. Of the four bytes after them only
    // the second keeps the firmware's value.
    EXPECT_EQ(Bytes(h + 94, h + 102), (Bytes{0, 2, 0, 7, 1, 0xEE, 0, 0}));
    EXPECT_EQ(Get16(h + 102), 2u);
    // The three words from here are offsets from the start of the packet: the language name at
    // 272, the item names at 512, and the offset table, whose place depends on how long the names
    // are.
    EXPECT_EQ(Get32(h + 104), 272u);
    EXPECT_EQ(Get32(h + 108), 512u);
    EXPECT_EQ(Get32(h + 112), image.TableOffset());
    EXPECT_EQ(Bytes(h + 116, h + 256), Bytes(140, 0xEE));

    // No version text: the firmware's version stays; a short program header leaves zeros.
    LanguagePacketData noVersion = Packet({{"Lang", "Kieli", "", ""}});
    noVersion.SetVersion("");
    const CLanguagePacketImage plain(noVersion, Bytes(20, 0x11), {});
    // The 20 bytes given end well before byte 94, so there is no firmware version to keep and the
    // field is zero.
    EXPECT_EQ(Bytes(plain.Header().begin() + 94, plain.Header().begin() + 98), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(plain.Header()[14], 0x11);
    EXPECT_EQ(plain.Header()[20], 0);
}

// --- The file ---------------------------------------------------------------------------------

class LanguagePacketFile : public LanguageTextFile {
protected:
    // The loader needs a firmware file before it can write a packet, as the last test here shows.
    // A failed assertion in SetUp keeps the test body from running, so the tests can count on the
    // file being loaded. The copy leaves the test data itself untouched.
    void SetUp() override
    {
        const QString base = temp.File("base.zef");
        ASSERT_TRUE(QFile::copy(TestDataPath("loader/langpack-base.zef"), base));
        ASSERT_EQ(loader.LoadFirmwareFile(base), 1) << loader.LoadError();
    }
};

TEST_F(LanguagePacketFile, FixtureTextBecomesTheGoldenPacketThatReadsBack)
{
    ASSERT_EQ(loader.ReadLanguageTextFile(TestDataPath("loader/finnish_1.2_UTF8.txt"), record, true, false), 1);
    record.SetLanguageName("Suomi");
    record.SetVersion("1.2");
    record.flashAddress = LanguagePacketData::kDefaultFlashAddress;
    const QString path = temp.File("finnish.zlf");
    {
        // The braces around this end the life of the QFile and so close it; without them the
        // comparison below could read a file not yet fully written.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        // The creation time is part of the header, so it has to be given here for the bytes to
        // match the golden file.
        ASSERT_EQ(loader.WriteLanguagePacketFile(&out, record, {2026, 12, 27, 9, 5}), 1);
    }
    EXPECT_EQ(Contents(path), Contents(TestDataPath("loader/finnish_1.2.zlf")));

    // The firmware-file reader takes the packet file: its loader section and the packet's header.
    CFirmwareFile back;
    std::string bytes = Contents(path);
    // The extra line goes only into the string handed to the reader. The file on disk stays as it
    // was compared and is read again for srec_cat.
    bytes += std::string(16000, '#') + "\r\n";
    ASSERT_TRUE(back.SetImage(bytes)) << back.Error();
    // Both sections must be there before CodeSection is dereferenced for ReadImage.
    ASSERT_TRUE(back.LoaderSection() && back.CodeSection());
    EXPECT_EQ(back.LoaderTitle(), "\"ldr_oka.mot\"");
    const auto title = back.FindLine(std::nullopt, "-CODE ", false);
    ASSERT_TRUE(title);
    EXPECT_EQ(back.TextAt(*title), "\"LANGUAGE PACKET\"");
    Bytes header(256);
    ASSERT_TRUE(back.ReadImage(*back.CodeSection(), header, 0x1A0000));
    // The text is read up to its zero byte. It and the one at 30 lie within the 80 bytes the
    // packet takes over from the firmware's header, so they are those of the base file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data()) + 14), "LANG-TEST");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data()) + 30), "RELAY 80");
    EXPECT_EQ(Get16(header.data() + 102), 5u);

    const QString tool = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    // Everything above has been checked by now. The skip leaves out only the comparison with
    // srecord, but the whole test is then reported as skipped.
    if (tool.isEmpty())
        GTEST_SKIP() << "srecord is not installed";
    // Only the packet's records: cut the file at its section line.
    const std::string all = Contents(path);
    // The title with its two quotes is 17 characters and the line end 2, so 19 leads to the first
    // record.
    const std::string records = all.substr(all.find("\"LANGUAGE PACKET\"\r\n") + 19);
    const QString recordsPath = temp.File("records.s28");
    QFile recordsFile(recordsPath);
    ASSERT_TRUE(recordsFile.open(QIODevice::WriteOnly));
    recordsFile.write(records.data(), static_cast<qint64>(records.size()));
    recordsFile.close();
    QProcess cat;
    // The offset moves the packet to address 0. Without it the binary file would begin with a gap
    // of 0x1A0000 bytes and the positions used below would not fit.
    cat.start(tool, {recordsPath, "-offset", "-0x1A0000", "-o", temp.File("packet.bin"), "-binary"});
    ASSERT_TRUE(cat.waitForFinished(30000));
    ASSERT_EQ(cat.exitCode(), 0) << cat.readAllStandardError().toStdString();
    const std::string image = Contents(temp.File("packet.bin"));
    // The size the header gives must equal the size an independent tool finds from the records
    // alone.
    ASSERT_EQ(image.size(), Get32(header.data() + 2));
    const auto* u = reinterpret_cast<const uint8_t*>(image.data());
    // The length is passed along because a string made from the literal alone would end at its
    // first zero byte.
    EXPECT_EQ(image.substr(272, 8), std::string("Suomi\0\0\0", 8));
    EXPECT_EQ(image.substr(512, 7), std::string("IStart\0", 7));
    // The third item's record through the offset table: "Lähtörele 1" and "Lähtö 1".
    const uint32_t table = Get32(u + 112);
    // Entries are four bytes, so the third is at 2 * 4 = 8 in the table.
    const uint32_t third = Get32(u + table + 8);
    // The description starts at 8. "Lähtörele 1" is 13 bytes in UTF-8 and 14 with its zero, so the
    // label is at 22, which is 0x16. The unit is absent and its offset 0.
    EXPECT_EQ(image.substr(third, 8), std::string("\0\x08\0\x16\0\0\0\0", 8));
    EXPECT_EQ(image.substr(third + 8, 23), std::string("Lähtörele 1\0Lähtö 1\0", 23));
}

TEST_F(LanguagePacketFile, NoLoaderSectionWritesNothing)
{
    // A loader of its own, since SetUp has already given the fixture's loader a firmware file.
    CFirmwareLoader empty;
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    EXPECT_EQ(empty.WriteLanguagePacketFile(&out, Packet({{"A", "B", "", ""}})), 0);
    // The return value alone would not show a file begun and then given up; the buffer's size
    // does.
    EXPECT_EQ(out.size(), 0);
}

} // namespace
