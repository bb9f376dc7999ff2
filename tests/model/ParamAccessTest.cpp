/*
 * Checks the read and write flag words of an access object, the level it requires and its access
 * text. The mask tests are driven by tables: a helper builds an object whose two words hold exact
 * values, and a case then asks whether a mask passes. Reading demands every bit of its mask, while
 * writing has one exception, so the two tables differ in kind. The text tests go through the
 * setter and look at what is kept and how it splits into words.
 */
#include "model/ParamAccess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The object starts with the reset words 0x7FF and 0x17C, and the setters add bits to what is
// there. Without clearing all 32 bits first, those reset bits would mix into the case's own
// values.
CParamAccess WithWords(uint32_t read, uint32_t write)
{
    CParamAccess access;
    access.ClearReadFlags(0xFFFFFFFF);
    access.ClearWriteFlags(0xFFFFFFFF);
    access.SetReadFlags(read);
    access.SetWriteFlags(write);
    return access;
}

TEST(ParamAccess, StartsWithTheResetWordsAndResetRestoresThem)
{
    CParamAccess access;
    EXPECT_EQ(access.GetReadAccess(), 0x7FFu);
    EXPECT_EQ(access.GetWriteAccess(), 0x17Cu);
    EXPECT_EQ(access.GetRequiredLevel(), 1000);
    EXPECT_EQ(access.GetAccessText(), "");

    // The words are disturbed in both directions: the read word loses its bits, and the write word
    // gains 0x83, which 0x17C lacks, and becomes 0x1FF. A reset therefore has to drop bits as well
    // as restore them.
    access.ClearReadFlags(0xFFFF);
    access.SetWriteFlags(0x83);
    access.SetRequiredLevel(kAccessConfigurator);
    access.SetAccessText("R CoW");
    access.ResetFlags();
    EXPECT_EQ(access.GetReadAccess(), 0x7FFu);
    EXPECT_EQ(access.GetWriteAccess(), 0x17Cu);
    EXPECT_EQ(access.GetRequiredLevel(), 1000);
    EXPECT_EQ(access.GetAccessText(), "R CoW") << "a reset keeps the words for their next application";
}

TEST(ParamAccess, ReadTestNeedsEveryBitOfTheMask)
{
    // The decimal masks are 1157 = 0x485 and 199 = 0xC7. Clearing 0x400 from 0x7FF leaves 0x3FF,
    // which still holds three of the four bits of 0x485 and fails. Sharing some bits is not
    // enough, as 0x1 against 0x21 shows.
    struct Case {
        uint32_t read;
        uint32_t mask;
        bool passes;
    } const cases[] = {
        {0, 0, true}, // a marker item passes the empty mask
        {0x7FF, 0, true},
        {0x7FF, 1157, true},
        {0x7FF & ~0x400u, 1157, false},
        {0x7FF, 199, true},
        {0x7FF & ~0x2u, 199, false},
        {0xC7, 199, true},
        {0x20, 0x20, true},
        {0x1, 0x21, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "read 0x" << c.read << " mask 0x" << c.mask);
        EXPECT_EQ(WithWords(c.read, 0).TestReadFlags(c.mask), c.passes);
    }
}

TEST(ParamAccess, WriteTestLetsAChangedItemPassAViewMaskWithoutTheWriteAllBit)
{
    // The exception needs three things together: the mask holds 0x100, the only bit missing from
    // the word is 0x8, and the word holds 0x2. So 0x167 passes 0x16D, while 0x165 fails for want
    // of 0x2 and 0x163 because 0x4 is missing too. The decimal masks 101, 103 and 109 are 0x65,
    // 0x67 and 0x6D, without 0x100, so they need every bit; 359 is 0x167.
    struct Case {
        uint32_t write;
        uint32_t mask;
        bool passes;
    } const cases[] = {
        {0x167, 0x16D, true},  // writable and changed, not in "write all"
        {0x167, 0x6D, false},  // the mask lacks 0x100: no exception
        {0x165, 0x16D, false}, // not changed
        {0x16D, 0x16D, true},
        {0x163, 0x16D, false}, // only 0x8 may be missing
        {0x002, 0x100, false},
        {0x102, 0x108, true},
        {0x17F, 103, true},    // changed settings
        {0x17D, 103, false},   // nothing changed
        {0x17D, 109, true},    // all settings
        {0x175, 109, false},   // left out of "write all"
        {0x177, 359, true},    // silent write
        {0x000, 0, true},
        {0x17C, 101, false},   // not writable at this level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "write 0x" << c.write << " mask 0x" << c.mask);
        EXPECT_EQ(WithWords(0, c.write).TestWriteFlags(c.mask), c.passes);
    }
}

TEST(ParamAccess, ReadOnlyMeansReadableAndNotWritable)
{
    // Only bit 0x1 of either word decides. The reset words 0x7FF and 0x17C therefore already count
    // as read-only, and 0x7FE does not, however many other read bits it has.
    struct Case {
        uint32_t read;
        uint32_t write;
        bool readOnly;
    } const cases[] = {
        {0x1, 0x0, true},
        {0x1, 0x1, false},
        {0x0, 0x0, false},
        {0x7FE, 0x17C, false},
        {0x7FF, 0x17C, true},
        {0x7FF, 0x17D, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "read 0x" << c.read << " write 0x" << c.write);
        EXPECT_EQ(WithWords(c.read, c.write).IsReadOnly(), c.readOnly);
    }
}

TEST(ParamAccess, AccessTextKeepsTwentyBytesOfWholeCharacters)
{
    // The limit counts bytes, not characters. The first text has 24 bytes and is cut to 20. The
    // second has 21, and byte 20 would be the first half of a two-byte letter, so the letter goes
    // whole and 19 bytes remain.
    CParamAccess access;
    access.SetAccessText("R OpW AutoBoot 123456789");
    EXPECT_EQ(access.GetAccessText(), "R OpW AutoBoot 12345");
    access.SetAccessText(std::string(19, 'x') + "\xC3\xA4");
    EXPECT_EQ(access.GetAccessText(), std::string(19, 'x'));
}

TEST(ParamAccess, AccessWordsAreTheFirstFourBlankSeparatedWords)
{
    // A tab separates like a blank, and runs of blanks yield no empty words. The five-word text is
    // only 13 bytes long, so its last word is lost to the limit of four words and not to the
    // text's size.
    struct Case {
        std::string text;
        std::vector<std::string> words;
    } const cases[] = {
        {"R OpW AutoBoot", {"R", "OpW", "AutoBoot"}},
        {"  R   W ", {"R", "W"}},
        {"R\tC", {"R", "C"}},
        {"R W C OpC CoC", {"R", "W", "C", "OpC"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CParamAccess access;
        access.SetAccessText(c.text);
        EXPECT_EQ(access.GetAccessWords(), c.words);
    }
}

} // namespace
