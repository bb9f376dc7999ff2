/*
 * Checks the reading side of CSettingsTextFile: how lines become records and slots, which sizes
 * and lengths are accepted, and what the object can tell about the document afterwards. Most tests
 * build a document in memory, open it as a buffer and call ReadRecord until the end record,
 * copying the slots after each call because they hold one record at a time. Text that is too long
 * or out of place is dropped while reading goes on. The later tests cover the verdicts on a
 * document, whether complete, cut short or a settings document at all, and how often the user is
 * told of a refused value.
 */
#include "DocTest.h"
#include "FakeHost.h"

#include "shell/SettingsTextFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(SettingsTextFileRead, ReadsTheGoldenDocument)
{
    ScopedFakeHost host;
    QByteArray bytes = FixtureBytes("plain.zf2");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CSettingsTextFile file(buffer);
    const std::vector<ReadBack> records = ReadRecords(file);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].type, kDocHeader);
    EXPECT_TRUE(records[0].values.empty());   // the header's blank is trimmed

    const ReadBack& device = records[1];
    EXPECT_EQ(device.type, kDocDevice);
    EXPECT_EQ(device[kDocDevice], "Feeder relay");
    EXPECT_EQ(device[kDocMainLocation], "Substation \xC3\x84");
    // In a document taken as UTF-8 the brackets stay brackets; in the device's character set they
    // would be letters.
    EXPECT_EQ(device[kDocCustomName], "F1 [north]");
    EXPECT_EQ(device[kDocUseCustomName], "DevName");
    EXPECT_EQ(device[kDocPwdName], "Password");
    // Counts the slots of the record, its name included, so a field that lands in a wrong extra
    // slot is noticed.
    EXPECT_EQ(device.values.size(), 14u);

    const ReadBack& group = records[2];
    EXPECT_EQ(group.type, kDocGroup);
    EXPECT_EQ(group[kDocRange], "0.05...40.00 [A]");
    // The first line keeps its trailing blanks, the empty element keeps its place.
    EXPECT_EQ(group[kDocValue], "1.00  \r\n2.00\r\n\r\n4.00");

    EXPECT_EQ(records[3][kDocParameter], "I>_Start");
    EXPECT_EQ(records[3][kDocValuePrev], "1.10");
    EXPECT_EQ(records[4][kDocDesc], "Curve type \xC2\xB0");
    EXPECT_EQ(records[4][kDocRange], "DT|NI|VI");
    EXPECT_EQ(records[4][kDocValue], "DT\r\nNI\r\nVI");

    EXPECT_EQ(file.ReadRecord(), kDocEnd);   // and stays at the end
    EXPECT_TRUE(file.IsCompleteDocument());
    EXPECT_TRUE(file.IsUtf8());
    EXPECT_TRUE(host.Questions().empty());
}

TEST(SettingsTextFileRead, TypedValues)
{
    // Slots read as numbers, as flags and as UTF-8 cut to a buffer.
    QByteArray bytes = Document("DEVICE:R\n"
                                "Access:1003\n"
                                "GroupCount:12abc\n"
                                "ShowOnlySelGrp:TRUE\n"
                                "ShowOnlyUsedSg:true\n"
                                "SerNo:         -7\n"
                                "MainLocation:  99999999999\n"
                                "CustomName:    \xC3\xA4\xC3\xA4x\n"
                                "SubLocation:   Bay\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CSettingsTextFile file(buffer);
    // Reading does not need a header; the first record may be the device.
    ASSERT_EQ(file.ReadRecord(), kDocDevice);
    EXPECT_EQ(file.GetValueInt(kDocAccess), 1003);
    // The number ends at the first character that is no digit, so `12abc` gives 12.
    EXPECT_EQ(file.GetValueInt(kDocGroupCount), 12);
    EXPECT_EQ(file.GetValueInt(kDocSerNo), -7);
    // A number too large for an int is held at the largest int instead of wrapping round.
    EXPECT_EQ(file.GetValueInt(kDocMainLocation), 2147483647);
    EXPECT_EQ(file.GetValueInt(kDocSubLocation), 0);
    EXPECT_EQ(file.GetValueInt(kDocFolder), 0);   // absent
    EXPECT_TRUE(file.GetValueBool(kDocShowOnlySelGrp));
    // Only the upper-case word counts as true.
    EXPECT_FALSE(file.GetValueBool(kDocShowOnlyUsedSg));
    EXPECT_EQ(file.GetValue(kDocCustomName), u"\u00E4\u00E4x");
    // The size includes room for a terminating zero. The value takes 2 + 2 + 1 bytes: a size of 4
    // leaves 3, where the second letter would be split, so one letter remains; a size of 5 leaves
    // 4, enough for both but not for the x.
    EXPECT_EQ(file.GetValueUtf8(kDocCustomName, 4), "\xC3\xA4");   // never inside a character
    EXPECT_EQ(file.GetValueUtf8(kDocCustomName, 5), "\xC3\xA4\xC3\xA4");
    EXPECT_EQ(file.GetValueUtf8(kDocCustomName, 0), "");
    EXPECT_EQ(file.GetValueUtf8(41), "");
    // A negative index is answered with an empty text.
    EXPECT_EQ(file.GetValue(-1), u"");
}

TEST(SettingsTextFileRead, FieldLines)
{
    ScopedFakeHost host;
    struct Case {
        const char* name;
        // A std::string, since one case holds a NUL: its literal has the `s` suffix, which keeps
        // the bytes behind the NUL that a plain literal would lose.
        std::string record;
        int index;
        // Empty where the slot must not be set, because ReadBack answers a missing slot with an
        // empty text.
        std::string value;
    } const cases[] = {
        {"leading blanks of a value are lost", "     PARAMETER:P\n     Desc:   x y  \n", kDocDesc, "x y"},
        {"Value keeps the first line's trailing blanks", "     PARAMETER:P\n     Value:  1  \n", kDocValue, "1  "},
        {"continuation lines lose blanks at both ends",
         "     PARAMETER:P\n     Value:1\n              2  \n           3\n", kDocValue, "1\r\n2\r\n3"},
        {"an empty element between others keeps its place",
         "     PARAMETER:P\n     Value:1\n           \n           3\n", kDocValue, "1\r\n\r\n3"},
        {"empty elements at both ends", "     PARAMETER:P\n     ValuePrev:\n                \n", kDocValuePrev, "\r\n"},
        {"a few stray blanks are no element", "     PARAMETER:P\n     Value:1\n   \n", kDocValue, "1"},
        {"a keyword after a blank is text", "     PARAMETER:P\n     Desc:Current Unit: A\n", kDocDesc, "Current Unit: A"},
        {"... and does not set that field", "     PARAMETER:P\n     Desc:Current Unit: A\n", kDocUnit, ""},
        {"a record keyword inside a line is text", "     PARAMETER:P\n     Desc:x DEVICE:y\n", kDocDevice, ""},
        {"a keyword right after a letter is text", "     PARAMETER:P\n     Desc:ReadAccess:5\n", kDocReadAccess, ""},
        {"a continuation may begin with a keyword",
         "     PARAMETER:P\n     Value:1\n           Unit: kV\n", kDocValue, "1\r\nUnit: kV"},
        {"a field less indented than written is a field",
         "     PARAMETER:P\n     Value:1\nUnit:kV\n", kDocUnit, "kV"},
        {"a line without a keyword continues the field",
         "     PARAMETER:P\n     Desc:a\nb\n", kDocDesc, "a\r\nb"},
        {"lines before the first field are ignored", "     PARAMETER:P\n  stray\n     Unit:A\n", kDocUnit, "A"},
        {"a padded keyword needs its padding", "DEVICE:R\nSerNo: 12\n", kDocSerNo, ""},
        {"a record name is trimmed", "   GROUP:  G 1  \n", kDocGroup, "G 1"},
        {"a NUL ends a value", "     PARAMETER:P\n     Desc:ab\0cd\n"s, kDocDesc, "ab"},
        {"a byte that begins no character goes before the blanks are trimmed",
         "     PARAMETER:P\n     Desc:a\n  \x96   b\n", kDocDesc, "a\r\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ReadBack> records = ReadRecords(Document(c.record));
        ASSERT_EQ(records.size(), 1u);
        // Indentation decides what a line is: `Unit: kV` at the depth of the value's text
        // continues Value, while `Unit:kV` at the margin starts a field. In the same way a line of
        // three blanks is ignored, but one as deep as the value's text is an empty element.
        EXPECT_EQ(records[0][c.index], c.value);
    }
    EXPECT_TRUE(host.Questions().empty());
}

TEST(SettingsTextFileRead, RecordsAndTheirTypes)
{
    const std::vector<ReadBack> records = ReadRecords(Document("garbage before the first record\n"
                                                               "*** MORVEX DOCUMENT *** \n\n"
                                                               "DEVICE:D\n\n"
                                                               "   GROUP:G\n\n"
                                                               "     SUBGROUP: \n\n"
                                                               "     PARAMETER:P\n\n"
                                                               "       PARAMETER:Q\n"
                                                               "     Unit:x\n"
                                                               "\rDEVICE:not a record\n"));
    std::vector<int> types;
    for (const ReadBack& r : records)
        types.push_back(r.type);
    // The same keyword gives two types by its depth: PARAMETER after five blanks is a parameter,
    // after seven a subparameter. The garbage line yields no record, and both header wordings used
    // in these tests give kDocHeader.
    EXPECT_EQ(types, (std::vector<int>{kDocHeader, kDocDevice, kDocGroup, kDocSubGroup, kDocParameter, kDocSubParameter}));
    EXPECT_EQ(records[5][kDocSubParameter], "Q");
    // Crlf leaves the lone CR alone, so it stands between the line end and `DEVICE:`. That keeps
    // the keyword from opening a record; the line continues Unit instead, without the CR.
    EXPECT_EQ(records[5][kDocUnit], "x\r\nDEVICE:not a record");
}

TEST(SettingsTextFileRead, FileSizesAndTheLastRecord)
{
    ScopedFakeHost host;
    // Three records: header, device and group.
    const QByteArray records = Crlf("*** ZOLTCFG DOCUMENT *** \n\nDEVICE:D\n\n   GROUP:G\n\n");
    // Fills up after the end line, where nothing is parsed, so the size varies while the records
    // stay the same.
    auto padded = [&](qsizetype size) {
        QByteArray bytes = records + Crlf("*** END OF DOCUMENT *** \n");
        return bytes + QByteArray(size - bytes.size(), 'x');
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        std::size_t records;
    } const cases[] = {
        {"512 bytes are read", padded(512), 3},
        {"511 bytes are an immediate end", padded(511), 0},
        {"20 MiB are read", padded(20 * 1024 * 1024), 3},
        {"20 MiB and a byte are an immediate end", padded(20 * 1024 * 1024 + 1), 0},
        {"without an end record the last record is not parsed",
         records + QByteArray(512, '\n'), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A record is parsed once the next one begins, which is why the document without an end
        // record yields two of its three. A size outside the limits gives no records at all.
        EXPECT_EQ(ReadRecords(c.bytes).size(), c.records);
    }
    // A refused size is not reported to the user; the caller just sees the end.
    EXPECT_TRUE(host.Questions().empty());
}

TEST(SettingsTextFileRead, TheFileIsReadFromItsPosition)
{
    // Document pads its part to the smallest size, so what follows position 600 is large enough on
    // its own.
    QByteArray bytes = QByteArray(600, 'z') + Document("DEVICE:D\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(600);
    CSettingsTextFile file(buffer);
    EXPECT_EQ(file.ReadRecord(), kDocDevice);
    EXPECT_EQ(file.ReadRecord(), kDocEnd);
    EXPECT_EQ(file.ReadRecord(), kDocEnd);   // the file is at its end now
}

TEST(SettingsTextFileRead, ValuesOverTheirLimit)
{
    ScopedFakeHost host;
    // Too long for Desc. The field is dropped whole, not cut, and its continuation line goes with
    // it.
    const std::string longDesc(221, 'd');
    const std::vector<ReadBack> records = ReadRecords(Document(
        "     PARAMETER:P\n"
        "     Unit:kV\n"
        "     Desc:" + longDesc + "\n"
        "          lost with its field, not added to the unit\n"
        "     Label:" + std::string(64, 'l') + "\n"
        "     Value:" + std::string(204790, 'v') + "\n"
        "           12345678\n"
        "           lost: past the limit of the whole value\n"
        "     ValueType:FLOAT\n"
        "     PARAMETER:" + std::string(33, 'n') + "\n"
        "     Unit:A\n"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][kDocUnit], "kV");
    EXPECT_EQ(records[0][kDocDesc], "");
    EXPECT_EQ(records[0][kDocLabel], std::string(64, 'l'));
    // 204,790 + 2 for the line break + 8 = 204,800 bytes are kept. The next line would pass the
    // limit and is dropped by itself: unlike Desc, the value keeps what came before.
    EXPECT_EQ(records[0][kDocValue], std::string(204790, 'v') + "\r\n12345678");
    // Fields after a refused one are read as usual.
    EXPECT_EQ(records[0][kDocValueType], "FLOAT");
    // A name over its limit is refused, the record still a parameter record.
    EXPECT_EQ(records[1].type, kDocParameter);
    EXPECT_EQ(records[1][kDocParameter], "");
    EXPECT_EQ(records[1][kDocUnit], "A");
    // Desc, Value and the second record's name were all too long, yet the user is asked once.
    ASSERT_EQ(host.Questions().size(), 1u);
    EXPECT_EQ(host.Questions()[0].code, 34);
}

TEST(SettingsTextFileRead, CompleteDocuments)
{
    const std::string header = "*** ZOLTCFG DOCUMENT *** \n\n";
    // Holds the one serial number a complete document needs; the cases with none or with two are
    // refused.
    const std::string device = "DEVICE:D\nSerNo:         1\nMainLocation:  M\nCustomName:    C\n\n";
    // At least one group is required, while items are optional.
    const std::string group = "   GROUP:G\n\n";
    const std::string item = "     PARAMETER:P\n\n";
    struct Case {
        const char* name;
        std::string records;
        bool complete;
        // False builds the file without the closing end record, as if it had been cut off.
        bool endRecord = true;
    } const cases[] = {
        {"one group and one item", header + device + group + item, true},
        // A file cut anywhere before its end record has lost its last record.
        {"no end record", header + device + group + item, false, false},
        {"cut inside the last item", header + device + group + "     PARAMETER:P\n     Value:1", false, false},
        {"the end record's text inside a value", header + device + group + item +
             "     Value:*** END OF DOCUMENT ***\n", false, false},
        {"one group without items", header + device + group, true},
        {"the older header", "*** MORVEX DOCUMENT ***\n\n" + device + group, true},
        {"no group", header + device, false},
        {"no header", device + group, false},
        {"two headers", header + header + device + group, false},
        {"two device records", header + device + device + group, false},
        {"no serial number", header + "DEVICE:D\nMainLocation:  M\nCustomName:    C\n\n" + group, false},
        {"a serial number twice", header + device + "   GROUP:G\nSerNo:         2\n\n", false},
        {"a keyword in a text does not count",
         header + device + "   GROUP:G\n   Desc:x SerNo:         2\n\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.endRecord ? Document(c.records) : Crlf(c.records);
        // Document has already padded its result, so this fills up the cut files, which would
        // otherwise be refused for their size before a record is read.
        if (bytes.size() < qsizetype(CSettingsTextFile::kMinFileSize))
            bytes += QByteArray(qsizetype(CSettingsTextFile::kMinFileSize) - bytes.size(), ' ');
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CSettingsTextFile file(buffer);
        // The file is read to its end before the two questions below; the records themselves are
        // not needed.
        ReadRecords(file);
        EXPECT_EQ(file.IsCompleteDocument(), c.complete);
        // The missing end record alone decides this. A document with two headers or no group is
        // incomplete but not cut short.
        EXPECT_EQ(file.IsCutShort(), !c.endRecord);
    }
}

TEST(SettingsTextFileRead, SettingsDocumentCheck)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool document;
        std::string type;
    } const cases[] = {
        {"a device record after the header", FixtureBytes("plain.zf2"), true, "ZF-400"},
        {"a device record first", Document("DEVICE:D\nDeviceType:    T\n\n   GROUP:G\n\n"), true, "T"},
        {"a group first", Document("*** ZOLTCFG DOCUMENT *** \n\n   GROUP:G\n\nDEVICE:D\n\n"), false, ""},
        {"a short file", Crlf("DEVICE:D\n\n*** END OF DOCUMENT ***\n"), false, ""},
        {"only a device record, which is never parsed", Crlf("DEVICE:D\n") + QByteArray(600, ' '), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Leaves the file at its end, so the check has to go back to the beginning by itself.
        buffer.seek(buffer.size());
        CSettingsTextFile file(buffer);
        // The device record must come first or right after a header; a group before it is enough
        // to refuse the file.
        EXPECT_EQ(file.IsSettingsDocument(), c.document);
        // The check leaves the device record in the slots, so its type can be had without another
        // read. For a refused file the slot is empty.
        EXPECT_EQ(file.GetValueUtf8(kDocDeviceType), c.type);
        // The buffer is released; reading again starts where the caller puts the file.
        file.SeekToBegin();
        if (c.document) {
            int type = file.ReadRecord();
            // Passes over a header if there is one; testing for the end as well keeps the loop
            // finite when no device record turns up.
            while (type != kDocDevice && type != kDocEnd)
                type = file.ReadRecord();
            EXPECT_EQ(type, kDocDevice);
        }
    }
}

TEST(SettingsTextFileRead, MessageIsShownOncePerObject)
{
    ScopedFakeHost host;
    // One character more than the 64 that Label accepts in the test of the limits.
    const std::string records = "     PARAMETER:P\n     Label:" + std::string(65, 'l') + "\n";
    for (int round = 0; round < 2; ++round) {
        QByteArray bytes = Document(records + records);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CSettingsTextFile file(buffer);
        ReadRecords(file);
        // Setting a slot directly goes through the same limit. With the two records read before
        // it, this is the third refusal for this object.
        file.SetValueUtf8(kDocLabel, std::string(65, 'l'));
    }
    // Six refusals in all but two questions, one for each CSettingsTextFile: a new object starts
    // afresh.
    EXPECT_EQ(host.Questions().size(), 2u);
}

} // namespace
