#include "common/FormatText.h"

#include <gtest/gtest.h>

TEST(FormatText, FillsThePatternWhateverItsLength)
{
    EXPECT_EQ(FormatText("%s %d bps", "COM3", 38400), "COM3 38400 bps");
    EXPECT_EQ(FormatText("%s", ""), "");
    // A log line longer than any fixed buffer the callers once used comes back whole.
    const std::string item(3000, 'x');
    const std::string line = FormatText("\"%s\" FAILED!", item.c_str());
    EXPECT_EQ(line.size(), 3000u + 10);
    EXPECT_EQ(line.substr(line.size() - 9), "\" FAILED!");
}
