// Item and device commands of the port: against the relay simulator on a pseudo-terminal, and the
// describe parser on replies given as text.

#include "FreshAccessState.h"
#include "PortTestSupport.h"

#include "comm/AccessState.h"

#include "RelayOnLine.h"

#include <QFile>

namespace {

using sim::FaultKind;

// The number in a choice is its index, so an item with the value choice59 must give 59. Sixty
// choices make a range too long for one line of the describe reply.
std::string EnumOfChoices(int count)
{
    std::string range = "ENUM";
    for (int i = 0; i < count; ++i)
        range += " choice" + std::to_string(i);
    return range;
}

// Gives the simulator's device as JSON. `extra` goes in between the top-level members and has to
// end with its own comma, as in `"multiSet": false,`; `identity` is pasted in unescaped, so it may
// hold no quote or backslash. The number after a password is the index of its level in
// AccessLevel's range: 1 is OPERATOR, 2 CONFIGURATOR.
std::string Relay(const std::string& identity, const std::string& extra = {})
{
    return R"({"identity": [")" + identity + R"(", "Firmware V6.2.1"], "prompt": "plain",
      "passwords": {"8531": 0, "1111": 1, "2222": 2, "70826": 3}, "restartMs": 3000, )" +
           extra + R"(
      "items": [{"name": "Note", "access": "R W", "range": "STRING", "length": 200, "values": ["x"]},
                {"name": "Mode", "description": "Operating mode", "access": "R OpW", "range": "ENUM Off On Test", "values": ["On"]},
                {"name": "Iset", "description": "Pick-up", "unit": "xIn", "label": "I>", "access": "R OpW",
                 "range": "RANGE 0.05 40.00", "values": ["1.20", "4.00", "10.00"]},
                {"name": "Tdelay", "access": "R OpW", "range": "RANGE 0 300", "values": ["5"]},
                {"name": "Table", "access": "R W", "range": "RANGE 0 99", "values": ["0", "0", "0", "0", "0", "0"]},
                {"name": "Wide", "access": "R W", "range": ")" + EnumOfChoices(60) + R"(", "values": ["choice59"]},
                {"name": "AccessLevel", "access": "R", "range": "ENUM USER OPERATOR CONFIGURATOR CALIBRATION", "values": ["USER"]},
                {"name": "AllowReset", "access": "R CoW", "range": "ENUM No Yes", "values": ["Yes"]},
                {"name": "WriteLock", "access": "R", "range": "ENUM a b c d Locked", "values": ["Locked"]},
                {"name": "DeviceType", "access": "R", "range": "STRING", "length": 20, "values": ["ZOLT 812"]},
                {"name": "SerNo", "access": "R", "range": "STRING", "length": 16, "values": ["812-4711"]},
                {"name": "PrgVersion", "access": "R", "range": "STRING", "length": 16, "values": ["V6.2.1"]},
                {"name": "LCDButtons", "access": "R W", "range": "RANGE 0 1", "values": ["1", "1"]}]})";
}

// Runs a relay simulator on the far end of the port for tests that need whole commands answered.
// Connect starts the relay before it opens the port, and a test then compares what the port
// returned with the relay's values and with the transcript of the commands that reached it.
class ComPortItemThreads : public PortTest {
protected:
    FreshAccessState freshState;

    // `commands` changes the relay's commands before it serves; a test that changes an answer on
    // the way does so through state of its own that the handler reads.
    void Connect(const std::string& identity = "ZOLT 812 Feeder protection relay", const std::string& extra = {},
                 const std::function<void(sim::CCommandTable&)>& commands = {})
    {
        relay = StartRelayOnCom(QByteArray::fromStdString(Relay(identity, extra)), kRelayComNumber,
                                WithCommands(commands));
        ASSERT_NE(relay, nullptr);
        SetTimeouts(8000, kRelaySilenceMs, 5000);
        ASSERT_TRUE(port.Open(u"COM7", 38400));
    }

    std::vector<std::string> Commands() const { return relay->Transcript().Commands(); }
    // Needs a command in the transcript: back() of an empty list is undefined.
    std::string LastCommand() const { return relay->Transcript().Commands().back(); }

    platform::ScopedClockSpeed fast{10};
    std::atomic<int> variant{0};  // which answer a test's own handler gives; outlives the relay
    std::unique_ptr<sim::CSimulator> relay;
    CProgressLogDlg dlg;
};

TEST_F(ComPortItemThreads, ItemsAreReadAndWritten)
{
    Connect();
    std::string value;
    EXPECT_EQ(port.GetItem("Mode", value, 96, nullptr), 1);
    EXPECT_EQ(value, "On");
    EXPECT_EQ(port.GetItem("Nothing", value, 96, nullptr), 0);

    // An empty value goes out as a quoted blank, a value with a blank between quotes.
    EXPECT_EQ(port.SetItem("Note", "", nullptr), 1);
    EXPECT_EQ(LastCommand(), "s Note=\" \"");
    EXPECT_EQ(port.SetItem("Note", "two words", nullptr), 1);
    EXPECT_EQ(LastCommand(), "s Note=\"two words\"");
    EXPECT_EQ(relay->Value("Note"), "two words");
    EXPECT_EQ(port.SetItemW("Note", u"\u00e4iti", nullptr), 1);
    EXPECT_EQ(relay->Value("Note"), "\xc3\xa4iti");

    // Refused before anything is sent.
    const int sent = relay->Transcript().CommandCount();
    // The four calls break a limit each: a value size of 5, an item name of 124 characters, a
    // value of 246 and a UTF-16 value of 96. The command count taken before them shows that the
    // port turned them down by itself.
    EXPECT_EQ(port.GetItem("Mode", value, 5, nullptr), 0);
    EXPECT_EQ(port.GetItem(std::string(124, 'n'), value, 96, nullptr), 0);
    EXPECT_EQ(port.SetItem("Note", std::string(246, 'v'), nullptr), 0);
    EXPECT_EQ(port.SetItemW("Note", std::u16string(96, u'v'), nullptr), 0);
    EXPECT_EQ(relay->Transcript().CommandCount(), sent);

    // A value the device will not take fails after one more try.
    EXPECT_EQ(port.SetItem("SerNo", "1", nullptr), 0);
    EXPECT_EQ(relay->Transcript().CommandCount(), sent + 2);
}

TEST_F(ComPortItemThreads, WriteWithReadBack)
{
    Connect();
    struct Case {
        const char* item;
        const char* value;
        int result;
        std::vector<std::string> commands;
    };
    // Result 1 means that the first read already found the value and nothing was written, 2 that
    // it was written, 0 that it failed. Tdelay starts at 5, so 7 takes a read, a write and a
    // read-back; an item that cannot be read is not written.
    const Case cases[] = {
        {"Mode", "On", 1, {"g Mode"}},
        {"Mode", "Test", 2, {"g Mode", "s Mode=Test", "g Mode"}},
        // Number formats may differ: no read-back after a value with a decimal point.
        {"Iset[1]", "4.5", 2, {"g Iset[1]", "s Iset[1]=4.5"}},
        {"Tdelay", "7", 2, {"g Tdelay", "s Tdelay=7", "g Tdelay"}},
        {"Nothing", "1", 0, {"g Nothing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        relay->Transcript().Clear();
        port.ResetErrorFlags();
        EXPECT_EQ(port.SetItemVerified(c.item, c.value, nullptr), c.result);
        EXPECT_EQ(Commands(), c.commands);
    }
    EXPECT_EQ(relay->Value("Iset", 1), "4.5");
}

TEST_F(ComPortItemThreads, AValueTheDeviceKeepsChangingIsWrittenFourTimes)
{
    // The relay takes the write but keeps the old text.
    Connect("ZOLT 812", {}, [](sim::CCommandTable& commands) { commands.Add("s", [](sim::CCommandContext&) {}); });
    // The value stays 5, so a read-back differs from 7 and the write is repeated. After the fourth
    // write there is no further read and the result is still 2: it tells that the value was sent,
    // not that the device holds it.
    EXPECT_EQ(port.SetItemVerified("Tdelay", "7", nullptr), 2);
    const auto commands = Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "s Tdelay=7"), 4);
    EXPECT_EQ(commands.back(), "s Tdelay=7");
}

TEST_F(ComPortItemThreads, SeveralElementsInOneLine)
{
    // The relay's own count, or the one the test makes it say.
    Connect("ZOLT 812", {}, [this](sim::CCommandTable& commands) {
        // A copy of the relay's own handler, taken before Add replaces the entry under the same
        // name; the new handler falls back on it.
        const sim::CommandHandler own = *commands.Find("sm");
        commands.Add("sm", [own, this](sim::CCommandContext& command) {
            if (variant.load() == 0)
                own(command);
            else
                command.AddLine(std::to_string(variant.load()));
        });
    });
    // The probe is a real write: it sets the relay's LCDButtons[0] to 0. What it finds decides
    // whether SetMultiple sends anything.
    EXPECT_TRUE(port.DetectSetMultiple());
    EXPECT_EQ(LastCommand(), "sm LCDButtons[0]=0");
    EXPECT_EQ(port.SetMultiple("Table", 1, {"1", "2", "3"}, nullptr), 3);
    EXPECT_EQ(LastCommand(), "sm Table[1]=1;2;3");
    EXPECT_EQ(relay->Value("Table", 3), "3");

    // The line holds at most 85 characters; the ";" before a value is not counted.
    const std::string ten(10, '1');
    const std::vector<std::string> values(8, ten);
    variant.store(6);
    // Six of the eight values fit. The start "sm Note[0]=" has 11 characters; with six values and
    // five separators the line has 76, and a seventh value would make 86, above 85. The result
    // tells the caller how many went out, so that the rest can follow. The handler is set to
    // confirm 6 because Note has a single element.
    EXPECT_EQ(port.SetMultiple("Note", 0, values, nullptr), 6);
    const std::string line = LastCommand();
    EXPECT_EQ(line, "sm Note[0]=" + ten + ";" + ten + ";" + ten + ";" + ten + ";" + ten + ";" + ten);
    EXPECT_EQ(line.size(), 11u + 6 * 10 + 5);

    // A count that does not match fails; one value needs no count.
    variant.store(2);
    EXPECT_EQ(port.SetMultiple("Table", 0, {"1", "2", "3"}, nullptr), 0);
    EXPECT_EQ(port.SetMultiple("Table", 0, {"1"}, nullptr), 1);
    EXPECT_EQ(port.SetMultiple("Table", 0, {}, nullptr), 0);
    EXPECT_EQ(port.SetMultiple("", 0, {"1"}, nullptr), 0);
}

TEST_F(ComPortItemThreads, ADeviceWithoutMultiSetIsRememberedWithoutAFailure)
{
    Connect("ZOLT 812", R"("multiSet": false,)");
    // The refused probe is an expected answer, so it must leave the port responding and its flags
    // clear; otherwise finding out about support would look like a broken connection.
    EXPECT_FALSE(port.DetectSetMultiple());
    EXPECT_FALSE(port.IsMultiSetSupported());
    EXPECT_TRUE(port.IsResponding());
    EXPECT_FALSE(port.HasError());
    EXPECT_FALSE(port.HasFailed());
    const int sent = relay->Transcript().CommandCount();
    EXPECT_EQ(port.SetMultiple("Table", 0, {"1", "2"}, nullptr), 0);
    EXPECT_EQ(relay->Transcript().CommandCount(), sent);
}

TEST_F(ComPortItemThreads, DescriptionsAndEnumChoicesComeFromTheDevice)
{
    Connect();
    ItemDescription record;
    ASSERT_TRUE(port.ReadItemDescription("Iset", record, nullptr));
    EXPECT_EQ(record.description, "Pick-up");
    EXPECT_EQ(record.unit, "xIn");
    EXPECT_EQ(record.label, "I>");
    EXPECT_EQ(record.access, "R OpW");
    // readOnly is true for "R OpW", which does not mean that writes fail: Mode and Iset have this
    // access text, and WriteWithReadBack writes them both.
    EXPECT_TRUE(record.readOnly);
    EXPECT_EQ(record.length, 3);
    EXPECT_EQ(record.range, "RANGE 0.05 40.00");
    EXPECT_EQ(record.value, u"1.20\r\n4.00\r\n10.00");

    // A long format text comes on numbered RANGE lines and is joined again.
    ASSERT_TRUE(port.ReadItemDescription("Wide", record, nullptr));
    EXPECT_EQ(record.range, EnumOfChoices(60));
    // The relay records what it sent just after sending it.
    EXPECT_TRUE(relay->Transcript().WaitForSent("RANGE1:", 2000));

    // The index is the place of the current value among the choices after ENUM, counted from 0:
    // "On" in "Off On Test" gives 1. A RANGE item and a missing item both give -1.
    EXPECT_EQ(port.GetEnumIndex("Mode", nullptr), 1);
    EXPECT_EQ(port.GetEnumIndex("Wide", nullptr), 59);
    EXPECT_EQ(port.GetEnumIndex("Iset", nullptr), -1);
    EXPECT_EQ(port.GetEnumIndex("Nothing", nullptr), -1);
    EXPECT_EQ(port.IsResetAllowed(nullptr), 1);
    relay->SetValue("AllowReset", 0, "No");
    EXPECT_EQ(port.IsResetAllowed(nullptr), 0);
    relay->SetValue("AllowReset", 0, "Maybe");
    EXPECT_EQ(port.IsResetAllowed(nullptr), -1);
    // Locked stands fifth in "a b c d Locked", which is index 4. Mode is at 1, and an empty name
    // gives false.
    EXPECT_TRUE(port.EnumIndexIs4("WriteLock", nullptr));
    EXPECT_FALSE(port.EnumIndexIs4("Mode", nullptr));
    EXPECT_FALSE(port.EnumIndexIs4("", nullptr));
}

// IdentifyFamily gives 1 for a name it knows, 2 for a device that answers with an unknown one,
// leaving the code empty, and 0 when no answer comes. DetectLegacyCharset is expected to be true
// for the unknown device alone.
TEST_F(ComPortItemThreads, TheModelNameGivesTheFamily)
{
    struct Case {
        const char* identity;
        int result;
        const char* code;
    };
    const Case cases[] = {
        {"QN471 relay", 1, "K9"},   {"ZOLT K9", 1, "K9"},       {"TQ K9 unit", 1, "K9"},
        {"QN418", 1, "14"},         {"ZOLT 14 motor", 1, "14"}, {"ZEB 8HMk", 1, "ZEB"},
        {"ZOLT 812 feeder", 1, "812"}, {"ZOLT 8XX", 1, "8XX"},  {"KALDORA T7U", 1, "T7U"},
        {"KALDORA T7X", 1, "T7X"},
        // The first name of the table wins, wherever it stands.
        {"ZOLT 812 replaces QN418", 1, "14"},
        {"Some other relay", 2, ""},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        relay->WithDevice([&](sim::CSimDevice& d) { d.identity = {c.identity}; });
        std::string code;
        EXPECT_EQ(port.IdentifyFamily(nullptr, &code), c.result);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(port.DetectLegacyCharset(nullptr), c.result == 2);
    }
    // Commands are counted from 1 here, so the count so far plus one names the next command.
    relay->Faults().OnCommand(relay->Transcript().CommandCount() + 1, {.kind = FaultKind::Silence}, 10);
    EXPECT_EQ(port.IdentifyFamily(nullptr), 0);
}

TEST_F(ComPortItemThreads, LoginAnswersTheDevicesQuestions)
{
    Connect();
    dlg.Create();
    EXPECT_TRUE(port.Login(std::string("2222"), &dlg));
    // "v" goes first, "login" starts the questions, and then the port answers User:, Password: and
    // Application: with one line each. The relay records these answers as commands too, which is
    // why they stand in the list.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"v", "login", "Zolt", "2222", "Zoltcfg 2.2.213"}));
    // The relay logs its last answer once written, which may be after the client has read it.
    EXPECT_TRUE(relay->Transcript().WaitForSent("Zoltcfg 2.2.213\r\nOK", 2000));
    const std::string sent = relay->Transcript().Sent();
    for (const char* question : {"login\r\nUser:", "Zolt\r\nPassword:", "2222\r\nApplication:", "Zoltcfg 2.2.213\r\nOK"})
        EXPECT_NE(sent.find(question), std::string::npos) << question;
    EXPECT_EQ(relay->Value("AccessLevel"), "CONFIGURATOR");
    // A successful login stores the password in the shared access state, from which
    // EnsureAccessLevel and KeepAlive take the one they send.
    EXPECT_EQ(CAccessState::Current().Password(), "2222");
    CAccessState::Current().SetLevel(kAccessConfigurator);
    // The levels must be equal: the device is at CONFIGURATOR, and a program at operator level is
    // a mismatch as well, although its level is the lower one.
    EXPECT_TRUE(port.CheckAccessLevel());
    CAccessState::Current().SetLevel(kAccessOperator);
    EXPECT_FALSE(port.CheckAccessLevel());
}

TEST_F(ComPortItemThreads, OnlyTheDevicesOwnSuccessIsALogin)
{
    // Own is 0, the value `variant` starts with, so the first login below meets the relay's own
    // handler.
    enum Variant { Own, AsksAgain, AsksOther, Refuses };
    Connect("ZOLT 812", {}, [this](sim::CCommandTable& commands) {
        const sim::CommandHandler own = *commands.Find("login");
        commands.Add("login", [own, this](sim::CCommandContext& command) {
            switch (variant.load()) {
            case AsksAgain:
                command.EndWith("User:");
                command.ContinueWith([](sim::CCommandContext& again) { again.EndWith("User:"); });
                break;
            case AsksOther:
                command.EndWith("Welcome:");
                break;
            case Refuses:
                command.AddError("Unknown command");
                break;
            default:
                own(command);
            }
        });
    });
    // A password the device does not know.
    EXPECT_FALSE(port.Login(std::string("9999"), nullptr));
    EXPECT_EQ(relay->Value("AccessLevel"), "USER");

    // A device that asks again, or asks something else, has not logged the program in.
    port.ResetErrorFlags();
    variant.store(AsksAgain);
    EXPECT_FALSE(port.Login(std::string("1111"), nullptr));
    // The flags are reset before each further try, so that a false result comes from the answer
    // under test and not from the failure before it.
    port.ResetErrorFlags();
    variant.store(AsksOther);
    EXPECT_FALSE(port.Login(std::nullopt, nullptr));
    port.ResetErrorFlags();
    variant.store(Refuses);
    EXPECT_FALSE(port.Login(std::nullopt, nullptr));
}

TEST_F(ComPortItemThreads, OldFirmwareHasNoLogin)
{
    Connect("Some other relay");
    relay->SetValue("PrgVersion", 0, "V5.12");
    EXPECT_TRUE(port.Login(std::nullopt, nullptr));
    // An unknown family makes Login ask for the firmware version after "v"; for V5.12 it then
    // reports success without sending "login" or needing a password. The known family in
    // LoginAnswersTheDevicesQuestions goes from "v" to "login" directly.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"v", "g PrgVersion"}));
}

TEST_F(ComPortItemThreads, TheDeviceIsBroughtToTheProgramsLevel)
{
    Connect();
    CAccessState::Current().SetLevel(kAccessUser);
    relay->Transcript().Clear();
    EXPECT_TRUE(port.EnsureAccessLevel(nullptr));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"? AccessLevel"}));

    CAccessState::Current().SetLevel(kAccessOperator);
    CAccessState::Current().SetPassword("1111");
    EXPECT_TRUE(port.EnsureAccessLevel(nullptr));
    EXPECT_EQ(relay->Value("AccessLevel"), "OPERATOR");
    const auto commands = Commands();
    // Index 0 is the question from the first call, still in the transcript. At operator level the
    // port asks, finds USER, sends the stored password and follows it with "v".
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.begin() + 4),
              (std::vector<std::string>{"? AccessLevel", "s pwd=1111", "v"}));

    // The default device password comes from the settings.
    profile->WriteString("Settings", "DefaultDevicePassword", "4242");
    CAccessState::Current().SetPassword("");
    EXPECT_EQ(port.SendPassword(), 1);
    EXPECT_EQ(LastCommand(), "s pwd=4242");
    CAccessState::Current().SetPasswordItem("Password");
    relay->WithDevice([](sim::CSimDevice& d) { d.passwordItems.push_back("Password"); });
    EXPECT_EQ(port.SendDefaultPassword(), 1);
    EXPECT_EQ(LastCommand(), "s Password=4242");
    profile->WriteString("Settings", "CalibrationPassword", "97531");
    EXPECT_EQ(port.SendCalibrationPassword(nullptr), 1);
    // The calibration password goes to "pwd" even while the password item is set to another name.
    EXPECT_EQ(LastCommand(), "s pwd=97531");

    // A device that does not answer the password.
    CAccessState::Current().SetLevel(kAccessConfigurator);
    relay->Faults().OnCommand(relay->Transcript().CommandCount() + 1, {.kind = FaultKind::Silence}, 10);
    EXPECT_FALSE(port.EnsureAccessLevel(nullptr));
}

TEST_F(ComPortItemThreads, IdentityCheckStopsUnlessTheUserAcceptsTheOtherDevice)
{
    Connect();
    struct Case {
        const char* name;
        const char16_t* type;
        const char16_t* serial;
        std::vector<int> answers;
        int result;
        int code;  // of the question, 0 for none
        bool stopped;
    };
    // The codes tell the two questions apart: 12 for another type, 11 for another serial number.
    // Closing the question counts as No, so nothing but a clear Yes lets the work go on.
    const Case cases[] = {
        {"same device", u"ZOLT 812", u"812-4711", {}, 1, 0, false},
        {"other type, Yes", u"ZOLT 14", u"812-4711", {kResultYes}, 1, 12, false},
        {"other type, No", u"ZOLT 14", u"812-4711", {kResultNo}, 0, 12, true},
        {"other type, closed", u"ZOLT 14", u"812-4711", {kResultCancel}, 0, 12, true},
        {"other serial, Yes", u"ZOLT 812", u"812-0001", {kResultYes}, 1, 11, false},
        {"other serial, closed", u"ZOLT 812", u"812-0001", {kResultCancel}, 0, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFakeHost scripted;
        for (int answer : c.answers)
            scripted.Answer({answer});
        port.ResetErrorFlags();
        // The port remembers an accepted device; without clearing, the next case could get its
        // result from memory.
        port.ClearDeviceIdentity();
        port.SetDocumentIdentity(c.type, c.serial, "DeviceType", "SerNo");
        EXPECT_EQ(port.CheckDeviceIdentity(nullptr), c.result);
        const auto questions = scripted.Questions();
        ASSERT_EQ(questions.size(), c.code == 0 ? 0u : 1u);
        // The mismatch flag records that a difference was found and stays set after a Yes; a stop
        // shows as an error together with a port that no longer responds.
        EXPECT_EQ(port.IsIdentityMismatch(), c.code != 0);
        EXPECT_EQ(port.HasError() && !port.IsResponding(), c.stopped);
        if (c.code == 12) {
            EXPECT_EQ(questions[0].args, (std::vector<MessageArg>{std::u16string(c.type), u"ZOLT 812"}));
        }
        if (c.code == 11) {
            EXPECT_EQ(questions[0].args,
                      (std::vector<MessageArg>{u"ZOLT 812", std::u16string(c.serial), u"ZOLT 812", u"812-4711"}));
        }
        if (c.code != 0) {
            EXPECT_EQ(questions[0].code, c.code);
            // An accepted device is not asked about again.
            const int sent = relay->Transcript().CommandCount();
            EXPECT_EQ(port.CheckDeviceIdentity(nullptr), c.result);
            // In this table a question with result 0 also stops the port, so the count is
            // unchanged in both outcomes: the accepted device is remembered, and the stopped port
            // sends nothing.
            EXPECT_EQ(relay->Transcript().CommandCount(), c.result == 1 ? sent : sent + (c.stopped ? 0 : 1));
        }
    }
    // Without the document's type the serial number alone is compared; an unreadable item stops.
    ScopedFakeHost silent;
    port.ResetErrorFlags();
    port.ClearDeviceIdentity();
    port.SetDocumentIdentity(u"", u"812-4711", "DeviceType", "SerNo");
    EXPECT_EQ(port.CheckDeviceIdentity(nullptr), 1);
    EXPECT_EQ(LastCommand(), "g SerNo");
    // The item for the type does not exist on the relay. The check fails without a question, since
    // there is no device type to compare or to show to the user.
    port.SetDocumentIdentity(u"ZOLT 812", u"812-4711", "Missing", "SerNo");
    EXPECT_EQ(port.CheckDeviceIdentity(nullptr), 0);
    EXPECT_TRUE(silent.Questions().empty());
}

TEST_F(ComPortItemThreads, MemoryIsReadAndWrittenInChunks)
{
    // The relay's own dump, or one of the broken ones.
    Connect("ZOLT 812", {}, [this](sim::CCommandTable& commands) {
        const sim::CommandHandler own = *commands.Find("dump");
        commands.Add("dump", [own, this](sim::CCommandContext& command) {
            if (variant.load() == 0)
                own(command);
            else
                command.AddLine(variant.load() == 1 ? "0001F0: 12 zz" : "0001F0: 12");
        });
    });
    relay->WithDevice([](sim::CSimDevice& d) {
        for (uint32_t i = 0; i < 40; ++i)
            d.memory.Write(1, 0x1F0 + i, static_cast<uint8_t>(0xA0 + i));
    });
    std::vector<uint8_t> bytes(40);
    ASSERT_EQ(port.DumpMemory(bytes.data(), 0x1F0, 40, nullptr), 1);
    // 40 bytes go in pieces of at most 16: 16 + 16 + 8. Addresses are hexadecimal, so they rise by
    // 10, while the counts are decimal.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"dump bytes 1F0 16", "dump bytes 200 16", "dump bytes 210 8"}));
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(bytes[i], 0xA0 + i) << i;

    relay->Transcript().Clear();
    std::vector<uint8_t> data(30);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 9);
    dlg.Create();
    ASSERT_EQ(port.WriteMemory(1, 0x4000, data.data(), 30, &dlg, true), 1);
    const auto commands = Commands();
    // 30 bytes make a full command of 26 and a rest of 4, and the second address is hexadecimal
    // 4000 + 1A (26). The data wrap at 256, so the last byte, 29 * 9 = 261, is 05.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].substr(0, 14), "mem 004000 00 ");
    EXPECT_EQ(commands[0].size(), 10u + 26 * 3);
    EXPECT_EQ(commands[1], "mem 00401A EA F3 FC 05");
    EXPECT_TRUE(Contains(LogTexts(dlg), commands[1]));
    relay->WithDevice([&](sim::CSimDevice& d) {
        for (uint32_t i = 0; i < 30; ++i)
            EXPECT_EQ(d.memory.Read(1, 0x4000 + i), data[i]) << i;
    });

    // A word is sent high byte first, whatever the order in this machine's memory: 0x1234 goes out
    // as 12 34. The 3 stands before the address with a colon, while the 1 of the writes above does
    // not appear.
    const uint16_t words[] = {0x1234, 0xABCD};
    ASSERT_EQ(port.WriteMemoryWords(3, 0x10, words, 2, nullptr), 1);
    EXPECT_EQ(LastCommand(), "mem 3:000010 12 34 AB CD");

    // Refused without a word to the device.
    const int sent = relay->Transcript().CommandCount();
    // 0x1000000 is the first address that needs more than six hexadecimal digits. Counts of 0 and
    // 1025 and a null buffer are refused in the same way.
    EXPECT_EQ(port.DumpMemory(bytes.data(), 0x1000000, 1, nullptr), 0);
    EXPECT_EQ(port.DumpMemory(bytes.data(), 0, 0, nullptr), 0);
    EXPECT_EQ(port.DumpMemory(bytes.data(), 0, 1025, nullptr), 0);
    EXPECT_EQ(port.DumpMemory(nullptr, 0, 1, nullptr), 0);
    EXPECT_EQ(port.WriteMemory(1, 0x1000000, data.data(), 1, nullptr, false), 0);
    EXPECT_EQ(port.WriteMemory(1, 0, data.data(), 0, nullptr, false), 0);
    EXPECT_EQ(relay->Transcript().CommandCount(), sent);

    // A reply that is not a dump.
    variant.store(1);
    EXPECT_EQ(port.DumpMemory(bytes.data(), 0x1F0, 2, nullptr), 0);
    variant.store(2);
    EXPECT_EQ(port.DumpMemory(bytes.data(), 0x1F0, 2, nullptr), 0);
}

TEST_F(ComPortItemThreads, ResetIsSentWithoutWaitingForTheDevice)
{
    Connect();
    relay->SetValue("AccessLevel", 0, "OPERATOR");
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(port.ResetDevice(nullptr), kTransactDone);
    // The relay takes 3000 ms to restart (restartMs), so a return within 2000 shows that the port
    // did not wait for it.
    EXPECT_LT(platform::TicksSince(start), 2000u);
    ASSERT_TRUE(relay->Transcript().WaitForSent("Initialization finished", 20000));
    const std::string sent = relay->Transcript().Sent();
    EXPECT_NE(sent.find("reset\r\n**  WARM START\r\n**  Initializing ...\r\n**  Initialization finished\r\n"),
              std::string::npos);
    EXPECT_EQ(relay->Value("AccessLevel"), "USER");

    // The empty line: sent, and whatever came back is gone.
    port.SendEmptyLine();
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_EQ(LastCommand(), "");
}

TEST_F(ComPortItemThreads, NoPasswordReachesALogOrAFile)
{
    ProgramContext context;
    context.programName = "Zoltcfg_debug";  // with the communication trace
    ProgramContext::SetCurrent(context);
    // Set before Connect, like the program name above: trace and dumps have to be on during the
    // whole exchange, since they are places where a password could end up.
    port.Settings().dumpsEnabled = true;
    profile->WriteString("Settings", "CalibrationPassword", "97531");
    Connect("ZOLT 812", R"("passwordItems": ["Secret"],)");
    ASSERT_TRUE(port.IsTraceOn());
    dlg.Create();
    CAccessState::Current().SetPasswordItem("Secret");

    // The password answer of the login loses its prompt: a time-out, a dump, the last bytes logged.
    relay->Faults().OnCommand(4, {.kind = FaultKind::NoPrompt});
    EXPECT_FALSE(port.Login(std::string("2222"), &dlg));
    // Command 4, where the fault strikes, must be the password: "v", "login" and the user name are
    // 1 to 3. If the login gains a step, the number has to move with it.
    ASSERT_EQ(Commands()[3], "2222");
    port.ResetErrorFlags();
    EXPECT_TRUE(port.Login(std::string("2222"), &dlg));
    // A password item set, its echo lost.
    port.ResetErrorFlags();
    relay->Faults().OnCommand(relay->Transcript().CommandCount() + 1, {.kind = FaultKind::NoEcho});
    EXPECT_EQ(port.SendPassword(std::string("1111")), 0);
    // "pwd" is no password item of this relay: it refuses the calibration password.
    port.ResetErrorFlags();
    EXPECT_EQ(port.SendCalibrationPassword(&dlg), 0);
    port.Close();

    const auto log = LogTexts(dlg);
    // A search that finds no password proves something only if the risky places were reached: the
    // log of the last received bytes, the refused command with its masked value and, further down,
    // a dump file.
    EXPECT_TRUE(Contains(log, "LAST RECEIVED BYTES:"));
    EXPECT_TRUE(Contains(log, "\"s pwd=*****\" not available"));
    std::string everything;
    for (const std::string& line : log)
        everything += line + "\n";
    const auto files = FilesLeft();
    bool dumped = false;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        everything += file.readAll().toStdString();
        dumped = dumped || path.contains("SerialDump");
    }
    EXPECT_TRUE(dumped);
    EXPECT_NE(everything.find("s Secret="), std::string::npos);  // the lines are there, masked
    for (const char* password : {"2222", "1111", "97531"})
        EXPECT_EQ(everything.find(password), std::string::npos) << password;
    // The device got them all in clear.
    const std::string received = relay->Transcript().Received();
    for (const char* password : {"2222\r\n", "s Secret=1111\r\n", "s pwd=97531\r\n"})
        EXPECT_NE(received.find(password), std::string::npos) << password;
}

TEST_F(ComPortItemThreads, KeepAliveChecksAnIdlePortAndSendsThePasswordAgain)
{
    Connect();
    CAccessState::Current().SetPassword("2222");
    std::string value;
    ASSERT_EQ(port.GetItem("Mode", value, 64, nullptr), 1);
    const int used = relay->Transcript().CommandCount();
    EXPECT_EQ(port.KeepAlive(), 1);
    EXPECT_EQ(relay->Transcript().CommandCount(), used);  // used just now: nothing sent

    // Moving the clock 21 seconds ahead makes the port idle long enough without a real wait.
    platform::SetTickCount(platform::TickCount() + 21000);
    EXPECT_EQ(port.KeepAlive(), 1);
    // KeepAlive sends an empty line as its check and then the stored password, which makes two
    // commands; the relay may record the second one after the call has returned.
    ASSERT_TRUE(relay->Transcript().WaitForCommands(used + 2, 20000));
    const auto commands = Commands();
    EXPECT_EQ(commands[static_cast<size_t>(used)], "");
    EXPECT_EQ(commands[static_cast<size_t>(used) + 1], "s pwd=2222");

    platform::SetTickCount(platform::TickCount() + 21000);
    relay->Faults().OnCommand(relay->Transcript().CommandCount() + 1, {.kind = sim::FaultKind::Silence}, 0);
    EXPECT_EQ(port.KeepAlive(), 0);
    ASSERT_FALSE(host.Messages().empty());
    EXPECT_EQ(host.Messages().back().text, "Device is not responding");
}

} // namespace
