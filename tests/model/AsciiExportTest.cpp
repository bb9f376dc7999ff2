// The ASCII export of a model: a whole device against a golden report, and the rules by which a
// group's items, text lists and bit lists become lines.

#include "FreshModelState.h"
#include "PageFixtures.h"

#include "GoldenCalls.h"

#include "common/ProgramContext.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "model/DeviceModelState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A setting as a relay describes it: its type keyword and as many elements as values.
CParameter& AddSetting(CParamGroup& group, std::string_view name, std::string_view description,
                       const std::vector<std::string>& values, std::string_view unit = {},
                       std::string_view keyword = "RANGE", uint32_t flags = 0)
{
    CParameter& item = AddRow(group, name, description, ValueLines(values), unit, flags);
    item.SetTypeKeyword(keyword);
    return item;
}

void AddMarker(CParamGroup& group, int code) { AddRow(group, std::to_string(code), "", ""); }

// A fault list: separator, titles and units, then three faults; the title of the second column
// is wider than its data, so the title row widens that column for the rows after it.
std::string FaultList()
{
    return ValueLines({";", "T:Time;Current value;Phase", "U:;A;", "12:00:01;1234;L1", "12:00:05;98765;L2L3",
                       "12:00:09;5;L3"});
}

class AsciiExport : public ::testing::Test {
protected:
    FreshDeviceModelState freshState;

    void SetUp() override
    {
        m_context = ProgramContext::Current();
        ProgramContext context;
        context.programName = "Zoltcfg";
        ProgramContext::SetCurrent(context);
        CDeviceModelState::Current().SetForceFlagChoices(u"ENUM Off On");
    }
    void TearDown() override
    {
        ProgramContext::SetCurrent(m_context);
    }

    CParamGroup& AddGroup(std::string_view name, std::string_view title, int32_t type = 0)
    {
        CParamGroup& group = *device.AddGroup(MakeGroup(name, title));
        group.SetGroupType(type);
        return group;
    }

    // The fixture relay: an identification group, the protection settings with every kind of
    // row, groups that are never exported, an item-table group cut short by its end flag and a
    // bit list.
    void BuildModel()
    {
        device.SetDeviceName(u"ZOLT 815 Feeder protection relay");
        device.SetDeviceType(u"ZOLT 815");
        device.GetCustomName().SetText(u"Feeder K12");
        device.GetMainLocation().SetText(u"Substation Nord");
        device.GetSubLocation().SetText(u"Bay 4");
        device.GetSerialNumber().SetText(u"815-000042");

        CParamGroup& ident = AddGroup("Ident", "Identification", 34);
        AddSetting(ident, "DeviceType", "Device type", {"ZOLT 815"}, {}, "STRING");

        CParamGroup& prot = AddGroup("Prot", "Protection");
        AddRow(prot, "HdrStage1", "Stage 1", "", {}, kTypeSectionHeading);
        AddSetting(prot, "Stage1Pickup", "Pick-up of stage 1", {"1.20"}, "xIn");
        AddSetting(prot, "ArTime", "Dead times", {"0.5", "15.0", "30.0"}, "s");
        AddSetting(prot, "Harm", "Harmonic levels", {"1", "2", "3", "4", "5"}, "%");
        AddSetting(prot, "StageName", "Name of the stage", {"Overcurrent A"}, {}, "STRING");
        AddMarker(prot, 13);
        AddSetting(prot, "Blank", "Never set", {""});
        AddSetting(prot, "Curve", "Delay curve", {"NI"}, {}, "ENUM", kTypeNewSection);
        AddSetting(prot, "Hidden", "Not drawn", {"7"}, {}, "RANGE", kTypeNotDrawn);
        AddSetting(prot, "Ring", "Ring table", {"0", "3"}, {}, "RANGE", kTypeTableBlock);
        AddSetting(prot, "SgColumns", "Setting group", {"2"}, {}, "RANGE", kTypeColumnBlock);
        AddSetting(prot, "FaultLog", "Faults", {}, {}, "STRING", kTypeTextList).GetValueList().SetText(
            Utf8ToUtf16(FaultList()));
        AddMarker(prot, 38);
        CParameter& use = AddSetting(prot, "StgOn", "In use", {"On", "Off"}, {}, "ENUM");
        use.GetFormatText().SetText(u"ENUM Off On");
        AddSetting(prot, "StgLevel", "Pick-up", {"110", "90"}, "%");
        AddMarker(prot, 255);
        AddSetting(prot, "After", "Row after the table", {"1"});

        AddSetting(AddGroup("ZC_DiagBuff", "Diagnostics"), "Diag", "Diagnostic", {"3"});
        AddSetting(AddGroup("Events", "Events", 6), "EvCount", "Events", {"12"});
        AddSetting(AddGroup("Later", "Read when shown"), "LaterValue", "Unread", {"1"});
        device.FindGroup("Later")->SetNotYetRead(true);
        AddGroup("Nothing", "No items");

        CParamGroup& table = AddGroup("Options", "Options", 34);
        AddSetting(table, "Lang", "Language", {"English"}, {}, "ENUM");
        AddSetting(table, "EndHere", "End of the page", {"1"}, {}, "RANGE", kTypePageEndsBefore);
        AddSetting(table, "PastEnd", "After the end", {"1"});

        CParamGroup& logic = AddGroup("Outputs", "Outputs");
        CParameter& bits = AddSetting(logic, "Bits", "Output bits", {}, {}, "STRING", kTypeBitList);
        bits.GetValueList().SetText(Utf8ToUtf16(
            ValueLines({";", "T:Signal;Output", "U:;", "Trip A;x01", "-;x02", "-;x03", "L0000:Trip A"})));
        bits.SetElementCount(7);
    }

    std::string Export()
    {
        std::string out;
        EXPECT_EQ(device.ExportAscii(out), 1);
        return out;
    }

    CDevice device;

private:
    ProgramContext m_context;
};

} // namespace

TEST_F(AsciiExport, WholeModelAsTheGoldenReport)
{
    BuildModel();
    const std::string report = Export();
    EXPECT_TRUE(MatchesGolden(report, "export-ascii.txt"));
    // The program and its version, then the commented identification and an empty line.
    EXPECT_TRUE(report.starts_with("# Zoltcfg 2.2.213\r\n\r\n# ZOLT 815 Feeder protection relay ZOLT 815\r\n"
                                   "# Custom name:   Feeder K12\r\n"))
        << report;
    EXPECT_NE(report.find("# SerNo:         815-000042\r\n\r\n\r\nProt:\r\n\r\n"), std::string::npos) << report;
    // Left out: group 0, the diagnostics, an event log, a group never read, one without items,
    // the items after an end flag, an item of five elements, a marker, an empty value.
    for (const char* absent : {"Ident:", "DeviceType", "ZC_DiagBuff", "Events:", "Later:", "Nothing:", "PastEnd",
                               "After the end", "Harmonic", "Never set", "Not drawn", "Ring table"})
        EXPECT_EQ(report.find(absent), std::string::npos) << absent;
}

TEST_F(AsciiExport, ItemRows)
{
    BuildModel();
    std::string out;
    ASSERT_EQ(device.FindGroup("Prot")->ExportAscii(out), 1);
    const std::vector<std::string> expected = {
        "\r\nProt:\r\n\r\n",
        // A heading underlined with '=', a sub-heading with '-'.
        "\tStage 1:\r\n  " + std::string(67, '=') + "\r\n",
        "\tSetting group:\r\n  " + std::string(67, '-') + "\r\n",
        // The description padded to 32 characters, then each element with its unit.
        "\tPick-up of stage 1               \t 1.20 xIn  \r\n",
        "\tDead times                       \t  0.5 s    \t 15.0 s    \t 30.0 s    \r\n",
        // A text shows its first element after a tab.
        "\tName of the stage                \tOvercurrent A\r\n",
        // A new section begins with an empty line.
        "\r\n\tDelay curve                      \t   NI      \r\n",
        // The table layout's own text (its first column switches the rows) stands for the items
        // it covers; the group goes on after them.
        "\r\n    Pick-up      \r\n  ---------------\r\n    110          \r\n",
        "\tRow after the table              \t    1      \r\n",
    };
    for (const std::string& part : expected)
        EXPECT_NE(out.find(part), std::string::npos) << part << "\nin\n" << out;
}

TEST_F(AsciiExport, TextListAndBitListTables)
{
    BuildModel();
    std::string out;
    device.FindGroup("Prot")->ExportAscii(out);
    // Widths from the data with their units: 9, 7 and 5; the title row widens column 1 to 13.
    // Every padded cell ends on a multiple of four characters, the last cell stays as it is.
    const std::string faults = "    Time        Current value   Phase\r\n"
                               "                A               \r\n"
                               "  " + std::string(37, '-') + "\r\n"
                               "    12:00:01    1234            L1\r\n"
                               "    12:00:05    98765           L2L3\r\n"
                               "    12:00:09    5               L3\r\n";
    EXPECT_NE(out.find(faults), std::string::npos) << out;

    std::string bits;
    ASSERT_EQ(device.FindGroup("Outputs")->ExportAscii(bits), 1);
    // A bit list ends at its last used entry: the cleared entries and the labels are left out.
    EXPECT_EQ(bits, "\r\nOutputs:\r\n\r\n"
                    "    Signal  Output\r\n"
                    "            \r\n"
                    "  " + std::string(18, '-') + "\r\n"
                    "    Trip A  x01\r\n");
}

TEST_F(AsciiExport, TableRowsStayInsideTheColumnTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string expected;
    };
    const std::string fortyFive = [] {
        std::string line;
        for (int i = 0; i < 45; ++i)
            line += (i == 0 ? "" : ",") + std::to_string(i % 10);
        return line;
    }();
    const std::string longCell(300, 'x');
    const Case cases[] = {
        // More than 40 cells: the 40th takes the rest of the line with its separators.
        {"too many cells", {",", "T:a", "U:", fortyFive},
         "\r\nList:\r\n\r\n    a\r\n    \r\n  -----\r\n    " + [&] {
             std::string row;
             for (int i = 0; i < 39; ++i)
                 row += std::to_string(i % 10) + "       ";
             return row + fortyFive.substr(39 * 2);
         }() + "\r\n"},
        // A first row of 256 characters or more gets no dashes; its wide cell is kept whole.
        {"long first row", {",", "T:" + longCell + ",b", "U:,"},
         "\r\nList:\r\n\r\n    " + longCell + "    b\r\n    " + std::string(256, ' ') + "\r\n  \r\n"},
        // Nothing but the separator: the dash line alone.
        {"separator only", {","}, "\r\nList:\r\n\r\n  \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevice model;
        CParamGroup& group = *model.AddGroup(MakeGroup("List", "List"));
        CParameter& item = AddSetting(group, "Log", "Log", {}, {}, "STRING", kTypeTextList);
        item.GetValueList().SetText(Utf8ToUtf16(ValueLines(c.lines)));
        std::string out;
        ASSERT_EQ(group.ExportAscii(out), 1);
        EXPECT_EQ(out, c.expected);
    }
}
