/*
 * Checks the string helpers for trimming, searching, splitting into tokens, quoting and replacing,
 * in their narrow and UTF-16 forms. Most tests run a table of inputs and expected results. Many
 * helpers change the string they are given, so the loops work on a copy of the row's text.
 * Positions and lengths count code units, which are bytes in UTF-8 text, and npos stands for "not
 * found" or "nothing more".
 */
#include "Bytes.h"

#include "common/StringTools.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr std::size_t npos = std::string::npos;

// The helpers differ in what they take away. The newline ones leave blanks alone, the blank ones
// remove blanks and line ends but TrimLeadingBlanksA stops at a tab, and RemoveBlanks also takes
// tabs and works inside the text.
TEST(StringTools, TrimsAndBlanks)
{
    struct Case {
        std::function<void(std::string&)> trim;
        std::string text;
        std::string trimmed;
    } const cases[] = {
        {TrimTrailingNewlinesA, "ab \r\n\r\n", "ab "},
        {TrimTrailingBlanksA, "ab \r\n \n", "ab"},
        {TrimLeadingNewlinesA, "\r\n ab\r\n", " ab\r\n"},
        {TrimLeadingBlanksA, "\r\n \tab", "\tab"},
        {RemoveBlanks, " a b\tc  d ", "abcd"},
        {TrimTrailingBlanksA, " \r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::string text = c.text;
        c.trim(text);
        EXPECT_EQ(text, c.trimmed);
    }
    std::u16string wide = u"\u00E4\r\n\n";
    TrimTrailingNewlinesW(wide);
    EXPECT_EQ(wide, u"\u00E4");
}

TEST(StringTools, SmallWideHelpers)
{
    std::u16string text = u"abz\u00E4A";
    // The result is the length of the text. Only a to z are changed, so the umlaut stays in lower
    // case.
    EXPECT_EQ(UpperCaseAsciiW(text), 5u);
    EXPECT_EQ(text, u"ABZ\u00E4A");
    EXPECT_EQ(LastCharW(u"ab"), u'b');
    EXPECT_EQ(LastCharW(u""), u'\0');
    std::u16string out = u"a";
    // Appends to the text and returns the new length, 1 + 2 = 3.
    EXPECT_EQ(WcsCopyEnd(out, u"bc"), 3u);
    std::string narrow = "a";
    EXPECT_EQ(StrCopyEnd(narrow, "bc"), 3u);
    EXPECT_EQ(narrow, "abc");
    EXPECT_EQ(StrFind("abcabc", "ca"), 2u);
    EXPECT_EQ(StrFind("abc", "x"), npos);
}

TEST(StringTools, KeyValues)
{
    // The position behind the key and the blanks that follow it: 6 characters of key and 3 blanks
    // give 9. With nothing behind the key it is the end of the text.
    EXPECT_EQ(FindKeyValue("VALUE:   12 x", "VALUE:"), 9u);
    EXPECT_EQ(FindKeyValue("VALUE:", "VALUE:"), 6u);
    EXPECT_EQ(FindKeyValue("RANGE 1", "VALUE:"), npos);

    // The index is the number between the key and the colon, 0 if there is none. In "L12: text"
    // the colon is at 3 and the value begins behind the blank, at 5. A sign, a letter or a number
    // too large for an int makes the search fail.
    struct Case {
        std::string text;
        std::size_t value;
        int index; // -1: left as it was
    } const cases[] = {
        {"L12: text", 5, 12},
        {"L: text", 3, 0},
        {"L1:ab \t cd", 8, 1}, // the value starts behind the next blank or tab
        {"L1:", 3, 1},
        {"Lx: text", npos, -1},
        {"L12 text", npos, -1},
        {"L-1: text", npos, -1},
        {"L99999999999: x", npos, -1},
        {"none", npos, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Not a value that a successful search gives here, so it shows that a failed one leaves
        // the variable alone.
        int index = -1;
        EXPECT_EQ(FindIndexedKeyValue(c.text, "L", index), c.value);
        EXPECT_EQ(index, c.index);
    }
}

// The room includes one byte more than the text needs: "abcd" has four bytes and fits only from 5
// on. A text with nothing left after trimming gives no result instead of an empty one.
TEST(StringTools, TrimPunctuationCountsRoomInBytes)
{
    const std::string ae = Bytes({0xC3, 0xA4});
    struct Case {
        std::string text;
        std::size_t room;
        std::optional<std::string> trimmed;
    } const cases[] = {
        {"  (abc).\r\n", 32, "abc"},
        {"/a/", 32, "a"},
        {"0/", 32, "0"},
        {"!!! ", 32, std::nullopt},
        {"", 32, std::nullopt},
        {"." + ae + "x." + ae, 32, ae + "x." + ae}, // bytes above 127 are kept
        {"abcd", 4, std::nullopt},
        {"abcd", 5, "abcd"},
        {ae + ae, 4, std::nullopt}, // two characters, four bytes
        {ae + ae, 5, ae + ae},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " room " + std::to_string(c.room));
        EXPECT_EQ(TrimPunctuation(c.text, c.room), c.trimmed);
    }
}

TEST(StringTools, NextToken)
{
    // rest is where the next token starts. In "ab cd ef" the blank is at 2, so it is 3. It is npos
    // if nothing follows, even when the text ends with a blank. A leading blank gives an empty
    // token but the walk can go on.
    struct Case {
        std::string text;
        std::string token;
        std::size_t rest;
    } const cases[] = {
        {"\"a b\" c", "a b", 6},
        {"\"a b\"c", "a b", npos}, // a quoted token must be followed by a blank
        {"ab cd ef", "ab", 3},
        {"ab", "ab", npos},
        {"ab ", "ab", npos},
        {" a", "", 1},
        {"\"a b", "a b", npos},
        {Bytes({0xC3, 0xA4, 0x20, 0x62}), Bytes({0xC3, 0xA4}), 3}, // bytes above 127 may start one
        {"\x01" "ab", "", npos},
        {"", "", npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        // An old value shows that the token is always overwritten, also when the result is empty.
        std::string token = "old";
        EXPECT_EQ(NextTokenA(c.text, token), c.rest);
        EXPECT_EQ(token, c.token);
    }
}

TEST(StringTools, NextTokenWalksAChoiceList)
{
    const std::u16string choices = u"\"On \u00E4\" Off \"A b\" x";
    std::vector<std::u16string> tokens;
    std::u16string_view rest = choices;
    for (;;) {
        std::u16string token;
        std::size_t next = NextTokenW(rest, token);
        // Stored before the end is tested, because the last token comes together with npos.
        tokens.push_back(token);
        if (next == npos)
            break;
        // The position counts from the start of the remaining view and not of the whole list, so
        // the view itself is shortened.
        rest.remove_prefix(next);
    }
    EXPECT_EQ(tokens, (std::vector<std::u16string>{u"On \u00E4", u"Off", u"A b", u"x"}));
}

TEST(StringTools, Quotes)
{
    // Quotes are removed only as a pair. A single one, alone or at the start, is left, and the
    // result is the length of the text afterwards.
    struct Unquoted {
        std::string text;
        std::string inner;
    } const unquoted[] = {{"\"ab\"", "ab"}, {"ab", "ab"}, {"\"ab", "\"ab"}, {"\"", "\""}, {"\"\"", ""}};
    for (const Unquoted& c : unquoted) {
        std::string text = c.text;
        EXPECT_EQ(UnquoteA(text), c.inner.size()) << c.text;
        EXPECT_EQ(text, c.inner);
    }
    std::u16string wide = u"\"\u00E4 b\"";
    EXPECT_EQ(UnquoteW(wide), 3u);
    EXPECT_EQ(wide, u"\u00E4 b");

    // A blank in the text decides. With one, quotes are added where needed: a text that starts
    // with a quote gets only the missing end, one that does not is wrapped whole, so a quote at
    // its end is doubled. Without a blank, quotes are taken away, even a single one at the start.
    struct Quoted {
        std::string text;
        std::string quoted;
    } const quoted[] = {
        {"a b", "\"a b\""},   {"\"a b", "\"a b\""}, {"\"a b\"", "\"a b\""}, {" ", "\" \""},
        {"a b\"", "\"a b\"\""}, {"\"ab\"", "ab"},   {"\"ab", "ab"},         {"\"\"", ""},
        {"ab", "ab"},         {"", ""},
    };
    for (const Quoted& c : quoted) {
        std::string text = c.text;
        QuoteIfNeededA(text);
        EXPECT_EQ(text, c.quoted) << c.text;
    }
}

TEST(StringTools, InsertAndReplace)
{
    std::string text = "abef";
    InsertTextA(text, 2, "cd");
    EXPECT_EQ(text, "abcdef");
    // A position behind the end appends.
    InsertTextA(text, 99, "!");
    EXPECT_EQ(text, "abcdef!");

    const std::string ae = Bytes({0xC3, 0xA4});
    struct Case {
        std::string text, from, to, replaced;
    } const cases[] = {
        {"a-b-c", "-", "--", "a--b--c"}, // goes on behind the inserted text
        {"aaa", "aa", "b", "ba"},
        {"a\t1b\t1", "\t1", "\t\"1", "a\t\"1b\t\"1"},
        {ae + "x" + ae, ae, "ae", "aexae"},
        {ae, Bytes({0xA4}), "x", ae}, // no match inside a character
        {"abc", "", "x", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::string t = c.text;
        ReplaceAllUtf8(t, c.from, c.to);
        EXPECT_EQ(t, c.replaced);
    }
}

} // namespace
