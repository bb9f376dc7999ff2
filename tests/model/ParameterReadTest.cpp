// Items described and read against the relay simulator: what a description applies, how values
// merge with the user's changes, and the replies that end or break a read.

#include "model/Parameter.h"

#include "../comm/PortTestSupport.h"

#include "comm/AccessState.h"
#include "common/Utf8.h"
#include "model/DeviceModelState.h"

#include "FreshModelState.h"
#include "RelayOnLine.h"
#include "Simulator.h"

#include <functional>

namespace {

using sim::CCommandContext;
using sim::CommandHandler;

// The quoted values "100" to "124", joined by commas but without brackets, since the caller's JSON
// supplies those. Every value differs, so one that landed on the wrong element would show.
std::string TableValues()
{
    std::string values;
    for (int i = 0; i < 25; ++i)
        values += (i == 0 ? "\"" : ", \"") + std::to_string(100 + i) + "\"";
    return values;
}

// The relay's items as JSON, each with a trait some test relies on. Iset may be written from the
// operator level on, Mode holds the third choice of its enumeration, Note is a text that may be
// empty, and Meas has no write word while Trio is the same item with one. Table is long enough
// that reading its elements singly takes many commands.
std::string Relay()
{
    return R"({"identity": ["ZOLT 812"], "prompt": "plain",
      "items": [{"name": "Iset", "description": "Pick-up", "unit": "xIn", "label": "I>", "access": "R OpW",
                 "range": "RANGE 0.05 40.00", "values": ["1.20", "4.00", "10.00"]},
                {"name": "Mode", "access": "R OpW", "range": "ENUM Off On Test", "values": ["Test"]},
                {"name": "Note", "access": "R W", "range": "STRING", "length": 40, "values": ["hello"]},
                {"name": "Quad", "access": "R W", "range": "RANGE 0 9", "values": ["1", "2", "3", "4"]},
                {"name": "Trio", "access": "R W", "range": "RANGE 0 99", "values": ["1", "2", "3"]},
                {"name": "Meas", "access": "R", "range": "RANGE 0 99", "values": ["1", "2", "3"]},
                {"name": "Table", "access": "R W", "range": "RANGE 0 999", "values": [)" +
           TableValues() + R"(]}]})";
}

// A test's own answers to some commands; the relay's own handler answers the rest. A rule runs on
// the relay's thread and answers (true) or leaves the command to the relay (false).
class AnswerRules {
public:
    using Rule = std::function<bool(CCommandContext&, const CommandHandler& relay)>;

    // Called on the test's thread while the relay's thread may be answering, hence the lock. A
    // rule stays in force until the next call replaces it, also for commands sent later in the
    // same test.
    void Set(Rule rule)
    {
        std::lock_guard lock(m_mutex);
        m_rule = std::move(rule);
    }
    // The lock is held while the rule runs, so Set waits until an answer under way is finished. A
    // rule must not call Set itself, because the mutex is not recursive and the thread would block
    // on itself. Without a rule the result is false and the relay answers.
    bool Answer(CCommandContext& command, const CommandHandler& relay)
    {
        std::lock_guard lock(m_mutex);
        return m_rule && m_rule(command, relay);
    }

private:
    std::mutex m_mutex;
    Rule m_rule;
};

// The relay's answer to the same command, its lines passed through `keep`.
void Filtered(CCommandContext& command, const CommandHandler& relay, const std::function<bool(size_t, const std::string&)>& keep)
{
    // The relay's handler writes into a context of its own, so that its lines can be sifted before
    // they reach the real reply. Only lines are copied over.
    CCommandContext own(command.Word(), command.Arguments(), command.Device());
    relay(own);
    for (size_t i = 0; i < own.Lines().size(); ++i) {
        if (keep(i, own.Lines()[i]))
            command.AddLine(own.Lines()[i]);
    }
}

// The relay's description with the first value line only, as a relay describes some items.
void DescribeElementZeroOnly(CCommandContext& command, const CommandHandler& relay)
{
    size_t valueLine = SIZE_MAX;
    Filtered(command, relay, [&](size_t i, const std::string& line) {
        if (line.starts_with("VALUE:"))
            valueLine = i;
        return i <= valueLine;
    });
}

// Runs a simulated relay behind the port under test, logged in as operator. Commands "g" and "?"
// pass through the rules first, so a test can bend single replies while the rest stay the relay's
// own. A test usually describes an item, changes the relay's values or sets a rule, reads, and
// then compares the commands sent with the item's two lists.
class ParameterReadThreads : public PortTest {
protected:
    FreshModelState freshState;

    void SetUp() override
    {
        PortTest::SetUp();
        // The level decides which write flags a description grants, so it is in place before any
        // item is described. Operator is what the access word OpW asks for.
        CAccessState::Current().SetLevel(kAccessOperator);
        relay = StartRelayOnCom(QByteArray::fromStdString(Relay()), kRelayComNumber, [this](sim::CSimulator& r) {
            for (const char* word : {"g", "?"}) {
                // The handler is copied before Add puts the wrapper under the same word. The copy
                // is what the wrapper falls back on when no rule answers.
                const CommandHandler own = *r.Commands().Find(word);
                r.Commands().Add(word, [this, own](CCommandContext& command) {
                    if (!rules.Answer(command, own))
                        own(command);
                });
            }
        });
        ASSERT_NE(relay, nullptr);
        ASSERT_TRUE(port.Open(u"COM7", 38400));
        dlg.Create();
    }
    void TearDown() override
    {
        // The base class is torn down while the relay still exists. The relay goes next, before
        // the fixture's members, since its handlers refer to the rules.
        PortTest::TearDown();
        relay.reset();
    }

    // Returns an item as its description leaves it. The reset makes the description pending and
    // restores the access flags before the read. The transcript is cleared afterwards, so
    // Commands() in the test holds only what was sent from then on. A failed read is reported, but
    // the item is returned all the same.
    std::unique_ptr<CParameter> Described(const std::string& name, uint32_t mask = 0)
    {
        auto item = std::make_unique<CParameter>();
        item->ResetFlags();
        item->SetName(name);
        EXPECT_TRUE(item->ReadInfo(&port, mask, &dlg)) << name;
        relay->Transcript().Clear();
        return item;
    }

    std::vector<std::string> Commands() const { return relay->Transcript().Commands(); }
    std::vector<std::string> Log() const { return LogTexts(dlg); }
    // Changes the values inside the relay only. An item described earlier keeps its old ones until
    // it is read again, which is what the merge tests build on.
    void SetRelayValues(const std::string& name, const std::vector<std::string>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            relay->SetValue(name, i, values[i]);
    }

    platform::ScopedClockSpeed fast{10};
    AnswerRules rules;  // outlives the relay that calls it
    std::unique_ptr<sim::CSimulator> relay;
    CProgressLogDlg dlg;
};

TEST_F(ParameterReadThreads, TheDescriptionIsAppliedForTheLoginLevel)
{
    auto item = Described("Iset");
    EXPECT_EQ(item->GetDescription(), "Pick-up");
    EXPECT_EQ(item->GetUnit(), "xIn");
    EXPECT_EQ(item->GetLabel(), "I>");
    EXPECT_EQ(item->GetAccessText(), "R OpW");
    EXPECT_EQ(item->GetFormatText().GetText(), u"RANGE 0.05 40.00");
    EXPECT_EQ(item->GetTypeKeyword(), "RANGE");
    // The description's range gives no length for this item; the 3 comes from its three values,
    // and the element count follows from it.
    EXPECT_EQ(item->GetLength(), 3);
    EXPECT_EQ(item->GetElementCount(), 3);
    EXPECT_EQ(item->GetValueList().GetText(), u"1.20\r\n4.00\r\n10.00");
    EXPECT_EQ(item->GetDeviceValueList().GetText(), u"1.20\r\n4.00\r\n10.00");
    EXPECT_TRUE(item->TestReadFlags(kReadReadable | kReadFullRefresh | kReadSynchronised));
    EXPECT_FALSE(item->TestReadFlags(kReadDescriptionPending));
    // The word OpW makes the item writable from the operator level on, and the operator is logged
    // in. Both lists were just filled from the same values, so nothing counts as changed.
    EXPECT_TRUE(item->TestWriteFlags(kWriteWritable | kWriteGranted));
    EXPECT_FALSE(item->TestWriteFlags(kWriteChanged));
    EXPECT_EQ(item->GetRequiredLevel(), kAccessOperator);
    EXPECT_TRUE(item->TestFormatFlags(kTypeHasUnit));

    // The choice index is that of the value just described.
    EXPECT_EQ(Described("Mode")->GetChoiceIndex(), 2);

    // The level is applied when a description is read, so the item is described anew. A user is
    // below the operator level that OpW demands.
    CAccessState::Current().SetLevel(kAccessUser);
    EXPECT_FALSE(Described("Iset")->TestWriteFlags(kWriteWritable));
}

TEST_F(ParameterReadThreads, MarkersAndBadNamesAreNeverSent)
{
    // Names that are just a number mark places in a list and are no items, also with a trailing
    // blank. They and the empty name are refused before anything is sent, and a missing port is
    // refused in the same way.
    for (const char* name : {"12", "0", "7 ", ""}) {
        SCOPED_TRACE(name);
        CParameter item;
        item.SetName(name);
        EXPECT_FALSE(item.ReadInfo(&port, 0, &dlg));
    }
    CParameter item;
    item.SetName("Iset");
    EXPECT_FALSE(item.ReadInfo(nullptr, 0, &dlg));
    EXPECT_FALSE(item.ReadValue(nullptr, 0, &dlg));
    CParameter marker;
    marker.SetName("12");
    EXPECT_FALSE(marker.ReadValue(&port, 0, &dlg));
    // The transcript was not cleared in this test, so it covers every call above.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ParameterReadThreads, AnUnusableDescriptionIsAskedForOnceMore)
{
    // One bad reply is made good by the second question; two make the read fail. In both cases
    // exactly two questions are sent, so there is no third attempt.
    for (const int badReplies : {1, 2}) {
        SCOPED_TRACE(badReplies);
        // The rule is stored as a copy and runs on the relay's thread, hence a counter that is
        // both shared and atomic. fetch_sub returns the value before the subtraction: starting
        // from 1, the first command sees 1 and gets the bad reply, and the second sees 0 and goes
        // to the relay.
        auto bad = std::make_shared<std::atomic<int>>(badReplies);
        rules.Set([bad](CCommandContext& command, const CommandHandler&) {
            if (bad->fetch_sub(1) <= 0)
                return false;
            command.AddLine("ACCESS: R");
            command.AddLine("RANGE: ABC");
            command.AddLine("VALUE: 1");
            return true;
        });
        relay->Transcript().Clear();
        CParameter item;
        item.ResetFlags();
        item.SetName("Iset");
        EXPECT_EQ(item.ReadInfo(&port, 0, &dlg), badReplies == 1);
        EXPECT_EQ(Commands(), std::vector<std::string>(2, "? Iset"));
        // A failed read can leave the port marked as failed, which would carry over into a later
        // read.
        port.ResetErrorFlags();
    }
}

TEST_F(ParameterReadThreads, OnlyATextMayHaveAnEmptyValue)
{
    rules.Set([](CCommandContext& command, const CommandHandler& relay) {
        // Once the value line is seen the flag stays set, so that line and everything after it is
        // dropped. What remains is a description with no value at all.
        bool value = false;
        Filtered(command, relay, [&](size_t, const std::string& line) {
            value = value || line.starts_with("VALUE:");
            return !value;
        });
        return true;
    });
    CParameter mode;
    mode.ResetFlags();
    mode.SetName("Mode");
    EXPECT_FALSE(mode.ReadInfo(&port, 0, &dlg));
    EXPECT_TRUE(port.HasFailed());
    EXPECT_TRUE(Contains(Log(), "EMPTY VALUE! Mode"));

    // The failure over Mode is cleared first, so that the check at the end speaks for Note alone.
    // Note is a STRING, for which an absent value means an empty text.
    port.ResetErrorFlags();
    CParameter note;
    note.ResetFlags();
    note.SetName("Note");
    EXPECT_TRUE(note.ReadInfo(&port, 0, &dlg));
    EXPECT_EQ(note.GetValueList().GetText(), u"");
    EXPECT_FALSE(port.HasFailed());
}

TEST_F(ParameterReadThreads, TheOtherElementsFollowADescriptionOfOneValue)
{
    // The relay describes element 0 only.
    rules.Set([](CCommandContext& command, const CommandHandler& relay) {
        // Only the description is cut short. The "g" commands that follow get the relay's own
        // answers, one value each.
        if (command.Word() != "?")
            return false;
        DescribeElementZeroOnly(command, relay);
        return true;
    });
    // Element 0 comes from the description, so the single reads start at index 1: one "?" and 24
    // "g" commands for 25 values.
    std::vector<std::string> expected = {"? Table"};
    std::u16string values = u"100";
    for (int i = 1; i < 25; ++i) {
        expected.push_back("g Table[" + std::to_string(i) + "]");
        values += u"\r\n" + Utf8ToUtf16(std::to_string(100 + i));
    }
    auto table = std::make_unique<CParameter>();
    table->ResetFlags();
    table->SetName("Table");
    relay->Transcript().Clear();
    ASSERT_TRUE(table->ReadInfo(&port, kReadByGet, &dlg));
    EXPECT_EQ(Commands(), expected);
    EXPECT_TRUE(Contains(Log(), "Reading Table[1...24]"));
    EXPECT_EQ(table->GetValueList().GetText(), values);
    EXPECT_EQ(table->GetDeviceValueList().GetText(), values);

    // Not when the mask or the item's flags exclude it.
    for (const bool allElements : {true, false}) {
        // Either condition alone stops the read after the description: a mask that asks only for
        // pending descriptions, or an item whose kReadAllElements flag is cleared. The second pass
        // uses mask 0, which by itself does not hold the rest back, so there it is the flag that
        // decides.
        relay->Transcript().Clear();
        CParameter item;
        item.ResetFlags();
        item.SetName("Table");
        if (!allElements)
            item.ClearReadFlags(kReadAllElements);
        ASSERT_TRUE(item.ReadInfo(&port, allElements ? uint32_t{kReadDescriptionPending} : 0, &dlg));
        EXPECT_EQ(Commands(), std::vector<std::string>{"? Table"});
        EXPECT_EQ(item.GetValueList().GetText(), u"100");
    }
}

TEST_F(ParameterReadThreads, ARestDeliveredAtOnceKeepsTheDescribedElement)
{
    // The description gives element 0 as 1, and the reply to Quad[1] then brings three lines at
    // once. They belong to elements 1, 2 and 3, and because none is left over, Quad[2] and Quad[3]
    // are not asked for.
    rules.Set([](CCommandContext& command, const CommandHandler& relay) {
        if (command.Word() == "?") {
            DescribeElementZeroOnly(command, relay);
            return true;
        }
        if (command.Arguments() != "Quad[1]")
            return false;
        for (const char* value : {"6", "7", "8"})
            command.AddLine(value);
        return true;
    });
    CParameter item;
    item.ResetFlags();
    item.SetName("Quad");
    ASSERT_TRUE(item.ReadInfo(&port, 0, &dlg));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"? Quad", "g Quad[1]"}));
    EXPECT_EQ(item.GetValueList().GetText(), u"1\r\n6\r\n7\r\n8");
    EXPECT_EQ(item.GetDeviceValueList().GetText(), u"1\r\n6\r\n7\r\n8");
}

TEST_F(ParameterReadThreads, AReadKeepsTheUsersChangeUnlessTheItemIsNotWritable)
{
    // Element 1 now differs from the device list, 7.00 against 4.00, and the flags are set by hand
    // to match such an edit. The relay's own values then change as well, so all three sources
    // disagree about this element.
    auto item = Described("Iset");
    item->SetValue(1, u"7.00");
    item->SetWriteFlags(kWriteChanged);
    item->ClearReadFlags(kReadSynchronised);
    SetRelayValues("Iset", {"2.00", "5.00", "11.00"});
    ASSERT_TRUE(item->ReadValue(&port, kReadByGet, &dlg));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"g Iset", "g Iset[1]", "g Iset[2]"}));
    // The edited element is passed over in both lists. The current one keeps 7.00, and the device
    // list keeps the old 4.00 although the relay now says 5.00. The difference that marks the edit
    // thus survives the read.
    EXPECT_EQ(item->GetValueList().GetText(), u"2.00\r\n7.00\r\n11.00");
    EXPECT_EQ(item->GetDeviceValueList().GetText(), u"2.00\r\n4.00\r\n11.00");
    EXPECT_TRUE(item->TestWriteFlags(kWriteChanged));
    EXPECT_FALSE(item->TestReadFlags(kReadSynchronised));

    // At the user level the item is no longer writable once its access words are applied again.
    // The next read then overwrites the edit, and with both lists equal the item is no longer
    // changed and is synchronised again.
    CAccessState::Current().SetLevel(kAccessUser);
    item->ApplyAccessWords();
    ASSERT_TRUE(item->ReadValue(&port, kReadByGet, &dlg));
    EXPECT_EQ(item->GetValueList().GetText(), u"2.00\r\n5.00\r\n11.00");
    EXPECT_EQ(item->GetDeviceValueList().GetText(), u"2.00\r\n5.00\r\n11.00");
    EXPECT_FALSE(item->TestWriteFlags(kWriteChanged));
    EXPECT_TRUE(item->TestReadFlags(kReadSynchronised));
}

TEST_F(ParameterReadThreads, AReplyOfSeveralLinesDeliversTheRest)
{
    // With this setting one "g Quad" returns all four values, so no indexed command follows.
    relay->WithDevice([](sim::CSimDevice& d) { d.getAnswersAllElements = true; });
    auto item = Described("Quad");
    item->SetValue(2, u"8");
    SetRelayValues("Quad", {"5", "6", "7", "$39"});
    ASSERT_TRUE(item->ReadValue(&port, kReadByGet, &dlg));
    EXPECT_EQ(Commands(), std::vector<std::string>{"g Quad"});
    // The edited element 2 keeps 8 in the current list and 3 in the device list, although the
    // reply had 7. The escape $39 is resolved to its character, the digit 9.
    EXPECT_EQ(item->GetValueList().GetText(), u"5\r\n6\r\n8\r\n9");
    EXPECT_EQ(item->GetDeviceValueList().GetText(), u"5\r\n6\r\n3\r\n9");

    // Overwriting takes every line, escapes resolved when there are any.
    CAccessState::Current().SetLevel(kAccessReadOnly);
    // The new level reaches the item's flags only through this call. Without it the item would
    // still count as writable and the read would keep the edited 8.
    item->ApplyAccessWords();
    relay->Transcript().Clear();
    ASSERT_TRUE(item->ReadValue(&port, kReadByGet, &dlg));
    EXPECT_EQ(Commands(), std::vector<std::string>{"g Quad"});
    EXPECT_EQ(item->GetValueList().GetText(), u"5\r\n6\r\n7\r\n9");
    EXPECT_EQ(item->GetDeviceValueList().GetText(), u"5\r\n6\r\n7\r\n9");
}

TEST_F(ParameterReadThreads, SeveralValuesAtOnceLandOnTheirOwnElements)
{
    // The relay answers with every element from the one asked for: for "g name" (from element 0)
    // or only for "g name[i]" (from element 1, after a one-value answer to "g name").
    struct Case {
        const char* name;
        bool fromElement1;
        const char* item;      // Trio is writable, Meas read-only
        int edited;            // the element the user changed to "9", or -1
        std::u16string values; // current and device list after the read
        std::u16string device;
    } const cases[] = {
        {"from 0, writable", false, "Trio", -1, u"4\r\n5\r\n6", u"4\r\n5\r\n6"},
        {"from 0, writable, edited", false, "Trio", 1, u"4\r\n9\r\n6", u"4\r\n2\r\n6"},
        {"from 0, read-only", false, "Meas", -1, u"4\r\n5\r\n6", u"4\r\n5\r\n6"},
        {"from 0, read-only, edited", false, "Meas", 1, u"4\r\n5\r\n6", u"4\r\n5\r\n6"},
        {"from 1, writable", true, "Trio", -1, u"4\r\n5\r\n6", u"4\r\n5\r\n6"},
        {"from 1, writable, edited 1", true, "Trio", 1, u"4\r\n9\r\n6", u"4\r\n2\r\n6"},
        {"from 1, writable, edited 2", true, "Trio", 2, u"4\r\n5\r\n9", u"4\r\n5\r\n3"},
        {"from 1, read-only", true, "Meas", -1, u"4\r\n5\r\n6", u"4\r\n5\r\n6"},
        {"from 1, read-only, edited", true, "Meas", 1, u"4\r\n5\r\n6", u"4\r\n5\r\n6"},
    };
    // Take the last edited Trio case. The item starts with 1, 2, 3, the user puts 9 into element
    // 2, and the relay then holds 4, 5, 6. The read gives 4, 5, 9 as current values and 4, 5, 3 as
    // the device's. For Meas the same kind of edit is overwritten, because the item is not
    // writable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relay->WithDevice([&c](sim::CSimDevice& d) {
            // The two settings are opposites, so a case has exactly one of them on. Both are
            // written on every pass because the relay keeps them from the case before.
            d.getAnswersAllElements = !c.fromElement1;
            d.getIndexAnswersRest = c.fromElement1;
        });
        // The previous pass left the relay with 4, 5 and $36. The start values have to be back
        // before the item is described.
        SetRelayValues(c.item, {"1", "2", "3"});
        auto item = Described(c.item);
        ASSERT_EQ(item->GetValueList().GetText(), u"1\r\n2\r\n3");
        if (c.edited >= 0)
            item->SetValue(c.edited, u"9");
        // Every reply line is decoded as any read decodes a value, also from element 1 on.
        SetRelayValues(c.item, {"4", "5", "$36"});
        ASSERT_TRUE(item->ReadValue(&port, kReadByGet, &dlg));
        // The indexed command is sent only when the first reply held a single value. No command
        // for element 2 is expected in any case, since the rest arrives together.
        std::vector<std::string> commands = {"g " + std::string(c.item)};
        if (c.fromElement1)
            commands.push_back(commands[0] + "[1]");
        EXPECT_EQ(Commands(), commands);
        EXPECT_EQ(item->GetValueList().GetText(), c.values);
        EXPECT_EQ(item->GetDeviceValueList().GetText(), c.device);
    }
}

TEST_F(ParameterReadThreads, RepliesThatEndOrSkipAnElement)
{
    auto item = Described("Iset");
    SetRelayValues("Iset", {"2.00", "5.00", "11.00"});
    // Neither reply fails the read, but they differ in reach. "USE INDEX 0 ONLY" ends it, so
    // Iset[2] is not asked for and elements 1 and 2 keep 4.00 and 10.00. An illegal parameter
    // skips just that element: 4.00 stays, and 11.00 still arrives for element 2.
    struct Case {
        const char* name;
        std::function<void(CCommandContext&)> answer;  // to "g Iset[1]"
        std::vector<std::string> commands;
        std::u16string values;
    } const cases[] = {
        {"whole value in element 0", [](CCommandContext& c) { c.AddLine("USE INDEX 0 ONLY"); },
         {"g Iset", "g Iset[1]"}, u"2.00\r\n4.00\r\n10.00"},
        {"not available", [](CCommandContext& c) { c.AddError(sim::kIllegalParameter); },
         {"g Iset", "g Iset[1]", "g Iset[2]"}, u"2.00\r\n4.00\r\n11.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists go back to the same start. If they differed, the elements would look edited
        // by the user and the read would pass them over.
        item->GetValueList().SetText(u"1.20\r\n4.00\r\n10.00");
        item->GetDeviceValueList().SetText(u"1.20\r\n4.00\r\n10.00");
        rules.Set([&c](CCommandContext& command, const CommandHandler&) {
            if (command.Arguments() != "Iset[1]")
                return false;
            c.answer(command);
            return true;
        });
        relay->Transcript().Clear();
        ASSERT_TRUE(item->ReadValue(&port, kReadByGet, &dlg));
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_EQ(item->GetValueList().GetText(), c.values);
        EXPECT_EQ(item->GetDeviceValueList().GetText(), c.values);
        // The port's notes about the refused element are dropped, so that they do not reach the
        // next read.
        port.ClearUnavailableItems();
        port.ResetErrorFlags();
    }
}

TEST_F(ParameterReadThreads, EmptyRepliesAreAskedForAgainThreeTimes)
{
    auto item = Described("Iset");
    SetRelayValues("Iset", {"2.00", "5.00", "11.00"});
    // An element is asked for once and then up to three times more. Two empty replies are
    // therefore survived with the third question, while four use up every attempt and the read
    // fails.
    for (const int empty : {2, 4}) {
        SCOPED_TRACE(empty);
        auto left = std::make_shared<std::atomic<int>>(empty);
        rules.Set([left](CCommandContext& command, const CommandHandler&) {
            // The counter goes down only for Iset[1], because && stops at the first false operand.
            // Returning true without adding a line is what makes the reply empty.
            return command.Arguments() == "Iset[1]" && left->fetch_sub(1) > 0;
        });
        relay->Transcript().Clear();
        dlg.ClearLog();
        // The failing pass logs in Finnish, so both language variants of the message are seen.
        dlg.SetLanguage(empty == 4 ? 1 : 0);
        const bool read = item->ReadValue(&port, kReadByGet, &dlg);
        const auto commands = Commands();
        // The expected number is the empty replies plus the good one, capped at four: 3 for two
        // empty replies, 4 for four.
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "g Iset[1]"), std::min(empty + 1, 4));
        if (empty == 2) {
            EXPECT_TRUE(read);
            EXPECT_TRUE(Contains(Log(), "EMPTY RESPONSE!"));
            EXPECT_EQ(item->GetValueList().GetText(), u"2.00\r\n5.00\r\n11.00");
            // This pass took over the relay's values. They are put back so that the failing pass
            // can show it left the old ones in place.
            item->GetValueList().SetText(u"1.20\r\n4.00\r\n10.00");
            item->GetDeviceValueList().SetText(u"1.20\r\n4.00\r\n10.00");
        } else {
            // The failed read keeps even the element that did arrive.
            EXPECT_FALSE(read);
            EXPECT_TRUE(Contains(Log(), "TYHJÄ VASTAUS!"));
            EXPECT_EQ(item->GetValueList().GetText(), u"1.20\r\n4.00\r\n10.00");
            EXPECT_EQ(item->GetDeviceValueList().GetText(), u"1.20\r\n4.00\r\n10.00");
            // Four empty replies to the same command count as one error.
            EXPECT_EQ(dlg.GetErrorCount(), 1);
            dlg.AddErrorSummary();
            EXPECT_TRUE(Contains(Log(), "VIRHE [1] = \"g Iset[1]\" EPÄONNISTUI"));
        }
    }

    // An empty text is a value.
    auto note = Described("Note");
    // The rule answers "g Note" with no line at all. For a text that is a valid empty value, so
    // one command is enough and nothing is repeated.
    relay->SetValue("Note", 0, "");
    rules.Set([](CCommandContext& command, const CommandHandler&) { return command.Arguments() == "Note"; });
    ASSERT_TRUE(note->ReadValue(&port, kReadByGet, &dlg));
    EXPECT_EQ(Commands(), std::vector<std::string>{"g Note"});
    EXPECT_EQ(note->GetValueList().GetText(), u"");
}

TEST_F(ParameterReadThreads, NoResponseChangesNothing)
{
    auto item = Described("Iset");
    SetRelayValues("Iset", {"2.00", "5.00", "11.00"});
    relay->Faults().OnCommand(3, {.kind = sim::FaultKind::Silence}, 10);
    EXPECT_FALSE(item->ReadValue(&port, kReadByGet, &dlg));
    // The relay's values changed before the read, yet neither list shows any of them. The
    // synchronised flag stays too, since the lists still agree with each other.
    EXPECT_EQ(item->GetValueList().GetText(), u"1.20\r\n4.00\r\n10.00");
    EXPECT_EQ(item->GetDeviceValueList().GetText(), u"1.20\r\n4.00\r\n10.00");
    EXPECT_TRUE(item->TestReadFlags(kReadSynchronised));
}

TEST_F(ParameterReadThreads, TheMaskAndTheFlagsDecideWhatIsRead)
{
    auto item = Described("Iset");
    // Without this flag the item does not pass the mask 0x485. Being left out by the mask counts
    // as success: the read returns true and sends nothing.
    item->ClearReadFlags(kReadFullRefresh);
    EXPECT_TRUE(item->ReadValue(&port, 0x485, &dlg));
    EXPECT_TRUE(Commands().empty());

    // The full refresh and a pending description read the description.
    for (const bool pending : {false, true}) {
        relay->Transcript().Clear();
        // The reset makes the description pending again. One pass keeps that and asks by
        // kReadByGet, the other clears it and asks for the full refresh; either reason alone turns
        // the read into a "?" command.
        item->ResetFlags();
        if (!pending)
            item->ClearReadFlags(kReadDescriptionPending);
        EXPECT_TRUE(item->ReadValue(&port, pending ? uint32_t{kReadByGet} : uint32_t{kReadFullRefresh}, &dlg));
        EXPECT_EQ(Commands(), std::vector<std::string>{"? Iset"});
    }

    relay->Transcript().Clear();
    // The descriptions read above have settled the pending flag, so these reads do not fall back
    // to "?". An item without kReadByGet makes the read fail, whereas an item with the flag but no
    // elements has nothing to fetch and succeeds. Neither sends a command.
    item->ClearReadFlags(kReadByGet);
    EXPECT_FALSE(item->ReadValue(&port, kReadReadable, &dlg));
    item->SetReadFlags(kReadByGet);
    item->SetElementCount(0);
    EXPECT_TRUE(item->ReadValue(&port, kReadReadable, &dlg));
    EXPECT_TRUE(Commands().empty());
}

} // namespace
