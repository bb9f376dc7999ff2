// The item commands alone on a scripted line, over a real transaction: a write with read-back
// and the probe for "sm", by the lines they send.

#include "ScriptedLine.h"

#include "comm/CommandTransaction.h"
#include "comm/ItemCommands.h"
#include "comm/SpaBus.h"

#include <gtest/gtest.h>

namespace {

// Builds the layers from the line up, each given those declared before it, so the order of the
// members matters. Tests queue the device's answers with Answer and compare the commands sent
// through Written.
class ItemCommands : public ::testing::Test {
protected:
    ScriptedLine line;
    CSpaBus spaBus{line};
    CCommandTransaction transaction{line, spaBus};
    CItemCommands items{line, transaction};
};

TEST_F(ItemCommands, AVerifiedWriteReadsBackWhatItWrote)
{
    line.Answer(ScriptedLine::Echoed("g Mode", "Off"));
    line.Answer(ScriptedLine::Echoed("s Mode=On", ""));
    line.Answer(ScriptedLine::Echoed("g Mode", "On"));
    // 2 stands for written and read back: the first read found "Off", so the write and a second
    // read followed.
    EXPECT_EQ(items.SetItemVerified("Mode", "On", nullptr), 2);
    EXPECT_EQ(line.Written(), (std::vector<std::string>{"g Mode\r\n", "s Mode=On\r\n", "g Mode\r\n"}));
}

TEST_F(ItemCommands, AValueTheDeviceHoldsIsNotWritten)
{
    line.Answer(ScriptedLine::Echoed("g Mode", "On"));
    // 1 means the value was already there, so one read is all that goes out.
    EXPECT_EQ(items.SetItemVerified("Mode", "On", nullptr), 1);
    EXPECT_EQ(line.Written(), std::vector<std::string>{"g Mode\r\n"});
}

TEST_F(ItemCommands, ADeviceWithoutSetMultipleIsNoFailingDevice)
{
    line.Answer(ScriptedLine::Echoed("sm LCDButtons[0]=0", "!!  #Error: Illegal parameter"));
    EXPECT_FALSE(items.DetectSetMultiple());
    EXPECT_FALSE(items.IsMultiSetSupported());
    EXPECT_EQ(line.Written(), std::vector<std::string>{"sm LCDButtons[0]=0\r\n"}) << "a refused command is not sent again";
    // A refusal is still an answer, so the device counts as responding and no error is raised.
    EXPECT_TRUE(line.Flags().responding.load());
    EXPECT_FALSE(line.Flags().error.load());
    EXPECT_FALSE(line.Flags().failure.load());
}

TEST_F(ItemCommands, SetMultipleSendsNothingToADeviceWithoutIt)
{
    // Support has not been detected yet, so the call returns 0 without touching the line.
    EXPECT_EQ(items.SetMultiple("Table", 0, {"1", "2"}, nullptr), 0);
    EXPECT_TRUE(line.Written().empty());

    line.Answer(ScriptedLine::Echoed("sm LCDButtons[0]=0", "1"));
    ASSERT_TRUE(items.DetectSetMultiple());
    // The values go out in one command, joined by semicolons and starting at index 3.
    line.Answer(ScriptedLine::Echoed("sm Table[3]=1;2", "2"));
    EXPECT_EQ(items.SetMultiple("Table", 3, {"1", "2"}, nullptr), 2);
    EXPECT_EQ(line.Written().back(), "sm Table[3]=1;2\r\n");
}

} // namespace
