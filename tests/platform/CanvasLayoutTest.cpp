// Where DrawText puts its lines and how the mapping turns logical into device units.

#include "platform/CanvasState.h"
#include "platform/TextFormat.h"
#include "platform/TextLayout.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::TextFormat;

namespace {

// Cells 20 high, every character 10 wide.
CTextLayout FixedLayout()
{
    // Ascent and descent add up to the height, and the measuring callback charges 10 for each
    // UTF-16 unit, so every expected position below can be worked out by hand.
    TextMetrics m;
    m.height = 20;
    m.ascent = 16;
    m.descent = 4;
    m.averageCharWidth = 10;
    return CTextLayout(m, [](std::u16string_view t) { return static_cast<int>(t.size()) * 10; });
}

} // namespace

TEST(TextLayout, PlacesASingleLineByItsFormat)
{
    const Rect r{100, 50, 200, 90}; // 100 wide, 40 high
    struct Case {
        unsigned format;
        Point origin;
        // Measured from the rectangle's top to the bottom of the text, so it grows with the
        // vertical offset: centred text starts at 50 + (40 - 20) / 2 = 60 and ends at 80, which
        // gives 30. Horizontally "abcd" is 40 wide, so centring gives 100 + 60 / 2 = 130 and right
        // alignment 200 - 40 = 160.
        int height;
    } cases[] = {
        {kLeft | kSingleLine, {100, 50}, 20},
        {kCenter | kSingleLine, {130, 50}, 20},
        {kRight | kSingleLine, {160, 50}, 20},
        {kCenter | kVCenter | kSingleLine, {130, 60}, 30},
        {kRight | kBottom | kSingleLine, {160, 70}, 40},
        {kVCenter, {100, 50}, 20}, // vertical placement needs a single line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const TextLayoutResult result = FixedLayout().Lay(u"abcd", r, c.format);
        // Stops the test here on an empty result, because the next line indexes element 0.
        ASSERT_EQ(result.lines.size(), 1u);
        EXPECT_EQ(result.lines[0].origin, c.origin);
        EXPECT_EQ(result.height, c.height);
    }
}

TEST(TextLayout, BreaksLinesAndWords)
{
    const Rect r{0, 0, 100, 100};
    const TextLayoutResult lines = FixedLayout().Lay(u"one\r\ntwo\nthree", r, 0);
    // "\r\n" counts as one break; two would give a fourth, empty line and move "three" below 2 *
    // 20 = 40.
    ASSERT_EQ(lines.lines.size(), 3u);
    EXPECT_EQ(lines.lines[2].text, u"three");
    EXPECT_EQ(lines.lines[2].origin, (Point{0, 40}));

    // Without a word break a line stays whole; with one the blanks at a break are dropped and a
    // word wider than the rectangle keeps a line of its own.
    EXPECT_EQ(FixedLayout().Lay(u"aaaa bbbb cccc", {0, 0, 90, 100}, 0).lines.size(), 1u);
    const TextLayoutResult words = FixedLayout().Lay(u"aaaa bbbb   cc averyveryverylongword x", {0, 0, 90, 100}, kWordBreak);
    std::vector<std::u16string> texts;
    for (const TextLayoutLine& line : words.lines)
        texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"aaaa bbbb", u"cc", u"averyveryverylongword", u"x"}));
    // The bounds follow the text, not the rectangle: the 21-character word makes them 210 wide
    // although only 90 was offered, and four lines of 20 make 80.
    EXPECT_EQ(words.bounds, (Rect{0, 0, 210, 80}));

    // A single line keeps its line feeds as text.
    EXPECT_EQ(FixedLayout().Lay(u"a\nb", r, kSingleLine).lines.size(), 1u);
}

TEST(TextLayout, EndEllipsisCutsWhatDoesNotFit)
{
    const Rect r{0, 0, 80, 20};
    // Eight characters fit in 80; the dots take three of them, which leaves five of the text.
    EXPECT_EQ(FixedLayout().Lay(u"abcdefghij", r, kSingleLine | kEndEllipsis).lines[0].text, u"abcde...");
    EXPECT_EQ(FixedLayout().Lay(u"abcdefgh", r, kSingleLine | kEndEllipsis).lines[0].text, u"abcdefgh");
    // The dots stay whole even where they are wider than the rectangle.
    EXPECT_EQ(FixedLayout().Lay(u"abcdefghij", {0, 0, 20, 20}, kSingleLine | kEndEllipsis).lines[0].text, u"...");
    const TextLayoutLine right = FixedLayout().Lay(u"abcdefghij", r, kRight | kSingleLine | kEndEllipsis).lines[0];
    // Alignment uses the shortened text: 80 - 80 = 0, where the uncut ten characters would start
    // at -20.
    EXPECT_EQ(right.origin.x, 0);
}

TEST(TextLayout, PrefixUnderlinesTheNextCharacterUnlessTurnedOff)
{
    const Rect r{0, 0, 200, 20};
    const TextLayoutLine line = FixedLayout().Lay(u"Sa&ve && go", r, kSingleLine).lines[0];
    EXPECT_EQ(line.text, u"Save & go");
    // The index counts in the text after the ampersand is taken out, so 2 is the "v"; the doubled
    // "&&" leaves one character and no underline.
    EXPECT_EQ(line.underline, 2);
    const TextLayoutLine plain = FixedLayout().Lay(u"Sa&ve", r, kSingleLine | kNoPrefix).lines[0];
    EXPECT_EQ(plain.text, u"Sa&ve");
    EXPECT_EQ(plain.underline, -1);
}

TEST(TextLayout, TabsExpandToStopsOfEightCharacters)
{
    const TextLayoutLine line = FixedLayout().Lay(u"ab\tc", {0, 0, 500, 20}, kSingleLine | kExpandTabs).lines[0];
    // "ab" ends at column 2, so the tab becomes six blanks to reach column 8.
    EXPECT_EQ(line.text, u"ab      c");
    EXPECT_EQ(FixedLayout().Lay(u"ab\tc", {0, 0, 500, 20}, kSingleLine).lines[0].text, u"ab\tc");
}

TEST(CanvasMapping, IsotropicKeepsTheSmallerScaleAndItsSigns)
{
    struct Case {
        Size window, viewport, adjusted;
    } cases[] = {
        {{1000, 1000}, {2000, 3000}, {2000, 2000}},
        {{1000, 1000}, {3000, -2000}, {2000, -2000}},
        {{1000, 500}, {1000, 1000}, {1000, 500}},
        {{1000, 1000}, {1500, 1500}, {1500, 1500}},
    };
    for (const Case& c : cases) {
        CanvasMapping m;
        m.mode = MapMode::Isotropic;
        m.windowExt = c.window;
        m.viewportExt = c.viewport;
        // Scales are compared by magnitude: 3000/1000 and -2000/1000 give 2, and each axis then
        // keeps its own sign. In the third case the scales are 1 and 2, so the height becomes 500
        // * 1.
        m.AdjustIsotropic();
        EXPECT_EQ(m.viewportExt, c.adjusted);
    }
}

TEST(CanvasMapping, RoundTripsBetweenLogicalAndDeviceUnits)
{
    CanvasMapping m;
    m.mode = MapMode::Anisotropic;
    m.windowOrg = {100, 0};
    m.viewportOrg = {175, 50};
    m.windowExt = {1000, 1000};
    m.viewportExt = {4000, -2000};
    // x is (110 - 100) * 4 + 175 = 215 and y is (10 - 0) * -2 + 50 = 30.
    EXPECT_EQ(m.ToDevice(Point{110, 10}), (Point{215, 30}));
    EXPECT_EQ(m.ToLogical(Point{215, 30}), (Point{110, 10}));
    // The negative y scale swaps the edges, 0 going to 50 and 10 to 30, so the result has to be
    // put back in order with top above bottom.
    EXPECT_EQ(m.ToDevice(Rect{100, 0, 110, 10}), (Rect{175, 30, 215, 50}));
}

TEST(CanvasStateStack, RestoresByDepthOrFromTheEnd)
{
    CCanvasStateStack stack;
    stack.Current().textColour = {1, 1, 1};
    EXPECT_EQ(stack.Save(), 1);
    stack.Current().textColour = {2, 2, 2};
    EXPECT_EQ(stack.Save(), 2);
    stack.Current().textColour = {3, 3, 3};
    // With two states saved, 0, 3 and -3 name none of them; the refused calls must leave the stack
    // as it was, or the next restore would not find colour 2.
    EXPECT_FALSE(stack.Restore(0));
    EXPECT_FALSE(stack.Restore(3));
    EXPECT_FALSE(stack.Restore(-3));
    EXPECT_TRUE(stack.Restore(-1));
    EXPECT_EQ(stack.Current().textColour, (Colour{2, 2, 2}));
    // A positive argument is the number Save returned, and restoring it also removes that entry,
    // hence depth 0 at the end.
    EXPECT_TRUE(stack.Restore(1));
    EXPECT_EQ(stack.Current().textColour, (Colour{1, 1, 1}));
    EXPECT_EQ(stack.Depth(), 0);
}
