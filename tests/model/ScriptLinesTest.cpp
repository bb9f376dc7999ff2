// Script lines of a group: a set statement and a prompt wait per element of every item the write
// mask lets through, and what never goes into a script file as it stands (passwords, values the
// script runner would cut or take for variables).

#include "FreshAccessState.h"
#include "PageFixtures.h"

#include "comm/AccessState.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/Device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kWait = "(wait '> ' 5)\r\n";

CParameter& AddSetting(CParamGroup& group, std::string_view name, const std::vector<std::string>& values,
                       std::string_view keyword = "RANGE")
{
    CParameter& item = AddRow(group, name, name, ValueLines(values));
    item.SetTypeKeyword(keyword);
    // Writable in every mode, as the access words of a setting at the current level make it.
    item.SetWriteFlags(CParamAccess::kWriteAccessReset);
    return item;
}

void Edit(CParameter& item, int element, std::u16string_view value)
{
    item.SetValue(element, value);
    item.SetWriteFlags(kWriteChanged);
}

class ScriptLines : public ::testing::Test {
protected:
    FreshAccessState freshState;

    void SetUp() override
    {
        dlg.Create();
        // As the script generation sets it.
        dlg.SetStep(1);
    }

    CParamGroup& Group() { return *device.GetGroup(0); }
    std::string Script(bool all, int expected)
    {
        std::string out;
        EXPECT_EQ(Group().WriteScript(out, &dlg, all), expected);
        return out;
    }

    CDevice device;
    CProgressLogDlg dlg;
};

} // namespace

TEST_F(ScriptLines, EveryElementSetAndAwaited)
{
    device.AddGroup(MakeGroup("Prot", "Protection"));
    AddSetting(Group(), "ArTime", {"0.5", "15.0", "30.0"});
    AddSetting(Group(), "Name", {"Feeder K12"}, "STRING");
    AddSetting(Group(), "Curve", {"IEC NI"}, "ENUM");
    CParameter& count = AddSetting(Group(), "TripCount", {"17"});
    count.ClearWriteFlags(kWriteWritable);
    // Three elements make six lines; element 0's command has no index. Texts with a blank go in
    // double quotes; an item that may not be written gives nothing.
    EXPECT_EQ(Script(true, 4), "(send 's ArTime=0.5')\r\n" + kWait + "(send 's ArTime[1]=15.0')\r\n" + kWait +
                                   "(send 's ArTime[2]=30.0')\r\n" + kWait + "(send 's Name=\"Feeder K12\"')\r\n" +
                                   kWait + "(send 's Curve=\"IEC NI\"')\r\n" + kWait);
    // Changed settings only: the items waiting to be written, all of their elements.
    Edit(*Group().FindParam("ArTime"), 1, u"20.0");
    EXPECT_EQ(Script(false, 4), "(send 's ArTime=0.5')\r\n" + kWait + "(send 's ArTime[1]=20.0')\r\n" + kWait +
                                    "(send 's ArTime[2]=30.0')\r\n" + kWait);
    // The lower bar went over the items.
    EXPECT_EQ(dlg.State()->WindowState().lower.pos, 4);
}

TEST_F(ScriptLines, WhatCannotStandInAStatement)
{
    CAccessState::Current().SetPasswordItem("OperPwd");
    device.AddGroup(MakeGroup("System", "System"));
    AddSetting(Group(), "OperPwd", {"1111"}, "STRING");
    AddSetting(Group(), "pwd", {"2222", "3333"}, "STRING");
    AddSetting(Group(), "Quote", {"it's"}, "STRING");
    AddSetting(Group(), "Percent", {"50%a"}, "STRING");
    AddSetting(Group(), "Huge", {std::string(1100, 'x')}, "STRING");
    AddSetting(Group(), "After", {"1"});
    const std::string script = Script(true, 6);
    // A password stays out of the file: the user sets it by hand, as the script's own password.
    EXPECT_EQ(script.find("1111"), std::string::npos) << script;
    EXPECT_EQ(script.find("2222"), std::string::npos) << script;
    EXPECT_EQ(script.find("3333"), std::string::npos) << script;
    // The runner would cut "it's" at its quote, read "%a" as a variable and stop at a statement
    // of more than 1023 characters: each becomes a comment line and an error in the window.
    EXPECT_EQ(script, "# (send 's OperPwd=') # SET CORRECT PASSWORD!!!\r\n"
                      "# (send 's pwd=') # SET CORRECT PASSWORD!!!\r\n"
                      "# (send 's pwd[1]=') # SET CORRECT PASSWORD!!!\r\n"
                      "# NOT WRITTEN, A QUOTE OR % IN THE VALUE: s Quote=\"it's\"\r\n"
                      "# NOT WRITTEN, A QUOTE OR % IN THE VALUE: s Percent=50%a\r\n"
                      "# NOT WRITTEN, A QUOTE OR % IN THE VALUE: s Huge=" + std::string(1100, 'x') + "\r\n"
                      "(send 's After=1')\r\n" + kWait);
    EXPECT_EQ(dlg.GetErrorCount(), 3);
    EXPECT_EQ(Group().FindParam("Quote")->FormatScriptCommand(kCommandSet, 0), std::nullopt);
    EXPECT_EQ(Group().FindParam("After")->FormatScriptCommand(kCommandGet, 0), "(send 'g After')");
}

TEST_F(ScriptLines, OutputMatrixConnectionsTrimmedToTheirLines)
{
    device.AddGroup(MakeGroup("Matrix", "Output matrix"));
    CParameter& omc = AddSetting(Group(), "OMC_Trip", {"1", "0", "1", "1", "0", "0", "1", "0", "1", "1", "0", "1"});
    omc.SetElementCount(20);
    const std::string script = Script(true, 1);
    EXPECT_EQ(omc.GetElementCount(), 12);
    EXPECT_NE(script.find("(send 's OMC_Trip[11]=1')\r\n"), std::string::npos) << script;
    EXPECT_EQ(script.find("OMC_Trip[12]"), std::string::npos) << script;
}

TEST_F(ScriptLines, CancelEndsOnlyAWriteOfAll)
{
    device.AddGroup(MakeGroup("Prot", "Protection"));
    Edit(AddSetting(Group(), "A", {"1"}), 0, u"2");
    Edit(AddSetting(Group(), "B", {"1"}), 0, u"3");
    dlg.State()->PressStop();
    EXPECT_EQ(Script(true, CParamGroup::kScriptCancelled), "(send 's A=2')\r\n" + kWait);
    EXPECT_EQ(Script(false, 2), "(send 's A=2')\r\n" + kWait + "(send 's B=3')\r\n" + kWait);
    // A group of no device (no document) writes nothing.
    CParamGroup alone;
    AddSetting(alone, "C", {"1"});
    std::string out;
    EXPECT_EQ(alone.WriteScript(out, nullptr, true), 0);
    EXPECT_TRUE(out.empty());
}
