// Reading the relay's menu: groups made by the type of their menu line, the identification after
// the first group, lazy reading, folders, a reload that keeps, drops and adds groups, the too-old
// answer, menus that never agree, and menus the program cannot use.

#include "DeviceTestSupport.h"

#include "commands/CommandTable.h"

#include <typeinfo>

namespace {

// The words between percent signs are filled in by MenuRelay and must be gone before the text is
// valid JSON. The groups refer to items by name; the bare numbers "2" and "6" are markers and have
// no entry among the items.
constexpr const char* kMenuRelay = R"({
  "identity": ["ZOLT 815"],
  %MENU%
  "items": [
    %IDENT%,
    {"name": "Iset", "description": "Pick-up", "unit": "xIn", "access": "R OpW", "range": "RANGE 0.05 40.00",
     "values": ["1.20"]},
    {"name": "Ev1", "description": "Events", "access": "R", "range": "RANGE 0 99", "values": ["3"]},
    {"name": "Ia", "description": "Current", "unit": "A", "access": "R", "range": "RANGE 0 100000",
     "values": ["182.4"]}
  ],
  "groups": [
    {"name": "Ident", "title": "Identification", "type": 34, "items": ["DeviceName", "DeviceType", "SerNo", "2", "pwd"]},
    {"name": "Prot", "title": "Protection", "folder": 2, "access": "%PROT%", "items": ["Iset"]},
    {"name": "Events", "title": "Event log", "type": 6, "folder": 3, "items": ["6", "Ev1"]},
    {"name": "Meas", "title": "Measurements", "type": 34, "folder": 3, "items": ["Ia"]}
  ]
})";

// The menu text is a JSON object for the simulated relay's menu behaviour. An access of "W" for
// Prot makes that group unreadable, which one test uses to fail the reading in the middle.
std::string MenuRelay(const std::string& menu = "", const std::string& protAccess = "R")
{
    std::string json = kMenuRelay;
    // The feeder's identification items as the shipped fixture has them.
    json.replace(json.find("%IDENT%"), 7, ShippedItems("feeder-815.json", {"DeviceName", "DeviceType", "SerNo", "pwd"}));
    // The comma comes with the menu entry, since the template has none: with an empty menu nothing
    // at all may be left on that line.
    json.replace(json.find("%MENU%"), 6, menu.empty() ? "" : "\"menu\": " + menu + ",");
    json.replace(json.find("%PROT%"), 6, protAccess);
    return json;
}

// A relay whose menu is these lines, whatever form is asked for.
std::function<void(sim::CCommandTable&)> MenuLines(std::vector<std::string> lines)
{
    // The lines are captured by value because the function runs later, when the relay is started
    // and the argument may be gone.
    return [lines](sim::CCommandTable& table) {
        // The present handler is copied before Add puts the new one in its place, so that other
        // "g" commands, such as the reading of a group, are still answered as usual.
        const sim::CommandHandler other = *table.Find("g");
        table.Add("g", [lines, other](sim::CCommandContext& command) {
            // Only the beginning is compared, so the forms "[1]" and "[3]" both get these lines.
            if (!command.Arguments().starts_with("MenuRoot"))
                return other(command);
            for (const std::string& line : lines)
                command.AddLine(line);
        });
    };
}

class DeviceMenuThreads : public DeviceTest {
protected:
    // Counts by the beginning of the command: "g MenuRoot" takes in both menu forms, while "g
    // Meas[1]" is one form of one group.
    int CountCommands(const std::string& prefix) const
    {
        const std::vector<std::string> commands = Commands();
        return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                              [&](const std::string& c) { return c.starts_with(prefix); }));
    }
    std::vector<std::string> GroupNames(const CDevice& device) const
    {
        std::vector<std::string> names;
        for (const auto& group : device.Groups())
            names.push_back(group->GetName());
        return names;
    }
};

TEST_F(DeviceMenuThreads, EachLineMakesAGroupOfItsTypeAndTheFirstGivesTheIdentification)
{
    StartRelay(MenuRelay());
    CDevice device;
    // The first flag asks for lazy reading and the second marks a reload; here the groups are read
    // in full into an empty device.
    ASSERT_EQ(device.ReadMenu(&port, false, false, &dlg), 1);
    ASSERT_EQ(GroupNames(device), (std::vector<std::string>{"Ident", "Prot", "Events", "Meas"}));
    const auto& groups = device.Groups();
    EXPECT_EQ(groups[0]->GetGroupType(), 34);
    // Prot has no type in the relay's description and so gets 0, a plain group.
    EXPECT_EQ(groups[1]->GetGroupType(), 0);
    EXPECT_EQ(groups[2]->GetGroupType(), 6);
    // The event-log class is not built yet: a plain group of its type, read in the class's pass.
    EXPECT_EQ(typeid(*groups[2]), typeid(CParamGroup));
    EXPECT_EQ(Names(*groups[2]), (std::vector<std::string>{"6", "Ev1"}));
    EXPECT_TRUE(LogHas("Group type 6 (CEventLogGroup) is not supported yet: read as a plain group"));
    EXPECT_EQ(device.GetDeviceName(), u"Feeder K12");
    EXPECT_EQ(device.GetDeviceType(), u"ZOLT 815");
    EXPECT_EQ(device.GetSerialNumber().GetText(), u"815-000042");
    EXPECT_EQ(CAccessState::Current().PasswordItem(), "pwd");
    EXPECT_EQ(Commands().front(), "g MenuRoot[1]");
    // A menu is accepted once two passes agree, so even an undisturbed one needs a second pass.
    EXPECT_TRUE(LogHas("MENU (2)"));
}

TEST_F(DeviceMenuThreads, TheIdentificationIsTakenAsSoonAsTheFirstGroupIsRead)
{
    // The second group cannot be read: the menu read fails after the identification.
    StartRelay(MenuRelay("", "W"));
    CDevice device;
    EXPECT_EQ(device.ReadMenu(&port, false, false, &dlg), 0);
    EXPECT_EQ(device.GetDeviceName(), u"Feeder K12");
    // The group that failed is not left in the device; the one read before it stays.
    EXPECT_EQ(GroupNames(device), (std::vector<std::string>{"Ident"}));
    EXPECT_TRUE(LogHas("###    S E R I A L   C O M M U N I C A T I O N   P R O B L E M"));
    EXPECT_TRUE(LogHas("##  Problems with = Prot"));
    const auto messages = host.Messages();
    // Must stop the test when there is no message, because back() on an empty vector is undefined.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Prot");
}

TEST_F(DeviceMenuThreads, LazyReadingLeavesLaterItemTablesForLater)
{
    StartRelay(MenuRelay());
    CDevice device;
    ASSERT_EQ(device.ReadMenu(&port, true, false, &dlg), 1);
    // The five are the three identification items, the marker "2" and "pwd". Prot has its item too
    // in spite of the lazy reading, but Meas, the last group, is still empty.
    EXPECT_EQ(device.GetGroup(0)->GetItemCount(), 5);
    EXPECT_EQ(device.GetGroup(1)->GetItemCount(), 1);
    EXPECT_EQ(device.GetGroup(3)->GetItemCount(), 0);
    // The empty group alone would not show that nothing was asked; the relay's record of commands
    // does.
    EXPECT_EQ(CountCommands("g Meas[1]"), 0);
    // The group is read when it is first needed.
    EXPECT_EQ(device.ReadGroupInfo(&port, 3, &dlg), 1);
    EXPECT_EQ(Names(*device.GetGroup(3)), (std::vector<std::string>{"Ia"}));
}

TEST_F(DeviceMenuThreads, FoldersAreReadWhereTheRelayHasThem)
{
    // The command is the first one sent: "[3]" asks for folders and "[1]" does not. Ident has no
    // folder in the JSON and is expected in folder 1, the others in the folders given there.
    // Without folders, by choice or by the relay, they are all 0.
    struct Case {
        const char* menu;
        bool folderView;
        const char* command;
        bool retried;
        std::vector<int32_t> folders;
    } const cases[] = {
        {"", true, "g MenuRoot[3]", false, {1, 2, 3, 3}},
        {"", false, "g MenuRoot[1]", false, {0, 0, 0, 0}},
        // A relay without folders answers "[3]" with names and titles: read again without them.
        {R"({"plain": "names", "folders": false})", true, "g MenuRoot[3]", true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        StartRelay(MenuRelay(c.menu));
        // Has to be set before the menu is read, since it decides the form of the first command.
        options.folderView = c.folderView;
        frame.folders.clear();
        dlg.ClearLog();
        CDevice device;
        ASSERT_EQ(device.ReadMenu(&port, false, false, &dlg), 1);
        EXPECT_EQ(Commands().front(), c.command);
        EXPECT_EQ(LogHas("Folder view not supported. Trying again."), c.retried);
        std::vector<int32_t> folders;
        for (const auto& group : device.Groups())
            folders.push_back(group->GetFolder());
        EXPECT_EQ(folders, c.folders);
        // Each read starts out taking the menu to carry folders; one found without them clears that.
        EXPECT_EQ(device.IsFolderView(), !c.retried);
        // The frame hears of folders once, and only when they were both asked for and found; a
        // relay that had to be asked again must not cause a call.
        EXPECT_EQ(frame.folders, c.folderView && !c.retried ? std::vector<int>{1} : std::vector<int>{});
        port.Close();
    }
}

TEST_F(DeviceMenuThreads, AReloadKeepsWhatStaysDropsWhatWentAndAddsWhatCame)
{
    StartRelay(MenuRelay());
    CDevice device;
    ASSERT_EQ(device.ReadMenu(&port, false, false, &dlg), 1);
    // Kept to compare the objects after the reload: a group that stays must be the same object,
    // not a new one of the same name.
    CParamGroup* ident = device.GetGroup(0);
    CParamGroup* events = device.GetGroup(2);
    CParamGroup* meas = device.GetGroup(3);
    // The relay's menu now lacks Prot between Ident and Events, and has a new plain group at its end.
    relay->WithDevice([](sim::CSimDevice& d) {
        // The group stays in the simulated relay and is only left out of its menu.
        sim::FindGroup(d, "Prot")->inMenu = false;
        sim::CSimGroup added;
        added.name = "Added";
        added.title = "Added group";
        added.entries = {"Ia"};
        added.info = {"Ia"};
        d.groups.push_back(added);
    });
    // The first reading has filled the log; what is found below must come from the reload.
    dlg.ClearLog();
    ASSERT_EQ(device.ReadMenu(&port, true, true, &dlg), 1);
    EXPECT_EQ(GroupNames(device), (std::vector<std::string>{"Ident", "Events", "Meas", "Added"}));
    EXPECT_EQ(device.GetGroup(0), ident);
    // With Prot gone, Events moves from index 1 + 1 to 1, so pointers outlast the reload but
    // indexes do not.
    EXPECT_EQ(device.GetGroup(1), events);
    EXPECT_EQ(device.GetGroup(2), meas);
    // The dropped group is logged by its title "Protection", not by its name "Prot".
    EXPECT_TRUE(LogHas("-Protection"));
    // Read lazily on a reload, the new group waits for the worker.
    EXPECT_TRUE(device.GetGroup(3)->IsNotYetRead());
    // The stored index must match the place again after one group was dropped and another
    // appended.
    for (int i = 0; i < device.GetGroupCount(); ++i)
        EXPECT_EQ(device.GetGroup(i)->GetIndex(), i);
}

TEST_F(DeviceMenuThreads, ATooOldSettingToolLogsInAgainOnAReload)
{
    StartRelay(MenuRelay());
    CDevice device;
    ASSERT_EQ(device.ReadMenu(&port, false, false, &dlg), 1);
    // Set relative to the answers already given, so that it is the next menu answer, the first of
    // the reload, that says the tool is too old.
    relay->WithDevice([](sim::CSimDevice& d) { d.menu.tooOld = d.menu.answers + 1; });
    // Cleared so that the count below takes in only a login made during the reload.
    relay->Transcript().Clear();
    ASSERT_EQ(device.ReadMenu(&port, true, true, &dlg), 1);
    EXPECT_TRUE(LogHas("Too old setting tool ???"));
    EXPECT_EQ(CountCommands("login"), 1);
    // The reload goes on after the login and ends with the same four groups.
    EXPECT_EQ(device.GetGroupCount(), 4);
}

TEST_F(DeviceMenuThreads, AMenuThatNeverAgreesEndsTheReadAfterItsPasses)
{
    // Far more differing answers than the program makes passes, so no two passes can agree.
    StartRelay(MenuRelay(R"({"differs": 1000000})"));
    CDevice device;
    EXPECT_EQ(device.ReadMenu(&port, false, false, &dlg), 0);
    EXPECT_EQ(CountCommands("g MenuRoot"), CDevice::kMaxMenuPasses);
    EXPECT_TRUE(LogHas("ERROR: THE MENU DIFFERS IN EVERY READ"));
    // Groups are made only from an agreed menu, so giving up leaves none behind.
    EXPECT_EQ(device.GetGroupCount(), 0);

    // One that differs twice is taken once two passes agree.
    StartRelay(MenuRelay(R"({"differs": 2})"));
    ASSERT_EQ(device.ReadMenu(&port, false, false, &dlg), 1);
    // Two passes that differ and two that agree make four.
    EXPECT_EQ(CountCommands("g MenuRoot"), 4);
    EXPECT_EQ(device.GetGroup(3)->GetDescription(), "Measurements");
}

TEST_F(DeviceMenuThreads, AMenuThatCannotBeUsedFailsTheRead)
{
    const std::string longTitle(200, 'x');
    std::vector<std::string> tooLong;
    // A line is 205 to 207 characters, for example "0 G0 " with 5 and the title with 200. The 150
    // lines come to 30940 characters even without line ends, just over the limit.
    for (int i = 0; i < 150; ++i)
        tooLong.push_back("0 G" + std::to_string(i) + " " + longTitle);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* logged;
    } const cases[] = {
        {"a numbered line without a name", {"34 Ident Identification", "0"}, "S E R I A L"},
        {"a group the relay cannot describe", {"34 Ident Identification", "0 Nowhere Missing group"},
         "##  Problems with = Nowhere"},
        {"30000 bytes or more", tooLong, "MENU (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The relay still has its usual groups; only the menu lines are replaced, so "Nowhere" is
        // a name it cannot describe.
        StartRelay(MenuRelay(), MenuLines(c.lines));
        dlg.ClearLog();
        CDevice device;
        EXPECT_EQ(device.ReadMenu(&port, false, false, &dlg), 0);
        EXPECT_TRUE(LogHas(c.logged));
        // One group may remain, because Ident can be read before the line after it fails.
        EXPECT_LE(device.GetGroupCount(), 1);
        port.Close();
    }
}

TEST_F(DeviceMenuThreads, ASilentRelayFailsTheMenu)
{
    StartRelay(MenuRelay());
    // Shortens the waiting, as the commands below get no answer and run into their timeouts.
    QuickTimeouts();
    // Silence is set for the first four commands and not just for one, so that asking again within
    // that number does not help either.
    for (int attempt = 1; attempt <= 4; ++attempt)
        relay->Faults().OnCommand(attempt, {.kind = sim::FaultKind::Silence});
    CDevice device;
    EXPECT_EQ(device.ReadMenu(&port, false, false, &dlg), 0);
    EXPECT_EQ(device.GetGroupCount(), 0);
}

} // namespace
