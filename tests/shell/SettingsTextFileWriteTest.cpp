/*
 * Checks how CSettingsTextFile turns values into a text document, partly by exact bytes and partly
 * by reading the result back. Setting a keyword index such as kDocParameter or kDocGroup starts a
 * record, later setters add its fields, and WriteRecord sends it to the QIODevice. Setters refuse
 * a value over its limit, WriteRecord answers for one record, and HasWriteFailed keeps a failure
 * for the whole document. FullDevice and a read-only QBuffer play the device that takes no more,
 * while ScopedFakeHost collects the questions that would be put to the user.
 */
#include "DocTest.h"
#include "FakeHost.h"

#include "shell/SettingsTextFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// A device that takes `room` bytes and then fails, as a full disk does.
class FullDevice : public QIODevice {
public:
    // Opened here because QIODevice::write refuses a device that is not open, and writeData would
    // not be reached.
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Gives a short count before it gives an error: with room 30, a write of 50 bytes returns 30
    // and the next one returns -1. A writer that looks only for a negative result would miss the
    // first of these.
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 taken = std::min(size, m_room - qint64(written.size()));
        if (taken <= 0)
            return -1;
        written.append(data, taken);
        return taken;
    }

private:
    // The whole room, not what is left of it; writeData works out the rest from the length of
    // `written`.
    qint64 m_room;
};

// The records of plain.zf2, set in another order than the fields are written, through every
// kind of setter.
void WritePlainDocument(CSettingsTextFile& file)
{
    // The blank matters: a record whose keyword value is empty is not written, so header and end
    // carry a space.
    file.SetValueUtf8(kDocHeader, " ");
    file.WriteRecord();

    // The keyword value has to come first in a record, since a plain field does not start one.
    file.SetValue(kDocDevice, u"Feeder relay");
    file.SetValueUtf8(kDocCustomName, "F1 [north]");
    file.SetValueUtf8(kDocDeviceType, "ZF-400");
    file.SetValueUtf8(kDocSerNo, "123456");
    file.SetValue(kDocMainLocation, u"Substation \u00C4");
    file.SetValueUtf8(kDocSubLocation, "Bay 1");
    file.SetValueUtf8(kDocUseMainLoc, "MainLoc");
    file.SetValueUtf8(kDocUseSubLoc, "SubLoc");
    file.SetValueUtf8(kDocUseCustomName, "DevName");
    // The same index holds a number in this record and a text such as "rw" in the group and
    // parameter records.
    file.SetValueInt(kDocAccess, 1003);
    file.SetValueBool(kDocShowOnlySelGrp, false);
    file.SetValueBool(kDocShowOnlyUsedSg, true);
    file.SetValueUtf8(kDocPwdName, "Password");
    file.SetValueInt(kDocGroupCount, 2);
    file.WriteRecord();

    file.SetValueUtf8(kDocGroup, "Protection");
    file.SetValueUtf8(kDocUnit, "A");
    file.SetValueInt(kDocLength, 4);
    file.SetValueUtf8(kDocAccess, "rw");
    file.SetValueUtf8(kDocLabel, "I>");
    file.SetValueUtf8(kDocDesc, "Overcurrent stage");
    file.SetValueInt(kDocFolder, 2);
    file.SetValueUtf8(kDocRange, "0.05...40.00 [A]");
    // Four lines for the length of 4, with blanks after the first and nothing on the third, so an
    // empty element in the middle has to keep its place.
    file.SetValueUtf8(kDocValue, "1.00  \r\n2.00\r\n\r\n4.00");
    file.SetValueInt(kDocViewType, 0);
    file.SetValueBool(kDocSelected, true);
    file.WriteRecord();

    file.SetValueUtf8(kDocParameter, "I>_Start");
    file.SetValueUtf8(kDocValueType, "FLOAT");
    file.SetValueUtf8(kDocUnit, "xIn");
    file.SetValueInt(kDocLength, 1);
    file.SetValueUtf8(kDocAccess, "rw");
    file.SetValueInt(kDocReadAccess, 0x7FF);
    file.SetValueInt(kDocWriteAccess, 0x17D);
    file.SetValueUtf8(kDocLabel, "I>");
    file.SetValueUtf8(kDocDesc, "Start current");
    file.SetValueUtf8(kDocRange, "0.05...40.00");
    file.SetValueUtf8(kDocValue, "1.20");
    file.SetValueUtf8(kDocValuePrev, "1.10");
    file.SetValueInt(kDocTypeFlags, 0x1000);
    file.WriteRecord();

    file.SetValueUtf8(kDocParameter, "Curve");
    file.SetValueInt(kDocLength, 3);
    file.SetValueUtf8(kDocAccess, "r");
    file.SetValueInt(kDocReadAccess, 0x7FF);
    file.SetValueInt(kDocWriteAccess, 0x17C);
    // Already UTF-8, two bytes for the degree sign; the main location brings its non-ASCII letter
    // in as UTF-16, so both setter paths are covered.
    file.SetValueUtf8(kDocDesc, "Curve type \xC2\xB0");
    file.SetValueUtf8(kDocRange, "DT|NI|VI");
    file.SetValueUtf8(kDocValue, "DT\r\nNI\r\nVI");
    file.SetValueUtf8(kDocValuePrev, "");
    file.SetValueInt(kDocTypeFlags, 0);
    // Set last here but second in the record before, so the order of the setter calls cannot be
    // what orders the fields in the file.
    file.SetValueUtf8(kDocValueType, "CHOICE");
    file.WriteRecord();

    file.SetValueUtf8(kDocEnd, " ");
    file.WriteRecord();
}

TEST(SettingsTextFileWrite, WritesTheRecordsOfTheGoldenDocument)
{
    ScopedFakeHost host;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CSettingsTextFile file(buffer);
    WritePlainDocument(file);
    // Compared while `file` still exists, so WriteRecord must have passed everything on by now and
    // leave nothing for the destructor.
    EXPECT_EQ(bytes.toStdString(), FixtureBytes("plain.zf2").toStdString());
    EXPECT_FALSE(file.HasWriteFailed());
    EXPECT_TRUE(host.Questions().empty());
}

TEST(SettingsTextFileWrite, ValuesOverTheirLimitAreRefusedWithOneMessage)
{
    ScopedFakeHost host;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CSettingsTextFile file(buffer);
    file.SetValueUtf8(kDocParameter, "Item");
    struct Case {
        int index;
        std::u16string text;
        bool stored;
    } const cases[] = {
        {kDocLabel, std::u16string(64, u'x'), true},
        {kDocLabel, std::u16string(65, u'x'), false},
        {kDocDesc, std::u16string(220, u'\u00E4'), true},   // 440 bytes of UTF-8, 220 characters
        {kDocSelected, u"TRUE TRUE X", false},
        {kDocRange, std::u16string(4096, u'r'), true},
        {kDocRange, std::u16string(4097, u'r'), false},
        {kDocParameter, std::u16string(33, u'n'), false},  // starts a record, keeps no name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(file.SetValue(c.index, c.text), c.stored);
    }
    // A character beyond the 16-bit range counts two.
    file.SetValueUtf8(kDocParameter, "Item");
    // Each face is four bytes of UTF-8 but two UTF-16 units, so 110 of them are 440 bytes and 220
    // units, just what the unit field takes. One more letter makes 221.
    std::string faces;
    for (int i = 0; i < 110; ++i)
        faces += "\xF0\x9F\x98\x80";
    EXPECT_TRUE(file.SetValueUtf8(kDocUnit, faces));
    EXPECT_FALSE(file.SetValueUtf8(kDocUnit, faces + "a"));
    // A refused value leaves the stored one as it was.
    EXPECT_EQ(file.GetValueUtf8(kDocUnit), faces);
    // Five values were refused above, four in the table and one here, yet the user is asked a
    // single time.
    ASSERT_EQ(host.Questions().size(), 1u);   // once per object
    EXPECT_EQ(host.Questions()[0].code, 34);
}

TEST(SettingsTextFileWrite, LinesOfAnyLengthAreWrittenWhole)
{
    // The older writer dropped a line of 2000 bytes or more with its field's later lines.
    ScopedFakeHost host;
    const std::string range(4096, '9');
    const std::string element(3000, '7');
    // Both the range and the middle line of the value are longer than 2000 bytes, one as a single
    // line and one with a line after it that must survive.
    const QByteArray bytes = WriteRecords({
        {kDocHeader, " ", {}},
        {kDocParameter, "Long", {{kDocRange, range}, {kDocValue, "1\r\n" + element + "\r\n3"}}},
        {kDocEnd, " ", {}},
    });
    const std::vector<ReadBack> records = ReadRecords(bytes);
    // Three records were written, but reading back lists only the header and the parameter; the
    // end record is not among them.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1][kDocRange], range);
    EXPECT_EQ(records[1][kDocValue], "1\r\n" + element + "\r\n3");
    EXPECT_TRUE(host.Questions().empty());
}

TEST(SettingsTextFileWrite, RecordsWithoutAKeywordValueAreNotWritten)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CSettingsTextFile file(buffer);
    EXPECT_FALSE(file.WriteRecord());               // nothing set
    file.SetValueUtf8(kDocGroup, "");               // a record with an empty name
    file.SetValueUtf8(kDocUnit, "A");
    EXPECT_FALSE(file.WriteRecord());
    file.SetValueUtf8(kDocDesc, "kept");            // a field does not start a record
    file.SetValueUtf8(kDocUnit, "");
    EXPECT_FALSE(file.WriteRecord());
    EXPECT_TRUE(bytes.isEmpty());
    // WriteRecord returning false is not a failure by itself: a record that never had a name is
    // skipped and the document stays good.
    EXPECT_FALSE(file.HasWriteFailed());
}

TEST(SettingsTextFileWrite, AFailedWriteIsReported)
{
    struct Case {
        const char* name;
        qint64 room;
    } const cases[] = {
        {"nothing taken", 0},
        {"a record cut short", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullDevice device(c.room);
        CSettingsTextFile file(device);
        file.SetValueUtf8(kDocDevice, "Relay");
        // This text alone has 42 bytes, so the record cannot fit into a room of 30.
        file.SetValueUtf8(kDocDeviceType, "A long enough device type to pass the room");
        EXPECT_FALSE(file.WriteRecord());
        EXPECT_TRUE(file.HasWriteFailed());
        file.SetValueUtf8(kDocEnd, " ");
        file.WriteRecord();
        EXPECT_TRUE(file.HasWriteFailed());   // stays set
    }
    QByteArray bytes;
    // Qt turns down a write on a device opened only for reading, so here the error comes from the
    // device's mode and not from its room.
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    CSettingsTextFile file(readOnly);
    file.SetValueUtf8(kDocHeader, " ");
    EXPECT_FALSE(file.WriteRecord());
}

TEST(SettingsTextFileWrite, WhatTheReaderCouldNotTakeBackFailsTheWrite)
{
    ScopedFakeHost host;
    {
        // A value over its limit would be missing from the record.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        CSettingsTextFile file(buffer);
        file.SetValueUtf8(kDocParameter, "Item");
        EXPECT_FALSE(file.SetValue(kDocLabel, std::u16string(65, u'x')));
        EXPECT_FALSE(file.WriteRecord());
        EXPECT_TRUE(file.HasWriteFailed());
        // The record is held back as a whole; writing it without its label would lose the value
        // silently.
        EXPECT_TRUE(bytes.isEmpty());
        // The next record is whole, but the document stays failed.
        file.SetValueUtf8(kDocParameter, "Next");
        EXPECT_TRUE(file.WriteRecord());
        EXPECT_TRUE(file.HasWriteFailed());
    }
    {
        // Past the size the reader takes, however each record fits.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        CSettingsTextFile file(buffer);
        const std::u16string value(200000, u'v');
        bool written = true;
        int records = 0;
        // The cap ends the loop if no size limit ever strikes; `written` is then still true and
        // the check below fails.
        while (written && records < 200) {
            file.SetValueUtf8(kDocParameter, "Item");
            file.SetValue(kDocValue, value);
            written = file.WriteRecord();
            ++records;
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(file.HasWriteFailed());
        // The record that would pass the limit is refused before it goes out, not cut off at it.
        EXPECT_LE(bytes.size(), qsizetype(CSettingsTextFile::kMaxFileSize));
        // The count includes the refused record, so at least 100 went through, which is 20,000,000
        // characters of values.
        EXPECT_GT(records, 100);
    }
}

TEST(SettingsTextFileWrite, LineBreaksInsideValuesCannotOpenRecordsOrFields)
{
    // A record value is one line; a continuation line is indented by its keyword, and one that
    // would still begin like a record keyword gets a blank more.
    ScopedFakeHost host;
    const QByteArray bytes = WriteRecords({
        {kDocHeader, " ", {}},
        {kDocDevice, "Relay\r\n   GROUP:Injected", {{kDocAccess, "1003\r\nPARAMETER:x"}, {kDocUnit, "a\r\nGROUP:y"}}},
        {kDocGroup, "G", {{kDocRange, std::string(500, 'r')}, {kDocValue, "1\r\nUnit: kV\r\n*** END OF DOCUMENT *** "}}},
        {kDocEnd, " ", {}},
    });
    // Only the real group record may match; a second match would be the line hidden in the device
    // name.
    EXPECT_EQ(bytes.count("\r\n   GROUP:"), 1);
    const std::vector<ReadBack> records = ReadRecords(bytes);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1][kDocDevice], "Relay");
    EXPECT_EQ(records[1][kDocAccess], "1003\r\nPARAMETER:x");
    EXPECT_EQ(records[1][kDocUnit], "a\r\nGROUP:y");
    // The line that looks like the end of the document comes back as text, less its trailing
    // blank.
    EXPECT_EQ(records[2][kDocValue], "1\r\nUnit: kV\r\n*** END OF DOCUMENT ***");
    // The "Unit: kV" line inside the value must not have filled the unit field.
    EXPECT_EQ(records[2][kDocUnit], "");
}

} // namespace
