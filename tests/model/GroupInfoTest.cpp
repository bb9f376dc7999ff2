// A group's own description: the VALUE lines that name its items and choose its type, and the
// passes that read it until two agree.

#include "GroupTestSupport.h"

#include "model/Device.h"

namespace {

// Checks how a group learns its items and its type from its own description. The first tests hand
// VALUE lines straight to ApplyInfoValue without a relay and look at the names, the type and the
// messages that follow. The relay tests go through ReadInfo, which adds the repeated describes,
// the failures and the following of groups that name other groups; the last one goes on to
// ReadParamInfos, which needs the item names ReadInfo has filled in. An InfoCase is one row of the
// first test's table, the lines fed in and the group expected from them.
struct InfoCase {
    const char* name;
    const char* value;               // the VALUE lines
    std::vector<std::string> items;  // the items the group then has
    // Stays 0 where no line chooses a type.
    int32_t type = 0;
    std::u16string currentValue;     // the group's current value (its type code as text)
};

TEST(GroupInfo, TheValueLinesNameTheItemsAndChooseTheType)
{
    // Trace of A, 777, B, C, 9, D: A is taken; 777 is not a listed code and drops out with the
    // names after it; 9 ends the skip and stays as a marker, so D is taken again. The 9 also
    // becomes the current value although the type stays 0. In the range case 499999 is still a
    // marker, while 500000 begins a skip that lasts until the 1.
    const InfoCase cases[] = {
        {"a condition item follows 13", "Name1\r\n13\r\nCond\r\n2\r\nItem2", {"Name1", "13", "Cond", "2", "Item2"}, 0, u""},
        {"13 takes even a number", "A\r\n13\r\n5\r\nB", {"A", "13", "5", "B"}, 0, u""},
        {"an unlisted code skips names", "A\r\n777\r\nB\r\nC\r\n9\r\nD", {"A", "9", "D"}, 0, u"9"},
        {"the skip also passes code 7", "777\r\n7\r\nA\r\n1\r\nB", {"1", "B"}, 0, u""},
        {"code 7 is a marker otherwise", "7\r\nA", {"7", "A"}, 0, u""},
        {"4 ends the first pass", "A\r\n4\r\nMatrix\r\nB", {"A"}, 4, u"4"},
        {"19 ends the first pass", "A\r\n19\r\nOther\r\nB", {"A"}, 19, u"19"},
        {"5 skips the next line", "5\r\nSkipped\r\nA", {"A"}, 5, u"5"},
        {"16 skips the next line", "16\r\nSkipped\r\nA", {"A"}, 16, u"16"},
        {"26 skips the next line", "26\r\nSkipped\r\nA", {"26", "A"}, 26, u"26"},
        {"10 types the group after the next line", "10\r\nX\r\nY", {"10", "X", "Y"}, 10, u"10"},
        {"6 types the group", "6\r\nA", {"6", "A"}, 6, u""},
        {"28, 31 and 53 type it and stay markers", "A\r\n31\r\nB", {"A", "31", "B"}, 31, u"31"},
        {"the codes of a range are markers", "400000\r\n499999\r\n500000\r\nA\r\n1\r\nB",
         {"400000", "499999", "1", "B"}, 0, u""},
        {"a name holds no blank or control byte", "A\r\nwith blank\r\n\x01x\r\nB", {"A", "B"}, 0, u""},
        {"a marker may end in blanks", "12 \r\nA", {"12", "A"}, 0, u""},
        {"an empty first line ends the walk", "\r\nA\r\nB", {}, 0, u""},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group for each case, as type and current value would otherwise carry over from the
        // one before.
        CParamGroup group;
        group.SetName("Grp");
        // No port is needed, since with false as the last argument codes 4 and 19 end the walk and
        // the group named after them is not read.
        EXPECT_EQ(group.ApplyInfoValue(nullptr, c.value, false), 1);
        EXPECT_EQ(Names(group), c.items);
        EXPECT_EQ(group.GetGroupType(), c.type);
        EXPECT_EQ(group.GetValueList().GetText(), c.currentValue);
    }
}

TEST(GroupInfo, TheNameAfterCode2IsThePasswordItemsName)
{
    // The name goes into CAccessState::Current(), which is not part of the group, so the test's
    // own state must be in place before the lines are applied and last until the check.
    const FreshAccessState freshState;
    CParamGroup group;
    EXPECT_EQ(group.ApplyInfoValue(nullptr, "A\r\n2\r\nSecret\r\nB", false), 1);
    EXPECT_EQ(CAccessState::Current().PasswordItem(), "Secret");
}

TEST(GroupInfo, ANameTooLongStaysAnUnnamedItem)
{
    ScopedFakeHost host;
    CParamGroup group;
    // One character more than a name may have; substr(1) below gives the 31 that still fit. The
    // long line keeps its place as an item with an empty name, so the positions of the items after
    // it do not shift.
    const std::string longName(32, 'x');
    EXPECT_EQ(group.ApplyInfoValue(nullptr, "A\r\n" + longName + "\r\n" + longName.substr(1), false), 1);
    EXPECT_EQ(Names(group), (std::vector<std::string>{"A", "", longName.substr(1)}));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Too long ID(3)");
}

TEST(GroupInfo, AValueOf16384CharactersIsRefused)
{
    CParamGroup group;
    std::string value = "A";
    // Each round adds three characters, and 1 + 3 * 5461 is 16384, so the loop ends exactly on the
    // first length that is refused.
    while (value.size() < 16384)
        value += "\r\nA";
    value.resize(16384);
    EXPECT_EQ(group.ApplyInfoValue(nullptr, value, false), 0);
    // One character less is accepted, even though the cut takes the last "A" and leaves a line
    // break at the end.
    value.resize(16383);
    EXPECT_EQ(group.ApplyInfoValue(nullptr, value, false), 1);
}

TEST(GroupInfo, TheSettingGroupRecordIsMadeFromTheItems)
{
    CParamGroup group;
    EXPECT_EQ(group.ApplyInfoValue(nullptr, "Enable_1\r\nSGrpDI_1\r\nSGrpAct_1\r\nDelay_10\r\nStat2_10", false), 1);
    ASSERT_NE(group.GetSettingGroupItems(), nullptr);
    // The record points at the group's own items: Delay_10 is the fourth line, hence GetParam(3).
    EXPECT_EQ(group.GetSettingGroupItems()->delay, group.GetParam(3));
}

// Builds the JSON of a relay with three fixed items around the given group list. The text is
// pasted in between the brackets, so it must be JSON objects joined by commas.
std::string Relay(const std::string& groups)
{
    return R"({"identity": ["ZOLT 815"], "prompt": "plain",
      "items": [{"name": "Iset", "description": "Pick-up", "unit": "xIn", "label": "I>", "access": "R OpW",
                 "range": "RANGE 0.05 40.00", "values": ["1.20"]},
                {"name": "Rec", "description": "Fault record", "access": "R", "range": "RANGE 0 9",
                 "values": ["1", "2", "3"]},
                {"name": "Tset", "description": "Delay", "access": "R OpW", "range": "RANGE 0 300", "values": ["5"]}],
      "groups": [)" +
           groups + "]}";
}

class GroupInfoThreads : public GroupTest {};

TEST_F(GroupInfoThreads, TheDescriptionIsReadUntilTwoPassesAgree)
{
    StartRelay(Relay(R"({"name": "Prot", "title": "Protection", "unit": "u", "label": "Prot", "access": "R W",
                         "range": "GROUP 1", "length": 4, "items": ["Iset", "9", "Tset"]})"));
    struct Case {
        int differing;  // describes that each differ from the one before
        int passes;
    } const cases[] = {{0, 2}, {1, 3}, {3, 5}};
    // With 0 differing describes the second read confirms the first. With 1 the second differs and
    // the third agrees with it. With 3 the second to fourth each differ, so the fifth is the first
    // to agree: passes are differing plus 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.differing);
        relay->WithDevice([&c](sim::CSimDevice& d) {
            // Sets the simulator's count of describes back, so that the differing ones begin with
            // this case's first read.
            d.groups[0].describes = 0;
            d.groups[0].infoDiffers = c.differing;
        });
        relay->Transcript().Clear();
        dlg.ClearLog();
        CParamGroup group;
        group.SetName("Prot");
        ASSERT_EQ(group.ReadInfo(&port, &dlg, false), 1);
        EXPECT_EQ(Commands(), std::vector<std::string>(static_cast<size_t>(c.passes), "? Prot"));
        EXPECT_TRUE(Contains(Log(), "INFO (" + std::to_string(c.passes) + ")"));
        EXPECT_EQ(Names(group), (std::vector<std::string>{"Iset", "9", "Tset"}));
        EXPECT_EQ(group.GetDescription(), "Protection");
        EXPECT_EQ(group.GetUnit(), "u");
        EXPECT_EQ(group.GetLabel(), "Prot");
        EXPECT_EQ(group.GetAccessText(), "R W");
        EXPECT_EQ(group.GetFormatText().GetText(), u"GROUP 1");
        // The relay states a length of 4 and lists three items; the group ends with 3, so the
        // relay's figure is not taken over as it stands.
        EXPECT_EQ(group.GetLength(), 3);
    }
}

TEST_F(GroupInfoThreads, ADescriptionThatNeverAgreesEndsTheReadWithAnError)
{
    // The 1000 has to stay above kMaxInfoPasses; otherwise two describes would agree before the
    // limit ends the read.
    StartRelay(Relay(R"({"name": "Prot", "title": "Protection", "items": ["Iset"], "infoDiffers": 1000})"));
    CParamGroup group;
    group.SetName("Prot");
    EXPECT_EQ(group.ReadInfo(&port, &dlg, false), 0);
    EXPECT_EQ(Commands().size(), static_cast<size_t>(CParamGroup::kMaxInfoPasses));
    EXPECT_TRUE(Contains(Log(), "ERROR: INFO OF Prot DIFFERS IN EVERY READ"));
    // No single pass is trusted when none was confirmed, so the group stays without items.
    EXPECT_EQ(group.GetItemCount(), 0);
}

TEST_F(GroupInfoThreads, AChecksummedDescriptionIsTakenAtOnce)
{
    std::string json = Relay(R"({"name": "Prot", "title": "Protection", "items": ["Iset"], "infoDiffers": 1000})");
    // Changes the kind of prompt; 7 is the length of "plain" with its quotes.
    json.replace(json.find("\"plain\""), 7, "\"checksum\"");
    StartRelay(json);
    CParamGroup group;
    group.SetName("Prot");
    EXPECT_EQ(group.ReadInfo(&port, &dlg, false), 1);
    EXPECT_EQ(Commands(), std::vector<std::string>{"? Prot"});
    // The title in the JSON has no "(1)"; it comes with the first of the differing describes, and
    // shows that this very answer was taken without a second one.
    EXPECT_EQ(group.GetDescription(), "Protection (1)");
}

TEST_F(GroupInfoThreads, AGroupThatCannotBeReadGivesNothing)
{
    StartRelay(Relay(R"({"name": "Hidden", "title": "Hidden", "access": "W", "items": ["Iset"]})"));
    struct Case {
        const char* name;
        size_t describes;
    } const cases[] = {
        {"Hidden", 2},  // described, but not readable
        {"Nowhere", 1}, // not known to the relay: the port asks no more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relay->Transcript().Clear();
        // The port remembers names the relay does not know and keeps its error flags, so both are
        // cleared lest one case decide how the next is read.
        port.ClearUnavailableItems();
        port.ResetErrorFlags();
        CParamGroup group;
        group.SetName(c.name);
        // Planted to show that a failed read empties the group and does not leave the old items
        // standing.
        group.AddNamedItem("Old");
        EXPECT_EQ(group.ReadInfo(&port, &dlg, false), 0);
        EXPECT_EQ(Commands().size(), c.describes);
        EXPECT_EQ(group.GetItemCount(), 0);
    }
    CParamGroup group;
    group.SetName("Hidden");
    // Without a port there is nothing to ask, and the read fails instead of using the missing
    // port.
    EXPECT_EQ(group.ReadInfo(nullptr, &dlg, false), 0);
}

// Codes 4 and 19 are followed by the name of another group. With subclassPass false the read stops
// there, with the type set and no items. With true it goes on into the named group: Matrix takes
// the name MatrixList and its items Tset and 9, but keeps type 4.
TEST_F(GroupInfoThreads, GroupsThatNameOtherGroupsAreReadInTheirPlace)
{
    StartRelay(Relay(R"({"name": "Matrix", "title": "Output matrix", "info": ["4", "MatrixList"]},
                       {"name": "MatrixList", "title": "Outputs", "items": ["Tset", "9"]},
                       {"name": "Frame", "title": "Frame", "info": ["19", "Prot"]},
                       {"name": "Prot", "title": "Protection", "items": ["Iset"]},
                       {"name": "Loop", "title": "Loop", "info": ["19", "Loop"]},
                       {"name": "Mirror", "title": "Mirror", "info": ["4", "Mirror"]})"));
    struct Case {
        const char* group;
        bool subclassPass;
        int result;
        const char* name;               // the group's name afterwards
        std::vector<std::string> items;
        int32_t type;
    } const cases[] = {
        {"Matrix", false, 1, "Matrix", {}, 4},
        {"Matrix", true, 1, "MatrixList", {"Tset", "9"}, 4},
        {"Frame", false, 1, "Frame", {}, 19},
        {"Frame", true, 1, "Prot", {"Iset"}, 19},
        // A group that names itself is followed only so far, and the read fails.
        {"Loop", true, 0, "Loop", {}, 19},
        {"Mirror", true, 0, "Mirror", {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + (c.subclassPass ? " subclass" : ""));
        dlg.ClearLog();
        CParamGroup group;
        group.SetName(c.group);
        EXPECT_EQ(group.ReadInfo(&port, &dlg, c.subclassPass), c.result);
        EXPECT_EQ(group.GetName(), c.name);
        EXPECT_EQ(Names(group), c.items);
        EXPECT_EQ(group.GetGroupType(), c.type);
        // The menu's title stays.
        EXPECT_EQ(group.GetDescription(), relay->WithDevice([&c](sim::CSimDevice& d) {
            return sim::FindGroup(d, c.group)->title;
        }));
        if (c.result == 0) {
            EXPECT_TRUE(Contains(Log(), std::string("ERROR: INFO OF ") + c.group + " NAMES GROUPS TOO DEEP"));
        }
    }
}

TEST_F(GroupInfoThreads, ARedirectionNameTooLongFails)
{
    // One character over the limit of 31. The group does not keep its former name either; it ends
    // with an empty one.
    const std::string longName(32, 'G');
    StartRelay(Relay(R"({"name": "Frame", "title": "Frame", "info": ["19", ")" + longName + R"("]})"));
    CParamGroup group;
    group.SetName("Frame");
    EXPECT_EQ(group.ReadInfo(&port, &dlg, true), 0);
    EXPECT_EQ(group.GetName(), "");
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Too long ID(5)");
}

TEST_F(GroupInfoThreads, EveryItemIsDescribedWithTheMaskOfTheOptions)
{
    // Rec's description holds element 0 only; the rest is read when the read mask lets it.
    StartRelay(Relay(R"({"name": "Prot", "title": "Protection", "items": ["Iset", "14", "Rec", "24", "Tset"]})"),
               [](sim::CCommandTable& commands) {
                   const sim::CommandHandler describe = *commands.Find("?");
                   commands.Add("?", [describe](sim::CCommandContext& command) {
                       // The old handler answers into a context of its own, so that the answer can
                       // be shortened before a line reaches the real command.
                       sim::CCommandContext own(command.Word(), command.Arguments(), command.Device());
                       describe(own);
                       // DESCRIPTION to RANGE, and the first VALUE line.
                       const size_t keep = command.Arguments() == "Rec" ? 7 : own.Lines().size();
                       for (size_t i = 0; i < keep && i < own.Lines().size(); ++i)
                           command.AddLine(own.Lines()[i]);
                   });
               });
    for (const bool faultLogs : {true, false}) {
        SCOPED_TRACE(faultLogs);
        shell::CModelOptionValues options;
        options.initReadFaultLogs = faultLogs;
        shell::IModelOptions::SetCurrent(&options);
        CParamGroup group;
        group.SetName("Prot");
        // Fills the group with item names only; ReadParamInfos below then describes the items one
        // after the other.
        ASSERT_EQ(group.ReadInfo(&port, &dlg, false), 1);
        // Leaves out the group's own describes, so that the commands compared below are those for
        // the items.
        relay->Transcript().Clear();
        dlg.ClearLog();
        ASSERT_TRUE(group.ReadParamInfos(&port, &dlg));
        // SetCurrent was given the address of options, which lives for this round only, so the
        // pointer has to be taken back before the round ends.
        shell::IModelOptions::SetCurrent(nullptr);
        // The item after a marker 24 belongs to the recorder and is read when it is shown.
        std::vector<std::string> expected = {"? Iset", "? Rec"};
        if (faultLogs)
            expected.insert(expected.end(), {"g Rec[1]", "g Rec[2]"});
        EXPECT_EQ(Commands(), expected);
        EXPECT_TRUE(Contains(Log(), "READING (Iset) ..."));
        EXPECT_TRUE(Contains(Log(), " ...> GOT Pick-up                          OK"));
        EXPECT_TRUE(Contains(Log(), "Tset OK"));
        // The shortened description brings the 1; the 2 and the 3 can come only from g Rec[1] and
        // g Rec[2], which are sent when initReadFaultLogs is on.
        EXPECT_EQ(group.GetParam(2)->GetValueList().GetText(), faultLogs ? u"1\r\n2\r\n3" : u"1");
        // Item 4 is Tset, behind the marker 24: it has its name from the group but was not
        // described.
        EXPECT_EQ(group.GetParam(4)->GetDescription(), "");
    }
}

} // namespace
