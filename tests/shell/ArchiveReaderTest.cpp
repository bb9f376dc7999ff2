/*
 * Checks CArchiveReader against byte strings written out by hand and against a stored document,
 * old-device.mxs. The small cases fix the number formats, the string prefixes and what a failed
 * read leaves behind. ReadOldDevice then strings such reads together in the order of the stored
 * fields, and two tests use it: one on the whole file, one on the file cut off at chosen sizes. A
 * reader keeps its first error and its position, so a long run of reads needs no check after each
 * one and is judged at the end.
 */
#include "DocTest.h"

#include "shell/ArchiveReader.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace std::string_literals;

// Takes ints because a value such as 0x81 does not fit a signed char and could not stand in a
// braced list of them. The cast keeps the low eight bits, so each list element gives exactly one
// byte, zeros included.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int b : bytes)
        text += static_cast<char>(b);
    return text;
}

TEST(ArchiveReader, Numbers)
{
    // Numbers are stored low byte first: 34 12 reads as 0x1234, and FE FF FF FF as the signed
    // value -2. The reads take 1 + 2 + 4 + 4 = 11 bytes, the whole string, so nothing may remain.
    const std::string bytes = Bytes({0x81, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF});
    CArchiveReader archive(bytes);
    EXPECT_EQ(archive.ReadByte(), 0x81);
    EXPECT_EQ(archive.ReadWord(), 0x1234);
    EXPECT_EQ(archive.ReadDword(), 0x12345678u);
    EXPECT_EQ(archive.ReadLong(), -2);
    EXPECT_TRUE(archive.Ok());
    EXPECT_EQ(archive.Remaining(), 0u);
}

TEST(ArchiveReader, StringForms)
{
    // The s suffix keeps zero bytes that a plain literal would end at. Some literals are split
    // because a hex escape swallows the hex digits that follow: "\x03abc" would be one escape, not
    // a length and three letters. UTF-16 lengths count 16-bit units, not bytes or characters, so
    // the surrogate pair has length 2 and fills four bytes.
    struct Case {
        const char* name;
        std::string bytes;
        bool wide;
        std::string text;   // as UTF-8
    } const cases[] = {
        {"a length byte", "\x03" "abc"s, false, "abc"},
        {"empty", "\x00"s, false, ""},
        {"254 bytes, the longest length byte", "\xFE" + std::string(254, 'x'), false, std::string(254, 'x')},
        {"a 16-bit length", "\xFF\xFF\x00"s + std::string(255, 'y'), false, std::string(255, 'y')},
        {"a 16-bit length of a short string", "\xFF\x02\x00" "ab"s, false, "ab"},
        {"a 32-bit length", "\xFF\xFF\xFF\x03\x00\x00\x00" "abc"s, false, "abc"},
        {"8-bit bytes are Latin-1", "\x02\xE4\xB0"s, false, "\xC3\xA4\xC2\xB0"},
        {"UTF-16: 0xFF, then 0xFFFE, then the length again",
         "\xFF\xFE\xFF\x02\xE4\x00\xAC\x20"s, true, "\xC3\xA4\xE2\x82\xAC"},
        {"UTF-16 with a 16-bit length", "\xFF\xFE\xFF\xFF\x01\x00" "a\x00"s, true, "a"},
        {"UTF-16 with a 32-bit length", "\xFF\xFE\xFF\xFF\xFF\xFF\x01\x00\x00\x00" "b\x00"s, true, "b"},
        {"a surrogate pair", "\xFF\xFE\xFF\x02\x3D\xD8\x00\xDE"s, true, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra 0x7F marks the first byte after the string. Reading it back shows that the
        // string took neither too few nor too many bytes.
        CArchiveReader archive(c.bytes + "\x7F");
        ArchiveString s = archive.ReadString();
        EXPECT_TRUE(archive.Ok());
        EXPECT_EQ(s.wide, c.wide);
        EXPECT_EQ(s.Text(), c.text);
        EXPECT_EQ(archive.ReadByte(), 0x7F);   // and the string ends where its length says
    }
    // The 8-bit bytes stay as stored, for texts that the program stored as UTF-8.
    CArchiveReader archive("\x06P\xC3\xA4ssi"s);
    EXPECT_EQ(archive.ReadString().bytes, "P\xC3\xA4ssi");
}

TEST(ArchiveReader, DamagedArchives)
{
    // Each case starts with a whole number, 5, so the faulty string begins at byte 4. That start
    // is the position reported, not the byte where the data ran out: in "a 16-bit length cut
    // short" the data end at byte 6, yet the error is at 4. In the last case the 16-bit length
    // after the mark reads as 0xFFFE, which is the mark again and gives BadPrefix.
    struct Case {
        const char* name;
        std::string bytes;
        ArchiveError error;
        std::size_t position;
    } const cases[] = {
        {"a word cut short", "\x05\x00\x00\x00\x01"s, ArchiveError::Truncated, 4},
        {"a length byte missing", "\x05\x00\x00\x00"s, ArchiveError::Truncated, 4},
        {"a 16-bit length cut short", "\x05\x00\x00\x00\xFF\x01"s, ArchiveError::Truncated, 4},
        {"a string longer than the rest", "\x05\x00\x00\x00\x04" "abc"s, ArchiveError::Truncated, 4},
        {"a huge 32-bit length", "\x05\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "a"s, ArchiveError::Truncated, 4},
        {"a huge UTF-16 length", "\x05\x00\x00\x00\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F" "ab"s,
         ArchiveError::Truncated, 4},
        {"an odd byte in UTF-16", "\x05\x00\x00\x00\xFF\xFE\xFF\x01" "a"s, ArchiveError::Truncated, 4},
        {"a second UTF-16 mark", "\x05\x00\x00\x00\xFF\xFE\xFF\xFF\xFE\xFF\x00"s, ArchiveError::BadPrefix, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArchiveReader archive(c.bytes);
        EXPECT_EQ(archive.ReadDword(), 5u);
        EXPECT_EQ(archive.ReadString().bytes, "");
        EXPECT_FALSE(archive.Ok());
        EXPECT_EQ(archive.Error(), c.error);
        EXPECT_EQ(archive.ErrorPosition(), c.position);
        EXPECT_FALSE(archive.DescribeError().empty());
        // Every later read fails and leaves the first error.
        EXPECT_EQ(archive.ReadByte(), 0);
        EXPECT_EQ(archive.ReadString().bytes, "");
        EXPECT_EQ(archive.ErrorPosition(), c.position);
    }
}

TEST(ArchiveReader, CountsAreCheckedBeforeTheyAreUsed)
{
    const std::string bytes = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0});
    CArchiveReader archive(bytes);
    const uint32_t groups = archive.ReadDword();
    // Eight bytes are left, so 0xFFFFFFFF elements of at least one byte cannot fit. The check
    // itself puts the reader into its failed state, with BadLength at byte 4, just after the
    // count.
    EXPECT_FALSE(archive.CheckCount(groups, 1));
    EXPECT_EQ(archive.Error(), ArchiveError::BadLength);
    // Two numbers are still there to be read, but after the failed check the reader gives out
    // nothing more.
    EXPECT_TRUE(archive.ReadDwords(2).empty());
    EXPECT_EQ(archive.ErrorPosition(), 4u);

    CArchiveReader words(bytes.substr(4));
    // The second argument is the least size of one element. With eight bytes left, 2 * 4 = 8 just
    // fits, while 3 * 3 = 9 does not. The failed check spoils this reader, so the reads below use
    // a new one.
    EXPECT_TRUE(words.CheckCount(2, 4));
    EXPECT_FALSE(words.CheckCount(3, 3));
    CArchiveReader more(bytes.substr(4));
    EXPECT_EQ(more.ReadDwords(2), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(more.ReadDwords(1).empty());
    EXPECT_EQ(more.Error(), ArchiveError::Truncated);
}

// Reads old-device.mxs in the order of the model's archive records: the document's version and
// string, the device, one plain group with its 500 row positions and one item.
struct OldDevice {
    uint32_t version = 0;
    std::string customName, deviceName, deviceType, serial, mainLocation, subLocation;
    uint32_t groups = 0;
    std::string useMainLoc, useSubLoc, useCustomName;
    uint32_t access = 0;
    std::string passwordItem;
    std::string groupAccess, groupDesc, groupName, groupRange, groupValues;
    // The stored type is 0, so a start value of 0 could not be told from a field that was never
    // read.
    uint32_t groupType = 99;
    std::vector<uint32_t> rows;
    uint32_t items = 0;
    std::string itemName, itemDeviceValues;
    uint32_t choice = 0;
};

// The order of the calls is the file format: nothing in the data names a field, so a read left out
// or of the wrong kind shifts all that follow. Values that no test looks at must still be read to
// move on.
OldDevice ReadOldDevice(CArchiveReader& archive)
{
    OldDevice d;
    d.version = archive.ReadDword();
    archive.ReadString();
    d.customName = archive.ReadText();
    d.deviceName = archive.ReadText();
    d.deviceType = archive.ReadText();
    d.serial = archive.ReadText();
    d.mainLocation = archive.ReadText();
    d.subLocation = archive.ReadText();
    d.groups = archive.ReadDword();
    d.useMainLoc = archive.ReadText();
    d.useSubLoc = archive.ReadText();
    d.useCustomName = archive.ReadText();
    d.access = archive.ReadDword();
    // Takes the stored bytes, as this text is already UTF-8. ReadText would treat them as Latin-1
    // and encode them a second time.
    d.passwordItem = archive.ReadString().bytes;
    // A group count too large for the rest of the file, at 13 bytes a group, ends the reading here
    // with the fields so far.
    if (!archive.CheckCount(d.groups, 13))
        return d;
    d.groupAccess = archive.ReadText();
    archive.ReadDword();
    d.groupDesc = archive.ReadText();
    archive.ReadText();   // label
    archive.ReadText();   // LENGTH
    d.groupName = archive.ReadText();
    d.groupRange = archive.ReadText();
    archive.ReadDword();
    archive.ReadText();   // unit
    d.groupValues = archive.ReadText();
    archive.ReadDword();
    d.groupType = archive.ReadDword();
    archive.ReadDword();   // selected
    // No count stands before the positions; their number is fixed, and they take 500 * 4 = 2000
    // bytes in one read.
    d.rows = archive.ReadDwords(500);
    d.items = archive.ReadDword();
    archive.ReadText();   // access text
    archive.ReadDword();  // AutoBoot
    archive.ReadText();   // description
    archive.ReadText();   // label
    archive.ReadText();   // LENGTH
    d.itemName = archive.ReadText();
    archive.ReadText();   // format text
    archive.ReadDword();
    archive.ReadText();   // unit
    archive.ReadText();   // current values
    archive.ReadDword();
    archive.ReadText();   // not used
    d.choice = archive.ReadDword();
    archive.ReadDword();
    d.itemDeviceValues = archive.ReadText();
    archive.ReadDword();
    return d;
}

TEST(ArchiveReader, ReadsAnOldDocument)
{
    const QByteArray bytes = FixtureBytes("old-device.mxs");
    CArchiveReader archive(bytes.toStdString());
    const OldDevice d = ReadOldDevice(archive);
    ASSERT_TRUE(archive.Ok()) << archive.DescribeError();
    EXPECT_EQ(archive.Remaining(), 0u);
    EXPECT_EQ(d.version, 7u);
    EXPECT_EQ(d.customName, "F1 north");
    EXPECT_EQ(d.deviceName, "Rel\xC3\xA4");            // UTF-16
    EXPECT_EQ(d.mainLocation, "H\xC3\xA4rn\xC3\xB6sand"); // 8-bit Latin-1
    EXPECT_EQ(d.subLocation, "");
    EXPECT_EQ(d.useCustomName, "DevName");
    EXPECT_EQ(d.access, 1002u);
    EXPECT_EQ(d.passwordItem, "P\xC3\xA4ssi");          // stored as UTF-8
    EXPECT_EQ(d.groupDesc, "Protection");
    EXPECT_EQ(d.groupRange, std::string(300, 'R'));    // a 16-bit length
    EXPECT_EQ(d.groupValues, "1\r\n2");
    EXPECT_EQ(d.groupType, 0u);
    ASSERT_EQ(d.rows.size(), 500u);
    EXPECT_EQ(d.rows[499], 9980u);
    EXPECT_EQ(d.items, 1u);
    EXPECT_EQ(d.itemName, "Start");
    EXPECT_EQ(d.choice, 3u);
    EXPECT_EQ(d.itemDeviceValues, "1.4");              // a 32-bit length
}

TEST(ArchiveReader, ATruncatedOldDocumentFailsWhereItEnds)
{
    const QByteArray whole = FixtureBytes("old-device.mxs");
    // The sizes and positions below are byte offsets into exactly this file, so they must be
    // worked out again if the fixture changes.
    ASSERT_EQ(whole.size(), 2523);
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t position;
    } const cases[] = {
        {"inside the document's string", 5, 4},
        {"inside the UTF-16 device name", 28, 21},
        {"inside a 16-bit length", 126, 124},
        {"inside the string of that length", 300, 124},
        {"inside the row positions", 1000, 450},
        {"inside the item's description", 2463, 2460},
        {"inside the last word", 2522, 2519},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArchiveReader archive(whole.toStdString().substr(0, c.size));
        // The returned fields don't matter here; the error stays in the reader. The position is
        // the start of the value that was cut: the row positions begin at byte 450 and end at
        // 2450, so a cut at 1000 reports 450.
        ReadOldDevice(archive);
        EXPECT_EQ(archive.Error(), ArchiveError::Truncated);
        EXPECT_EQ(archive.ErrorPosition(), c.position);
        EXPECT_EQ(archive.DescribeError(),
                  "the archive ends inside the value that begins at byte " + std::to_string(c.position));
    }
}

} // namespace
