// What an option of the Device Setup dialog makes of the device's description: its choices, the
// current one, the level that may change it and whether a change needs a restart.

#include "shell/DeviceSetupOption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Option = CDeviceSetupOption;

// Sets the three texts that vary between the cases and a fixed length of 1; the other members keep
// their defaults.
ItemDescription Description(std::string access, std::string range, std::u16string value)
{
    ItemDescription d;
    d.access = std::move(access);
    d.range = std::move(range);
    d.value = std::move(value);
    d.length = 1;
    return d;
}

TEST(DeviceSetupOption, ChoicesComeFromTheRangeOrElseFromTheValueLines)
{
    struct Case {
        // Only a whole first word ENUM or SET makes the range a choice list; with `ENUMS a b` the
        // choices come from the value instead.
        const char* range;
        std::u16string value;
        std::vector<std::u16string> choices;
    } const cases[] = {
        {"ENUM English Suomi \"English UK\"", u"Suomi", {u"English", u"Suomi", u"English UK"}},
        {"SET a  b", u"a", {u"a", u"b"}},
        {"ENUM", u"x", {}},
        // Not a choice list: the value's lines after the first, when there are such.
        {"RANGE 0 2", u"1\r\nOff\r\nOn Test", {u"Off", u"On", u"Test"}},
        {"STRING", u"only one line", {}},
        {"ENUMS a b", u"a\r\nx", {u"x"}},
        {"STRING", u"v\r\n" + std::u16string(509, u'x'), {}},  // 512 bytes: too long
        {"STRING", u"v\r\n" + std::u16string(506, u'x'), {std::u16string(506, u'x')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        // The two long values bracket the limit: 3 + 506 = 509 characters still yield a choice, 3
        // + 509 = 512 yield none. Value lines are split at blanks too, so `On Test` gives two
        // choices.
        EXPECT_EQ(Option::ChoicesOf(Description("R W", c.range, c.value)), c.choices);
    }
    // The current value is the value's first line, even where the range does not name it.
    EXPECT_EQ(Option::CurrentValueOf(Description("R", "ENUM a", u"Suomi\r\nEnglish")), u"Suomi");
}

TEST(DeviceSetupOption, TheWholeAccessTextGivesTheLevelAndAnAutoBootEndingTheRestart)
{
    struct Case {
        const char* access;
        size_t choices;
        int level;
        bool boot;
    } const cases[] = {
        {"R CaW", 2, Option::kLevelCalibration, false},
        {"R CoW", 3, Option::kLevelConfigurator, false},
        {"R OpW", 2, Option::kLevelOperator, false},
        {"R W", 2, Option::kLevelUser, false},
        {"R CoW AutoBoot", 2, Option::kLevelConfigurator, true},
        {"R W AutoBoot", 2, Option::kLevelUser, true},
        {"R OpW", 1, Option::kLevelNotWritable, false},  // one choice: nothing to change
        {"R", 3, Option::kLevelNotWritable, false},
        {"R CoW C", 3, Option::kLevelNotWritable, false},
        {"R  W", 3, Option::kLevelNotWritable, false},
        {"RW", 3, Option::kLevelNotWritable, false},
        {"AutoBoot", 3, Option::kLevelNotWritable, false},  // not longer than 8 characters
        {"R AutoBootX", 3, Option::kLevelNotWritable, false},
        {"R OpW xAutoBoot", 3, Option::kLevelNotWritable, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        // The access text has to match as a whole, apart from an AutoBoot ending: a second blank
        // in `R  W` or a trailing ` C` already makes the option not writable.
        EXPECT_EQ(Option::RequiredLevelOf(c.access, c.choices), c.level);
        // The restart is judged by the ending alone: `R OpW xAutoBoot` asks for one although its
        // text grants no level.
        EXPECT_EQ(Option::NeedsBootOf(c.access), c.boot);
    }
}

TEST(DeviceSetupOption, LoadingFindsTheCurrentChoice)
{
    Option option;
    EXPECT_FALSE(option.IsValid());
    option.LoadChoices();  // nothing to load
    EXPECT_EQ(option.Selection(), Option::kNoSelection);
    EXPECT_EQ(option.RequiredLevel(), Option::kLevelNotWritable);

    option.SetDescription(Description("R CoW AutoBoot", "ENUM Feeder Motor", u"Motor"));
    option.LoadChoices();
    // Choices count from zero, so `Motor`, second in the range, is 1. Loading sets both the
    // selection and the initial index that IsChanged compares it with.
    EXPECT_EQ(option.Selection(), 1);
    EXPECT_EQ(option.InitialIndex(), 1);
    EXPECT_FALSE(option.IsChanged());
    EXPECT_TRUE(option.NeedsBoot());
    EXPECT_EQ(option.RequiredLevel(), Option::kLevelConfigurator);
    option.SetSelection(0);
    EXPECT_TRUE(option.IsChanged());

    // The selection was moved to 0 above; loading the new description must not keep it.
    // `Generator` is missing from the range, so both indexes get the marker for a value that is no
    // choice.
    option.SetDescription(Description("R W", "ENUM Feeder Motor", u"Generator"));
    option.LoadChoices();
    EXPECT_EQ(option.Selection(), Option::kNotAmongChoices);
    EXPECT_EQ(option.InitialIndex(), Option::kNotAmongChoices);

    // Invalidating drops the loaded choices as well, so none of the last description's can still
    // be offered.
    option.Invalidate();
    EXPECT_FALSE(option.IsValid());
    EXPECT_TRUE(option.Choices().empty());
    EXPECT_FALSE(option.NeedsBoot());
}

} // namespace
