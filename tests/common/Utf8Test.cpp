/*
 * Checks the conversions between UTF-8 and UTF-16 and the helpers that count, pad, cut, compare
 * and replace by character. Most tests are tables whose rows give the input and the exact bytes or
 * units expected, with non-ASCII bytes spelt out through Bytes. The encoder table also feeds its
 * output back to the decoder, so the two directions must agree on lone surrogates as well as on
 * ordinary text.
 */
#include "Bytes.h"

#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, DecodesByLeadByteAndSkipsWhatMakesNoCharacter)
{
    // Decoding never fails as a whole: a bad byte is dropped and reading goes on behind it. In C0
    // 4A 2D the lead finds no continuation byte, so it alone is lost and J- remains. F4 90 80 80
    // would be 0x110000, one past the last code point. ED A0 BD and ED B8 80 give D83D and DE00,
    // which together are U+1F600.
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } const cases[] = {
        {"Ab", u"Ab"},
        {Bytes({0xC3, 0xA4}), u"\u00E4"},
        {Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
        // stray continuation bytes and 0xF8-0xFF give nothing
        {Bytes({0x41, 0x80, 0xBF, 0x42}), u"AB"},
        {Bytes({0x41, 0xF8, 0xFF, 0x42}), u"AB"},
        // a lead without its continuation bytes, or a character spelt longer than it needs
        // (C0 8A would be a line break), gives nothing, and the bytes after it are read on their own
        {Bytes({0xC3, 0x41}), u"A"},
        {Bytes({0xC0, 0x4A, 0x2D}), u"J-"},
        {Bytes({0xE2, 0x82, 0x41}), u"A"},
        {Bytes({0xF0, 0x9F, 0x98, 0x41}), u"A"},
        {Bytes({0x41, 0xC0, 0x8A, 0x42}), u"AB"},
        {Bytes({0x41, 0xE0, 0x80, 0x8A, 0x42}), u"AB"},
        // a sequence cut short by the end loses its lead byte only
        {Bytes({0x41, 0xE2, 0x82}), u"A"},
        {Bytes({0xE2, 0x41}), u"A"},
        // the terminator ends the text
        {Bytes({0x41, 0x00, 0x42}), u"A"},
        // surrogates sent as 3-byte sequences keep their units, so a pair survives
        {Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), u"\U0001F600"},
        // 4-byte sequences outside U+10000..U+10FFFF, and an overlong NUL, give nothing
        {Bytes({0x41, 0xF4, 0x90, 0x80, 0x80, 0x42}), u"AB"},
        {Bytes({0x41, 0xF0, 0x80, 0x80, 0x80, 0x42}), u"AB"},
        {Bytes({0x41, 0xC0, 0x80, 0x42}), u"AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(Utf8, DecodeAppendsToTheCallersBuffer)
{
    std::u16string out = u"x";
    // The x already in the buffer stays in front, and the result 2 matches the units then held.
    EXPECT_EQ(DecodeUtf8(out, Bytes({0xC3, 0xA4})), 2u);
    EXPECT_EQ(out, u"x\u00E4");
}

TEST(Utf8, EncodesPairsLoneSurrogatesAndSkipsCodePointZero)
{
    // DC00 before D800 is the wrong order for a pair, so each is written as three bytes of its
    // own. U+07FF and U+0800 stand on either side of the step from two bytes to three.
    struct Case {
        std::u16string utf16;
        std::string utf8;
    } const cases[] = {
        {u"A\u00E4\u20AC\U0001F600", Bytes({0x41, 0xC3, 0xA4, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80})},
        {std::u16string({0xD800, u'A'}), Bytes({0xED, 0xA0, 0x80, 0x41})},
        {std::u16string({0xDC00, 0xD800}), Bytes({0xED, 0xB0, 0x80, 0xED, 0xA0, 0x80})},
        {std::u16string({u'A', 0, u'B'}), "AB"},
        {u"\u07FF\u0800", Bytes({0xDF, 0xBF, 0xE0, 0xA0, 0x80})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(StringToUtf8(c.utf16), c.utf8);
        // Both counts must match what the encoders write, also where a unit is skipped: A, zero, B
        // counts 2.
        EXPECT_EQ(CountUtf8Bytes(c.utf16), c.utf8.size());
        EXPECT_EQ(Utf8SizeOfUtf16(c.utf16), c.utf8.size());
        // A zero unit is dropped in encoding, so that row cannot come back unchanged.
        if (c.utf16.find(u'\0') == std::u16string::npos) {
            EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << "round trip";
        }
    }
}

TEST(Utf8, LineFormStopsAtTheFirstLineEnd)
{
    EXPECT_EQ(Utf16LineToUtf8(u"\u00E4b\r\ncd"), Bytes({0xC3, 0xA4, 0x62}));
    EXPECT_EQ(Utf16LineToUtf8(u"ab\ncd"), "ab");
    std::string out = "x";
    // The result is the size of the whole buffer, 1 + 2 = 3, not the two bytes added.
    EXPECT_EQ(EncodeUtf8Line(out, u"yz"), 3u);
    EXPECT_EQ(out, "xyz");
}

TEST(Utf8, BoundedFormWritesACharacterOnlyWhenItAndTheTerminatorFit)
{
    // The terminator takes one byte of the size: a and the euro sign need 1 + 3 + 1 = 5, so at 4
    // only the a is written. Sizes 1 and 0 leave no room for a character.
    struct Case {
        std::u16string utf16;
        std::size_t size; // bytes of the buffer, terminator included
        std::string utf8;
    } const cases[] = {
        {u"a\u20AC", 4, "a"},
        {u"a\u20AC", 5, Bytes({0x61, 0xE2, 0x82, 0xAC})},
        {u"\u00E4", 2, ""},
        {u"\u00E4", 3, Bytes({0xC3, 0xA4})},
        {u"\U0001F600", 4, ""},
        {u"\U0001F600", 5, Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {u"\u20ACa", 3, ""}, // the first character that does not fit ends the text
        {u"abc", 1, ""},
        {u"abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8) + " size " + std::to_string(c.size));
        EXPECT_EQ(StringToUtf8Bounded(c.utf16, c.size), c.utf8);
    }
}

TEST(Utf8, ToStringEmptiesTextsOf32000CharactersNotBytes)
{
    const std::string a = "a";
    const std::string ae = Bytes({0xC3, 0xA4});
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    // A text at the limit comes back empty and is not cut to it; one character less comes back
    // whole.
    EXPECT_TRUE(Utf8ToString(repeat(a, 32000)).empty());
    EXPECT_EQ(Utf8ToString(repeat(a, 31999)).size(), 31999u);
    EXPECT_TRUE(Utf8ToString(repeat(ae, 32000)).empty());
    EXPECT_EQ(Utf8ToString(repeat(ae, 31999)), std::u16string(31999, u'\u00E4')) << "63998 bytes";
    // The long form for whole replies has no limit.
    EXPECT_EQ(Utf8ToUtf16(repeat(ae, 40000)).size(), 40000u);
}

TEST(Utf8, CompareWithUtf8OrdersUnsignedBytesOfTheBoundedForm)
{
    EXPECT_EQ(CompareWithUtf8(u"\u00E4b", Bytes({0xC3, 0xA4, 0x62})), 0);
    EXPECT_EQ(CompareWithUtf8(u"abc", "abd"), -1);
    EXPECT_EQ(CompareWithUtf8(u"abd", "abc"), 1);
    EXPECT_EQ(CompareWithUtf8(u"\u00E4", "a"), 1) << "0xC3 is above 'a'";
    EXPECT_EQ(CompareWithUtf8(u"ab", "abc"), -1);
    // Only the first 2047 bytes of the UTF-16 side are compared.
    EXPECT_EQ(CompareWithUtf8(std::u16string(2047, u'a'), std::string(2047, 'a')), 0);
    EXPECT_EQ(CompareWithUtf8(std::u16string(2048, u'a'), std::string(2048, 'a')), -1);
}

TEST(Utf8, CountsCharactersNotBytes)
{
    // One character each of one, two, three and four bytes: 10 bytes, 4 characters.
    const std::string mixed = Bytes({0x61, 0xC3, 0xA4, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
    EXPECT_EQ(Utf8CharCount(mixed), 4u);

    // Counts the characters before the first space or tab. A blank at the start gives 0, which
    // must stay apart from -1 for no blank at all.
    EXPECT_EQ(Utf8CountToBlank(Bytes({0xC3, 0xA4, 0x62, 0x20, 0x63})), 2);
    EXPECT_EQ(Utf8CountToBlank(Bytes({0xC3, 0xA4, 0x09, 0x78})), 1);
    EXPECT_EQ(Utf8CountToBlank(" x"), 0);
    EXPECT_EQ(Utf8CountToBlank(mixed), -1);

    std::string out;
    // The width is in characters: the two-byte letter counts as one, so two spaces are added and
    // the result is 2 + 2 = 4 bytes.
    EXPECT_EQ(CopyPadUtf8(out, Bytes({0xC3, 0xA4}), 3), 4u);
    EXPECT_EQ(out, Bytes({0xC3, 0xA4, 0x20, 0x20}));
    out.clear();
    // A text wider than the width is neither cut nor padded.
    CopyPadUtf8(out, "abcd", 2);
    EXPECT_EQ(out, "abcd");
}

TEST(Utf8, ReplaceCharWithUtf8ShiftsTheRest)
{
    std::string text = "a?b";
    // The question mark gives way to three bytes, so b moves from index 2 to 4, and 4 is returned
    // as the place behind the new character.
    EXPECT_EQ(ReplaceCharWithUtf8(text, 1, 0x20AC), 4u);
    EXPECT_EQ(text, Bytes({0x61, 0xE2, 0x82, 0xAC, 0x62}));
    // Index 9 lies behind the five bytes: nothing changes and the size is returned.
    EXPECT_EQ(ReplaceCharWithUtf8(text, 9, 0xE4), text.size());
    EXPECT_EQ(text.size(), 5u);
}

TEST(Utf8, PrefixKeepsWholeCharactersWithinTheLimit)
{
    const std::string euro = Bytes({0xE2, 0x82, 0xAC});
    // A limit that falls inside a character drops that character whole: ab and the euro sign take
    // 2 + 3 = 5 bytes, so a limit of 4 leaves ab. If the first character is already too long, the
    // prefix is empty.
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string prefix;
    } const cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"ab" + euro, 4, "ab"},
        {"ab" + euro, 5, "ab" + euro},
        {euro + "x", 2, ""},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " max " + std::to_string(c.maxBytes));
        EXPECT_EQ(Utf8Prefix(c.text, c.maxBytes), c.prefix);
    }
}

} // namespace
