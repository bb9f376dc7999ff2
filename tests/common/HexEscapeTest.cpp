#include "Bytes.h"

#include "common/HexEscape.h"

#include <gtest/gtest.h>

namespace {

TEST(HexEscape, NarrowTable)
{
    struct Case {
        std::string text;
        std::string unescaped;
        int count;
    } const cases[] = {
        {"A$41$4G$", "AA$4G$", 1},
        {"$4a", "$4a", 0}, // lower-case digits do not count
        {"$ff$FF", "$ff" + Bytes({0xFF}), 1},
        {"$$41", "$A", 1},
        {"$4$41", "$4A", 1}, // one digit is passed over with its '$'
        {"$2441", "$41", 1}, // the result is not scanned again
        {"$7E$5B", "~[", 2},
        {"x$00y$41", "x", 1}, // a NUL ends the text
        {"$", "$", 0},
        {"$4", "$4", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(UnescapeHexA(text), c.count);
        EXPECT_EQ(text, c.unescaped);
    }
}

TEST(HexEscape, WideGivesTheCharacterOfThatValue)
{
    struct Case {
        std::u16string text;
        std::u16string unescaped;
    } const cases[] = {
        {u"A$41$C4", u"AA\u00C4"},
        {u"\u00E4$4a$", u"\u00E4$4a$"},
        {u"$4$41", u"$4A"},
        {u"ab$00cd", u"ab"},
    };
    for (const Case& c : cases) {
        std::u16string text = c.text;
        UnescapeHexW(text);
        EXPECT_EQ(text, c.unescaped);
    }
}

} // namespace
