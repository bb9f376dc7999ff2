// The display character table: definitions read from the text item, glyph bounds, the picker of
// editable characters with its hit test, the Nordic letter mapping, and codes outside the table.

#include "groups/DisplayCharSet.h"

#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Glyph = CDisplayCharSet::Glyph;
// GetGlyph returns these six 0xFF bytes for a code that has no definition, whether the code lies
// inside the table or not.
constexpr Glyph kUndefined{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Each byte is one column from left to right, with bit 0 as the top row: 0x7E lights rows 1 to 6,
// 0x11 lights rows 0 and 4.
constexpr Glyph kLetterA{0x7E, 0x11, 0x11, 0x11, 0x7E, 0x00};

// A definition line for `code` with a glyph of one lit pixel.
std::u16string Dot(int code)
{
    const std::string digits = std::to_string(code);
    // The digits are ASCII, so copying char by char into char16_t gives the right UTF-16 text.
    return std::u16string(digits.begin(), digits.end()) + u"=01:00:00:00:00:00";
}

int Count(const platform::CRecordingCanvas& dc, const std::string& call)
{
    return static_cast<int>(std::count_if(dc.Calls().begin(), dc.Calls().end(),
                                           [&](const std::string& line) { return line.starts_with(call); }));
}

TEST(DisplayCharSet, DefinitionLinesReplaceTheWholeTable)
{
    struct Case {
        const char16_t* text;
        int code;
        Glyph glyph;
    } const cases[] = {
        {u"65=7e:11:11:11:7e:00", 65, kLetterA},
        {u"65=7E:11:11:11:7E:00\r\n", 65, kLetterA},
        {u"65=7e:11:11:11:7e", 65, kUndefined},          // five bytes
        {u"300=7e:11:11:11:7e:00", 300, kUndefined},     // no such code
        {u"-1=7e:11:11:11:7e:00", -1, kUndefined},
        {u"65=01:01:01:01:01:01\r\n65=7e:11:11:11:7e:00", 65, kLetterA}, // the later line wins
        {u"x\r\n65=7e:11:11:11:7e:00", 65, kLetterA},    // a bad line is only skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        CDisplayCharSet set;
        // Code 66 is defined before every case, so the last check proves a reset even when the
        // case's own text holds only a bad line.
        set.ParseText(u"66=01:00:00:00:00:00");
        set.ParseText(c.text);
        EXPECT_EQ(set.GetGlyph(c.code), c.glyph);
        EXPECT_FALSE(set.IsDefined(66)) << "a parse starts from an empty table";
    }
}

TEST(DisplayCharSet, OnlyTheFirst256LinesCount)
{
    std::u16string text;
    for (int i = 0; i < 256; ++i)
        text += u"x\r\n";
    CDisplayCharSet set;
    set.ParseText(text + Dot(65));
    EXPECT_FALSE(set.IsDefined(65));
    set.ParseText(text.substr(3) + Dot(65));
    EXPECT_TRUE(set.IsDefined(65));
}

TEST(DisplayCharSet, GlyphBounds)
{
    CDisplayCharSet set;
    set.ParseText(u"65=7e:11:11:11:7e:00\r\n66=00:00:00:00:00:00\r\n67=00:00:08:00:00:00");
    // Bounds are first column, first row, last column, last row, all inclusive. For 67 only byte 2
    // is set, to 0x08, which is bit 3: {2, 3, 2, 3}. An empty glyph gives first values above the
    // last ones, and code 0 gets the same default bounds as codes outside the table.
    struct Case {
        int code;
        GlyphBounds bounds;
    } const cases[] = {
        {65, {0, 0, 4, 6}},
        {66, {5, 7, 0, 0}}, // empty
        {68, {0, 0, 5, 7}}, // undefined: every bit of 0xFF
        {67, {2, 3, 2, 3}},
        {0, {}}, {256, {}}, {300, {}}, {-5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.GetGlyphBounds(c.code), c.bounds) << c.code;
}

TEST(DisplayCharSet, CodesOutsideTheTableAreUndefinedEverywhere)
{
    CDisplayCharSet set;
    // The final fe keeps this glyph different from the all-0xFF undefined one, so 255 counts as
    // defined.
    set.ParseText(u"255=ff:ff:ff:ff:ff:fe\r\n0=01:00:00:00:00:00");
    EXPECT_TRUE(set.IsDefined(255));
    EXPECT_TRUE(set.IsDefined(0));
    platform::CRecordingCanvas dc;
    for (int code : {256, 1000, -1, 1 << 20}) {
        EXPECT_FALSE(set.IsDefined(code)) << code;
        EXPECT_EQ(set.GetGlyph(code), kUndefined) << code;
        set.DrawGlyph(dc, 0, 0, code, 3);
    }
    EXPECT_TRUE(dc.Calls().empty());
}

TEST(DisplayCharSet, AGlyphIsDrawnAsOneSquareALitPixel)
{
    CDisplayCharSet set;
    set.ParseText(u"65=7e:11:11:11:7e:00");
    platform::CRecordingCanvas dc;
    set.DrawGlyph(dc, 10, 20, 65, 3);
    // 6 + 2 + 2 + 2 + 6 lit pixels.
    EXPECT_EQ(Count(dc, "Rectangle"), 18);
    // Column 0 of the letter has row 1 lit: x runs from 10 to 13 and y from 20 + 1 * 3 = 23 to 26.
    EXPECT_NE(std::find(dc.Calls().begin(), dc.Calls().end(), "Rectangle 10 23 13 26"), dc.Calls().end())
        << dc.Text();
}

TEST(DisplayCharSet, ThePickerClosesUpOverUndefinedCodesAndSelectsByTheScale3Cell)
{
    CDisplayCharSet set;
    // 32 and 133 are missing: 65 takes the first cell, 134 the second.
    set.ParseText(Dot(65) + u"\r\n" + Dot(134) + u"\r\n" + Dot(135));
    platform::CRecordingCanvas dc;
    const platform::Rect picker = set.DrawPicker(dc, {100, 50, 0, 0}, 3);
    // A cell is 8 by 10 units, so at scale 3 it is 24 by 30; only the three defined codes take up
    // width.
    EXPECT_EQ(picker, (platform::Rect{100, 50, 100 + 3 * 24, 50 + 30}));
    EXPECT_EQ(Count(dc, "DrawEdge"), 3);
    EXPECT_EQ(Count(dc, "InvertRect"), 1) << "the selected code 65";

    struct Hit {
        platform::Point point;
        int result;
        int selected;
    } const hits[] = {
        {{100 + 24 + 5, 60}, 1, 134},
        {{100 + 2 * 24 + 5, 60}, 1, 135},
        {{100 + 24, 60}, 0, 135},      // on the line between two cells
        {{99, 60}, 0, 135},            // outside the picker
        {{100 + 5, 50 + 5}, 1, 65},
    };
    // The hits share one set and must run in this order: a miss returns 0 and keeps the earlier
    // selection, which is why both misses still expect 135. HitTestPicker gets only a point, so it
    // relies on the picker drawn above.
    for (const Hit& h : hits) {
        EXPECT_EQ(set.HitTestPicker(h.point.x, h.point.y), h.result) << h.point.x;
        EXPECT_EQ(set.GetSelectedCode(), h.selected) << h.point.x;
    }
    set.ClearSelection();
    EXPECT_EQ(set.GetSelectedCode(), 0);
}

TEST(DisplayCharSet, FifteenEditableCodesFitInOneRow)
{
    CDisplayCharSet set;
    std::u16string text;
    for (int code : CDisplayCharSet::kEditableCodes)
        text += Dot(code) + u"\r\n";
    set.ParseText(text);
    platform::CRecordingCanvas dc;
    const platform::Rect picker = set.DrawPicker(dc, {0, 0, 0, 0}, 2);
    // All 15 codes are defined, so there are 15 cells of 8 * 2 = 16 by 10 * 2 = 20. DrawPicker
    // also leaves its scale in the set, and SetScale limits a value to 1 to 10.
    EXPECT_EQ(picker, (platform::Rect{0, 0, 15 * 16, 20}));
    EXPECT_EQ(set.GetScale(), 2);
    set.SetScale(40);
    EXPECT_EQ(set.GetScale(), 10);
    set.SetScale(0);
    EXPECT_EQ(set.GetScale(), 1);
}

TEST(DisplayCharSet, NordicLettersBecomeTheNationalCodes)
{
    // The text holds one byte per letter and is changed in place; 0xDC and 0xE9 have no mapping
    // and stay. The blank after \xF6 also ends that escape, since the A behind it would be read as
    // another hex digit.
    std::string text = "\xC4\xC5\xD6\xE4\xE5\xF6 AZaz\xDC\xE9";
    CDisplayCharSet::MapNordicLetters(text);
    EXPECT_EQ(text, "[]\\{}| AZaz\xDC\xE9");
}

} // namespace
