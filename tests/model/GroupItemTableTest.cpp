// The item table of newer relays ("g name[1]"): its lines, its references, the errors that fall
// back to describing one item, and the rebuilt item list.

#include "GroupTestSupport.h"

#include "model/Device.h"
#include "platform/Pump.h"

#include <thread>

namespace {

// A table: "ITEMS", then the lines.
std::string Table(const std::vector<std::string>& lines)
{
    // The number after ITEMS counts lines and not items: two items with one VA line each give 4.
    std::string text = "ITEMS\t" + std::to_string(lines.size());
    for (const std::string& line : lines)
        text += "\r\n" + line;
    return text;
}

// What an item should hold once a table is applied. The tests fill it by position in braces, so
// the order of the fields matters. The one values field is checked against both the current and
// the device's list, since a freshly applied table sets them alike.
struct ItemExpectation {
    std::string name;
    std::string description;
    int length;
    std::string access;
    std::string unit;
    std::u16string format;
    std::string label;
    std::u16string values;
};

void ExpectItem(const CParameter* item, const ItemExpectation& e)
{
    // On null this returns from ExpectItem, so the checks below do not use the missing item; the
    // calling test itself goes on.
    ASSERT_NE(item, nullptr);
    SCOPED_TRACE(e.name);
    EXPECT_EQ(item->GetName(), e.name);
    EXPECT_EQ(item->GetDescription(), e.description);
    EXPECT_EQ(item->GetLength(), e.length);
    EXPECT_EQ(item->GetAccessText(), e.access);
    EXPECT_EQ(item->GetUnit(), e.unit);
    EXPECT_EQ(item->GetFormatText().GetText(), e.format);
    EXPECT_EQ(item->GetLabel(), e.label);
    EXPECT_EQ(item->GetValueList().GetText(), e.values);
    EXPECT_EQ(item->GetDeviceValueList().GetText(), e.values);
}

TEST(GroupItemTable, EveryKindOfLineFillsItsItem)
{
    CParamGroup group;
    const std::string table = Table({
        "1\tStage1Pickup\tPick-up of stage 1\t1\tR OpW\txIn",
        "RA\tRANGE 0.05 40.00",
        "LA\tI>",
        "VA\t1.20",
        // References to the item before, with and without new digits.
        "2\t@1n2\t@1n2\t1\t@1\t@1",
        "RA\t@1",
        "VA\t4.00",
        "3\t9",
        // A long format on numbered lines, values on numbered and plain lines.
        "4\tCurve\tDelay curve\t5\tR OpW",
        "RA\tENUM DT NI",
        "RA1\tVI EI",
        "RA2\t\"IEC NI\"",
        "VA\tDT\tNI",
        "VA1\tVI",
        "EI",
        "\"IEC NI\"\tignored",
        // Storage types stand for their ranges; "@5" names the first item, markers counted.
        "5\tCount\tTrips\t1\tR CoW",
        "RA\tu16",
        "VA\t17",
        "6\tLimit\tLimit\t1\t@5",
        "RA\ti32.2",
        "VA\t\"0.00\"",
        "7\tOther\tOther\t1\tR",
        "RA\tu64",
        "VA\t1",
        "8\tText\tA text\t40\tR",
        "RA\tSTRING",
        "VA\t\"two words\"",
        "not a further element of a text",
    });
    // Neither port nor dialog is needed, because no line of this table is broken and so no item
    // has to be described by the relay.
    ASSERT_EQ(group.ApplyItemTable(nullptr, nullptr, table, false), 1);
    EXPECT_EQ(group.GetGroupType(), 0);  // only ReadItemTable types the group
    ASSERT_EQ(group.GetItemCount(), 8);
    ExpectItem(group.GetParam(0), {"Stage1Pickup", "Pick-up of stage 1", 1, "R OpW", "xIn", u"RANGE 0.05 40.00", "I>", u"1.20"});
    // "@1" names the item one place back and "n2" puts a 2 in place of its digit, so Stage1Pickup
    // gives Stage2Pickup, and the description changes likewise. Range, access and unit are taken
    // over by plain "@1"; the label has no line of its own here and stays empty.
    ExpectItem(group.GetParam(1), {"Stage2Pickup", "Pick-up of stage 2", 1, "R OpW", "xIn", u"RANGE 0.05 40.00", "", u"4.00"});
    // A line of just an index and a number is a marker. It takes a place in the list, which is why
    // "@5" in item 6 goes back over it to Stage1Pickup.
    EXPECT_EQ(group.GetParam(2)->GetName(), "9");
    // A value on a plain line is unquoted as those of the VA lines are.
    ExpectItem(group.GetParam(3), {"Curve", "Delay curve", 5, "R OpW", "", u"ENUM DT NI VI EI \"IEC NI\"", "",
                                   u"DT\r\nNI\r\nVI\r\nEI\r\nIEC NI"});
    // u16 turns into RANGE 0 64000, and i32.2 into a signed range whose limits have two decimals.
    // u64 has no range to stand for and stays as written.
    ExpectItem(group.GetParam(4), {"Count", "Trips", 1, "R CoW", "", u"RANGE 0 64000", "", u"17"});
    ExpectItem(group.GetParam(5), {"Limit", "Limit", 1, "R OpW", "", u"RANGE -21000000.00 21000000.00", "", u"0.00"});
    ExpectItem(group.GetParam(6), {"Other", "Other", 1, "R", "", u"u64", "", u"1"});
    ExpectItem(group.GetParam(7), {"Text", "A text", 40, "R", "", u"STRING", "", u"two words"});
    // A new structure is applied at once: type, access and choices.
    EXPECT_TRUE(group.IsStructureChanged());
    EXPECT_EQ(group.GetParam(3)->GetTypeKeyword(), "ENUM");
    EXPECT_EQ(group.GetParam(3)->GetChoiceIndex(), 0);
    EXPECT_TRUE(group.GetParam(0)->TestReadFlags(kReadReadable | kReadSynchronised));
    // The table has 29 lines below the ITEMS line, and that line is counted too.
    EXPECT_EQ(group.GetItemTableLineCount(), 30);
}

TEST(GroupItemTable, TheEdgesOfAnItemLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> items;
        std::u16string lastValues;  // of the last item
    };
    // Nine whole items bring the next index to 10, the first with two digits, so that the line
    // "10.5" puts its point in the third place.
    std::vector<std::string> nine;
    for (int i = 1; i <= 9; ++i)
        nine.insert(nine.end(), {std::to_string(i) + "\tI" + std::to_string(i) + "\tItem\t2\tR", "VA\t0"});
    std::vector<std::string> withDecimal = nine;
    withDecimal.push_back("10.5");
    std::vector<std::string> nineNames;
    for (int i = 1; i <= 9; ++i)
        nineNames.push_back("I" + std::to_string(i));
    // In the first case 4 is expected after item 3, so the line with 5 is no item line but a plain
    // value line of C and gives its first field, 5. Its VA line adds another 5, and the two lines
    // of 6 do the same: 3, 5, 5, 6, 6, more than C's stated length of 3.
    const Case cases[] = {
        // The "5" line of a jump is a further element of item 3; nothing after it is an item.
        {"an index that jumps",
         {"1\tA\tA\t1\tR", "VA\t1", "2\tB\tB\t1\tR", "VA\t2", "3\tC\tC\t3\tR", "VA\t3", "5\tE\tE\t1\tR", "VA\t5",
          "6\tF\tF\t1\tR", "VA\t6"},
         {"A", "B", "C"},
         u"3\r\n5\r\n5\r\n6\r\n6"},
        // "10.5" would read as item 10 named ".5".
        {"a third character '.'", withDecimal, nineNames, u"0\r\n10.5"},
        // The scan stops at the first empty field: an empty description takes the length's place.
        {"an empty description", {"1\tA\t\t3\tR\tA", "VA\t1"}, {"A"}, u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParamGroup group;
        ASSERT_EQ(group.ApplyItemTable(nullptr, nullptr, Table(c.lines), false), 1);
        EXPECT_EQ(Names(group), c.items);
        EXPECT_EQ(group.Items().back()->GetValueList().GetText(), c.lastValues);
    }
    CParamGroup group;
    ASSERT_EQ(group.ApplyItemTable(nullptr, nullptr, Table({"1\tA\t\t3\tR\tA", "VA\t1"}), false), 1);
    // The 3 that stood in the length's place is now the description, and nothing is left for
    // length and access.
    EXPECT_EQ(group.GetParam(0)->GetDescription(), "3");
    EXPECT_EQ(group.GetParam(0)->GetLength(), 0);
    EXPECT_EQ(group.GetParam(0)->GetAccessText(), "");
}

TEST(GroupItemTable, FieldsTooLongAreRefused)
{
    ScopedFakeHost host;
    CProgressLogDlg dlg;
    dlg.Create();
    CParamGroup group;
    // In item 1 the name, description, access and label are each one character over their limit;
    // in item 2 they are exactly as long as allowed: 31, 219, 19 and 63.
    const std::string table = Table({
        "1\t" + std::string(32, 'N') + "\t" + std::string(220, 'd') + "\t1\t" + std::string(20, 'a') + "\tu",
        "LA\t" + std::string(64, 'l'),
        "VA\t1",
        "2\t" + std::string(31, 'N') + "\t" + std::string(219, 'd') + "\t1\t" + std::string(19, 'a') + "\t" +
            std::string(25, 'u'),
        "LA\t" + std::string(63, 'l'),
        "VA\t2",
    });
    ASSERT_EQ(group.ApplyItemTable(nullptr, &dlg, table, false), 1);
    // A refused field stays empty but does not cost the item its place: the length, unit and value
    // of the same item still arrive.
    ExpectItem(group.GetParam(0), {"", "", 1, "", "u", u"", "", u"1"});
    // The unit is treated otherwise than the rest: its 25 characters are cut to 20 instead of
    // being refused.
    ExpectItem(group.GetParam(1), {std::string(31, 'N'), std::string(219, 'd'), 1, std::string(19, 'a'),
                                   std::string(20, 'u'), u"", std::string(63, 'l'), u"2"});
    const std::vector<std::string> log = PortLog::LogTexts(dlg);
    for (const char* line : {"ERROR: Too long ID(2)", "ERROR: Too long description", "ERROR: Too long access string"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    // Only the label's error goes to the host as a message; the other three stand in the log.
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Too long label");

    // A text without the ITEMS line is refused before the group is touched, so the two items of
    // the table before are still there.
    EXPECT_EQ(group.ApplyItemTable(nullptr, &dlg, "1\tA\tA\t1\tR", false), 0);
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[1].text, "Item count missing!");
    EXPECT_EQ(group.GetItemCount(), 2);
}

TEST(GroupItemTable, ATableOfTheSameSizeRefillsTheSameItems)
{
    CParamGroup group;
    const std::vector<std::string> lines = {"1\tA\tA\t1\tR W", "VA\t1", "2\tB\tB\t1\tR W", "VA\t2"};
    ASSERT_EQ(group.ApplyItemTable(nullptr, nullptr, Table(lines), false), 1);
    CParameter* a = group.GetParam(0);
    // The first table set this mark. It is cleared so that the check below shows whether the
    // second table sets it again.
    group.SetStructureChanged(false);

    // New values: the same item objects, the structure unchanged and nothing applied again.
    a->SetRequiredLevel(1234);
    std::vector<std::string> again = lines;
    again[1] = "VA\t7";
    ASSERT_EQ(group.ApplyItemTable(nullptr, nullptr, Table(again), false), 1);
    EXPECT_EQ(group.GetParam(0), a);
    EXPECT_EQ(a->GetValueList().GetText(), u"7");
    EXPECT_FALSE(group.IsStructureChanged());
    EXPECT_EQ(a->GetRequiredLevel(), 1234);

    // A renamed item changes the structure, which is applied at once.
    again[2] = "2\tC\tC\t1\tR W";
    ASSERT_EQ(group.ApplyItemTable(nullptr, nullptr, Table(again), false), 1);
    EXPECT_EQ(group.GetParam(0), a);
    EXPECT_EQ(Names(group), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(group.IsStructureChanged());
    EXPECT_EQ(a->GetRequiredLevel(), kAccessUser);

    // Another number of lines builds the items anew (a refilled item would keep its label).
    a->SetLabel("old");
    // Adds a line that is no item. The names stay as they are, and only the line count goes from 4
    // to 5.
    again.push_back("EXTRA");
    ASSERT_EQ(group.ApplyItemTable(nullptr, nullptr, Table(again), false), 1);
    EXPECT_EQ(Names(group), (std::vector<std::string>{"A", "C"}));
    // Read through GetParam(0) and not through a, whose item the rebuilding has replaced.
    EXPECT_EQ(group.GetParam(0)->GetLabel(), "");
}

TEST(GroupItemTable, ReferencesAndDigits)
{
    CParamGroup group;
    for (const char* name : {"X0", "X1", "X2"})
        group.AddNamedItem(name);
    // A reference counts back from position: from 3, "@1" is index 2 and "@3" index 0, while "@4"
    // would lie before the first item. "@0" is the item at position itself, so it fails at 3,
    // where the list has ended, and gives X2 at 2. After "n" there must be 1 to 64 digits and
    // nothing else.
    struct Ref {
        std::string text;
        int position;
        const char* item;  // the item named, or none
        std::string digits;
    } const refs[] = {
        {"@1", 3, "X2", ""},
        {"@3n7", 3, "X0", "7"},
        {"@1n" + std::string(64, '5'), 3, "X2", std::string(64, '5')},
        {"@1n" + std::string(65, '5'), 3, nullptr, ""},
        {"@4", 3, nullptr, ""},
        {"@0", 3, nullptr, ""},
        {"@0", 2, "X2", ""},
        {"@1x", 3, nullptr, ""},
        {"@1n", 3, nullptr, ""},
        {"@1n2a", 3, nullptr, ""},
        {"@n1", 3, nullptr, ""},
        {"@", 3, nullptr, ""},
        {"X1", 3, nullptr, ""},
        {"@99999999999999999999", 3, nullptr, ""},
    };
    for (const Ref& r : refs) {
        SCOPED_TRACE(r.text);
        // Filled beforehand so that a reference without new digits is seen to empty it. After a
        // failed reference its content is not checked.
        std::string digits = "old";
        const CParameter* found = group.ParseItemRef(r.text, digits, r.position);
        EXPECT_EQ(found == nullptr ? "none" : found->GetName(), r.item == nullptr ? "none" : r.item);
        if (found != nullptr) {
            EXPECT_EQ(digits, r.digits);
        }
    }
    std::string digits;
    // "@", 4094 zeros and the "1" make 4096 characters, the longest text accepted, and leading
    // zeros do not change the number. One more zero below is refused.
    EXPECT_EQ(group.ResolveItemRef("@" + std::string(4094, '0') + "1", digits, 3), group.GetParam(2));
    EXPECT_EQ(group.ResolveItemRef("@" + std::string(4095, '0') + "1", digits, 3), nullptr);

    struct Substitution {
        const char* text;
        const char* digits;
        const char* result;
        bool complete;
    } const substitutions[] = {
        {"Stage1Pickup", "3", "Stage3Pickup", true},
        {"A1B2C3", "45", "A4B5C3", false},
        {"I>10", "2", "I>20", false},
        {"NoDigits", "12", "NoDigits", true},
        {"T1", "987", "T9", true},
    };
    for (const Substitution& s : substitutions) {
        SCOPED_TRACE(s.text);
        std::string text = s.text;
        // The new digits replace the old ones one for one from the left: "45" turns A1B2C3 into
        // A4B5C3 and runs out before the 3. The result is false when old digits are left over, as
        // the 0 in I>10; new digits too many, as in T1 with 987, do no harm.
        EXPECT_EQ(CParamGroup::SubstituteDigits(text, s.digits), s.complete);
        EXPECT_EQ(text, s.result);
    }
    std::string target = "kept";
    // True says here that the source text fits into 4096 characters, not that every digit was
    // replaced: the single "2" changes only the first.
    EXPECT_TRUE(CParamGroup::ApplyRefDigits(target, std::string(4096, '1'), "2"));
    EXPECT_EQ(target.substr(0, 2), "21");
    target = "kept";
    EXPECT_FALSE(CParamGroup::ApplyRefDigits(target, std::string(4097, '1'), "2"));
    // A source that is too long leaves the target untouched.
    EXPECT_EQ(target, "kept");
}

// Puts the group list, JSON objects joined by commas, into a relay with three settings. Iset has
// two elements, so the answer to its describe can be told from the values in the broken tables.
std::string Relay(const std::string& groups)
{
    return R"({"identity": ["ZOLT 815"], "prompt": "plain",
      "items": [{"name": "Iset", "description": "Pick-up", "unit": "xIn", "label": "I>", "access": "R OpW",
                 "range": "RANGE 0.05 40.00", "values": ["1.20", "4.00"]},
                {"name": "Tset", "description": "Delay", "access": "R OpW", "range": "RANGE 0 300", "values": ["5"]},
                {"name": "Mode", "description": "Mode", "access": "R OpW", "range": "ENUM Off On", "values": ["On"]}],
      "groups": [)" +
           groups + "]}";
}

// These tests need a relay, either for the describe that stands in for a broken line or for the
// transfer of a whole table.
class GroupItemTableThreads : public GroupTest {};

TEST_F(GroupItemTableThreads, BrokenLinesDescribeTheirItemInstead)
{
    StartRelay(Relay(R"({"name": "Prot", "title": "Protection", "items": ["Iset"]})"));
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // for the item "Iset", after its item line
        // For RA lines the log gives the number read and, in brackets, the last one taken: RA2
        // straight after RA gives 2 (0), and RA1 with no RA before it gives 1 (-1).
        const char* logged;
    } const cases[] = {
        {"RA numbered out of turn", {"RA\tRANGE 0 1", "RA2\tmore", "VA\t9\t9"}, "RA RA2\tmore ---> 2 (0)"},
        {"RA1 without RA", {"RA1\tmore", "VA\t9\t9"}, "RA RA1\tmore ---> 1 (-1)"},
        {"VA numbered out of turn", {"RA\tRANGE 0 1", "VA\t9", "VA2\t9"}, "VA VA2\t9 ---> 2"},
        {"a value line before VA", {"RA\tRANGE 0 1", "9"}, "ERROR: VA_line_num:-1 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relay->Transcript().Clear();
        dlg.ClearLog();
        CParamGroup group;
        // Description and access differ from the relay's on purpose, so that anything left over
        // from the table would show in the final check.
        std::vector<std::string> lines = {"1\tIset\tWrong\t2\tR"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // The lines after the broken one no longer reach the item.
        lines.push_back("LA\tnot taken");
        ASSERT_EQ(group.ApplyItemTable(&port, &dlg, Table(lines), false), 1);
        // One describe is enough for the item, however many of its lines follow the broken one.
        EXPECT_EQ(Commands(), std::vector<std::string>{"? Iset"});
        EXPECT_TRUE(Contains(Log(), c.logged));
        EXPECT_TRUE(Contains(Log(), "Reading data for Iset"));
        ExpectItem(group.GetParam(0), {"Iset", "Pick-up", 2, "R OpW", "xIn", u"RANGE 0.05 40.00", "I>", u"1.20\r\n4.00"});
    }
    // When the item cannot be described either, the table fails.
    CParamGroup group;
    // The relay does not know Nowhere, so its describe fails; in the next call the item exists,
    // but there is no port to ask.
    EXPECT_EQ(group.ApplyItemTable(&port, &dlg, Table({"1\tNowhere\tx\t1\tR", "RA1\tx"}), false), 0);
    EXPECT_EQ(group.ApplyItemTable(nullptr, &dlg, Table({"1\tIset\tx\t1\tR", "RA1\tx"}), false), 0);
}

TEST_F(GroupItemTableThreads, ARelayWhoseIndexJumpsLosesTheItemsAfterIt)
{
    StartRelay(Relay(R"({"name": "Prot", "title": "Protection", "items": ["Iset", "Tset", "Mode"],
                         "table": {"jumpAfter": 1}})"));
    CParamGroup group;
    group.SetName("Prot");
    ASSERT_EQ(group.ReadItemTable(&port, &dlg, true), 1);
    // The group has no title yet and is described first; the table itself is then fetched as
    // element 1 of the group.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"? Prot", "g Prot[1]"}));
    EXPECT_EQ(group.GetGroupType(), 34);
    EXPECT_EQ(group.GetDescription(), "Protection");
    // "3\tTset..." and all after it are taken as lines of Iset.
    EXPECT_EQ(Names(group), std::vector<std::string>{"Iset"});
    // With the index going from 1 to 3, the item lines of Tset and Mode give their indexes 3 and 4
    // as values, and their VA lines add 5 and On.
    EXPECT_EQ(group.GetParam(0)->GetValueList().GetText(), u"1.20\r\n4.00\r\n3\r\n5\r\n4\r\nOn");
    // The RA lines of the lost items also reach Iset, and the last of them, Mode's, is the one
    // that stays.
    EXPECT_EQ(group.GetParam(0)->GetFormatText().GetText(), u"ENUM Off On");
}

TEST_F(GroupItemTableThreads, AnEditDuringTheTransferKeepsTheTable)
{
    StartRelay(Relay(R"({"name": "Prot", "title": "Protection", "items": ["Iset", "Tset"]})"));
    CParamGroup group;
    group.SetName("Prot");
    ASSERT_EQ(group.ReadItemTable(&port, &dlg, true), 1);
    // A third value, beside the model's 5 and the user's 9, so that the final check can tell
    // whether the transferred table was used.
    relay->SetValue("Tset", 0, "7");
    // The user changes a value while the table is on its way.
    CParameter* tset = group.GetParam(1);
    bool edited = false;
    platform::InstallPumpHook([&] {
        // Waits until the relay has seen the command, so that the edit falls within the transfer,
        // and makes it once only.
        if (!edited && relay->Transcript().CommandCount() > 0) {
            tset->SetValue(0, u"9");
            edited = true;
        }
    });
    relay->Transcript().Clear();
    // Holds the answer back for 300 ms, which gives the hook time to run while the read is
    // waiting.
    relay->Faults().OnCommand(1, {.kind = sim::FaultKind::DelayFirstByte, .ms = 300});
    EXPECT_EQ(group.ReadItemTable(&port, &dlg, false), 0);
    // The hook refers to local variables of this test, so it has to go before they do.
    platform::RemovePumpHook();
    EXPECT_TRUE(edited);
    EXPECT_EQ(Commands(), std::vector<std::string>{"g Prot[1]"});
    EXPECT_EQ(tset->GetValueList().GetText(), u"9");
    // Still the 5 of the first read and not the relay's 7: the table that arrived was dropped as a
    // whole, so the edit goes on showing as a difference from the device's value.
    EXPECT_EQ(tset->GetDeviceValueList().GetText(), u"5");
}

TEST_F(GroupItemTableThreads, AFailedTransferReadsNothing)
{
    StartRelay(Relay(R"({"name": "Prot", "title": "Protection", "items": ["Iset"]})"));
    QuickTimeouts();
    for (const bool ignoreErrors : {false, true}) {
        SCOPED_TRACE(ignoreErrors);
        port.Settings().ignoreReadErrors = ignoreErrors;
        relay->Transcript().Clear();
        relay->Faults().Clear();
        relay->Faults().OnCommand(1, {.kind = sim::FaultKind::Silence}, 0);
        CParamGroup group;
        group.SetName("Prot");
        group.SetDescription("Protection");
        EXPECT_EQ(group.ReadItemTable(&port, &dlg, true), 0);
        EXPECT_EQ(group.GetItemCount(), 0);
        // Read errors ignored, what arrived (nothing) is looked at.
        EXPECT_EQ(host.Messages().size(), ignoreErrors ? 1u : 0u);
        relay->Faults().Clear();
        // Both rounds use the same port, so the errors of one must not reach the next read.
        port.ResetErrorFlags();
    }
    EXPECT_EQ(host.Messages()[0].text, "Item count missing!");

    // A cancel ends the read even while read errors are ignored.
    platform::InstallPumpHook([this] {
        // Cancels from within the wait, once the relay has the command, and not before the read
        // has begun.
        if (relay->Transcript().CommandCount() > 0)
            dlg.State()->cancelled.store(true);
    });
    // The hook looks at the command count, so commands left from the loop would make it cancel too
    // early.
    relay->Transcript().Clear();
    relay->Faults().OnCommand(1, {.kind = sim::FaultKind::DelayFirstByte, .ms = 300});
    CParamGroup group;
    group.SetName("Prot");
    group.SetDescription("Protection");
    EXPECT_EQ(group.ReadItemTable(&port, &dlg, true), 0);
    platform::RemovePumpHook();
    EXPECT_TRUE(port.IsCancelled());
    // Still the one message of the loop. ignoreReadErrors is on from its last round, so a cancel
    // treated as a read error would have handed the empty answer on and raised a second.
    EXPECT_EQ(host.Messages().size(), 1u);
}

TEST_F(GroupItemTableThreads, MessagesFromTheWorkerThreadGoThroughTheHost)
{
    StartRelay(Relay(R"({"name": "Prot", "title": "Protection", "items": ["Iset"]})"));
    // Changed in the simulator after the start; 70 characters exceed the 63 a label may have, so
    // reading the table is bound to raise a message.
    relay->WithDevice([](sim::CSimDevice& d) { d.FindItem("Iset")->label = std::string(70, 'L'); });
    CParamGroup group;
    group.SetName("Prot");
    int result = -1;
    std::thread worker([&] { result = group.ReadItemTable(&port, &dlg, true); });
    // The worker must have ended before result, the group and the host's messages are looked at
    // from this thread.
    worker.join();
    EXPECT_EQ(result, 1);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Too long label");
    // As in a read on the main thread, the label alone is refused and the table still succeeds.
    EXPECT_EQ(group.GetParam(0)->GetLabel(), "");
}

} // namespace
