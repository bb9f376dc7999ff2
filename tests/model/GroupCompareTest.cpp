// Comparing groups read from the relay simulator with the relay after changes on its side: the
// rows of the comparison result, the shapes of the relay's answers, and comparisons that fail.

#include "GroupTestSupport.h"

#include "model/CompareResultGroup.h"

namespace {

// Runs comparisons against a simulated relay: the model is read from a JSON-described relay,
// values are then altered on the relay's side, and the rows and flags that the comparison gives
// are checked. Read does the common set-up and has to come first, since it sets the result group
// that CompareEveryGroup hands to each group in turn. Rows leaves out the report's head, and Lists
// records the model's values so that a test can show that comparing left them alone.
constexpr uint32_t kCompareReadMask = 405;
constexpr uint32_t kCompareWriteMask = 109;

// ArTime is the only item of the first group with more than one element, so the tests on reading
// element by element use it. The bare numbers in the item lists have no entry under "items".
constexpr const char* kCompareRelay = R"({
  "identity": ["ZOLT 815 Feeder protection relay"],
  "prompt": "plain",
  "items": [
    {"name": "Stage1Pickup", "description": "Pick-up of stage 1", "access": "R OpW", "range": "RANGE 0.05 40.00",
     "values": ["1.20"]},
    {"name": "Stage1Delay", "description": "Operate delay of stage 1", "access": "R OpW",
     "range": "RANGE 0.04 300.00", "values": ["0.30"]},
    {"name": "ArTime", "description": "Dead times", "access": "R OpW", "range": "RANGE 0.1 300.0",
     "values": ["0.5", "15.0", "30.0"]},
    {"name": "TripCount", "description": "Trips", "access": "R", "range": "RANGE 0 64000", "values": ["17"]},
    {"name": "Reset", "description": "Reset latches", "access": "R OpC", "range": "", "values": ["-"]},
    {"name": "OMC_Trip", "description": "Trip matrix", "access": "R OpW", "range": "RANGE 0 1",
     "values": ["0", "1", "0", "1"]},
    {"name": "Bits", "description": "Signal bits", "access": "R OpW", "range": "BITS",
     "values": [";", "H1", "H2", "Trip;abc", "L0000:Trip", "L0001:Trip A"]}
  ],
  "groups": [
    {"name": "Prot", "title": "Protection", "items": ["Stage1Pickup", "Stage1Delay", "1", "ArTime", "TripCount", "Reset"]},
    {"name": "Matrix", "title": "Matrix", "items": ["OMC_Trip", "35", "Bits"]}
  ]
})";

// Reclosing settings that count only while auto-reclosing is on.
constexpr const char* kConditionRelay = R"({
  "identity": ["ZOLT 815 Feeder protection relay"],
  "prompt": "plain",
  "items": [
    {"name": "AutoReclose", "description": "Auto-reclosing", "access": "R OpW", "range": "ENUM Off On",
     "values": ["Off"]},
    {"name": "ArShots", "description": "Reclosing shots", "access": "R OpW", "range": "RANGE 1 5", "values": ["2"]}
  ],
  "groups": [
    {"name": "Reclose", "title": "Reclosing", "items": ["13", "AutoReclose", "1", "ArShots", "255"]}
  ]
})";

// Texts the relay quotes or escapes, described in one group and tabled in the other.
constexpr const char* kQuotedRelay = R"({
  "identity": ["ZOLT 815 Feeder protection relay"],
  "prompt": "plain",
  "items": [
    {"name": "Note", "description": "Note", "access": "R OpW", "range": "STRING", "length": 20, "values": ["it's $41"]},
    {"name": "Temp", "description": "Ambient", "access": "R", "range": "STRING", "length": 8, "values": ["21$B0C"]},
    {"name": "Mode", "description": "Reset modes", "access": "R OpW", "range": "ENUM \"Short time\" \"Long time\"",
     "length": 2, "values": ["\"Long time\"", "\"Short time\""]}
  ],
  "groups": [
    {"name": "Texts", "title": "Texts", "items": ["Note", "Temp", "Mode"]},
    {"name": "Table", "title": "Table", "type": 34, "items": ["Note", "Temp", "Mode"]}
  ]
})";

// A row of the result: its description and its value lines.
using Row = std::pair<std::string, std::u16string>;

class GroupCompareThreads : public GroupTest {
protected:
    void Read(const std::string& json, const std::function<void(sim::CCommandTable&)>& commands = {})
    {
        // A test can pass commands to replace the relay's handlers, for example to refuse one get.
        StartRelay(json, commands);
        // Copies the simulator's device inside WithDevice, so that ReadMenuGroups works from its
        // own copy while the relay is in use.
        const sim::CSimDevice fixture = relay->WithDevice([](sim::CSimDevice& d) { return d; });
        ReadMenuGroups(port, dlg, fixture, device);
        device.LinkDeviceModel();
        result = dynamic_cast<CCompareResultGroup*>(
            device.FindOrCreateCompareGroup("CMP RESULTS", CCompareResultGroup::kGroupType));
        ASSERT_NE(result, nullptr);
        // Begins the report anew and writes the head that Rows skips.
        result->BeginReport();
        // Cleared last, so that Commands() and Log() show what the test itself causes and not the
        // reading of the model.
        relay->Transcript().Clear();
        dlg.ClearLog();
    }
    // Every group in menu order, as the compare command does; what they reported together.
    int CompareEveryGroup()
    {
        // The flags are ORed onto kCompareSame; tests that expect plain kCompareDifferent rely on
        // its adding no bit of its own.
        int flags = kCompareSame;
        for (const auto& group : device.Groups())
            flags |= group->CompareSettings(&port, &dlg, kCompareReadMask, kCompareWriteMask, result);
        return flags;
    }
    // The rows after the report's head.
    std::vector<Row> Rows() const
    {
        // Must match the number of items BeginReport writes. With a longer head, its last rows
        // would be taken for differences; with a shorter one, real rows would be lost.
        constexpr int kHeadRows = 6;
        std::vector<Row> rows;
        // The value text is one string with tabs: element index, model value, relay value, as in
        // 0, 0.30, 0.50. A "-" takes the index's place where the row speaks for a whole item or
        // group.
        for (int i = kHeadRows; i < result->GetItemCount(); ++i)
            rows.emplace_back(result->GetParam(i)->GetDescription(), result->GetParam(i)->GetValueList().GetText());
        return rows;
    }
    // Every item's two lists (the result's rows aside), to see that a comparison leaves them as
    // they were.
    std::vector<std::u16string> Lists() const
    {
        std::vector<std::u16string> lists;
        for (const auto& group : device.Groups()) {
            // The result stands among the device's groups and gains rows while comparing, so
            // including it would make the lists differ before and after.
            if (group.get() == result)
                continue;
            for (const auto& item : group->Items()) {
                // Both the value shown and the value last taken from the relay are recorded, since
                // a comparison that stored the relay's answer could alter either.
                lists.push_back(item->GetValueList().GetText());
                lists.push_back(item->GetDeviceValueList().GetText());
            }
        }
        return lists;
    }

    CDevice device;
    // Belongs to the device, and Lists recognises it there by its address. Read sets it anew each
    // time, which is needed after device.Clear().
    CCompareResultGroup* result = nullptr;
};

// The model keeps 0.30 from the read while the relay moves to 0.50, so the row holds index 0 and
// these two values. The changes to TripCount and Reset must add no row.
TEST_F(GroupCompareThreads, ARelaySideChangeIsExactlyOneRow)
{
    Read(kCompareRelay);
    const std::vector<std::u16string> before = Lists();
    ASSERT_TRUE(relay->SetValue("Stage1Delay", 0, "0.50"));
    // Read-only and command items are no settings to compare.
    ASSERT_TRUE(relay->SetValue("TripCount", 0, "99"));
    ASSERT_TRUE(relay->SetValue("Reset", 0, "x"));

    // Compared for equality and not bit by bit, which also shows that kCompareIncomplete is not
    // set.
    EXPECT_EQ(CompareEveryGroup(), kCompareDifferent);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Operate delay of stage 1", u"0\t0.30\t0.50"}}));
    EXPECT_EQ(Lists(), before);
    const std::vector<std::string> commands = Commands();
    // Missing rows alone would not prove the items were skipped, as a value read and then ignored
    // looks the same. The missing get commands do.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "g Reset"), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "g TripCount"), 0);
}

// The model still says Off when the relay says On. The row for ArShots, 2 against 4, can appear
// only if the condition is judged by the relay's On; by the model's Off the item would not count.
TEST_F(GroupCompareThreads, AConditionItemIsComparedAndJudgedFromTheRelaysAnswer)
{
    Read(kConditionRelay);
    // Makes sure that the 13 in the item list marked AutoReclose as the condition; without that,
    // the second row would prove nothing.
    ASSERT_TRUE(device.FindGroup("Reclose")->FindParam("AutoReclose")->IsConditionItem());
    const std::vector<std::u16string> before = Lists();
    ASSERT_TRUE(relay->SetValue("AutoReclose", 0, "On"));
    ASSERT_TRUE(relay->SetValue("ArShots", 0, "4"));
    const std::vector<Row> rows{{"Auto-reclosing", u"0\tOff\tOn"}, {"Reclosing shots", u"0\t2\t4"}};
    // Twice: the first comparison must not have taken the relay's value into the model.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // Without a new report the second pass would add its rows to those of the first.
        result->BeginReport();
        EXPECT_EQ(CompareEveryGroup(), kCompareDifferent);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Lists(), before);
    }
}

// The counterpart of the tests that alter a value: straight after a read, the plain, matrix,
// bit-list and multi-element items must all compare equal.
TEST_F(GroupCompareThreads, NothingChangedIsNoDifference)
{
    Read(kCompareRelay);
    EXPECT_EQ(CompareEveryGroup(), kCompareSame);
    EXPECT_TRUE(Rows().empty());
}

// Makes the same change for each shape, element 2 of ArTime from 30.0 to 31.0, and expects the
// same single row. Only the gets needed to see all three elements differ.
TEST_F(GroupCompareThreads, TheElementsOfAnItemComeInOneAnswerOrOneEach)
{
    struct Case {
        const char* shape;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {R"("getWithoutIndex": "element0", "getWithIndex": "element")", {"g ArTime", "g ArTime[1]", "g ArTime[2]"}},
        {R"("getWithoutIndex": "allElements")", {"g ArTime"}},
        // The rest of the list from element 1 on: its first line is element 1.
        {R"("getWithoutIndex": "element0", "getWithIndex": "rest")", {"g ArTime", "g ArTime[1]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        std::string json = kCompareRelay;
        // Puts the shape's fields behind the first opening brace and adds the comma that parts
        // them from "identity", so the text stays valid JSON.
        json.insert(json.find('{') + 1, std::string(c.shape) + ",");
        // The fixture serves all cases, so the model of the case before has to go before Read
        // fills it again.
        device.Clear();
        CAccessState::Current().SetLevel(kAccessOperator);  // clearing the model takes the level away
        Read(json);
        ASSERT_TRUE(relay->SetValue("ArTime", 2, "31.0"));
        EXPECT_EQ(CompareEveryGroup(), kCompareDifferent);
        EXPECT_EQ(Rows(), (std::vector<Row>{{"Dead times", u"2\t30.0\t31.0"}}));
        std::vector<std::string> arTime;
        for (const std::string& command : Commands()) {
            if (command.starts_with("g ArTime"))
                arTime.push_back(command);
        }
        EXPECT_EQ(arTime, c.commands);
        // The relay and the connection end here because the next case's Read starts a relay of
        // another shape.
        relay.reset();
        port.Close();
    }
}

// One element answers with a refusal in place of a value. That answer must count neither as a
// difference nor as a failed read.
TEST_F(GroupCompareThreads, ADeviceThatKeepsTheWholeValueInElementZeroIsNotADifference)
{
    Read(kCompareRelay, [](sim::CCommandTable& commands) {
        // A copy of the present handler, taken before Add puts another under the same name, so
        // that the new one can pass on whatever it does not answer itself.
        const sim::CommandHandler get = *commands.Find("g");
        commands.Add("g", [get](sim::CCommandContext& command) {
            if (command.Arguments() == "ArTime[1]")
                command.AddLine("USE INDEX 0 ONLY");
            else
                get(command);
        });
    });
    EXPECT_EQ(CompareEveryGroup(), kCompareSame);
    EXPECT_TRUE(Rows().empty());
}

// Two elements of the matrix and one of the bit list change, yet each item gives one row, with a
// fixed word in place of the values.
TEST_F(GroupCompareThreads, MatrixAndBitListItemsAreOneRowEach)
{
    Read(kCompareRelay);
    ASSERT_TRUE(device.FindGroup("Matrix")->FindParam("Bits")->TestFormatFlags(kTypeBitList));
    ASSERT_TRUE(relay->SetValue("OMC_Trip", 0, "1"));
    ASSERT_TRUE(relay->SetValue("OMC_Trip", 3, "0"));
    ASSERT_TRUE(relay->SetValue("Bits", 3, "Trip A;abc"));
    EXPECT_EQ(CompareEveryGroup(), kCompareDifferent);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Trip matrix", u"-\tMATRIX"}, {"Signal bits", u"-\tPROFIBUS"}}));
}

// The same items stand in a described group and in a tabled one, so each text is decoded on two
// paths. A "$" takes exactly two hex digits: "$41" becomes "A", and in "21$B0C" the B0 becomes the
// degree sign while the C stays a letter.
TEST_F(GroupCompareThreads, QuotedAndEscapedTextsReadAlikeOnEveryPathAndCompareUnchanged)
{
    Read(kQuotedRelay);
    const std::vector<std::pair<std::string, std::u16string>> texts = {
        {"Note", u"it's A"}, {"Temp", u"21\u00B0C"}, {"Mode", u"Long time\r\nShort time"}};
    const auto expectTexts = [&] {
        for (const char* group : {"Texts", "Table"}) {
            for (const auto& [name, text] : texts) {
                const CParameter* item = device.FindGroup(group)->FindParam(name);
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->GetValueList().GetText(), text) << group << " " << name;
                EXPECT_EQ(item->GetDeviceValueList().GetText(), text) << group << " " << name;
                // Decoding a text during a read must not mark the item as changed.
                EXPECT_FALSE(item->TestWriteFlags(kWriteChanged)) << group << " " << name;
            }
        }
    };
    // Described and tabled.
    expectTexts();
    EXPECT_EQ(CompareEveryGroup(), kCompareSame);
    EXPECT_TRUE(Rows().empty());
    // Read again with a get for each element, and as the group's bulk values.
    for (const char* group : {"Texts", "Table"})
        EXPECT_EQ(device.FindGroup(group)->Refresh(&port, &dlg, false, 135), 1) << group;
    expectTexts();
    EXPECT_EQ(CompareEveryGroup(), kCompareSame);
    // Written back whole, the relay still holds what the model shows.
    for (const auto& group : device.Groups())
        EXPECT_TRUE(device.WriteGroup(&port, group->GetIndex(), kWriteModeAll, nullptr, &dlg));
    expectTexts();
    // Comparing asks the relay again, so this shows that the texts were quoted on the way out such
    // that they decode to the same on the way in.
    EXPECT_EQ(CompareEveryGroup(), kCompareSame);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(GroupCompareThreads, AReadThatFailsIsAFailedComparisonNotNoDifference)
{
    // The relay refuses the get of one item.
    Read(kCompareRelay, [](sim::CCommandTable& commands) {
        // Copied before it is replaced, since every other get still needs it.
        const sim::CommandHandler get = *commands.Find("g");
        commands.Add("g", [get](sim::CCommandContext& command) {
            if (command.Arguments() == "Stage1Delay")
                command.AddError("Item locked");
            else
                get(command);
        });
    });
    ASSERT_TRUE(relay->SetValue("ArTime", 1, "16.0"));
    const int flags = CompareEveryGroup();
    // Tested bit by bit because both flags are set: one item failed, and another was read and
    // differs.
    EXPECT_NE(flags & kCompareIncomplete, 0);
    EXPECT_NE(flags & kCompareDifferent, 0);
    // The items after it are still compared.
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Operate delay of stage 1", u"-\tFAILED"}, {"Dead times", u"1\t15.0\t16.0"}}));
    // Adds the collected errors to the log, so it has to come before the log is searched.
    dlg.AddErrorSummary();
    EXPECT_TRUE(Contains(Log(), "ERROR [1] = \"g Stage1Delay[0]\" FAILED"));
}

TEST_F(GroupCompareThreads, ADeviceThatDoesNotAnswerIsAFailedComparison)
{
    Read(kCompareRelay);
    QuickTimeouts();
    // CommandCount() + 1 is the next command the relay will receive, so the silence begins with
    // the comparison's first question.
    relay->Faults().OnCommand(relay->Transcript().CommandCount() + 1, {.kind = sim::FaultKind::Silence}, 1000);
    CParamGroup& prot = *device.FindGroup("Prot");
    // Nothing could be compared, so the incomplete flag stands alone, and one row under the
    // group's title takes the place of a row for each item.
    EXPECT_EQ(prot.CompareSettings(&port, &dlg, kCompareReadMask, kCompareWriteMask, result), kCompareIncomplete);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Protection", u"-\tFAILED"}}));
}

TEST_F(GroupCompareThreads, AFrameOnlyGroupIsNeverCompared)
{
    Read(kCompareRelay);
    ASSERT_TRUE(relay->SetValue("Stage1Delay", 0, "0.50"));
    CParamGroup& prot = *device.FindGroup("Prot");
    // Set after the read, so the group still has its items and a real difference; the type alone
    // must keep it out, before any command is sent.
    prot.SetGroupType(19);
    EXPECT_EQ(prot.CompareSettings(&port, &dlg, kCompareReadMask, kCompareWriteMask, result), kCompareSame);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Commands().empty());
}

} // namespace
