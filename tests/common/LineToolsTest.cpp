/*
 * Checks the helpers that measure, find, copy, compare and split lines, in their narrow and wide
 * forms. Most tests run a table of texts with expected results, and where both forms exist the
 * same ASCII case is widened and given to each. The helpers differ in what ends a line: some need
 * an LF, those that take a line index count CRs only, and SplitLines accepts either.
 */
#include "common/LineTools.h"

#include <gtest/gtest.h>

namespace {

constexpr std::size_t npos = std::string::npos;

// Widens char by char, so it is right for ASCII only; a byte from 0x80 up would not become the
// character it encodes.
std::u16string Wide(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(LineTools, LengthStopsAtCrLfOrEnd)
{
    struct Case {
        std::string text;
        std::size_t length;
    } const cases[] = {{"abc\r\ndef", 3}, {"abc\ndef", 3}, {"ab\rc", 2}, {"abc", 3}, {"", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(LineLengthA(c.text), c.length) << c.text;
        EXPECT_EQ(LineLengthW(Wide(c.text)), c.length) << c.text;
    }
}

TEST(LineTools, NextLineNeedsCrLfOrLfAndSomethingBehind)
{
    // The result is the offset where the next line starts. In "a\n\rb" that is 2, since the CR
    // after the LF already belongs to the next line.
    struct Case {
        std::string text;
        std::size_t next;
    } const cases[] = {
        {"a\r\nb", 3}, {"a\nb", 2}, {"\r\n\r\nb", 2}, {"a\n\rb", 2},
        {"a\rb", npos}, // a CR without LF
        {"a\r\n", npos}, {"a\n", npos}, {"abc", npos}, {"", npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(NextLineA(c.text), c.next);
        EXPECT_EQ(NextLineW(Wide(c.text)), c.next);
        EXPECT_EQ(FindNextLineW(Wide(c.text)), c.next);
    }
}

// Where no next line is found, as in "a\rb" or "a\r\n", the whole text is removed.
TEST(LineTools, RemoveFirstLine)
{
    struct Case {
        std::string text;
        std::string rest;
    } const cases[] = {{"a\r\nb\r\nc", "b\r\nc"}, {"a\nb", "b"}, {"a\rb", ""}, {"a\r\n", ""}, {"abc", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::string narrow = c.text;
        RemoveFirstLineA(narrow);
        EXPECT_EQ(narrow, c.rest);
        std::u16string wide = Wide(c.text);
        RemoveFirstLineW(wide);
        EXPECT_EQ(wide, Wide(c.rest));
    }
}

TEST(LineTools, CopyUpToTheLineEndOrAStopCharacter)
{
    // The copy is appended to what is already there, and the return value counts only the copied
    // characters: 2, though the string is then 3 long. Hence the clear() before each further copy.
    std::string out = ">";
    EXPECT_EQ(CopyLineA(out, "ab\rcd"), 2u);
    EXPECT_EQ(out, ">ab");
    std::u16string wide;
    EXPECT_EQ(CopyLineW(wide, u"\u00E4b\ncd"), 2u);
    EXPECT_EQ(wide, u"\u00E4b");
    wide.clear();
    EXPECT_EQ(CopyToCharW(wide, u"key=value", u'='), 3u);
    EXPECT_EQ(wide, u"key");
    wide.clear();
    EXPECT_EQ(CopyToCharW(wide, u"key", u'='), 3u);
    EXPECT_EQ(wide, u"key");
}

TEST(LineTools, LinesByIndexAreSeparatedByCrOnly)
{
    // p CR LF q CR r LF CR LF s: the LF alone inside line 2 separates nothing
    const std::u16string text = u"p\r\nq\rr\n\r\ns";
    EXPECT_EQ(CountTextLinesW(text), 4);
    struct Case {
        int n;
        std::size_t start;
        std::u16string line;
    } const cases[] = {
        {0, 0, u"p"}, {1, 3, u"q"}, {2, 5, u"r"}, {3, 9, u"s"}, {4, npos, u""}, {-1, npos, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(TextLinePtrW(text, c.n), c.start);
        EXPECT_EQ(GetTextLineW(text, c.n), c.line);
        EXPECT_EQ(TextLineLengthW(text, c.n), c.line.size());
    }
    // Even an empty text has one line, so the count is the number of CRs plus one.
    EXPECT_EQ(CountTextLinesW(u""), 1);
    EXPECT_EQ(TextLinePtrW(u"a\r\n", 1), 3u) << "an empty last line exists";
}

TEST(LineTools, CompareLinesGivesMinusOneForAMissingLine)
{
    EXPECT_EQ(CompareTextLinesW(u"a\r\nb", u"x\r\nb", 1), 0);
    EXPECT_EQ(CompareTextLinesW(u"a\r\nb", u"x\r\nb", 0), -1);
    EXPECT_EQ(CompareTextLinesW(u"a", u"a\r\nb", 1), -1);
    // A line missing on both sides is not equal, whereas two empty last lines, as in the next
    // check, are. -1 therefore means either different or missing.
    EXPECT_EQ(CompareTextLinesW(u"a", u"a", 1), -1);
    EXPECT_EQ(CompareTextLinesW(u"a\r\n", u"b\r\n", 1), 0);
    EXPECT_EQ(TextLineEqualsW(u"a\r\nb", 1, u"b"), 0);
    EXPECT_EQ(TextLineEqualsW(u"a\r\nb", 1, u"c"), -1);
    EXPECT_EQ(TextLineEqualsW(u"a\r\nb", 2, u""), -1);
}

TEST(LineTools, SplitLinesDropsEmptyLinesExceptALeadingOne)
{
    struct Case {
        std::string buffer;
        std::vector<std::string_view> lines;
    } const cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\nb\n", {"a", "b"}},
        {"\r\na", {"", "a"}},
        {"\n\n", {""}},
        {"a\rb\n\rc", {"a", "b", "c"}},
        {"", {}},
    };
    // An empty line is kept only at the very start: "\n\n" yields one, while the one between a and
    // b is dropped. A lone CR separates here too.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.buffer));
        EXPECT_EQ(SplitLines(c.buffer), c.lines);
    }
}

TEST(LineTools, TabFieldsAndSemicolons)
{
    // Unlike empty lines, empty fields are kept, also behind a last tab, so a field's position
    // stays its column.
    EXPECT_EQ(SplitTabFields("a\tb\t\tc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
    EXPECT_EQ(SplitTabFields("a\t"), (std::vector<std::string_view>{"a", ""}));
    EXPECT_EQ(SplitTabFields("abc"), (std::vector<std::string_view>{"abc"}));
    std::string text = "a;b;;c";
    SemicolonsToTabs(text);
    EXPECT_EQ(text, "a\tb\t\tc");
}

} // namespace
