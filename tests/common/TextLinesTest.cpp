/*
 * Pins down how a text is kept as lines: a carriage return ends a line, lines are addressed from
 * zero, and edits join them again with CR LF. The table tests load a new object for each row, so
 * no row sees another's edits.
 */
#include "common/TextLines.h"

#include <gtest/gtest.h>

namespace {

CTextLines Lines(std::u16string_view text)
{
    CTextLines lines;
    lines.SetText(text);
    return lines;
}

TEST(TextLines, EmptyListHasOneEmptyLine)
{
    CTextLines lines;
    EXPECT_EQ(lines.GetLine(0), u"");
    EXPECT_EQ(lines.CountLines(), 1);
}

TEST(TextLines, CountsCrOnlyAndCapsAt4096)
{
    // Two carriage returns make three lines; the lone LF between c and d starts no line.
    EXPECT_EQ(Lines(u"a\r\nb\rc\nd").CountLines(), 3);
    CTextLines many = Lines(std::u16string(5000, u'\r'));
    EXPECT_EQ(many.CountLines(), 4096);
    CTextLines numbered;
    std::u16string text;
    // Each line ends in the last digit of its index, so a wrong line shows: 4095 gives x5, and
    // 4096 would give x6 but reads as empty.
    for (int i = 0; i < 5000; ++i)
        text += u"x" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r\n";
    numbered.SetText(text);
    EXPECT_EQ(numbered.GetLine(4095), u"x5");
    EXPECT_EQ(numbered.GetLine(4096), u"") << "lines past the cap are not addressed";
}

TEST(TextLines, GetLine)
{
    const CTextLines lines = Lines(u"p\r\nq\r\n\u00E4");
    EXPECT_EQ(lines.GetLine(0), u"p");
    EXPECT_EQ(lines.GetLine(2), u"\u00E4");
    EXPECT_EQ(lines.GetLine(3), u"");
    EXPECT_EQ(lines.GetLine(-1), u"");
    EXPECT_EQ(Lines(std::u16string(5000, u'a')).GetLine(0).size(), CTextLines::kMaxLineLength);
}

TEST(TextLines, SetLineOverwritesKLinesAndAddsMissingOnes)
{
    // The k lines of the new text replace k lines from n on and push nothing down: a, b at 1 in p,
    // q, r leaves p, a, b. Missing places before n become empty lines, while n of -1 or 4096
    // changes nothing.
    struct Case {
        std::u16string text;
        int n;
        std::u16string line;
        std::u16string result;
        int count;
    } const cases[] = {
        {u"", 3, u"x", u"\r\n\r\n\r\nx", 4},
        {u"p\r\nq\r\nr", 1, u"a\r\nb", u"p\r\na\r\nb", 3},
        {u"p\r\nq\r\nr\r\ns", 1, u"a\r\nb", u"p\r\na\r\nb\r\ns", 4},
        {u"p\r\nq\r\nr", 0, u"x", u"x\r\nq\r\nr", 3},
        {u"p\r\nq\r\nr", 0, u"w\r\nx\r\ny\r\nz", u"w\r\nx\r\ny\r\nz", 4},
        {u"p\r\nq\r\nr", 2, u"x\r\ny", u"p\r\nq\r\nx\r\ny", 4},
        {u"p", 2, u"z", u"p\r\n\r\nz", 3},
        {u"p\r\nq", -1, u"z", u"p\r\nq", 2},
        {u"p", 4096, u"z", u"p", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " n " + std::to_string(c.n));
        CTextLines lines = Lines(c.text);
        EXPECT_EQ(lines.SetLine(c.n, c.line), c.result);
        EXPECT_EQ(lines.GetText(), c.result);
        EXPECT_EQ(lines.CountLines(), c.count);
    }
}

TEST(TextLines, DeleteLineRebuildsWithCrLf)
{
    // An index outside removes nothing, yet DeleteLine still reports true.
    struct Case {
        std::u16string text;
        int n;
        std::u16string result;
    } const cases[] = {
        {u"a\r\nb\r\nc", 1, u"a\r\nc"},
        {u"a\r\nb\r\nc", 0, u"b\r\nc"},
        {u"a\r\nb\r\nc", 2, u"a\r\nb"},
        {u"a\rb", 5, u"a\r\nb"}, // outside: normalised
        {u"a", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " n " + std::to_string(c.n));
        CTextLines lines = Lines(c.text);
        EXPECT_TRUE(lines.DeleteLine(c.n));
        EXPECT_EQ(lines.GetText(), c.result);
    }
}

TEST(TextLines, FindNth)
{
    // Offsets run over the whole text, CR and LF included: the first ab fills 0 and 1, the break 2
    // and 3, so the second starts at 4. Occurrences count from 1.
    const CTextLines lines = Lines(u"ab\r\nab ab");
    EXPECT_EQ(lines.FindNth(u"ab", 1), 0);
    EXPECT_EQ(lines.FindNth(u"ab", 2), 4);
    EXPECT_EQ(lines.FindNth(u"ab", 3), 7);
    EXPECT_EQ(lines.FindNth(u"ab", 4), -1);
    EXPECT_EQ(lines.FindNth(u"ab", 0), -1);
    EXPECT_EQ(lines.FindNth(u"", 1), -1);
    EXPECT_EQ(Lines(u"aaa").FindNth(u"aa", 2), 1) << "each search starts one behind the last match";
}

TEST(TextLines, UpdateLineWritesOnlyADifferentLine)
{
    CTextLines lines = Lines(u"a\r\nb");
    const std::u16string source = u"a\r\nX\r\nc";
    lines.UpdateLine(source, 1);
    EXPECT_EQ(lines.GetText(), u"a\r\nX");
    lines.UpdateLine(source, 2);
    EXPECT_EQ(lines.GetText(), u"a\r\nX\r\nc");
    lines.UpdateLine(source, 0);
    EXPECT_EQ(lines.GetText(), u"a\r\nX\r\nc");
}

TEST(TextLines, SetTextAWidensLatin1AndAssignRecounts)
{
    CTextLines lines;
    // Each byte becomes the unit of the same value, so 0xE4 turns into U+00E4 and is not read as
    // the lead of a UTF-8 sequence.
    lines.SetTextA(std::string("A\xE4\r\n\xFF", 5));
    EXPECT_EQ(lines.GetText(), u"A\u00E4\r\n\u00FF");
    EXPECT_EQ(lines.CountLines(), 2);

    CTextLines copy;
    copy.Assign(lines);
    EXPECT_EQ(copy.GetLine(1), u"\u00FF");
    EXPECT_EQ(copy.CountLines(), 2);
}

} // namespace
