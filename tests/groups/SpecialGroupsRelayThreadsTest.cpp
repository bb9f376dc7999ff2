// The IEC-103 mapping and the arc-protection units against the simulated bay relay
// (sim/devices/bay-iec103-arc.json) over TCP: what a write sends through the command items, that
// the relay's lines then equal ours, that a refused line stays changed and goes again with the
// next write, and the comparison.

#include "../model/GroupTestSupport.h"
#include "../model/WholeModelRead.h"

#include "groups/ArcUnitGroup.h"
#include "groups/Iec103Group.h"
#include "groups/PQDiagramGroup.h"
#include "model/CompareResultGroup.h"
#include "model/GroupTypeRegistry.h"

#include <gtest/gtest.h>

namespace {

// Runs the write, refusal, cancel and compare paths of the mapping and arc-unit groups against a
// simulated relay over TCP. Three copies of a list are in play: the lines being edited, the device
// lines the group takes as the relay's, and the lines the relay itself holds. The fixture reads
// the whole model so that they start out equal; a write test then edits lines, clears the
// transcript, writes, and checks the commands sent and which copies agree again. The transcript is
// cleared just before the write because it otherwise still holds earlier traffic.
constexpr uint32_t kCompareReadMask = 405;
constexpr uint32_t kCompareWriteMask = 109;

class SpecialGroupsRelayThreads : public GroupTest {
protected:
    // The group types are registered before the model is read, since the casts below need the read
    // to have made groups of these very classes. A failed ASSERT here keeps the test body from
    // running, so tests may use `mapping` and `units` without checking them.
    void SetUp() override
    {
        GroupTest::SetUp();
        RegisterModelGroupTypes();
        RegisterIec103Group();
        RegisterArcUnitGroup();
        RegisterPQDiagramGroup();
        StartRelayFile("bay-iec103-arc.json");
        ASSERT_TRUE(OpenTcp());
        ASSERT_TRUE(ReadWholeModel(device, tcp, &dlg));
        for (int i = 0; i < device.GetGroupCount(); ++i)
            device.GetGroup(i)->ReadValues(&tcp, &dlg, false, 0);
        // The mapping and the units are configured at the configurator level.
        CAccessState::Current().SetLevel(kAccessConfigurator);
        // The groups were loaded before the level was raised, so each has its attributes applied
        // again under the new one.
        for (int i = 0; i < device.GetGroupCount(); ++i)
            device.GetGroup(i)->ReapplyAttributes(nullptr);
        mapping = dynamic_cast<CIec103Group*>(device.FindGroupByType(kGroupTypeIec103));
        units = dynamic_cast<CArcUnitGroup*>(device.FindGroupByType(kGroupTypeArcUnits));
        ASSERT_NE(mapping, nullptr);
        ASSERT_NE(units, nullptr);
        ASSERT_NE(dynamic_cast<CPQDiagramGroup*>(device.FindGroupByType(kGroupTypePQDiagram)), nullptr);
    }

    // The lines are copied out inside the callback, so later comparisons need no access to the
    // relay's device. `name` must be an item the relay has.
    std::vector<std::string> RelayLines(const std::string& name)
    {
        std::vector<std::string> values;
        relay->WithDevice([&](sim::CSimDevice& d) { values = d.FindItem(name)->values; });
        return values;
    }
    // Gives the edited lines by default and the device lines when `device` is set, both in UTF-8
    // so that they compare with RelayLines.
    static std::vector<std::string> Lines(const CParameter& item, bool device = false)
    {
        CTextLines lines = device ? item.GetDeviceValueList() : item.GetValueList();
        std::vector<std::string> out;
        for (int i = 0; i < lines.CountLines(); ++i)
            out.push_back(Utf16ToUtf8(lines.GetLine(i)));
        return out;
    }
    // The values the relay's command item was set to, in order, each once however often the
    // client asked.
    std::vector<std::string> CommandsTo(const std::string& item)
    {
        std::vector<std::string> sent;
        const std::string prefix = "s " + item + "=";
        for (const std::string& command : Commands()) {
            if (!command.starts_with(prefix))
                continue;
            std::string value = command.substr(prefix.size());
            // Enclosing quotes are dropped, so s I103Cmd="007: CLEAR" counts as 007: CLEAR. The
            // length check keeps a lone quote from being taken as both ends.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // Only neighbours are merged: a value that comes back after a different one is listed
            // again.
            if (sent.empty() || sent.back() != value)
                sent.push_back(value);
        }
        return sent;
    }
    void Change(CParamGroup& group, int item, int line, const std::string& text)
    {
        Edit(*group.GetParam(item), line, Utf8ToUtf16(text));
    }

    // Owns the groups; the two pointers below refer into it.
    CDevice device;
    CIec103Group* mapping = nullptr;
    CArcUnitGroup* units = nullptr;
};

TEST_F(SpecialGroupsRelayThreads, TheMappingIsReadAsTheRelayHoldsIt)
{
    const CParameter& item = *mapping->GetParam(CIec103Group::kMappingItem);
    EXPECT_EQ(Lines(item), RelayLines("I103Map"));
    EXPECT_EQ(Lines(item, true), Lines(item));
    EXPECT_EQ(mapping->ListDigitalSignals(CIec103Group::kDigitalDialogCapacity).size(), 5u);
}

TEST_F(SpecialGroupsRelayThreads, OneChangedAnalogLineIsSentWithEveryLineAfterItAndTheClearLine)
{
    relay->Transcript().Clear();
    // With nothing changed the write succeeds without any command, not even the clear line.
    EXPECT_TRUE(mapping->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr)) << "nothing to write";
    EXPECT_TRUE(CommandsTo("I103Cmd").empty());

    Change(*mapping, CIec103Group::kMappingItem, 5, "5: F=160 I=145 T=A ASDU=3.2 D=1/4,0");
    relay->Transcript().Clear();
    EXPECT_TRUE(mapping->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr));
    EXPECT_EQ(CommandsTo("I103Cmd"),
              (std::vector<std::string>{"5: F=160 I=145 T=A ASDU=3.2 D=1/4,0", "6: F=160 I=146 T=A ASDU=4 D=2/0",
                                        "007: CLEAR"}));
    const CParameter& item = *mapping->GetParam(CIec103Group::kMappingItem);
    EXPECT_EQ(RelayLines("I103Map"), Lines(item));
    EXPECT_EQ(Lines(item, true), Lines(item));
    EXPECT_FALSE(item.TestWriteFlags(kWriteChanged));
    EXPECT_TRUE(Contains(LogTexts(dlg), "5: F=160 I=145 T=A ASDU=3.2 D=1/4,0 ANALOG"));

    // Write all: every line, digital ones first.
    relay->Transcript().Clear();
    EXPECT_TRUE(mapping->WriteChanges(&tcp, &dlg, kWriteModeAll, nullptr));
    EXPECT_EQ(CommandsTo("I103Cmd").size(), 7u);
    EXPECT_TRUE(Contains(LogTexts(dlg), "001: F=160 I=016 T=D E=GE- D=0/1 DIGITAL"));
}

// The two write calls report a refusal differently: WriteChanges still returns true, so that the
// pass can go on, while WriteToDevice returns false because a line was not taken.
TEST_F(SpecialGroupsRelayThreads, ARefusedMappingLineStaysChangedAndGoesAgainWithTheNextWrite)
{
    const std::string refused = "5: F=160 I=145 T=A ASDU=9 D=1/0,1,2,3,4,255,255,255,255";
    Change(*mapping, CIec103Group::kMappingItem, 5, refused);
    Change(*mapping, CIec103Group::kMappingItem, 6, "6: F=160 I=147 T=A ASDU=4 D=2/1");
    const std::vector<std::string> before = RelayLines("I103Map");
    relay->Transcript().Clear();
    const int errors = dlg.GetErrorCount();
    // The pass goes on to the other groups: the relay still answers.
    EXPECT_TRUE(mapping->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr));
    EXPECT_GT(dlg.GetErrorCount(), errors) << "the refused line is in the window's error list";
    // The lines after it and the clear line still went.
    EXPECT_EQ(CommandsTo("I103Cmd"), (std::vector<std::string>{refused, "6: F=160 I=147 T=A ASDU=4 D=2/1", "007: CLEAR"}));
    const CParameter& item = *mapping->GetParam(CIec103Group::kMappingItem);
    std::vector<std::string> relayNow = before;
    relayNow[6] = "6: F=160 I=147 T=A ASDU=4 D=2/1";
    EXPECT_EQ(RelayLines("I103Map"), relayNow);
    EXPECT_EQ(Lines(item, true), relayNow) << "only the line the relay took is its line";
    EXPECT_TRUE(mapping->HasChanges());
    EXPECT_TRUE(item.TestWriteFlags(kWriteChanged));

    relay->Transcript().Clear();
    EXPECT_FALSE(mapping->WriteToDevice(&tcp, &dlg, kWriteModeChanged)) << "not all lines were taken";
    const std::vector<std::string> again = CommandsTo("I103Cmd");
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front(), refused);
}

TEST_F(SpecialGroupsRelayThreads, ACancelledWriteSendsNoClearLineAndTakesNothingAsWritten)
{
    Change(*mapping, CIec103Group::kMappingItem, 1, "001: F=161 I=016 T=D E=GE- D=0/1");
    Change(*mapping, CIec103Group::kMappingItem, 2, "002: F=161 I=017 T=D E=GEC D=0/2");
    // Stop is pressed before the write starts, so not even the first of the two edited lines may
    // go out. The edits stay pending.
    dlg.State()->PressStop();
    relay->Transcript().Clear();
    EXPECT_FALSE(mapping->WriteToDevice(&tcp, &dlg, kWriteModeChanged));
    // The cancelled window sends nothing more, the clear line neither, and no line counts as the
    // relay's.
    EXPECT_TRUE(CommandsTo("I103Cmd").empty());
    const CParameter& item = *mapping->GetParam(CIec103Group::kMappingItem);
    EXPECT_EQ(Lines(item, true), RelayLines("I103Map"));
    EXPECT_TRUE(mapping->HasChanges());
}

TEST_F(SpecialGroupsRelayThreads, AComparisonListsEachDifferingGroupOnce)
{
    CCompareResultGroup same;
    EXPECT_EQ(mapping->CompareSettings(&tcp, &dlg, kCompareReadMask, kCompareWriteMask, &same), kCompareSame);
    EXPECT_EQ(same.GetItemCount(), 0);

    // The relay is changed directly, past the client, so neither copy in the group knows of it.
    // The difference can be found only by reading the relay again.
    ASSERT_TRUE(relay->SetValue("I103Map", 2, "002: F=161 I=017 T=D E=GEC D=0/2"));
    ASSERT_TRUE(relay->SetValue("I103Map", 3, "003: F=161 I=018 T=D E=--C D=0/3"));
    CCompareResultGroup result;
    EXPECT_EQ(mapping->CompareSettings(&tcp, &dlg, kCompareReadMask, kCompareWriteMask, &result), kCompareDifferent);
    // Two lines differ but there is one entry, named by the group's description: entries stand for
    // groups, not for lines.
    ASSERT_EQ(result.GetItemCount(), 1);
    EXPECT_EQ(result.GetParam(0)->GetDescription(), mapping->GetDescription());
}

TEST_F(SpecialGroupsRelayThreads, UnitLinesAreSentCutBeforeTheirFurtherFields)
{
    CParameter& item = *units->GetParam(CArcUnitGroup::kUnitItem);
    relay->Transcript().Clear();
    EXPECT_TRUE(units->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr));
    EXPECT_TRUE(CommandsTo("ArcCmd").empty()) << "unchanged lines and the write-all flag off";

    // A line changed only after " SF=" goes too, its part before unchanged.
    Change(*units, CArcUnitGroup::kUnitItem, 2, "2: A=2 W=1.02 H=0 T=0/1 L=1/00 I=1/00 P=3/01 C=--- SF=9 SL=0 P1=0");
    relay->Transcript().Clear();
    EXPECT_TRUE(units->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr));
    EXPECT_EQ(CommandsTo("ArcCmd"), std::vector<std::string>{"2: A=2 W=1.02 H=0 T=0/1 L=1/00 I=1/00 P=3/01 C=---"});
    // The whole edited line now counts as the relay's, SF=9 included, although the command ended
    // before that field.
    EXPECT_EQ(Lines(item, true), Lines(item));

    Change(*units, CArcUnitGroup::kUnitItem, 1, "1: A=1 W=1.02 H=4 T=0/0 L=1/02 I=1/02 P=3/01 C=LIR SF=0 SL=0 P1=0");
    relay->Transcript().Clear();
    EXPECT_TRUE(units->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr));
    // The relay's line still ends in the SF, SL and P1 fields, which the commands do not carry.
    EXPECT_EQ(RelayLines("ArcUnitList")[1], "1: A=1 W=1.02 H=4 T=0/0 L=1/02 I=1/02 P=3/01 C=LIR SF=0 SL=0 P1=0");
}

TEST_F(SpecialGroupsRelayThreads, ARefusedUnitStaysChangedWhileTheOthersAreSent)
{
    CParameter& item = *units->GetParam(CArcUnitGroup::kUnitItem);
    const std::vector<std::string> read = Lines(item);
    Change(*units, CArcUnitGroup::kUnitItem, 1, "1: A=1 W=1.02 H=4 T=0/0 L=1/00 I=1/02 P=3/00 C=LIR SF=0 SL=0 P1=0");
    Change(*units, CArcUnitGroup::kUnitItem, 3, "3: A=5 W=2.00 H=2 T=0/7 L=1/01 I=1/00 P=4/00 C=L-- SF=0 SL=1 P1=2");
    relay->Transcript().Clear();
    // Write all: every line is sent; the unit at address 5 refuses.
    const int errors = dlg.GetErrorCount();
    EXPECT_TRUE(units->WriteChanges(&tcp, &dlg, kWriteModeAll, nullptr));
    EXPECT_GT(dlg.GetErrorCount(), errors);
    const std::vector<std::string> sent = CommandsTo("ArcCmd");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], "3: A=5 W=2.00 H=2 T=0/7 L=1/01 I=1/00 P=4/00 C=L--");
    std::vector<std::string> expected = Lines(item);
    expected[3] = read[3];
    EXPECT_EQ(Lines(item, true), expected);
    EXPECT_EQ(RelayLines("ArcUnitList"), expected);

    relay->Transcript().Clear();
    EXPECT_FALSE(units->WriteToDevice(&tcp, &dlg, false)) << "not all lines were taken";
    EXPECT_EQ(CommandsTo("ArcCmd"), std::vector<std::string>{sent[2]}) << "only the refused line goes again";
    EXPECT_TRUE(item.TestWriteFlags(kWriteChanged));
}

} // namespace
