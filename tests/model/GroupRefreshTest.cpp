// Reading a group's values again: all at once ("g name[2]") or item by item, the periodic poll
// that takes the port lock only when it is free, and the delayed refresh.

#include "GroupTestSupport.h"

#include "model/Device.h"
#include "platform/Pump.h"

#include <functional>

namespace {

// Describes one relay as JSON for the whole fixture. B is the one item with two values, so it
// shows how a second element is read. Tab, Lines and Gap are of type 34, while Plain gives no type
// and is read item by item.
std::string Relay()
{
    // The entries are joined as text: A first, ten times the marker "17", then D. D therefore ends
    // up at index 11, which the test of this group relies on.
    std::string gap = R"("A")";
    for (int i = 0; i < 10; ++i)
        gap += R"(, "17")";
    gap += R"(, "D")";
    return R"({"identity": ["ZOLT 815"], "prompt": "plain",
      "items": [{"name": "A", "description": "Item A", "access": "R OpW", "range": "RANGE 0 99", "values": ["1"]},
                {"name": "B", "description": "Item B", "access": "R OpW", "range": "RANGE 0 99", "values": ["2", "3"]},
                {"name": "C", "description": "Item C", "access": "R", "range": "STRING", "length": 20, "values": ["a text"]},
                {"name": "D", "description": "Item D", "access": "R OpW", "range": "RANGE 0 99", "values": ["4"]},
                {"name": "Rec", "description": "Record", "access": "R", "range": "RANGE 0 9", "values": ["5"]}],
      "groups": [{"name": "Tab", "title": "Table", "type": 34, "items": ["A", "B", "C"], "table": {"valuesPerLine": 1}},
                 {"name": "Lines", "title": "Lines", "type": 34, "items": ["A", "B", "C"],
                  "table": {"valuesPerLine": 1, "elementLines": true}},
                 {"name": "Gap", "title": "Gap", "type": 34, "items": [)" +
           gap + R"(]},
                 {"name": "Plain", "title": "Plain", "items": ["A", "B", "14", "Rec"]}]})";
}

// Each test gets its own relay, and ReadGroup brings a group to the state in which a refresh can
// start.
class GroupRefreshThreads : public GroupTest {
protected:
    void SetUp() override
    {
        // The override hides the base version, so the base set-up has to be called from here.
        GroupTest::SetUp();
        StartRelay(Relay());
    }

    // A group read from the relay: its item table, or its info and descriptions.
    std::unique_ptr<CParamGroup> ReadGroup(const std::string& name)
    {
        // Plain is the one group read by info and descriptions; for the others the item table
        // brings names, descriptions and values in one reply.
        auto group = Group(name);
        const bool table = name != "Plain";
        EXPECT_EQ(table ? group->ReadItemTable(&port, &dlg, true) : group->ReadInfo(&port, &dlg, false), 1);
        if (!table) {
            EXPECT_TRUE(group->ReadParamInfos(&port, &dlg));
        }
        // Emptied after the set-up reads, so that Commands() and Log() later show just what the
        // tested call sent and wrote.
        relay->Transcript().Clear();
        dlg.ClearLog();
        return group;
    }

    static std::u16string Values(const CParamGroup& group, int i) { return group.GetParam(i)->GetValueList().GetText(); }
    // The second of an item's two lists: Values() includes the user's edits, this one what was
    // last taken over from the relay. An item counts as changed while the two differ.
    static std::u16string DeviceValues(const CParamGroup& group, int i)
    {
        return group.GetParam(i)->GetDeviceValueList().GetText();
    }

    // The port lock can be taken at once, and is given back.
    bool PortLockIsFree()
    {
        // A wait of 0 makes the check fail at once instead of hanging on a lock that was never
        // given back.
        if (!port.PortLock().Lock(0))
            return false;
        port.PortLock().Unlock();
        return true;
    }
};

// Tab and Lines differ in the elementLines setting of their tables, and both layouts have to lead
// to the same values.
TEST_F(GroupRefreshThreads, AllValuesAtOnceKeepTheUsersChange)
{
    for (const char* name : {"Tab", "Lines"}) {
        SCOPED_TRACE(name);
        // The twin outlives the group whose item links to it.
        CParameter twin;
        auto group = ReadGroup(name);
        twin.SetName("B");
        // The twin belongs to no group, so new text can reach it only through this link from B.
        group->GetParam(1)->SetTwins(std::nullopt, &twin);
        // A now holds 9 against the device's 1, which makes it a changed item before the read
        // starts.
        group->GetParam(0)->SetValue(0, u"9");
        relay->SetValue("A", 0, "11");
        relay->SetValue("B", 1, "33");
        relay->SetValue("C", 0, "new text");
        ASSERT_EQ(group->ReadValues(&port, &dlg, false, 0), 1);
        // An empty command goes out ahead of the values command. The tests that place a fault on
        // command 2 count on this order.
        EXPECT_EQ(Commands(), (std::vector<std::string>{"", "g " + std::string(name) + "[2]"}));
        // The relay's 11 shows up in neither list. A changed item is passed over whole, so it
        // stays 9 against 1 and still counts as changed.
        EXPECT_EQ(Values(*group, 0), u"9");
        EXPECT_EQ(DeviceValues(*group, 0), u"1");
        // Only element 1 was altered on the relay; element 0 keeps its 2, and the text joins both
        // with a line break.
        EXPECT_EQ(Values(*group, 1), u"2\r\n33");
        EXPECT_EQ(DeviceValues(*group, 1), u"2\r\n33");
        EXPECT_EQ(twin.GetValueList().GetText(), u"2\r\n33");
        EXPECT_EQ(Values(*group, 2), u"new text");
        // Both turns share one relay. Without putting the old values back, the second ReadGroup
        // would load 11 for A and the check for a device value of 1 would fail.
        relay->SetValue("A", 0, "1");
        relay->SetValue("B", 1, "3");
        relay->SetValue("C", 0, "a text");
    }
}

TEST_F(GroupRefreshThreads, TenUnlistedItemsLoseNoValue)
{
    // Between A and D stand ten markers, which the relay leaves out of its values.
    auto group = ReadGroup("Gap");
    relay->SetValue("A", 0, "21");
    relay->SetValue("D", 0, "24");
    // D is the twelfth entry, so the read has to step from item 1 to item 12 without taking the
    // gap for an error or D's value for a further element of A.
    ASSERT_EQ(group->ReadValues(&port, &dlg, false, 0), 1);
    EXPECT_EQ(Values(*group, 0), u"21");
    EXPECT_EQ(Values(*group, 11), u"24");
    EXPECT_EQ(DeviceValues(*group, 11), u"24");
}

TEST_F(GroupRefreshThreads, AValueThatFitsNoItemFailsTheRead)
{
    // The relay's group has an item more than the model knows.
    auto group = ReadGroup("Tab");
    // The items are replaced by a table that names A alone, while the relay goes on sending values
    // for A, B and C.
    group->DeleteItems();
    ASSERT_EQ(group->ApplyItemTable(nullptr, nullptr, "ITEMS\t1\r\n1\tA\tItem A\t1\tR OpW\r\nRA\tRANGE 0 99\r\nVA\t1", true), 1);
    relay->SetValue("A", 0, "31");
    EXPECT_EQ(group->ReadValues(&port, &dlg, false, 0), 0);
    // A failed read is not rolled back: what was merged before the line that fits nowhere stays in
    // the item.
    EXPECT_EQ(Values(*group, 0), u"31");
    EXPECT_TRUE(Contains(Log(), "ERROR: VALUES OF Tab NOT ALL READ (3 LINES)"));
}

// Feeds replies straight into the merge, with no port or dialog. A line either opens the item
// whose number it starts with or carries a further element of the item reached so far, and the
// cases mark the border between the two.
TEST(GroupBulkValues, WhichLineIsAnIndexLine)
{
    struct Case {
        const char* name;
        std::string reply;
        std::vector<std::u16string> values;  // of the items 1 to 13
        // The return value expected of the merge. It can be false although some values were
        // stored.
        bool merged;
    };
    const auto values = [](std::initializer_list<std::pair<int, std::u16string>> set) {
        // Each item starts as "0", the same text the loop below gives it, so a case also proves
        // that items it does not list were left alone.
        std::vector<std::u16string> v(13, u"0");
        for (const auto& [item, text] : set)
            v[static_cast<size_t>(item - 1)] = text;
        return v;
    };
    // In "12, 5" followed by "3, 7" the 3 is not above 12, so item 12 gets "3" as its second
    // element and the 7 is dropped. In "1, 5" followed by "13, 7" the jump is doubtful while item
    // 1 has room: "13" is stored as an element and the merge reports false. With four elements
    // already in item 1, the same line is taken as item 13.
    const Case cases[] = {
        {"index lines", "ITEMS\t13\r\n1\t5\r\n2\t6", values({{1, u"5"}, {2, u"6"}}), true},
        // Not above the last accepted index: a further element of the current item.
        {"an index not above the last", "ITEMS\t13\r\n12\t5\r\n3\t7", values({{12, u"5\r\n3"}}), true},
        {"index 501", "ITEMS\t13\r\n13\t5\r\n501\t7", values({{13, u"5\r\n501"}}), true},
        {"a leading zero", "ITEMS\t13\r\n1\t5\r\n02\t7", values({{1, u"5\r\n02"}}), true},
        {"no value after the tab", "ITEMS\t13\r\n1\t5\r\n2\t", values({{1, u"5\r\n2"}}), true},
        {"tab lines go on from the element reached", "ITEMS\t13\r\n13\t5\r\n\t6\t7\r\n8", values({{13, u"5\r\n6\r\n7\r\n8"}}),
         true},
        // Far beyond the window while the item still takes elements: it may have been the next item's.
        {"beyond the window, the item not full", "ITEMS\t13\r\n1\t5\r\n13\t7", values({{1, u"5\r\n13"}}), false},
        {"beyond the window, the item full", "ITEMS\t13\r\n1\t5\t5\t5\t5\r\n13\t7", values({{1, u"5\r\n5\r\n5\r\n5"}, {13, u"7"}}),
         true},
        {"a line before any item", "ITEMS\t13\r\nstray\r\n1\t5", values({{1, u"5"}}), false},
        {"an item the group does not have", "ITEMS\t13\r\n13\t5\t5\t5\t5\r\n14\t7", values({{13, u"5\r\n5\r\n5\r\n5"}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParamGroup group;
        for (int i = 1; i <= 13; ++i) {
            CParameter* item = group.AddNamedItem("I" + std::to_string(i));
            // Room for four elements decides the window cases: after one 5 the item can take more,
            // after four it is full.
            item->SetElementCount(4);
            // Both lists get the same text, since an item whose lists differ would count as edited
            // by the user and be skipped.
            item->GetValueList().SetText(u"0");
            item->GetDeviceValueList().SetText(u"0");
        }
        EXPECT_EQ(group.MergeBulkValues(nullptr, nullptr, c.reply, 0), c.merged);
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(group.GetParam(i)->GetValueList().GetText(), c.values[static_cast<size_t>(i)]) << i + 1;
    }
}

TEST(GroupBulkValues, TheMaskLeavesItemsOutQuietly)
{
    CParamGroup group;
    for (const char* name : {"A", "B"}) {
        CParameter* item = group.AddNamedItem(name);
        item->SetElementCount(1);
        item->ResetFlags();
    }
    // Without this flag A falls outside kPollMask. Its 5, the tab line with 6 and the bare 7 all
    // belong to A and are dropped together; the line "2, 8" then opens B. Leaving an item out is
    // no failure, so the merge still returns true.
    group.GetParam(0)->ClearReadFlags(kReadOrdinaryPoll);
    EXPECT_TRUE(group.MergeBulkValues(nullptr, nullptr, "ITEMS\t2\r\n1\t5\r\n\t6\r\n7\r\n2\t8", CParamGroup::kPollMask));
    EXPECT_EQ(group.GetParam(0)->GetValueList().GetText(), u"");
    EXPECT_EQ(group.GetParam(1)->GetValueList().GetText(), u"8");
}

// A failure on the way of a poll, and whether the relay was sent anything before it.
struct FailureCase {
    // The start of the name is more than a label: a name beginning with "values" runs ReadValues,
    // any other runs Refresh. A new case has to follow this.
    const char* name;
    const char* group;
    // Runs after the group has been read and before the poll starts.
    std::function<void(CParamGroup&)> arrange;
    bool sends;
};

TEST_F(GroupRefreshThreads, EveryFailedPollGivesThePortLockBack)
{
    QuickTimeouts();
    // The cases and the pump hook share these three flags by reference; each turn clears them
    // before arrange may set one.
    bool userHolds = false;
    bool editDuringRead = false;
    bool cancelDuringRead = false;
    // Makes an arrange step that silences the relay at the given command. Command 1 is the empty
    // one, command 2 the values command or the first item of Plain, command 3 its second item.
    const auto silentFrom = [this](int command) {
        return [this, command](CParamGroup&) { relay->Faults().OnCommand(command, {.kind = sim::FaultKind::Silence}, 0); };
    };
    const FailureCase cases[] = {
        {"values: the group is drawn", "Tab", [](CParamGroup& g) { g.SetDrawing(true); }, false},
        {"values: the port is aborted", "Tab", [this](CParamGroup&) { port.Abort(); }, false},
        {"values: a user command holds the port", "Tab", [&](CParamGroup&) { userHolds = true; }, false},
        {"values: the device is silent", "Tab", silentFrom(1), true},
        {"values: the values do not come", "Tab", silentFrom(2), true},
        {"values: the user edits meanwhile", "Tab", [&](CParamGroup&) { editDuringRead = true; }, true},
        {"values: a value fits no item", "Tab",
         [](CParamGroup& g) {
             // Leaves A alone in the group, so the values the relay sends for B and C fit no item.
             g.DeleteItems();
             g.AddNamedItem("A")->ResetFlags();
         },
         true},
        {"refresh: the group is drawn", "Plain", [](CParamGroup& g) { g.SetDrawing(true); }, false},
        {"refresh: a user command holds the port", "Plain", [&](CParamGroup&) { userHolds = true; }, false},
        {"refresh: the device is silent", "Plain", silentFrom(1), true},
        {"refresh: the device stops answering", "Plain", silentFrom(3), true},
        {"refresh: the window is cancelled", "Plain", [&](CParamGroup&) { cancelDuringRead = true; }, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = ReadGroup(c.group);
        userHolds = false;
        editDuringRead = false;
        cancelDuringRead = false;
        // Arranged after ReadGroup, so the fault or the held port meets the poll and not the read
        // that prepares the group.
        c.arrange(*group);
        if (userHolds) {
            // The test itself holds the lock in place of a user command. The poll has to give up
            // without waiting and without sending.
            ASSERT_TRUE(port.PortLock().Lock(0));
        }
        // Taken after arrange, because that step may have deleted the items and a pointer fetched
        // earlier would dangle.
        CParameter* first = group->GetParam(0);
        // The hook acts once a second command is out, so the edit or the cancel falls into the
        // middle of the read and not before it.
        platform::InstallPumpHook([&] {
            if (editDuringRead && relay->Transcript().CommandCount() > 1)
                first->SetValue(0, u"9");
            if (cancelDuringRead && relay->Transcript().CommandCount() > 1)
                dlg.State()->cancelled.store(true);
        });
        if (editDuringRead || cancelDuringRead)
            relay->Faults().OnCommand(2, {.kind = sim::FaultKind::DelayFirstByte, .ms = 300});
        const int result = std::string(c.name).starts_with("values")
                               ? group->ReadValues(&port, &dlg, false, CParamGroup::kPollMask)
                               : group->Refresh(&port, &dlg, false, CParamGroup::kPollMask);
        // The hook refers to locals of this turn, so it must be gone before they are.
        platform::RemovePumpHook();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(!Commands().empty(), c.sends);
        // The test's own lock goes first; the check below is about what the poll left behind.
        if (userHolds)
            port.PortLock().Unlock();
        EXPECT_TRUE(PortLockIsFree());
        // The next case reads its group over the same port and dialog, so faults, abort, error
        // flags and cancel are all undone here.
        relay->Faults().Clear();
        port.ResumeAfterAbort();
        port.ResetErrorFlags();
        dlg.ClearCancel();
    }
}

// A refused item does not end a refresh, and the result stays 1; the failure shows in the log and
// in the error count.
TEST_F(GroupRefreshThreads, APollReadsItemByItemAndLogsTheFailures)
{
    auto group = ReadGroup("Plain");
    relay->SetValue("A", 0, "41");
    relay->SetValue("Rec", 0, "6");
    // Items the relay no longer knows are counted and the refresh goes on.
    relay->WithDevice([](sim::CSimDevice& d) { d.FindItem("B")->name = "Gone"; });
    ASSERT_EQ(group->Refresh(&port, &dlg, false, CParamGroup::kPollMask), 1);
    // Each element of B is refused and skipped.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"", "g A", "g B", "g B[1]", "g Rec"}));
    EXPECT_EQ(Values(*group, 0), u"41");
    EXPECT_EQ(Values(*group, 3), u"6");
    EXPECT_TRUE(Contains(Log(), "Item A"));
    EXPECT_TRUE(Contains(Log(), "ERROR = READING Item B FAILED!"));
    // The marker after B, which reads nothing, is no second failure.
    EXPECT_EQ(dlg.GetErrorCount(), 1);
    EXPECT_TRUE(PortLockIsFree());

    // Fault-log items wait when the option says so.
    shell::CModelOptionValues options;
    options.refreshFaultLogs = false;
    // The options are handed over by address and live on this stack frame, so the pointer is reset
    // right after the refresh.
    shell::SetModelOptions(&options);
    relay->Transcript().Clear();
    // The refusal of B in the run before must not carry over, since the same two commands for B
    // are expected again.
    port.ClearUnavailableItems();
    ASSERT_EQ(group->Refresh(&port, &dlg, false, 0), 1);
    shell::SetModelOptions(nullptr);
    // Rec, which stands behind the marker 14, is the item that waits: its command is missing while
    // A and B are asked as before.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"", "g A", "g B", "g B[1]"}));

    // Descriptions instead of values.
    relay->Transcript().Clear();
    port.ClearUnavailableItems();
    ASSERT_EQ(group->Refresh(&port, &dlg, true, 0), 1);
    const std::vector<std::string> commands = Commands();
    // Looks for two commands in any position and leaves open what else was sent, for instance for
    // the renamed B.
    for (const char* command : {"? A", "? Rec"})
        EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command;
}

TEST_F(GroupRefreshThreads, AnEditDuringARefreshEndsIt)
{
    auto group = ReadGroup("Plain");
    CParameter* b = group->GetParam(1);
    platform::InstallPumpHook([&] {
        // The edit hits B while the reply for A is still awaited, so the item edited is not the
        // one being read.
        if (relay->Transcript().CommandCount() > 1)
            b->SetValue(0, u"9");
    });
    relay->Faults().OnCommand(2, {.kind = sim::FaultKind::DelayFirstByte, .ms = 300});
    // Ending early counts as success here, unlike the values poll above, where an edit gives 0. A
    // is finished, and B and Rec are never asked.
    EXPECT_EQ(group->Refresh(&port, &dlg, false, 0), 1);
    platform::RemovePumpHook();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"", "g A"}));
}

TEST_F(GroupRefreshThreads, AnIdlePortIsGivenItsPasswordFirst)
{
    auto group = ReadGroup("Plain");
    port.Settings().presumeAlive = true;
    // Moves the clock, not the test, past the idle limit; nothing has to be waited for.
    platform::SetTickCount(platform::TickCount() + CParamGroup::kIdleCheckMs + 1000);
    ASSERT_EQ(group->Refresh(&port, &dlg, false, 0), 1);
    const std::vector<std::string> commands = Commands();
    ASSERT_FALSE(commands.empty());
    // The password command takes the first place, where the other refreshes send their empty
    // command.
    EXPECT_EQ(commands.front(), "s pwd=" + CAccessState::DefaultDevicePassword());
}

TEST_F(GroupRefreshThreads, AnItemTableGroupIsRefreshedAllAtOnce)
{
    auto group = ReadGroup("Tab");
    // The group type lets Refresh choose one values command over a command per item.
    group->SetGroupType(34);
    ASSERT_EQ(group->Refresh(&port, &dlg, false, 0), 1);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"", "g Tab[2]"}));
    // The full refresh reads the item table, and a new structure relinks the device.
    CDevice device;
    // The device takes the group over, so the moved pointer is empty from here on and the returned
    // one is used.
    CParamGroup* tab = device.AddGroup(std::move(group));
    auto other = Group("Other");
    CParameter* twin = other->AddNamedItem("A");
    device.AddGroup(std::move(other));
    relay->Transcript().Clear();
    // Same items in another order: enough for the table to count as a new structure.
    relay->WithDevice([](sim::CSimDevice& d) { sim::FindGroup(d, "Tab")->entries = {"A", "C", "B"}; });
    ASSERT_EQ(tab->Refresh(&port, &dlg, false, CParamGroup::kFullRefreshMask), 1);
    EXPECT_EQ(Commands(), std::vector<std::string>{"g Tab[1]"});
    EXPECT_EQ(Names(*tab), (std::vector<std::string>{"A", "C", "B"}));
    // The test never links the twins itself, so this link can only come from the refresh.
    EXPECT_EQ(tab->GetParam(0)->GetNextTwin(), twin);
    EXPECT_FALSE(tab->IsStructureChanged());
}

// A later request may push the due time back, but an earlier one is accepted without pulling it
// forward.
TEST(GroupSchedule, ARefreshIsArmedOnceAndOnlyMovesLater)
{
    CParamGroup group;
    platform::SetTickCount(1000);
    EXPECT_TRUE(group.ScheduleRefresh(1500));
    EXPECT_EQ(group.GetRefreshDue(), 2500u);
    platform::SetTickCount(1200);
    EXPECT_TRUE(group.ScheduleRefresh(1500));
    EXPECT_EQ(group.GetRefreshDue(), 2700u);
    platform::SetTickCount(1300);
    // 1300 + 100 is 1400, earlier than the 2700 already armed, so the call succeeds and changes
    // nothing.
    EXPECT_TRUE(group.ScheduleRefresh(100));
    EXPECT_EQ(group.GetRefreshDue(), 2700u);
    // Across the wrap of the tick count.
    group.ClearScheduledRefresh();
    platform::SetTickCount(0xFFFFFF00u);
    EXPECT_TRUE(group.ScheduleRefresh(1000));
    platform::SetTickCount(0xFFFFFF80u);
    // The armed time has wrapped round to 744, while this request is due at 0xFFFFFFE4. That
    // number is larger but the moment is earlier, so the comparison has to go by the difference
    // and not by size.
    EXPECT_TRUE(group.ScheduleRefresh(100));
    EXPECT_EQ(group.GetRefreshDue(), 0xFFFFFF00u + 1000u);

    struct Case {
        const char* name;
        std::function<void(CParamGroup&)> arrange;
    } const refused[] = {
        {"an unread group", [](CParamGroup& g) { g.SetNotYetRead(true); }},
        {"an output matrix", [](CParamGroup& g) { g.SetGroupType(4); }},
        {"a group with changes", [](CParamGroup& g) {
             // A changed value alone is not enough: the item also needs a login level before the
             // group has changes.
             CParameter* item = g.AddNamedItem("A");
             item->SetRequiredLevel(kAccessOperator);
             item->SetValue(0, u"1");
         }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        CParamGroup other;
        c.arrange(other);
        EXPECT_FALSE(other.ScheduleRefresh(1500));
    }
    CParamGroup table;
    // Type 34 may be scheduled, so the refusal of type 4 is not one of all typed groups.
    table.SetGroupType(34);
    EXPECT_TRUE(table.ScheduleRefresh(1500));
}

} // namespace
