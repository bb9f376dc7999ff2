// Writing groups read from the relay simulator: the changed or all settings by write mode, what
// the relay receives and holds afterwards, refused values, twins, conditions, the reading back,
// the mailbox flags and the change log.

#include "GroupTestSupport.h"

#include "model/ChangeLog.h"
#include "model/DocumentRecord.h"
#include "shell/ComThreadMailbox.h"
#include "shell/SettingsTextFile.h"

#include <QBuffer>
#include <QFile>

#include <cmath>
#include <cstdio>

namespace {

// The feeder's identification items as the shipped fixture has them, and items of this suite.
std::string WriteRelay()
{
    // Ranges and lists here set up the cases below. Stage1Pickup ends at 40.00, so 50 is refused.
    // It stands in both Prot and System, which gives the twin items. ArTime has three elements, so
    // it can go out as one block. ArShots sits behind a condition on AutoReclose, which starts
    // Off. TripCount is read-only, so a new value in the model must come from a read.
    return R"({
  "identity": ["ZOLT 815 Feeder protection relay"],
  "prompt": "plain",
  "items": [
    )" + ShippedItems("feeder-815.json", {"DeviceName", "DeviceType", "SerNo"}) + R"(,
    {"name": "Stage1Pickup", "description": "Pick-up of stage 1", "unit": "xIn", "access": "R OpW",
     "range": "RANGE 0.05 40.00", "values": ["1.20"]},
    {"name": "Stage1Delay", "description": "Operate delay of stage 1", "unit": "s", "access": "R OpW",
     "range": "RANGE 0.04 300.00", "values": ["0.30"]},
    {"name": "Curve", "description": "Delay curve", "access": "R OpW", "range": "ENUM DT NI \"IEC NI\"",
     "values": ["NI"]},
    {"name": "Conn", "description": "Voltage connection", "access": "R OpW", "range": "ENUM 3LN 2LL+Uo",
     "values": ["3LN"]},
    {"name": "TripCount", "description": "Trips", "access": "R", "range": "RANGE 0 64000", "values": ["17"]},
    {"name": "ArTime", "description": "Dead times", "unit": "s", "access": "R OpW", "range": "RANGE 0.1 300.0",
     "values": ["0.5", "15.0", "30.0"]},
    {"name": "Reset", "description": "Reset latches", "access": "R OpC", "range": "", "values": ["-"]},
    {"name": "AutoReclose", "description": "Auto-reclosing", "access": "R OpW", "range": "ENUM Off On",
     "values": ["Off"]},
    {"name": "ArShots", "description": "Reclosing shots", "access": "R OpW", "range": "RANGE 1 5", "values": ["2"]},
    {"name": "OperPwd", "description": "Operator password", "access": "R OpW", "range": "STRING", "length": 8,
     "values": ["1111"]},
    {"name": "Lang", "description": "Language", "access": "R OpW", "range": "ENUM English Suomi",
     "values": ["English"]},
    {"name": "Hw", "description": "Hardware option", "access": "R OpW AutoBoot", "range": "ENUM Off On",
     "values": ["Off"]},
    {"name": "LCDButtons", "access": "R W", "range": "RANGE 0 1", "values": ["1"]}
  ],
  "groups": [
    {"name": "Ident", "title": "Identification", "type": 34, "items": ["DeviceName", "DeviceType", "SerNo"]},
    {"name": "Prot", "title": "Protection", "items": ["Stage1Pickup", "Stage1Delay", "Curve", "Conn", "TripCount",
                                                    "ArTime", "Reset"]},
    {"name": "Reclose", "title": "Reclosing", "items": ["13", "AutoReclose", "1", "ArShots", "255"]},
    {"name": "System", "title": "System", "items": ["OperPwd", "45", "Lang", "255", "Hw", "46", "Stage1Pickup"]}
  ]
})";
}

// The relay keeps the operate delay on its 0.05 s steps, as relays round a setting they take.
void RoundTheDelay(sim::CCommandTable& table)
{
    // The handler is copied out before Add registers the wrapper under the same name; the wrapper
    // then runs the original set command and not itself.
    const sim::CommandHandler set = *table.Find("s");
    table.Add("s", [set](sim::CCommandContext& command) {
        set(command);
        // The value is looked up after the original handler has run, so the rounding works on what
        // the relay now holds. After a refused set that is the old value, and a value already on a
        // step stays as it is.
        sim::CSimItem* delay = command.Device().FindItem("Stage1Delay");
        if (delay != nullptr && command.Arguments().starts_with("Stage1Delay=")) {
            // The small addend keeps a value that is already on a step from dropping to the one
            // below: 0.30 / 0.05 can come out just under 6 in binary floating point, and floor
            // would then give 5 steps, or 0.25.
            const double steps = std::floor(std::stod(delay->values[0]) / 0.05 + 1e-6);
            char text[16];
            std::snprintf(text, sizeof text, "%.2f", steps * 0.05);
            delay->values[0] = text;
        }
    });
}

// Each test starts with the model and the relay in agreement and with both logs empty. It edits
// items, writes, and then compares three sides: the commands and values at the relay, the items of
// the device, and the change log file.
class GroupWriteThreads : public GroupTest {
protected:
    void SetUp() override
    {
        // The base comes first: it sets the operator level and creates the window that the reading
        // below reports to.
        GroupTest::SetUp();
        shell::Mailbox().Reset();
        CAccessState::Current().SetPasswordItem("OperPwd");
        StartRelay(WriteRelay(), RoundTheDelay);
        ASSERT_TRUE(port.DetectSetMultiple());
        // The lambda returns by value, so this is a copy of the relay's description. The groups
        // can be walked from it while the simulator answers the reads on its own device.
        const sim::CSimDevice fixture = relay->WithDevice([](sim::CSimDevice& d) { return d; });
        ReadMenuGroups(port, dlg, fixture, device);
        device.LinkDeviceModel();
        // A fixed clock makes the time stamp a constant, so tests can compare the whole text of
        // the change log. The log writes the month before the day.
        changeLog.SetClock([] { return QDateTime(QDate(2021, 3, 5), QTime(9, 7, 3)); });
        // The commands and messages of the first reading are dropped, so that what a test finds
        // comes from its own writes.
        relay->Transcript().Clear();
        dlg.ClearLog();
    }
    void TearDown() override
    {
        // A write can leave flags such as BootPending raised in the shared mailbox; they are
        // cleared here so that they do not reach the next test.
        shell::Mailbox().Reset();
        GroupTest::TearDown();
    }

    CParameter& Item(const std::string& group, const std::string& name)
    {
        // Both names must exist in the fixture. The result is the device's own item, not a copy.
        // Some tests keep the reference across several writes, so reading back has to update items
        // in place.
        CParameter* item = device.FindGroup(group)->FindParam(name);
        EXPECT_NE(item, nullptr) << name;
        return *item;
    }
    // Every group in menu order, as the write commands do.
    void WriteEveryGroup(int mode)
    {
        // A refused value still counts as a completed write, so WriteGroup is expected to return
        // true in the tests with refusals too. Prot comes before System, so the first of the
        // Stage1Pickup twins is met in Prot.
        for (int i = 0; i < static_cast<int>(device.Groups().size()); ++i)
            EXPECT_TRUE(device.WriteGroup(&port, i, mode, &changeLog, &dlg));
    }
    std::vector<std::string> SetCommands() const
    {
        // Keeps single sets ("s ") and block sets ("sm ") in the order the relay received them.
        // The trailing space keeps out other commands that begin with the same letter; reads ("g
        // ") are left out.
        std::vector<std::string> sets;
        for (const std::string& command : Commands()) {
            if (command.starts_with("s ") || command.starts_with("sm "))
                sets.push_back(command);
        }
        return sets;
    }
    std::string LogFile() const
    {
        // A file that cannot be opened gives an empty string, so comparing with "" also passes
        // when no log was created. The file is opened without text translation, which keeps the CR
        // LF line ends the tests expect.
        QFile file(changeLog.Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    std::vector<std::string> Errors()
    {
        // The numbered "ERROR [n]" lines are put into the log by this call, so it has to come
        // before the search. Because it changes the log, call it after the writes under test.
        dlg.AddErrorSummary();
        std::vector<std::string> errors;
        for (const std::string& line : Log()) {
            if (line.starts_with("ERROR ["))
                errors.push_back(line);
        }
        return errors;
    }

    CDevice device;
    // The directory behind temp belongs to a base class, so it exists before this initialiser runs
    // and outlives the change log.
    CChangeLog changeLog{temp.File("changes.log")};
};

TEST_F(GroupWriteThreads, WritingChangedSendsTheEditedItemsAndLogsWhatWasWritten)
{
    Edit(Item("Prot", "Stage1Pickup"), 0, u"2.50");
    // A value with a space goes out in quotes, as the expected command shows, while the relay and
    // the model hold it without them.
    Edit(Item("Prot", "Curve"), 0, u"IEC NI");
    // One edited element brings its neighbours along: 0.5, 15.0, 30.0 with element 1 set to 20.0
    // is sent as 0.5;20.0;30.0. The change log still names element 1 alone.
    Edit(Item("Prot", "ArTime"), 1, u"20.0");
    WriteEveryGroup(kWriteModeChanged);

    // The three-element item goes in one block; the twin of Stage1Pickup is not sent again.
    EXPECT_EQ(SetCommands(), (std::vector<std::string>{"s Stage1Pickup=2.50", "s Curve=\"IEC NI\"",
                                                       "sm ArTime[0]=0.5;20.0;30.0"}));
    EXPECT_EQ(relay->Value("Stage1Pickup"), "2.50");
    EXPECT_EQ(relay->Value("Curve"), "IEC NI");
    EXPECT_EQ(relay->Value("ArTime", 1), "20.0");
    for (const char* name : {"Stage1Pickup", "Curve", "ArTime"}) {
        SCOPED_TRACE(name);
        const CParameter& item = Item("Prot", name);
        EXPECT_FALSE(item.TestWriteFlags(kWriteChanged));
        EXPECT_TRUE(item.TestReadFlags(kReadSynchronised));
        EXPECT_EQ(item.GetValueList().GetText(), item.GetDeviceValueList().GetText());
    }
    // The twin in System learns the new device value although no command was sent for it.
    EXPECT_EQ(Item("System", "Stage1Pickup").GetDeviceValueList().GetText(), u"2.50");
    // The group title is a heading of Write All; writing changes leaves it out.
    EXPECT_FALSE(Contains(Log(), "/     Protection:"));
    // Stage1Pickup is one whose write makes the groups holding it read again.
    for (const char* group : {"Prot", "System"})
        EXPECT_TRUE(device.FindGroup(group)->IsMarkedForReread()) << group;
    // Reclose does not hold Stage1Pickup, so it has no reason to be read again.
    EXPECT_FALSE(device.FindGroup("Reclose")->IsMarkedForReread());
    // One line per element that changed; element 0 without an index.
    EXPECT_EQ(LogFile(), "(ZOLT 815, sn:815-000042) 03/05/21 09:07:03 Protection/Pick-up of stage 1: \t1.20 -> 2.50\r\n"
                         "(ZOLT 815, sn:815-000042) 03/05/21 09:07:03 Protection/Delay curve: \tNI -> IEC NI\r\n"
                         "(ZOLT 815, sn:815-000042) 03/05/21 09:07:03 Protection/Dead times[1]: \t15.0 -> 20.0\r\n");
}

TEST_F(GroupWriteThreads, ARefusedValueIsReportedStaysChangedAndIsNotLogged)
{
    Edit(Item("Prot", "Stage1Delay"), 0, u"0.50");
    // Stage1Pickup stands before Stage1Delay in the group, so the refused item is reached first;
    // the new delay shows that the write goes on after a refusal.
    Edit(Item("Prot", "Stage1Pickup"), 0, u"50");
    WriteEveryGroup(kWriteModeChanged);

    EXPECT_EQ(relay->Value("Stage1Pickup"), "1.20");
    EXPECT_EQ(relay->Value("Stage1Delay"), "0.50");
    const CParameter& refused = Item("Prot", "Stage1Pickup");
    EXPECT_TRUE(refused.TestWriteFlags(kWriteChanged));
    // The mark is part of the shown text, while the device value beside it stays at what the relay
    // really holds.
    EXPECT_EQ(refused.GetValue(0), u"ERROR 50");
    EXPECT_EQ(refused.GetDeviceValue(0), u"1.20");
    EXPECT_EQ(Errors(), (std::vector<std::string>{"ERROR [1] = \"s Stage1Pickup[0]=50\" FAILED"}));
    EXPECT_EQ(dlg.GetErrorCount(), 1);
    // The group is read back although it still has a change; the change stays.
    const std::vector<std::string> commands = Commands();
    // TripCount was not edited, so a read of it can come from reading the whole group back; a
    // count of one shows this happened once.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "g TripCount"), 1);
    EXPECT_EQ(LogFile(),
              "(ZOLT 815, sn:815-000042) 03/05/21 09:07:03 Protection/Operate delay of stage 1: \t0.30 -> 0.50\r\n");

    // Written again, the mark is not sent; the value is refused again and marked once.
    relay->Transcript().Clear();
    WriteEveryGroup(kWriteModeChanged);
    EXPECT_EQ(SetCommands(), (std::vector<std::string>{"s Stage1Pickup=50", "s Stage1Pickup=50",
                                                       "s Stage1Pickup=50", "s Stage1Pickup=50"}));
    EXPECT_EQ(refused.GetValue(0), u"ERROR 50");
    // A new edit replaces the marked text, and a value the relay accepts then clears the changed
    // flag as usual.
    Edit(Item("Prot", "Stage1Pickup"), 0, u"5.00");
    WriteEveryGroup(kWriteModeChanged);
    EXPECT_EQ(relay->Value("Stage1Pickup"), "5.00");
    EXPECT_FALSE(refused.TestWriteFlags(kWriteChanged));
}

TEST_F(GroupWriteThreads, WhatTheRelayMadeOfAWrittenValueIsShownBesideARefusedOne)
{
    struct Case {
        const char* name;
        int mode;
        bool window;
    } const cases[] = {
        {"changed", kWriteModeChanged, true},
        {"changed, silent", kWriteModeChanged, false},
        {"all", kWriteModeAll, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left 0.45 and 18 at the relay, so both values are put back before the
        // next edits.
        ASSERT_TRUE(relay->SetValue("Stage1Delay", 0, "0.30"));
        ASSERT_TRUE(relay->SetValue("TripCount", 0, "17"));
        // 0.47 is 9.4 steps of 0.05, so the relay keeps 9 steps, or 0.45. The model has to end up
        // with that and not with the text sent.
        Edit(Item("Prot", "Stage1Delay"), 0, u"0.47");
        Edit(Item("Prot", "Stage1Pickup"), 0, u"50");
        // A command edit that Write All leaves pending.
        Edit(Item("Prot", "Reset"), 0, u"#1");
        // Changed at the relay alone, so the model can get 18 only by reading; this shows that the
        // refused edit did not stop the reading back.
        ASSERT_TRUE(relay->SetValue("TripCount", 0, "18"));
        const int prot = device.FindGroup("Prot")->GetIndex();
        // Without a window the write has nowhere to report to, but must leave the same values and
        // flags as with one.
        EXPECT_TRUE(device.WriteGroup(&port, prot, c.mode, &changeLog, c.window ? &dlg : nullptr));

        EXPECT_EQ(relay->Value("Stage1Delay"), "0.45");
        const CParameter& delay = Item("Prot", "Stage1Delay");
        EXPECT_EQ(delay.GetValue(0), u"0.45");
        EXPECT_EQ(delay.GetDeviceValue(0), u"0.45");
        EXPECT_FALSE(delay.TestWriteFlags(kWriteChanged));
        EXPECT_EQ(Item("Prot", "TripCount").GetValue(0), u"18");
        // The user's pending edits are kept.
        const CParameter& refused = Item("Prot", "Stage1Pickup");
        EXPECT_EQ(refused.GetValue(0), u"ERROR 50");
        EXPECT_EQ(refused.GetDeviceValue(0), u"1.20");
        EXPECT_TRUE(refused.TestWriteFlags(kWriteChanged));
        const CParameter& reset = Item("Prot", "Reset");
        EXPECT_EQ(reset.GetValue(0), u"#1");
        // Writing changes sends the command and clears its flag. Write All passes over it, so the
        // flag stays set and the command is still waiting.
        EXPECT_EQ(reset.TestWriteFlags(kWriteChanged), c.mode == kWriteModeAll);
        // Back to the model as read.
        Edit(Item("Prot", "Stage1Pickup"), 0, u"1.20");
        Edit(Item("Prot", "Reset"), 0, u"-");
        // These edits are sent as well, so the relay gets "1.20" and "-" back and neither item
        // enters the next case with a pending change.
        WriteEveryGroup(kWriteModeChanged);
    }
}

TEST_F(GroupWriteThreads, AConnectionModeRefusedInTheOldFirmwaresTextIsWrittenInTodays)
{
    // This text is not in the item's list of 3LN and 2LL+Uo, so the relay refuses it. The write
    // then tries the text the list does have, and model and log take that one.
    Edit(Item("Prot", "Conn"), 0, u"2Line+Uo");
    WriteEveryGroup(kWriteModeChanged);
    EXPECT_EQ(relay->Value("Conn"), "2LL+Uo");
    const CParameter& conn = Item("Prot", "Conn");
    EXPECT_EQ(conn.GetValue(0), u"2LL+Uo");
    EXPECT_EQ(conn.GetDeviceValue(0), u"2LL+Uo");
    EXPECT_TRUE(Contains(Log(), "2Line+Uo ==> 2LL+Uo"));
    // The first refusal was overcome by the second try, so it must not be counted as an error.
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(LogFile(), "(ZOLT 815, sn:815-000042) 03/05/21 09:07:03 Protection/Voltage connection: \t3LN -> 2LL+Uo\r\n");
}

TEST_F(GroupWriteThreads, WritingAllSendsEveryWritableItemOnce)
{
    // The relay's values all differ from the model's.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"Stage1Pickup", "3.00"}, {"Stage1Delay", "1.00"}, {"Curve", "DT"}, {"Conn", "2LL+Uo"},
             {"TripCount", "99"}, {"AutoReclose", "On"}, {"ArShots", "4"}, {"OperPwd", "2222"},
             {"Lang", "Suomi"}, {"Hw", "On"}, {"DeviceName", "Other"}, {"Reset", "x"}})
        ASSERT_TRUE(relay->SetValue(name, 0, value));
    // Just the last element differs, so its return to 30.0 shows that Write All sends more than
    // element 0.
    ASSERT_TRUE(relay->SetValue("ArTime", 2, "99.0"));
    WriteEveryGroup(kWriteModeAll);

    const std::vector<std::pair<std::string, std::string>> written{
        {"Stage1Pickup", "1.20"}, {"Stage1Delay", "0.30"}, {"Curve", "NI"}, {"Conn", "3LN"},
        {"ArShots", "2"}, {"OperPwd", "1111"}, {"Lang", "English"}, {"Hw", "Off"}};
    for (const auto& [name, value] : written)
        EXPECT_EQ(relay->Value(name), value) << name;
    EXPECT_EQ(relay->Value("ArTime", 2), "30.0");
    // Read-only at this level, read-only everywhere, a command and a condition item (outside
    // "write all"): not written. The relay's answer for the condition let the shots be written;
    // it is not taken into the model, which still shows the value it holds.
    EXPECT_EQ(relay->Value("DeviceName"), "Other");
    // On at the relay is what makes the condition hold, although the model says Off; with the
    // model's value the shots would not have been sent.
    EXPECT_EQ(relay->Value("AutoReclose"), "On");
    EXPECT_EQ(Item("Reclose", "AutoReclose").GetValue(0), u"Off");
    EXPECT_EQ(relay->Value("TripCount"), "99");
    EXPECT_EQ(relay->Value("Reset"), "x");
    const std::vector<std::string> sets = SetCommands();
    // Stage1Pickup is in two groups, so a second command here would mean that its twin had been
    // sent too.
    EXPECT_EQ(std::count(sets.begin(), sets.end(), "s Stage1Pickup=1.20"), 1);
    EXPECT_TRUE(std::none_of(sets.begin(), sets.end(), [](const std::string& s) { return s.starts_with("s Reset"); }));
    // Nothing differed in the model: nothing to log.
    EXPECT_EQ(LogFile(), "");
    // Each group's title heads its part of the log.
    EXPECT_TRUE(Contains(Log(), "/     Protection:"));
    // Hw has AutoBoot in its access and was among the items sent. That raises the flag although
    // its value in the model had not changed.
    EXPECT_TRUE(shell::Mailbox().BootPending.load());
}

TEST_F(GroupWriteThreads, CommandsAreWrittenOnlyAsChanges)
{
    Edit(Item("Prot", "Reset"), 0, u"#1");
    WriteEveryGroup(kWriteModeAll);
    EXPECT_EQ(relay->Value("Reset"), "-");
    // No new edit is needed: Write All left the command marked as changed, and this write picks it
    // up.
    WriteEveryGroup(kWriteModeChanged);
    EXPECT_EQ(relay->Value("Reset"), "#1");
}

TEST_F(GroupWriteThreads, AnItemIsWrittenOnlyWhileItsConditionHolds)
{
    Edit(Item("Reclose", "ArShots"), 0, u"3");
    WriteEveryGroup(kWriteModeChanged);
    // The condition item is read again first; with auto-reclosing off the shots are not written.
    EXPECT_TRUE(SetCommands().empty());
    EXPECT_EQ(relay->Value("ArShots"), "2");
    EXPECT_EQ(LogFile(), "");

    // The edit of ArShots is still pending from the skipped write, so turning the condition on at
    // the relay is enough for the next write to send 3.
    ASSERT_TRUE(relay->SetValue("AutoReclose", 0, "On"));
    WriteEveryGroup(kWriteModeChanged);
    EXPECT_EQ(relay->Value("ArShots"), "3");
}

TEST_F(GroupWriteThreads, WithoutRefreshAfterChangeTheItemAndTheReadOnlyOneBeforeItAreReadBack)
{
    // With this off, the group is not read back as a whole after a write; just the few items
    // compared below are.
    port.Settings().refreshAfterWrite = false;
    ASSERT_TRUE(relay->SetValue("TripCount", 0, "18"));
    Edit(Item("Prot", "ArTime"), 2, u"40.0");
    WriteEveryGroup(kWriteModeChanged);
    const std::vector<std::string> commands = Commands();
    const auto block = std::find(commands.begin(), commands.end(), "sm ArTime[0]=0.5;15.0;40.0");
    // Must stop the test when the block is missing, since the next statement steps one past it.
    ASSERT_NE(block, commands.end());
    // The comparison runs to the end of the transcript, so any further read would fail it.
    // TripCount is there because it stands directly before ArTime in the group.
    EXPECT_EQ(std::vector<std::string>(block + 1, commands.end()),
              (std::vector<std::string>{"g ArTime", "g ArTime[1]", "g ArTime[2]", "g TripCount"}));
    EXPECT_EQ(Item("Prot", "TripCount").GetValue(0), u"18");
    EXPECT_FALSE(Contains(Log(), "/     REFRESH SETTINGS FROM DEVICE"));
}

TEST_F(GroupWriteThreads, WithRefreshAfterChangeTheWrittenGroupIsReadOnce)
{
    ASSERT_TRUE(relay->SetValue("TripCount", 0, "18"));
    Edit(Item("Prot", "Stage1Delay"), 0, u"0.40");
    WriteEveryGroup(kWriteModeChanged);
    const std::vector<std::string> commands = Commands();
    // One read shows that the refresh of the whole group takes the place of reading single items
    // back, and is not added to it.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "g TripCount"), 1);
    EXPECT_EQ(Item("Prot", "TripCount").GetValue(0), u"18");
    EXPECT_TRUE(Contains(Log(), "/     REFRESH SETTINGS FROM DEVICE"));
    EXPECT_TRUE(device.FindGroup("Prot")->IsRefreshScheduled());
    // Stage1Delay is in Prot alone, so its write gives System no cause for a refresh.
    EXPECT_FALSE(device.FindGroup("System")->IsRefreshScheduled());
}

TEST_F(GroupWriteThreads, WritesRaiseTheMailboxFlagsOfTheirItems)
{
    Edit(Item("Prot", "Stage1Delay"), 0, u"0.40");
    WriteEveryGroup(kWriteModeChanged);
    EXPECT_FALSE(shell::Mailbox().MenuRefreshNeeded.load());
    EXPECT_FALSE(shell::Mailbox().BootPending.load());

    Edit(Item("System", "Lang"), 0, u"Suomi");
    WriteEveryGroup(kWriteModeChanged);
    EXPECT_TRUE(shell::Mailbox().MenuRefreshNeeded.load());
    EXPECT_FALSE(shell::Mailbox().BootPending.load());

    // The flags are not reset between the steps, so the order matters: Hw comes last because
    // BootPending has to be seen clear after the language was written.
    Edit(Item("System", "Hw"), 0, u"On");
    WriteEveryGroup(kWriteModeChanged);
    EXPECT_TRUE(shell::Mailbox().BootPending.load());
}

TEST_F(GroupWriteThreads, APasswordNeverReachesTheChangeLogInClear)
{
    Edit(Item("System", "OperPwd"), 0, u"7788");
    WriteEveryGroup(kWriteModeChanged);
    EXPECT_EQ(relay->Value("OperPwd"), "7788");
    // The command that was sent holds the password in clear, so each line of the progress log is
    // searched for it. The change log still records that a change took place, with both values
    // masked.
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("7788"), std::string::npos) << line;
    EXPECT_EQ(LogFile(),
              "(ZOLT 815, sn:815-000042) 03/05/21 09:07:03 System/Operator password: \t******** -> ********\r\n");
}

TEST_F(GroupWriteThreads, AChangeLogThatCannotBeWrittenIsReportedOnceAndTheWriteGoesOn)
{
    // The path is a directory, so it cannot be opened as a log file.
    CChangeLog folder(temp.Path());
    Edit(Item("Prot", "Stage1Pickup"), 0, u"2.00");
    // Two items are changed, so the log fails for more than one entry, yet a single error is
    // expected.
    Edit(Item("Prot", "Stage1Delay"), 0, u"0.40");
    EXPECT_TRUE(device.WriteGroupByName(&port, "Prot", kWriteModeChanged, &folder, &dlg));
    EXPECT_EQ(relay->Value("Stage1Pickup"), "2.00");
    EXPECT_EQ(relay->Value("Stage1Delay"), "0.40");
    EXPECT_EQ(Errors(), (std::vector<std::string>{"ERROR [1] = CHANGE LOG NOT WRITTEN: " + temp.Path().toStdString()}));
    // An unknown group name gives false, unlike the failing log above, which leaves the result
    // true.
    EXPECT_FALSE(device.WriteGroupByName(&port, "Nothing", kWriteModeChanged, &folder, &dlg));
}

TEST_F(GroupWriteThreads, AFrameOnlyGroupWritesNothing)
{
    CParamGroup& prot = *device.FindGroup("Prot");
    // The type is changed after the reading, so the group still has its items and a pending edit;
    // the type alone has to stop the write.
    prot.SetGroupType(19);
    Edit(Item("Prot", "Stage1Delay"), 0, u"0.40");
    EXPECT_TRUE(prot.WriteChanges(&port, &dlg, kWriteModeAll, &changeLog));
    EXPECT_TRUE(prot.WriteChanges(&port, &dlg, kWriteModeChanged, &changeLog));
    // The whole transcript is empty, so the group was not read back either.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(GroupWriteThreads, AWriteEndsWhenTheDeviceStopsAnswering)
{
    QuickTimeouts();
    Edit(Item("Prot", "Stage1Pickup"), 0, u"2.00");
    Edit(Item("Prot", "Stage1Delay"), 0, u"0.40");
    // The silence begins with the next command after those already counted, which is the first one
    // of the write below. Neither item gets an answer, so both keep their changed flag.
    relay->Faults().OnCommand(relay->Transcript().CommandCount() + 1, {.kind = sim::FaultKind::Silence}, 1000);
    CParamGroup& prot = *device.FindGroup("Prot");
    EXPECT_FALSE(prot.WriteChanges(&port, &dlg, kWriteModeChanged, &changeLog));
    EXPECT_TRUE(Item("Prot", "Stage1Pickup").TestWriteFlags(kWriteChanged));
    EXPECT_TRUE(Item("Prot", "Stage1Delay").TestWriteFlags(kWriteChanged));
    EXPECT_EQ(LogFile(), "");
}

TEST_F(GroupWriteThreads, AGroupWriteThatLostTheRelayIsAFailureWithItsError)
{
    QuickTimeouts();
    Edit(Item("Prot", "Stage1Pickup"), 0, u"2.00");
    relay->Faults().OnCommand(relay->Transcript().CommandCount() + 1, {.kind = sim::FaultKind::Silence}, 1000);
    const int prot = device.FindGroup("Prot")->GetIndex();
    // This goes through the device and not straight to the group as in the test before; the "NOT
    // WRITTEN" line with the group's name is expected on this path.
    EXPECT_FALSE(device.WriteGroup(&port, prot, kWriteModeChanged, &changeLog, &dlg));
    // The lost answers may be reported as errors of their own, so the count is a lower bound and
    // the line is searched for by its ending.
    EXPECT_GE(dlg.GetErrorCount(), 1);
    const std::vector<std::string> errors = Errors();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
        return line.ends_with("Prot NOT WRITTEN: THE DEVICE IS NOT RESPONDING");
    })) << ::testing::PrintToString(errors);
    EXPECT_TRUE(Item("Prot", "Stage1Pickup").TestWriteFlags(kWriteChanged));
    EXPECT_EQ(Item("Prot", "Stage1Pickup").GetDeviceValue(0), u"1.20");
}

TEST_F(GroupWriteThreads, TheMarkOfARefusedElementIsNeverSent)
{
    // Element 1 refused: it shows the mark; a later block write with element 2 sends the user's
    // value again, not the mark.
    Edit(Item("Prot", "ArTime"), 1, u"999");
    WriteEveryGroup(kWriteModeChanged);
    EXPECT_EQ(Item("Prot", "ArTime").GetValue(1), u"ERROR 999");
    relay->Transcript().Clear();
    Edit(Item("Prot", "ArTime"), 2, u"31.0");
    WriteEveryGroup(kWriteModeChanged);
    for (const std::string& command : SetCommands())
        EXPECT_EQ(command.find("ERROR"), std::string::npos) << command;
    // Element 2 gets through although 999 in element 1 is refused again: one refused element does
    // not hold back the others of its item.
    EXPECT_EQ(relay->Value("ArTime", 2), "31.0");
    EXPECT_EQ(relay->Value("ArTime", 1), "15.0");
    EXPECT_EQ(Item("Prot", "ArTime").GetValue(1), u"ERROR 999");

    relay->Transcript().Clear();
    // Write All builds its commands from the same shown values, so the mark has to be kept out on
    // this path as well.
    WriteEveryGroup(kWriteModeAll);
    for (const std::string& command : SetCommands())
        EXPECT_EQ(command.find("ERROR"), std::string::npos) << command;
    EXPECT_EQ(relay->Value("ArTime", 1), "15.0");
}

TEST_F(GroupWriteThreads, TheMarkStaysOutOfScriptsDocumentsAndExports)
{
    CParameter& item = Item("Prot", "ArTime");
    Edit(item, 1, u"999");
    WriteEveryGroup(kWriteModeChanged);
    // The checks below mean nothing unless element 1 really carries the mark, so the test stops
    // here without it.
    ASSERT_TRUE(item.HasErrorMarkAt(1));

    EXPECT_EQ(item.FormatCommand(kCommandSet, 1), "s ArTime[1]=999");
    std::string script;
    // The qualified name calls the base class's version directly, passing by any override in
    // CParameter.
    item.CParamValue::WriteScript(script);
    EXPECT_EQ(script.find("ERROR"), std::string::npos) << script;
    // The unmarked text gives back what the user typed, 999, and not the 15.0 the relay still
    // holds.
    EXPECT_EQ(item.GetUnmarkedValueText(), u"0.5\r\n999\r\n30.0");
    std::string ascii;
    device.FindGroup("Prot")->ExportAscii(ascii);
    EXPECT_EQ(ascii.find("ERROR"), std::string::npos) << ascii;

    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    CSettingsTextFile document(buffer);
    ASSERT_TRUE(item.SaveToDocument(document));
    EXPECT_EQ(document.GetValue(kDocValue), u"0.5\r\n999\r\n30.0");
    // The raw bytes are searched too, since the mark could stand in a field other than the value
    // checked above.
    EXPECT_EQ(buffer.data().indexOf("ERROR"), -1) << buffer.data().toStdString();
}

} // namespace
