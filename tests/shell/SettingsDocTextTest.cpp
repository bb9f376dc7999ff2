/*
 * Checks how the texts of a settings document survive storage when they hold '$' before two
 * hexadecimal digits, which can also be read as an escaped byte. Records are written to memory or
 * taken from fixtures, read back through CSettingsTextFile and compared slot by slot.
 * DecodeDocumentText is also called directly, to show which form a text is taken for: UTF-8, UTF-8
 * with marked escapes, or the device's character set. That choice covers the whole document, so
 * one text in it can change how the others are read.
 */
#include "DocTest.h"
#include "FakeHost.h"

#include "shell/SettingsDocText.h"
#include "shell/SettingsTextFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Spelled as UTF-8 bytes, the form in which slot values are compared here.
const std::string kDegree = "\xC2\xB0";
const std::string kAUmlaut = "\xC3\xA4";

// The records of escaped.zf2 and older-utf8.zf2: texts holding '$' before hexadecimal digits.
const std::vector<RecordToWrite> kDollarRecords = {
    {kDocHeader, " ", {}},
    {kDocDevice, "Relay $4A",
     {{kDocDeviceType, "ZF-400"}, {kDocSerNo, "7"}, {kDocMainLocation, "Hall " + kAUmlaut}, {kDocCustomName, "Gain $41$42"}}},
    {kDocGroup, "Settings [A]",
     {{kDocUnit, "$"}, {kDocDesc, "Gain $4A {dB}"}, {kDocRange, "A|B|C"}, {kDocValue, "$FF\r\n50$\r\n$4a\r\n$00"}}},
    {kDocParameter, "Cost",
     {{kDocUnit, "$/h"},
      {kDocLabel, "$24"},
      {kDocDesc, "Price in $ or $A0 " + kDegree},
      {kDocRange, "0...$FFFF"},
      {kDocValue, "$$41\r\n$4$41"},
      {kDocValueType, "STRING"}}},
    {kDocParameter, "Plain", {{kDocDesc, "A text with no escape, [1] and {2}"}, {kDocValue, "one\r\ntwo"}}},
    {kDocEnd, " ", {}},
};

// Compares whole slot maps, so a slot that should not be there fails just as a missing one does.
// `expected` must close with an end record, because ReadRecords leaves that one out.
void ExpectRecords(const std::vector<ReadBack>& read, const std::vector<RecordToWrite>& expected)
{
    // ASSERT returns from this helper on a mismatch, before the loop could index past the end of a
    // shorter list.
    ASSERT_EQ(read.size() + 1, expected.size());   // the end record is not read
    for (std::size_t r = 0; r < read.size(); ++r) {
        SCOPED_TRACE(expected[r].name);
        EXPECT_EQ(read[r].type, expected[r].type);
        std::map<int, std::string> values;
        // A name of a single blank is trimmed away on reading and TakeRecord keeps non-empty slots
        // only, so no value is expected for it.
        if (expected[r].name != " ")
            values[expected[r].type] = expected[r].name;
        for (const auto& [index, value] : expected[r].fields)
            values[index] = value;
        EXPECT_EQ(read[r].values, values);
    }
}

TEST(SettingsDocText, DollarTextsAreEscapedAndTheDocumentMarked)
{
    EXPECT_EQ(WriteRecords(kDollarRecords).toStdString(), FixtureBytes("escaped.zf2").toStdString());
}

TEST(SettingsDocText, EscapedAndOlderUnescapedDocumentsReadTheSame)
{
    // The older writer wrote the same texts without escapes; a UTF-8 file of it holds no escape.
    ScopedFakeHost host;
    for (const char* name : {"escaped.zf2", "older-utf8.zf2"}) {
        SCOPED_TRACE(name);
        QByteArray bytes = FixtureBytes(name);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CSettingsTextFile file(buffer);
        // The same expected records serve both files: the mark tells the reader to undo the
        // escapes of the first, and valid UTF-8 without the mark keeps every '$' of the second as
        // it stands.
        ExpectRecords(ReadRecords(file), kDollarRecords);
        EXPECT_TRUE(file.IsUtf8());
    }
    EXPECT_TRUE(host.Questions().empty());
}

TEST(SettingsDocText, OlderDeviceCharsetDocument)
{
    QByteArray bytes = FixtureBytes("older-device.zf2");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CSettingsTextFile file(buffer);
    const std::vector<ReadBack> records = ReadRecords(file);
    // IsUtf8 tells how the file was taken, not what the slots hold: the values below are UTF-8
    // after conversion.
    EXPECT_FALSE(file.IsUtf8());
    EXPECT_TRUE(file.IsCompleteDocument());
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1][kDocDevice], "Rel" + kAUmlaut);
    EXPECT_EQ(records[1][kDocMainLocation], "H" + kAUmlaut + "rn\xC3\xB6sand");
    EXPECT_EQ(records[1][kDocSubLocation], "F\xC3\x84lt 2");
    EXPECT_EQ(records[1][kDocCustomName], "Gain J");   // "$4A" was an escape in such a file
    EXPECT_EQ(records[2][kDocDesc], "Temperatur 20" + kDegree + "C");
    EXPECT_EQ(records[2][kDocRange], "\xC3\x84-40...85\xC3\x85");
    // The literal is split because a hexadecimal escape in C++ takes in all hexadecimal digits
    // that follow, and the 1 would become part of it.
    EXPECT_EQ(records[2][kDocValue], "20\r\n\xC2\xB1" "1");
    EXPECT_EQ(records[3][kDocParameter], "Str\xC3\xB6m");
    EXPECT_EQ(records[3][kDocDesc], "M" + kAUmlaut + "tning $ och \xC3\xA5ter");
    EXPECT_EQ(records[3][kDocUnit], kDegree);
}

TEST(SettingsDocText, TextsRoundTripAndEscapeOnlyWhereNeeded)
{
    ScopedFakeHost host;
    struct Case {
        std::string text;
        // True if the text has '$' before two digits out of 0-9 and A-F. Lower case does not
        // count, so `$4a` stays as it is, while `$4$41` is caught by its second '$'.
        bool escaped;
    } const cases[] = {
        {"$4A", true},         {"$$41", true},      {"$4$41", true},     {"$24", true},
        {"$00 ends nothing", true}, {"$0D$0A", true}, {"x$FFFFFF", true},
        {"$", false},          {"50$", false},      {"$4a", false},      {"$4", false},
        {"$G0", false},        {"$ 41", false},     {"[x]{y}|\\~", false},
        {kAUmlaut + kDegree + "\xF0\x9F\x98\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The range of 500 characters lifts the document above the smallest size the reader
        // accepts; WriteRecords adds no padding of its own.
        const std::vector<RecordToWrite> records = {
            {kDocHeader, " ", {}},
            {kDocDevice, "D " + c.text, {}},
            {kDocParameter, "P",
             {{kDocDesc, c.text}, {kDocRange, std::string(500, 'r')}, {kDocValue, "1\r\n" + c.text + "\r\n" + c.text}}},
            {kDocEnd, " ", {}},
        };
        const QByteArray bytes = WriteRecords(records);
        // A single such text is enough to mark the whole document, and without one the mark must
        // be absent.
        EXPECT_EQ(bytes.contains(kEscapedDocumentEnd.data()), c.escaped);
        if (!c.escaped) {   // what the older writer wrote
            EXPECT_TRUE(bytes.contains(("     Desc:" + c.text + "\r\n").c_str()));
        }
        // QBuffer needs a pointer to an array that is not const.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        CSettingsTextFile file(buffer);
        ExpectRecords(ReadRecords(file), records);
        EXPECT_TRUE(file.IsUtf8());
    }
}

TEST(SettingsDocText, HowAFileIsTaken)
{
    struct Case {
        const char* name;
        std::string text;
        DocTextForm form;
        std::string decoded;
    } const cases[] = {
        {"ASCII", "[a]$4a", DocTextForm::Utf8, "[a]$4a"},
        {"UTF-8 with a literal escape", "\xC3\xA4 $41", DocTextForm::Utf8, "\xC3\xA4 $41"},
        {"ASCII with an escape", "[$41]", DocTextForm::DeviceCharset, "\xC3\x84" "A\xC3\x85"},
        {"an escape that makes an invalid byte", "$E4{", DocTextForm::DeviceCharset, "\xE4\xC3\xA4"},
        {"Latin-1, no escape", "\xE4{", DocTextForm::DeviceCharset, "\xE4\xC3\xA4"},
        {"device symbols that UTF-8 does not judge", "\xF8{", DocTextForm::Utf8, "\xF8{"},
        {"UTF-8 and a broken sequence", "\xC3\xA4\xE4{$41", DocTextForm::DeviceCharset,
         "\xC3\xA4\xE4\xC3\xA4" "A"},
        {"marked", "{$2441}\r\n*** END OF DOCUMENT *** UTF-8\r\n", DocTextForm::Utf8Escaped,
         "{$41}\r\n*** END OF DOCUMENT *** UTF-8\r\n"},
        {"the mark inside a line is no mark", "{$41}   *** END OF DOCUMENT *** UTF-8", DocTextForm::DeviceCharset,
         "\xC3\xA4" "A\xC3\xA5   *** END OF DOCUMENT *** UTF-8"},
        {"the mark with more after it is no mark", "$41\n*** END OF DOCUMENT *** UTF-8 x", DocTextForm::DeviceCharset,
         "A\n*** END OF DOCUMENT *** UTF-8 x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // The text is converted in place and its form returned. In the marked case `{$2441}`
        // becomes `{$41}`: `$24` gives '$' and the 41 after it stays text, so the result is not
        // decoded a second time. In the device's character set '{' turns into the two bytes of
        // a-umlaut, while a valid UTF-8 sequence keeps its bytes.
        EXPECT_EQ(DecodeDocumentText(text), c.form);
        EXPECT_EQ(text, c.decoded);
    }
}

TEST(SettingsDocText, ABrokenSequenceLosesItsLeadByteOnly)
{
    // A byte that begins a sequence the next bytes do not complete is dropped alone: read on trust,
    // C0 4A was a line break inside the line, and the saved copy read back as another value.
    const std::vector<ReadBack> read = ReadRecords(Document(
        "$4A\n     PARAMETER:P\n     Desc:Gain\xC0$4A-\n     Label:\xE4{\n     Value:1\n"
        "                \xC3\x41 \xE2\x82\n"));
    ASSERT_EQ(read.size(), 1u);
    // C0 is followed by the escape `$4A`, which decodes to J; J cannot complete the sequence, so
    // C0 goes and J stays.
    EXPECT_EQ(read[0][kDocDesc], "GainJ-");
    EXPECT_EQ(read[0][kDocLabel], kAUmlaut);
    // The second line loses C3 before the A, then the unfinished E2 82, and last the blank left at
    // its end.
    EXPECT_EQ(read[0][kDocValue], "1\r\nA");

    std::vector<RecordToWrite> again = {{kDocHeader, " ", {}}};
    for (const ReadBack& record : read) {
        // A record's name sits in the slot numbered like its type. It is passed as the name here
        // and skipped below, or it would be written twice.
        RecordToWrite copy{record.type, record[record.type], {}};
        for (const auto& [index, value] : record.values) {
            if (index != record.type)
                copy.fields.emplace_back(index, value);
        }
        again.push_back(copy);
    }
    again.push_back({kDocEnd, " ", {}});
    QByteArray written = WriteRecords(again);
    // Padding after the end line is not parsed; it only brings the short copy up to the size the
    // reader demands.
    written += QByteArray(qsizetype(CSettingsTextFile::kMinFileSize), ' ');
    const std::vector<ReadBack> reread = ReadRecords(written);
    // The header added above and the one parameter record.
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_EQ(reread[1].values, read[0].values);
}

TEST(SettingsDocText, DeviceCharsetGrowthHasNoBound)
{
    // Each '{' grows by a byte: 160,000 of them grow the text far past the older reader's
    // 65,536 bytes of room, and every value is read whole.
    const std::string braces(80000, '{');
    // Everything here is ASCII, so the leading `$4A` is what makes the reader choose the device's
    // character set and turn '{' into a-umlaut. It stands before the first record and so reaches
    // no value. Each value grows from 80,000 to 160,000 bytes.
    const std::vector<ReadBack> records = ReadRecords(
        Document("$4A\n     PARAMETER:P\n     Value:" + braces + "\n     ValuePrev:" + braces + "\n"));
    ASSERT_EQ(records.size(), 1u);
    std::string umlauts;
    for (std::size_t i = 0; i < braces.size(); ++i)
        umlauts += kAUmlaut;
    EXPECT_EQ(records[0][kDocValue], umlauts);
    EXPECT_EQ(records[0][kDocValuePrev], umlauts);
}

} // namespace
