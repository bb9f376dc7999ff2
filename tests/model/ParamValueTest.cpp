/*
 * Checks a parameter's values, which are held as lines of text in two lists, the current one and
 * the device's. Elements are addressed by line number, and numbers are parsed from the text on
 * demand. Writing past the end adds lines, whereas reading past it yields nothing and changes
 * nothing. The element count is kept apart from the lines, so the tests set it separately where a
 * result depends on it. The rest covers error marks inside the values and rules that depend on the
 * item's name.
 */
#include "model/ParamValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// The element count does not follow from the text. It stays 0 unless a test passes one, which is
// enough for tests that address lines directly.
CParamValue WithValues(std::u16string_view values, int32_t elementCount = 0)
{
    CParamValue value;
    value.GetValueList().SetText(values);
    value.SetElementCount(elementCount);
    return value;
}

TEST(ParamValue, StartsWithNoElementsAndEmptyLists)
{
    const CParamValue value;
    EXPECT_EQ(value.GetChoiceIndex(), 0);
    EXPECT_EQ(value.GetElementCount(), 0);
    EXPECT_EQ(value.GetName(), "");
    EXPECT_EQ(value.GetTypeKeyword(), "");
    EXPECT_EQ(value.GetValueList().GetText(), u"");
    EXPECT_EQ(value.GetDeviceValueList().GetText(), u"");
    EXPECT_EQ(value.GetReadAccess(), CParamAccess::kReadAccessReset);
}

TEST(ParamValue, ElementsAreLinesAndNothingLiesPastTheEnd)
{
    const CParamValue value = WithValues(u"12\r\nOn\r\n\r\n-4 kV");
    // GetValue answers an empty text both for the empty element 2 and for the absent element 4.
    // Only GetValueText tells them apart, by returning no value for an index past the end or below
    // zero.
    struct Case {
        int i;
        std::u16string text;
        std::optional<std::u16string> buffer;
        int32_t number;
    } const cases[] = {
        {0, u"12", u"12", 12},
        {1, u"On", u"On", 0},
        {2, u"", u"", 0},
        {3, u"-4 kV", u"-4 kV", -4},
        {4, u"", std::nullopt, 0},
        {-1, u"", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(value.GetValue(c.i), c.text);
        EXPECT_EQ(value.GetValueText(c.i), c.buffer);
        EXPECT_EQ(value.GetValueInt(c.i), c.number);
    }
    EXPECT_EQ(CParamValue().GetValueText(0), u"") << "an empty list has one empty element";
}

TEST(ParamValue, NumbersAreTheLeadingDecimalOfTheElement)
{
    // Leading blanks and tabs are skipped, a sign is accepted, and parsing stops at the first
    // character that is no digit. So 0x10 gives 0, from the digit before the x. Numbers beyond 32
    // bits stop at the nearest limit instead of wrapping round: 2147483648 becomes 2147483647.
    struct Case {
        std::u16string text;
        int32_t number;
    } const cases[] = {
        {u"5", 5},
        {u"+4", 4},
        {u" \t7x", 7},
        {u"1.5", 1},
        {u"0x10", 0},
        {u"x9", 0},
        {u"ERROR 5", 0},
        {u"-", 0},
        {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},
        {u"-2147483648", INT32_MIN},
        {u"-99999999999999999999", INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(WithValues(c.text).GetValueInt(0), c.number);
    }
}

TEST(ParamValue, ValueTextLeavesRoomForTheTerminator)
{
    EXPECT_EQ(WithValues(std::u16string(1000, u'a')).GetValueText(0)->size(), 899u);
    EXPECT_EQ(WithValues(std::u16string(899, u'a')).GetValueText(0)->size(), 899u);
    // 898 letters and a surrogate pair make 900 units. A cut at 899 would keep the first half of
    // the pair, so the text ends at 898.
    const std::u16string pairAtTheCut = std::u16string(898, u'a') + u"\U0001F600";
    EXPECT_EQ(WithValues(pairAtTheCut).GetValueText(0), std::u16string(898, u'a'))
        << "a surrogate pair is never cut in half";
}

TEST(ParamValue, SettingAnElementAddsTheMissingLines)
{
    CParamValue value = WithValues(u"7");
    EXPECT_EQ(value.SetValueInt(3, 5), 0) << "line 3 did not exist";
    EXPECT_EQ(value.GetValueList().GetText(), u"7\r\n\r\n\r\n5");
    EXPECT_EQ(value.SetValueInt(0, -2), 7);
    value.SetValueUtf8(1, "\xC3\xA4");
    value.SetValue(2, u"x");
    EXPECT_EQ(value.GetValueList().GetText(), u"-2\r\n\u00E4\r\nx\r\n5");
    EXPECT_EQ(value.GetDeviceValueList().GetText(), u"") << "the device list stays as it was";
}

TEST(ParamValue, DeviceListIsReadAndExchangedApartFromTheCurrentList)
{
    CParamValue value = WithValues(u"1\r\n2");
    value.GetDeviceValueList().SetText(u"10\r\n20");
    EXPECT_EQ(value.GetDeviceValue(1), u"20");
    EXPECT_EQ(value.GetDeviceValueInt(0), 10);
    EXPECT_EQ(value.GetDeviceValueInt(2), 0);

    EXPECT_EQ(value.ExchangeDeviceValue(1, u"21"), u"20");
    EXPECT_EQ(value.ExchangeDeviceValue(3, u"40"), u"");
    EXPECT_EQ(value.GetDeviceValueList().GetText(), u"10\r\n21\r\n\r\n40");
    EXPECT_EQ(value.GetValueList().GetText(), u"1\r\n2");
}

TEST(ParamValue, MaxValueLengthCountsOnlyTheFirstElementCountElements)
{
    // The three lines have 2, 4 and 7 characters. The last is 8 bytes in UTF-8, so the length is
    // not counted in bytes. A count of 5 goes past the lines and adds nothing to the maximum.
    struct Case {
        int32_t elementCount;
        std::size_t length;
    } const cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 7}, {5, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elementCount);
        EXPECT_EQ(WithValues(u"ab\r\nabcd\r\n\u00E4bcdefg", c.elementCount).GetMaxValueLength(), c.length);
    }
}

TEST(ParamValue, ErrorMarkIsSetOnceAndClearedWithWhatPrecedesIt)
{
    // A mark is the word ERROR followed by a blank, anywhere in the line, so ERROR7 is none. Index
    // -1 asks about the whole list.
    CParamValue value = WithValues(u"5\r\nx ERROR 6\r\nERROR7");
    EXPECT_TRUE(value.HasErrorMark());
    EXPECT_FALSE(value.HasErrorMarkAt(0));
    EXPECT_TRUE(value.HasErrorMarkAt(1));
    EXPECT_FALSE(value.HasErrorMarkAt(2)) << "the mark ends with a blank";
    EXPECT_TRUE(value.HasErrorMarkAt(-1));

    value.SetErrorMark(0);
    value.SetErrorMark(0);
    value.SetErrorMark(2);
    EXPECT_EQ(value.GetValueList().GetText(), u"ERROR 5\r\nx ERROR 6\r\nERROR ERROR7");

    // Clearing removes the mark and the text before it: "x ERROR 6" becomes "6", losing the x as
    // well.
    value.ClearErrorMark(0);
    value.ClearErrorMark(1);
    value.ClearErrorMark(2);
    EXPECT_EQ(value.GetValueList().GetText(), u"5\r\n6\r\nERROR7");
    EXPECT_FALSE(value.HasErrorMark());
    EXPECT_FALSE(value.HasErrorMarkAt(-1));

    // Index 5 lies past the end, and clearing there adds no lines, unlike setting a value.
    value.ClearErrorMark(0);
    value.ClearErrorMark(5);
    EXPECT_EQ(value.GetValueList().GetText(), u"5\r\n6\r\nERROR7") << "nothing to clear changes nothing";
}

TEST(ParamValue, NameTests)
{
    // Both tests are case-sensitive. Harmonics may stand anywhere in the name, but OMC_ only at
    // its start.
    struct Case {
        std::string name;
        bool harmonics;
        bool omc;
    } const cases[] = {
        {"Harmonics", true, false},
        {"I_Harmonics2", true, false},
        {"harmonics", false, false},
        {"OMC_Count", false, true},
        {"omc_Count", false, false},
        {"XOMC_", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParamValue value;
        value.SetName(c.name);
        EXPECT_EQ(value.IsHarmonics(), c.harmonics);
        EXPECT_EQ(value.IsOmcItem(), c.omc);
    }
}

TEST(ParamValue, OmcItemsTakeTheLineCountOnlyBetweenTenAndTheElementCount)
{
    // The line count replaces the element count only when it is above 10 and below that count.
    // With 20 elements, 11 lines give 11, while 10, 20 or 25 lines leave 20. Names without the
    // prefix keep their count.
    struct Case {
        std::string name;
        int32_t elementCount;
        int lines;
        int32_t result;
    } const cases[] = {
        {"OMC_Log", 20, 12, 12},
        {"OMC_Log", 20, 8, 20},
        {"OMC_Log", 20, 11, 11},
        {"OMC_Log", 20, 10, 20},
        {"OMC_Log", 20, 20, 20},
        {"OMC_Log", 20, 25, 20},
        {"OMC_Log", 10, 12, 10},
        {"Log", 20, 12, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.elementCount) + " " + std::to_string(c.lines));
        // A lone carriage return separates lines, so n lines take n - 1 of them: 11 for the case
        // of 12 lines.
        std::u16string lines(static_cast<std::size_t>(c.lines - 1), u'\r');
        CParamValue value = WithValues(lines, c.elementCount);
        value.SetName(c.name);
        EXPECT_EQ(value.TrimOmcCount(), c.result);
        EXPECT_EQ(value.GetElementCount(), c.result);
    }
}

TEST(ParamValue, NameAndTypeKeywordKeepTheirSizeInWholeCharacters)
{
    CParamValue value;
    // The name holds 32 bytes and the type keyword 18. 31 letters and a two-byte letter would make
    // 33 bytes, so the last letter is dropped whole.
    value.SetName(std::string(40, 'n'));
    EXPECT_EQ(value.GetName(), std::string(32, 'n'));
    value.SetName(std::string(31, 'n') + "\xC3\xA4");
    EXPECT_EQ(value.GetName(), std::string(31, 'n'));
    value.SetTypeKeyword("ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(value.GetTypeKeyword(), "ABCDEFGHIJKLMNOPQR");
}

} // namespace
