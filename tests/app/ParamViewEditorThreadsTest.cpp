// In-place edits of a model read from the relay simulator over TCP: each kind of value stored and
// marked for the write commands, and the values written at once after the user confirmed them,
// the new password among them; a value the relay refuses, a port the worker holds, and a
// confirmation the user cancels.

#include "app/view/ParamViewCore.h"
#include "app/view/ParamViewEditor.h"

#include "../model/GroupTestSupport.h"
#include "EditorTestSupport.h"
#include "FakeDialogHost.h"
#include "FakeHost.h"
#include "ViewDocument.h"

#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/SingleLock.h"
#include "shell/ValueConfirmDlg.h"

#include <QFile>

#include <atomic>
#include <latch>
#include <thread>

namespace {

// The relay's whole parameter set with its starting values, which the tests later compare against.
// Iset and Tmode have the same access and the same kind of range, yet the tests expect Iset to
// wait with the other changes and Tmode to be written at once. Keep the order of the group's list,
// with its marker rows, when adding an item.
constexpr const char* kEditRelay = R"({
  "identity": ["ZOLT 815"],
  "prompt": "plain",
  "items": [
    {"name": "Iset", "description": "Pick-up", "access": "R OpW", "range": "RANGE 0.05 40.00", "values": ["1.20"]},
    {"name": "Curve", "description": "Curve", "access": "R OpW", "range": "ENUM DT NI VI", "values": ["DT"]},
    {"name": "BayName", "description": "Bay name", "access": "R OpW", "range": "STRING", "length": 40,
     "values": ["Bay 1"]},
    {"name": "Bits", "description": "Alarms", "access": "R OpW", "range": "BITS",
     "values": [";", "T:Alarm", "U:x", "-;abc", "L0003:Trip;1", "L0007:Close;1"]},
    {"name": "Change_pwd", "description": "New password", "access": "R OpW", "range": "STRING", "length": 12,
     "values": ["0"]},
    {"name": "Tmode", "description": "Test mode", "access": "R OpW", "range": "RANGE 0 10", "values": ["0"]}
  ],
  "groups": [{"name": "Prot", "title": "Protection",
              "items": ["Iset", "Curve", "BayName", "35", "Bits", "11", "Change_pwd", "11", "Tmode"]}]
})";

// Joins a real model to the editor: the relay simulator answers over TCP, the group is read from
// it, and the edits run through the same handlers a window would call. A test calls Start first,
// queues a confirmation for each value written at once, then types. The relay's values and its
// list of commands show what really reached the device.
class ParamViewEditorThreads : public GroupTest {
protected:
    // The relay (its set commands refused for Tmode when asked), the group read over TCP, the
    // editor on it with the frame connected.
    void Start(bool refuseTmode = false)
    {
        StartRelay(kEditRelay, [refuseTmode](sim::CCommandTable& commands) {
            if (!refuseTmode)
                return;
            // The original handler is copied before a new one is added under the same name, so the
            // replacement can still pass on the sets of the other items.
            const sim::CommandHandler set = *commands.Find("s");
            commands.Add("s", [set](sim::CCommandContext& context) {
                if (context.Arguments().starts_with("Tmode"))
                    context.AddError("NOT ALLOWED");
                else
                    set(context);
            });
        });
        ASSERT_TRUE(OpenTcp());
        group = document.device.AddGroup(Group("Prot"));
        // The group's information must be read before its parameters, and both before the editor
        // is used, since the write flags the tests rely on come from what the relay reports.
        ASSERT_EQ(group->ReadInfo(&tcp, &dlg, false), 1);
        ASSERT_TRUE(group->ReadParamInfos(&tcp, &dlg));
        core.SetDocument(&document);
        frame.port = &tcp;
        frame.connected = true;
        editor.SetFrame(&frame);
        // Reading the group has already sent commands; clearing them leaves only those caused by
        // the edits.
        relay->Transcript().Clear();
    }
    // The name must be one of the group's items, because the result is dereferenced without a
    // check.
    CParameter& Item(std::string_view name) { return *group->FindParam(name); }

    // Types `text` into the editor opened on the item and presses Enter.
    void TypeAndEnter(CParameter& item, std::u16string_view text)
    {
        ASSERT_TRUE(editor.BeginEdit(group, &item, 0, 420, 55, -1));
        ASSERT_EQ(editor.GetState(), CParamViewEditor::State::EditBox);
        editor.OnEditChange(std::u16string(text));
        EXPECT_TRUE(editor.OnKeyEnter());
    }
    // The user types `typed` into the confirmation and presses the button.
    void ConfirmWith(std::u16string typed, int button = CValueConfirmDlg::kIdOk)
    {
        dialogs.Expect<CValueConfirmDlg>([typed, button](CValueConfirmDlg& dlg) {
            EXPECT_EQ(dlg.ControlState(CValueConfirmDlg::kIdHeading)->text, u"Confirm new setting");
            EXPECT_TRUE(dlg.UserType(CValueConfirmDlg::kIdValue, typed));
            EXPECT_TRUE(dlg.UserClick(button));
        });
    }
    static bool Changed(const CParameter& item) { return item.TestWriteFlags(kWriteChanged); }

    ScopedFakeDialogHost dialogs;
    CTestViewDocument document;
    CParamGroup* group = nullptr;
    CParamViewCore core;
    CParamViewEditor editor{core};
    CTestEditorFrame frame;
};

} // namespace

// Four kinds of value take the path that only stores and marks. Both limits apply here as well: 55
// is brought down to 40.00, and 60 characters are cut to 39 for a length of 40.
TEST_F(ParamViewEditorThreads, EditsOfTheOtherChangesAreStoredAndWaitForTheirWrite)
{
    Start();
    CParameter& iset = Item("Iset");
    CParameter& curve = Item("Curve");
    CParameter& bay = Item("BayName");
    CParameter& bits = Item("Bits");
    for (CParameter* item : {&iset, &curve, &bay, &bits})
        ASSERT_TRUE(item->TestWriteFlags(kWriteWritable | kWriteInPlace | kWriteWithChanges)) << item->GetName();
    ASSERT_TRUE(bits.TestFormatFlags(kTypeBitList));

    TypeAndEnter(iset, u"55");
    ASSERT_TRUE(editor.BeginEdit(group, &curve, 0, 420, 55, -1));
    editor.OnListSelChange(2);
    editor.OnListCloseUp();
    TypeAndEnter(bay, std::u16string(60, u'b'));
    // Element 3 is the entry "-;abc", after the separator and the two heading rows.
    ASSERT_TRUE(editor.BeginEdit(group, &bits, 3, 420, 55, -1));
    ASSERT_EQ(editor.ListEntries(), (std::vector<std::u16string>{u"-", u"Trip", u"Close"}));
    editor.OnListSelChange(1);
    editor.OnListCloseUp();

    EXPECT_EQ(iset.GetValue(0), u"40.00");
    EXPECT_EQ(curve.GetValue(0), u"VI");
    EXPECT_EQ(curve.GetChoiceIndex(), 2);
    EXPECT_EQ(bay.GetValue(0), std::u16string(39, u'b'));
    EXPECT_EQ(bits.GetValue(3).substr(0, 5), u"Trip;");
    for (CParameter* item : {&iset, &curve, &bay, &bits}) {
        EXPECT_TRUE(Changed(*item)) << item->GetName();
        EXPECT_FALSE(item->TestReadFlags(kReadSynchronised)) << item->GetName();
    }
    // Nothing went to the relay and nobody was asked.
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(dialogs.PendingScripts(), 0u);
    EXPECT_EQ(relay->Value("Iset"), "1.20");
}

// After a successful write the item matches the device again, so the changed mark is gone and the
// synchronised mark is set, the reverse of an edit that waits.
TEST_F(ParamViewEditorThreads, AConfirmedValueIsWrittenAtOnce)
{
    Start();
    CParameter& tmode = Item("Tmode");
    ASSERT_FALSE(tmode.TestWriteFlags(kWriteWithChanges));
    ConfirmWith(u"7");
    TypeAndEnter(tmode, u"7");
    EXPECT_EQ(dialogs.PendingScripts(), 0u);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"s Tmode=7"}));
    EXPECT_EQ(relay->Value("Tmode"), "7");
    EXPECT_FALSE(Changed(tmode));
    EXPECT_TRUE(tmode.TestReadFlags(kReadSynchronised));
    // Any message fails the test with its own text, which tells more than a wrong count would.
    for (const FakeHost::Message& message : host.Messages())
        ADD_FAILURE() << message.text;
}

TEST_F(ParamViewEditorThreads, TheNewPasswordBecomesTheAccessPasswordAndIsNeverWrittenDown)
{
    // The log settings are written before Start, so they are in force when the password is
    // changed.
    profile->WriteInt("Settings", "ChangesLogEnable", 1);
    profile->WriteString("Settings", "ChangesLogPath", temp.File("changes.log"));
    Start();
    CParameter& password = Item("Change_pwd");
    ConfirmWith(u"s3cret77");
    TypeAndEnter(password, u"s3cret77");
    EXPECT_EQ(relay->Value("Change_pwd"), "s3cret77");
    EXPECT_EQ(CAccessState::Current().Password(), "s3cret77");
    // The password does not stay in the item: its value is "0" again, as the relay first gave it.
    EXPECT_EQ(password.GetValue(0), u"0");

    QFile log(temp.File("changes.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray written = log.readAll();
    // Old and new value are both masked. The old one was the single character "0", so the eight
    // stars do not show its length.
    EXPECT_TRUE(written.contains("New password: \t******** -> ********")) << written.toStdString();
    EXPECT_FALSE(written.contains("s3cret77")) << written.toStdString();
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("s3cret77"), std::string::npos) << line;
    for (const FakeHost::Message& message : host.Messages())
        EXPECT_EQ(message.text.find("s3cret77"), std::string::npos) << message.text;
}

// The relay answers the set with an error. The item then keeps its changed mark and gets an error
// mark, and its device value stays "0", so the refused 3 cannot pass for the device's value.
TEST_F(ParamViewEditorThreads, ARefusedValueKeepsItsMarkAndIsNotShownAsWritten)
{
    Start(true);
    CParameter& tmode = Item("Tmode");
    ConfirmWith(u"3");
    TypeAndEnter(tmode, u"3");
    EXPECT_EQ(Commands().front(), "s Tmode=3");
    EXPECT_EQ(relay->Value("Tmode"), "0");
    EXPECT_TRUE(tmode.HasErrorMarkAt(0));
    EXPECT_TRUE(Changed(tmode));
    EXPECT_FALSE(tmode.TestReadFlags(kReadSynchronised));
    EXPECT_EQ(tmode.GetDeviceValue(0), u"0");
}

TEST_F(ParamViewEditorThreads, AWriteWhileTheWorkerHoldsThePortIsToldAndKeptChanged)
{
    Start();
    // A new password as well: it is not taken while the device does not have it.
    CParameter& tmode = Item("Tmode");
    CParameter& password = Item("Change_pwd");
    const std::string passwordBefore = CAccessState::Current().Password();
    std::latch held(1);
    std::atomic<bool> done{false};
    // The port is held by another thread for as long as both edits last. The latch makes the test
    // wait until the lock is really taken; without it the first edit could reach the port before
    // the worker.
    std::thread worker([&] {
        platform::CSingleLock lock(&tcp.PortLock(), true);
        held.count_down();
        while (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    held.wait();
    ConfirmWith(u"9");
    TypeAndEnter(tmode, u"9");
    ConfirmWith(u"newpass");
    TypeAndEnter(password, u"newpass");
    // The worker must be released and joined before the function ends, since destroying a thread
    // that is still joinable ends the program.
    done = true;
    worker.join();

    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(relay->Value("Tmode"), "0");
    // The confirmed value is kept and stays marked, so the edit is not lost and can be written
    // later. The access password does not change, because the relay never received the new one.
    EXPECT_EQ(tmode.GetValue(0), u"9");
    EXPECT_TRUE(Changed(tmode));
    EXPECT_EQ(CAccessState::Current().Password(), passwordBefore);
    EXPECT_TRUE(Changed(password));
    const std::vector<FakeHost::Message> messages = host.Messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const FakeHost::Message& message : messages) {
        EXPECT_EQ(message.text, "The value was not written: the device is busy. It stays changed.");
        EXPECT_EQ(message.icon, SystemIcon::Warning);
    }
}

// Cancelling leaves both value and mark untouched and sends nothing. It also shows no message, as
// the count of one at the end belongs to the edit without a connection.
TEST_F(ParamViewEditorThreads, ACancelledConfirmationStoresNothing)
{
    Start();
    CParameter& tmode = Item("Tmode");
    ConfirmWith(u"5", CValueConfirmDlg::kIdCancel);
    TypeAndEnter(tmode, u"5");
    EXPECT_EQ(dialogs.PendingScripts(), 0u);
    EXPECT_EQ(tmode.GetValue(0), u"0");
    EXPECT_FALSE(Changed(tmode));
    EXPECT_TRUE(Commands().empty());
    // Not connected: the box says so and nothing is stored either.
    frame.connected = false;
    // No answer is queued this time: the missing connection is reported without a confirmation.
    TypeAndEnter(tmode, u"5");
    EXPECT_EQ(tmode.GetValue(0), u"0");
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Device not connected!");
}

// The worker polls the group while this thread edits it. The relay still holds the old values of
// the waiting edits, so a poll that overwrote changed items would bring back 1.20 for Iset or DT
// for Curve.
TEST_F(ParamViewEditorThreads, EditsCommittedWhileTheWorkerPollsTheGroupAreStoredAndKept)
{
    Start();
    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    // The worker's view poll of the same group, over and over, as the refresh timer asks for it
    // (with a breath between two, as the timer leaves one).
    std::thread worker([&] {
        while (!stop.load()) {
            group->Refresh(&tcp, nullptr, false, CParamGroup::kPollMask);
            polls.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Editing starts only after the first poll, so the two threads really overlap.
    while (polls.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    struct Edit {
        const char* item;
        const char16_t* typed;
    };
    // Numbers (the second clamped), a text and a value written at once after its confirmation,
    // twice over.
    const Edit edits[] = {{"Iset", u"2.50"}, {"BayName", u"Feeder 4"}, {"Tmode", u"3"},
                          {"Iset", u"55"},   {"BayName", u"Spare"},    {"Tmode", u"4"}};
    // Each edit is followed by a choice, VI and NI in turn (NI last); the rounds go on until the
    // worker has polled the group a few times meanwhile.
    int round = 0;
    const int pollsBefore = polls.load();
    const uint32_t start = platform::TickCount();
    do {
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.item);
            CParameter& item = Item(edit.item);
            // Only a value written at once asks for confirmation; queuing an answer for the others
            // would leave it unused.
            if (!item.TestWriteFlags(kWriteWithChanges))
                ConfirmWith(edit.typed);
            TypeAndEnter(item, edit.typed);
            ASSERT_TRUE(editor.BeginEdit(group, &Item("Curve"), 0, 420, 55, -1));
            // Odd rounds choose VI, even rounds NI. A pass has six edits, an even number, so each
            // pass ends with NI however often the loop runs.
            editor.OnListSelChange(++round % 2 == 0 ? 1 : 2);
            editor.OnListCloseUp();
        }
    } while (polls.load() < pollsBefore + 3 && !platform::TicksElapsed(start, 20000));
    stop.store(true);
    // Joining first means that no poll can change the items while they are checked.
    worker.join();
    EXPECT_GE(polls.load(), pollsBefore + 3);
    EXPECT_EQ(Item("Iset").GetValue(0), u"40.00");
    EXPECT_EQ(Item("BayName").GetValue(0), u"Spare");
    EXPECT_EQ(Item("Curve").GetValue(0), u"NI");
    for (const char* name : {"Iset", "BayName", "Curve"})
        EXPECT_TRUE(Changed(Item(name))) << name << ": a poll took the edit back";
    EXPECT_EQ(relay->Value("Tmode"), "4");
    EXPECT_EQ(Item("Tmode").GetValue(0), u"4");
    // No message also means that no write at once was turned away because a poll was using the
    // port.
    EXPECT_TRUE(host.Messages().empty());
}
