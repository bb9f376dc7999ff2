// The relay's identification from the first group (with what is missing), taking it again, the
// language, the firmware version check and the report of a relay the program cannot use.

#include "FreshAccessState.h"
#include "DeviceTestSupport.h"

namespace {

// A first group of text items by name and value; a number alone is a marker.
std::unique_ptr<CParamGroup> FirstGroup(const std::vector<std::pair<std::string, std::string>>& items)
{
    auto group = std::make_unique<CParamGroup>();
    group->SetName("Ident");
    // The items keep the order of the pairs, which matters because a marker such as "2" says what
    // the items after it are.
    for (const auto& [name, value] : items)
        group->AddTextItem(name, "", value, 0);
    return group;
}

// A complete first group. The name after marker "2", here "pwd", is taken as the password item,
// whatever its value; the main location, sub-location and custom name follow marker "3".
const std::vector<std::pair<std::string, std::string>> kFullIdentity = {
    {"DeviceName", "Bay E07"}, {"DeviceType", "ZOLT 8XS"}, {"SerNo", "8XS-31337"}, {"2", ""},
    {"pwd", "****"},          {"3", ""},                  {"MainLoc", "Sähköasema"}, {"SubLoc", "Kenttä E07"},
    {"CustomName", "Öljysatama"}};

class DeviceIdentity : public ::testing::Test {
protected:
    // Declared before the host, so it is set up first and torn down last. The password item that
    // the tests check lives in CAccessState::Current(), outside the device.
    FreshAccessState freshState;

    void SetUp() override
    {
        IHost::SetCurrent(&host);
    }
    // Both pointers are cleared, although SetUp sets only the host: one test also installs a frame
    // that is a local of its body, and the next test must not find that pointer.
    void TearDown() override
    {
        IHost::SetCurrent(nullptr);
        shell::IFrameServices::SetCurrent(nullptr);
    }
    // The texts keep the order in which they were reported, so comparing the whole vector checks
    // their order and number as well as their wording.
    static std::vector<std::string> MessageTexts(const FakeHost& from)
    {
        std::vector<std::string> texts;
        for (const auto& message : from.Messages())
            texts.push_back(message.text);
        return texts;
    }

    FakeHost host;
};

TEST_F(DeviceIdentity, TheFirstGroupNamesTheRelayAndWhereItStands)
{
    CDevice device;
    device.AddGroup(FirstGroup(kFullIdentity));
    EXPECT_FALSE(device.ReadIdentification(nullptr, nullptr)); // no port to hand the identity to
    EXPECT_EQ(device.GetDeviceName(), u"Bay E07");
    EXPECT_EQ(device.GetDeviceType(), u"ZOLT 8XS");
    EXPECT_EQ(device.GetSerialNumber().GetText(), u"8XS-31337");
    // The item's name is kept here, not its value "****".
    EXPECT_EQ(CAccessState::Current().PasswordItem(), "pwd");
    EXPECT_EQ(device.GetMainLocation().GetText(), u"Sähköasema");
    EXPECT_EQ(device.GetSubLocation().GetText(), u"Kenttä E07");
    EXPECT_EQ(device.GetCustomName().GetText(), u"Öljysatama");
    // The three Item getters give the names of the items that hold the locations, whereas the
    // getters above give the values: "MainLoc" against "Sähköasema".
    EXPECT_EQ(device.GetMainLocationItem().GetText(), u"MainLoc");
    EXPECT_EQ(device.GetSubLocationItem().GetText(), u"SubLoc");
    EXPECT_EQ(device.GetCustomNameItem().GetText(), u"CustomName");
    // With nothing missing, no message may be shown; the next test has the cases that do report
    // something.
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(DeviceIdentity, WhatIsMissingBecomesErrAndIsSaid)
{
    // The messages are the full list in order, so an unexpected extra one fails the case too.
    // Without marker "2" the password item falls back to "pwd"; with it the following name is
    // taken, as "Pass" in the third case. An empty name is replaced by a fixed text for the
    // differential relay, and a name with a leading blank becomes "_", both with "Device name
    // error!", while a name item that is not there gives "ERR" and "Device name missing!".
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> items;
        std::u16string name, type, serial, mainLocation;
        std::string passwordItem;
        std::vector<std::string> messages;
    } const cases[] = {
        {"no password marker", {{"DeviceName", "Bay"}, {"DeviceType", "ZOLT 8XS"}, {"SerNo", "1"}},
         u"Bay", u"ZOLT 8XS", u"1", u"ERR", "pwd", {"ZC_PASSWORD code missing!"}},
        {"an empty first group", {}, u"ERR", u"ERR", u"ERR", u"ERR", "pwd",
         {"ZC_PASSWORD code missing!", "Device name missing!"}},
        {"an empty name of the differential relay", {{"DeviceName", ""}, {"DeviceType", "ZOLT 748"}, {"SerNo", "7"},
                                                       {"2", ""}, {"Pass", ""}},
         u"DIFFERENTIAL PROTECTION RELAY", u"ZOLT 748", u"7", u"ERR", "Pass", {"Device name error!"}},
        {"a name beginning with a blank", {{"DeviceName", " Bay"}, {"DeviceType", "ZOLT 815"}, {"SerNo", "7"},
                                            {"2", ""}, {"pwd", ""}},
         u"_", u"ZOLT 815", u"7", u"ERR", "pwd", {"Device name error!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A host of its own for this case, so that messages of earlier cases do not add to the
        // list compared below.
        FakeHost caseHost;
        IHost::SetCurrent(&caseHost);
        CDevice device;
        device.AddGroup(FirstGroup(c.items));
        device.ReadIdentification(nullptr, nullptr);
        EXPECT_EQ(device.GetDeviceName(), c.name);
        EXPECT_EQ(device.GetDeviceType(), c.type);
        EXPECT_EQ(device.GetSerialNumber().GetText(), c.serial);
        EXPECT_EQ(device.GetMainLocation().GetText(), c.mainLocation);
        // The same expected text serves for the value and for the item's name, because no case has
        // a location and both then read "ERR".
        EXPECT_EQ(device.GetMainLocationItem().GetText(), c.mainLocation);
        // The access state is not reset between the cases: the change from "Pass" in the third to
        // "pwd" in the fourth shows that the reading sets it anew.
        EXPECT_EQ(CAccessState::Current().PasswordItem(), c.passwordItem);
        EXPECT_EQ(MessageTexts(caseHost), c.messages);
        // caseHost ends with this pass of the loop, so the fixture's host is put back while the
        // pointer is still good.
        IHost::SetCurrent(&host);
    }
}

TEST_F(DeviceIdentity, TakenAgainItUntitlesTheDocumentOnlyWhenItChanged)
{
    RecordingFrame frame;
    shell::IFrameServices::SetCurrent(&frame);
    CDevice device;
    // The device owns the group; the returned pointer is kept to change a value in it later.
    CParamGroup* first = device.AddGroup(FirstGroup(kFullIdentity));
    device.ReadIdentification(nullptr, nullptr);
    device.UpdateIdentification();
    // Neither the first reading nor a second one with the same values may untitle the document.
    EXPECT_EQ(frame.untitled, 0);
    // One changed location is enough: "Kenttä E07" becomes "Kenttä E08", and the next update
    // raises the count from 0 to 1.
    first->FindParam("SubLoc")->SetValueUtf8(0, "Kenttä E08");
    device.UpdateIdentification();
    EXPECT_EQ(frame.untitled, 1);
    EXPECT_EQ(device.GetSubLocation().GetText(), u"Kenttä E08");
}

class DeviceIdentityThreads : public DeviceTest {
protected:
    // A relay with these items and no groups.
    void StartWithItems(const std::string& items)
    {
        // The text is spliced into a JSON array, so it must be whole objects separated by commas,
        // with no comma at the end.
        StartRelay(R"({"identity": ["ZOLT 815"], "items": [)" + items + "]}");
    }
};

TEST_F(DeviceIdentityThreads, TheLanguageComesFromLanguageOrTheDisplaysLanguage)
{
    const std::string language = R"({"name": "Language", "access": "R", "range": "ENUM English Suomi 2nd", "values": ["%s"]})";
    const std::string display = R"({"name": "ExtLan", "access": "R", "range": "ENUM English Suomi", "values": ["%s"]})";
    // The template is taken by value, so it stays usable for the next case. The return type is
    // deduced as std::string, so the caller gets a copy and not a reference to the parameter. A
    // template without "%s" would make replace throw.
    const auto with = [](std::string item, const char* value) { return item.replace(item.find("%s"), 2, value); };
    // When both items exist, the display's decides: "English" with "Suomi" on the display gives
    // Finnish, and the reverse gives the other language. The second choice counts as Finnish also
    // when it is called "2nd". With "ExtLan" alone the language is still found, but the missing
    // "Language" is logged as an error.
    struct Case {
        std::string items;
        int32_t language;
        bool error;
    } const cases[] = {
        {with(language, "Suomi"), CDevice::kLanguageFinnish, false},
        {with(language, "2nd"), CDevice::kLanguageFinnish, false},
        {with(language, "English"), CDevice::kLanguageOther, false},
        {with(language, "English") + "," + with(display, "Suomi"), CDevice::kLanguageFinnish, false},
        {with(language, "Suomi") + "," + with(display, "English"), CDevice::kLanguageOther, false},
        {R"({"name": "Other", "values": ["1"]})", CDevice::kLanguageUnknown, true},
        {with(display, "Suomi"), CDevice::kLanguageFinnish, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        StartWithItems(c.items);
        // LogHas searches the whole log, so an error left by an earlier case would pass for one of
        // this case.
        dlg.ClearLog();
        CDevice device;
        EXPECT_EQ(device.ReadLanguage(&port, &dlg), c.language);
        EXPECT_EQ(device.GetLanguage(), c.language);
        EXPECT_EQ(LogHas("Language error!"), c.error);
        port.Close();
    }
}

TEST_F(DeviceIdentityThreads, TheFirmwareVersionOfTheModelAgainstTheRelays)
{
    // The results, as model against relay: with equal major numbers 1 when the model's minor is
    // the same or lower (2.1 against 2.3) and 0 when it is higher (2.3 against 2.1); 3 when the
    // model's major is lower (1.9 against 2.0), 2 when it is higher (3.0 against 2.9). A leading
    // "V" does not count, and a version that is not a number on either side gives 0.
    struct Case {
        const char* model;
        const char* device;
        int result;
    } const cases[] = {
        {"V2.3", "2.1", 0}, {"2.1", "2.3", 1}, {"V2.3", "V2.3", 1}, {"1.9", "2.0", 3},
        {"3.0", "2.9", 2},  {"2.x", "2.0", 0}, {"2.0", "new", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " / " + c.device);
        // The relay answers with its own version, while the model's stands in the group added
        // below; the check compares the two.
        StartWithItems(std::string(R"({"name": "PrgVersion", "access": "R", "range": "STRING", "values": [")") +
                       c.device + "\"]}");
        CDevice device;
        CParamGroup* group = device.AddGroup(Group("Ident"));
        group->AddTextItem("PrgVersion", "", c.model, 0);
        EXPECT_EQ(device.CheckPrgVersion(&port, &dlg), c.result);
        port.Close();
    }
}

TEST_F(DeviceIdentityThreads, ARelayTheProgramCannotUseIsReportedInFull)
{
    StartWithItems(R"({"name": "DeviceType", "access": "R", "range": "STRING", "values": ["ZOLT 815 with a long type"]})");
    CDevice device;
    device.LogCommProblem(&port, &dlg, "  Prot\r\n");
    const std::string hashes(60, '#');
    const std::vector<std::string> expected = {
        hashes,
        hashes,
        "####",
        "###    S E R I A L   C O M M U N I C A T I O N   P R O B L E M",
        "##",
        "##  - The device is incompatible with ZOLTCFG!",
        "##  - Please save this log to a file and send it to the manufacturer.",
        "##",
        "##  Zoltcfg = " + std::string(ProgramContext::kVersionText),
        // The type cut to 16 characters; a version the relay does not have is "?".
        "##  Device = ZOLT 815 with a , ?",
        "##  Problems with = Prot",
    };
    const std::vector<std::string> log = Log();
    // Must stop the test when the log is too short, since the iterator arithmetic below would
    // otherwise reach before its beginning.
    ASSERT_GE(log.size(), expected.size()) << ::testing::PrintToString(log);
    // Only the end of the log is compared, because lines of the commands sent before may precede
    // the report. "ZOLT 815 with a " is exactly 16 characters with its last blank, hence the blank
    // before the comma.
    EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<std::ptrdiff_t>(expected.size()), log.end()), expected);
    EXPECT_TRUE(port.HasFailed());
    ASSERT_FALSE(host.Messages().empty());
    // The message shows the problem text as it was passed, with blanks and line end, whereas the
    // log line has it trimmed to "Prot".
    EXPECT_EQ(host.Messages().back().text, "  Prot\r\n");

    // In Finnish, and without a problem text.
    dlg.SetLanguage(1);
    // Cleared so that the lines found below can come only from the second report. The port has
    // already failed by then, and the report is written all the same.
    dlg.ClearLog();
    device.LogCommProblem(&port, &dlg, "");
    EXPECT_TRUE(LogHas("###    S A R J A L I I K E N N E   O N G E L M A"));
    EXPECT_TRUE(LogHas("##  - Laite ei ole yhteensopiva ZOLTCFG:n kanssa!"));
    // An empty problem text leaves out the line that names the problem.
    EXPECT_FALSE(LogHas("Ongelmakohta"));
}

} // namespace
