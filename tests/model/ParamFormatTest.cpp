/*
 * Checks the format part of a parameter: its type flags, the element count derived from type and
 * length, and the size limits of its texts. The flag and count tests give every case a fresh
 * object, so no state passes from one case to the next. The count is not kept up to date by the
 * setters' callers alone; it is worked out when UpdateElementCount is called, after the type
 * keyword and the length are in place.
 */
#include "model/ParamFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(ParamFormat, StartsWithNoFormatAndTheResetAccessWords)
{
    const CParamFormat format;
    EXPECT_EQ(format.GetTypeFlags(), 0u);
    EXPECT_EQ(format.GetLength(), 0);
    EXPECT_EQ(format.GetFormatText().GetText(), u"");
    EXPECT_EQ(format.GetUnit(), "");
    EXPECT_EQ(format.GetDescription(), "");
    EXPECT_EQ(format.GetLabel(), "");
    EXPECT_EQ(format.GetFolder(), 0);
    EXPECT_EQ(format.GetElementCount(), 0);
    EXPECT_EQ(format.GetReadAccess(), 0x7FFu);
    EXPECT_EQ(format.GetWriteAccess(), 0x17Cu);
    EXPECT_EQ(format.GetRequiredLevel(), kAccessReadOnly);
}

TEST(ParamFormat, FormatTestNeedsAnyOfTheBits)
{
    // One shared bit is enough here, unlike the read mask test of the access words, which needs
    // them all. An empty mask shares no bit with anything, so it fails even against 0xFFFFFFF,
    // where the read test would pass it.
    struct Case {
        uint32_t flags;
        uint32_t bits;
        bool passes;
    } const cases[] = {
        {0x20000, 0x1000 | 0x20000, true},
        {0x1000, 0x1000 | 0x20000, true},
        {0x801, 0x800, true},
        {0x400, 0x1 | 0x2, false},
        {0xFFFFFFF, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << c.flags << " bits 0x" << c.bits);
        CParamFormat format;
        format.SetFormatFlags(c.flags);
        EXPECT_EQ(format.TestFormatFlags(c.bits), c.passes);
    }

    // Clearing a bit that was not set, here kTypeHasUnit, does no harm and leaves the other flags
    // alone.
    CParamFormat format;
    format.SetFormatFlags(kTypeSectionHeading | kTypeTabbedRows);
    format.ClearFormatFlags(kTypeSectionHeading | kTypeHasUnit);
    EXPECT_EQ(format.GetTypeFlags(), uint32_t{kTypeTabbedRows});
}

TEST(ParamFormat, ElementCountFollowsTypeAndLength)
{
    // A STRING is one element whatever its length. Other keywords, the empty one included, take
    // the length as the count, but only from 0 to 700: 701 gives 0 and is not cut down to 700, and
    // -5 gives 0 too.
    struct Case {
        std::string keyword;
        int32_t length;
        int32_t elements;
    } const cases[] = {
        {"STRING", 40, 1},
        {"STRING", 0, 1},
        {"STRING", 900, 1},
        {"RANGE", 701, 0},
        {"RANGE", 700, 700},
        {"ENUM", 3, 3},
        {"SET", 0, 0},
        {"", 2, 2},
        {"RANGE", -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword + " " + std::to_string(c.length));
        CParamFormat format;
        format.SetTypeKeyword(c.keyword);
        format.SetLength(c.length);
        // The count of 99 fits no case, so a call that left the old count standing would show.
        format.SetElementCount(99);
        format.UpdateElementCount();
        EXPECT_EQ(format.GetElementCount(), c.elements);
    }
}

TEST(ParamFormat, TextsKeepTheirSizeInWholeCharacters)
{
    // Sizes are in bytes. The last step of a case passes size + 1 bytes ending in a two-byte
    // letter: for the unit, 19 letters and that one make 21 bytes, and 19 are kept.
    struct Case {
        void (CParamFormat::*set)(std::string_view);
        const std::string& (CParamFormat::*get)() const;
        std::size_t size;
    } const cases[] = {
        {&CParamFormat::SetUnit, &CParamFormat::GetUnit, 20},
        {&CParamFormat::SetDescription, &CParamFormat::GetDescription, 220},
        {&CParamFormat::SetLabel, &CParamFormat::GetLabel, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CParamFormat format;
        (format.*c.set)(std::string(c.size, 'a'));
        EXPECT_EQ((format.*c.get)(), std::string(c.size, 'a'));
        (format.*c.set)(std::string(c.size + 1, 'b'));
        EXPECT_EQ((format.*c.get)(), std::string(c.size, 'b'));
        (format.*c.set)(std::string(c.size - 1, 'c') + "\xC3\xA4");
        EXPECT_EQ((format.*c.get)(), std::string(c.size - 1, 'c'));
    }
}

} // namespace
