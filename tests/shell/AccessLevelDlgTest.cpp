// The access-level dialog: each level chosen against the relay simulator and checked by it, wrong
// passwords refused with the device let down at once, a lost link; offline, the stored passwords
// compared as whole numbers.

#include "FreshAccessState.h"
#include "RelayTestSupport.h"

#include "shell/AccessLevelChange.h"
#include "shell/AccessLevelDlg.h"
#include "shell/DefaultPasswords.h"

#include "platform/SingleLock.h"

namespace {

using Dlg = CAccessLevelDlg;

// A test queues the user's acts with Expect, then runs the dialog, which carries them out while it
// is open; warnings, relay commands and the access state are checked during the run or after it.
// With a port, the relay decides whether a password gives the chosen level. Without one, the
// stored password is compared. The access state is shared by the whole program, so the offline
// fixture starts from a fresh one, and passwords kept in one run are there for the next.
const std::string kIncorrect(Dlg::kIncorrectPasswordText);
const std::string kEmpty(Dlg::kEmptyPasswordText);
const std::string kNotANumber(Dlg::kNotANumberText);

// The user's acts of one run: a level button, a typed password (none: the edit as proposed), Apply.
std::function<void(Dlg&)> Choose(int button, std::optional<std::u16string> typed)
{
    // The values are captured by copy because the function runs later, when the dialog opens. The
    // level is clicked before the password is typed, since a level button puts its own text into
    // the edit.
    return [button, typed](Dlg& dlg) {
        EXPECT_TRUE(dlg.UserClick(button));
        if (typed) {
            EXPECT_TRUE(dlg.UserType(Dlg::kIdPassword, *typed));
        }
        EXPECT_TRUE(dlg.UserClick(Dlg::kIdApply));
    };
}

// Different passwords for the two levels, so a test can tell whose default was put into the edit.
class ProposedPasswords : public IDefaultPasswords {
public:
    std::string DefaultConfigPassword() const override { return "2222"; }
    std::string DefaultOperatorPassword() const override { return "1111"; }
};

class AccessLevelDlgThreads : public RelayTest {
protected:
    void SetUp() override
    {
        RelayTest::SetUp();
        StartRelay(ShippedFixtureText("feeder-setup.json"));
        // The item's name is what the password command is built with, as in "s pwd=1111"; with an
        // empty name no level can be applied.
        CAccessState::Current().SetPasswordItem("pwd");
    }

    // Runs the dialog online from `level`; whether it ended without failing.
    bool Run(int level = kAccessUser)
    {
        Dlg dlg;
        // No passwords are passed, so those already in the access state stay in force.
        dlg.Init(level, std::nullopt, std::nullopt, &port);
        dlg.DoModal();
        // Kept in a member because the dialog is gone when the test looks at it.
        ended = dlg.IsEnded();
        return !dlg.IsFailed();
    }

    bool ended = false;
};

TEST_F(AccessLevelDlgThreads, EachLevelIsChosenCheckedByTheDeviceAndKept)
{
    // The user level takes no typed password but still sends one, the same that lets the device
    // down after a refusal.
    struct Case {
        int button;
        std::optional<std::u16string> typed;
        int level;
        const char* sent;
        const char* deviceLevel;
    } const cases[] = {
        {Dlg::kIdUser, std::nullopt, kAccessUser, "s pwd=8531", "USER"},
        {Dlg::kIdOperator, u"1111", kAccessOperator, "s pwd=1111", "OPERATOR"},
        {Dlg::kIdConfigurator, u"2222", kAccessConfigurator, "s pwd=2222", "CONFIGURATOR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        // The command list runs on through all the cases, so each looks only at what follows this
        // mark.
        const size_t before = CommandCount();
        dialogs.Expect<Dlg>(Choose(c.button, c.typed));
        EXPECT_TRUE(Run());
        // The password, then the describe that reads the level the device grants.
        const std::vector<std::string> sent = CommandsFrom(before);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], c.sent);
        EXPECT_EQ(sent[1], "? AccessLevel");
        EXPECT_EQ(relay->Value("AccessLevel"), c.deviceLevel);
        const CAccessState& state = CAccessState::Current();
        EXPECT_EQ(state.Level(), c.level);
        // The first six characters are "s pwd=", so "s pwd=2222" leaves "2222".
        EXPECT_EQ(state.Password(), std::string(c.sent).substr(6));
    }
    // The operator's password outlives the later change to the configurator level.
    EXPECT_EQ(CAccessState::Current().OperatorPassword(), "1111");
    EXPECT_EQ(CAccessState::Current().ConfiguratorPassword(), "2222");
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(AccessLevelDlgThreads, AWrongPasswordIsRefusedAndTheDeviceLetDownAtOnce)
{
    dialogs.Expect<Dlg>([this](Dlg& dlg) {
        Choose(Dlg::kIdOperator, u"9999")(dlg);
        // A refusal leaves the dialog open, so all three attempts happen in one run.
        EXPECT_FALSE(dlg.IsEnded());
        // Refused: the default device password followed before the user heard of it.
        EXPECT_EQ(Commands().back(), "s pwd=8531");
        EXPECT_EQ(relay->Value("AccessLevel"), "USER");
        EXPECT_EQ(Warnings(), std::vector<std::string>{kIncorrect});
        // A configurator's password is not the operator's: the device grants another level.
        EXPECT_TRUE(dlg.UserType(Dlg::kIdPassword, u"2222"));
        EXPECT_TRUE(dlg.UserClick(Dlg::kIdApply));
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(relay->Value("AccessLevel"), "USER");
        // The third attempt is the right one and adds no warning, which is why two are counted
        // after the run.
        EXPECT_TRUE(dlg.UserType(Dlg::kIdPassword, u"1111"));
        EXPECT_TRUE(dlg.UserClick(Dlg::kIdApply));
    });
    EXPECT_TRUE(Run());
    EXPECT_EQ(Warnings(), (std::vector<std::string>{kIncorrect, kIncorrect}));
    EXPECT_EQ(relay->Value("AccessLevel"), "OPERATOR");
    EXPECT_EQ(CAccessState::Current().OperatorPassword(), "1111");
}

TEST_F(AccessLevelDlgThreads, ARefusedCommandOrALostLinkEndsOrKeepsTheDialogAsTheDeviceAllows)
{
    // A relay that answers one password with an error line: refused, the user may try again.
    port.Close();
    StartRelay(ShippedFixtureText("feeder-setup.json"), {}, RefusePassword("5555"));
    dialogs.Expect<Dlg>([this](Dlg& dlg) {
        Choose(Dlg::kIdConfigurator, u"5555")(dlg);
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(Commands().back(), "s pwd=8531");
        // The user gives up here, which makes the run count as failed.
        EXPECT_TRUE(dlg.UserClose());
    });
    EXPECT_FALSE(Run());
    EXPECT_EQ(Warnings(), std::vector<std::string>{kIncorrect});

    // The relay goes silent: the dialog ends as failed.
    const int next = static_cast<int>(CommandCount()) + 1;
    for (int i = 0; i < 8; ++i)
        relay->Faults().OnCommand(next + i, {.kind = sim::FaultKind::Silence});
    SetTimeouts(800, 300, 800);
    dialogs.Expect<Dlg>(Choose(Dlg::kIdConfigurator, u"2222"));
    EXPECT_FALSE(Run());
    EXPECT_TRUE(ended);
    // The dialog ended by itself; the fake did not have to close it.
    EXPECT_FALSE(dialogs.Runs().back().leftOpen);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{kIncorrect, kIncorrect}));
}

TEST_F(AccessLevelDlgThreads, TheEditIsMaskedAndProposesTheStoredDefaults)
{
    const ProposedPasswords proposed;
    // Only a pointer to the local object is registered, so it is taken back at the end of the
    // test, before the object goes.
    IDefaultPasswords::SetCurrent(&proposed);
    dialogs.Expect<Dlg>([](Dlg& dlg) {
        // The pointer is kept through the whole run, and each later look through it shows the
        // edit's present state.
        const DialogControl* edit = dlg.ControlState(Dlg::kIdPassword);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->password);
        EXPECT_EQ(edit->maxLength, 10);
        // Opened at the configurator level: its button checked, its default proposed.
        EXPECT_TRUE(dlg.ControlState(Dlg::kIdConfigurator)->checked);
        EXPECT_EQ(edit->text, u"2222");
        EXPECT_TRUE(dlg.UserClick(Dlg::kIdOperator));
        EXPECT_FALSE(dlg.ControlState(Dlg::kIdConfigurator)->checked);
        EXPECT_TRUE(dlg.ControlState(Dlg::kIdOperator)->checked);
        EXPECT_EQ(edit->text, u"1111");
        EXPECT_FALSE(edit->readOnly);
        EXPECT_TRUE(dlg.UserClick(Dlg::kIdUser));
        EXPECT_TRUE(edit->readOnly);
        EXPECT_EQ(edit->text, u"");
        // At the user level the edit is read-only, so typing is refused.
        EXPECT_FALSE(dlg.UserType(Dlg::kIdPassword, u"1"));
        EXPECT_TRUE(dlg.UserClick(Dlg::kIdOperator));
        // Nothing was typed, so the proposed password itself goes to the device, which grants the
        // operator level.
        EXPECT_TRUE(dlg.UserClick(Dlg::kIdApply));
    });
    EXPECT_TRUE(Run(kAccessConfigurator));
    IDefaultPasswords::SetCurrent(nullptr);
    EXPECT_EQ(relay->Value("AccessLevel"), "OPERATOR");
}

TEST_F(AccessLevelDlgThreads, TheFramesChangeNeedsThePortLockAndAPasswordItem)
{
    // The counter shows whether the dialog was asked for at all, which the returned value alone
    // cannot tell from a cancel.
    int calls = 0;
    bool option = false;
    const auto change = [&](CComPort& p, bool userWrite) {
        ++calls;
        option = userWrite;
        return AskAccessLevel(CAccessState::Current().Level(), std::nullopt, std::nullopt, &p) ? 1 : 0;
    };
    dialogs.Expect<Dlg>(Choose(Dlg::kIdOperator, u"1111"));
    EXPECT_TRUE(ApplyAccessLevelChange(port, false, change));
    // The callback gets the opposite of the flag passed in: false arrives as true here, and true
    // as false in the second call.
    EXPECT_TRUE(option);
    EXPECT_EQ(CAccessState::Current().Level(), kAccessOperator);
    dialogs.Expect<Dlg>([](Dlg& dlg) { dlg.UserClick(Dlg::kIdCancel); });
    EXPECT_FALSE(ApplyAccessLevelChange(port, true, change));
    EXPECT_FALSE(option);
    EXPECT_EQ(calls, 2);

    // Busy port, no password item: nothing asked.
    {
        // Takes the lock at once and holds it to the end of the block, so that the next refusal is
        // due to the missing password item alone.
        platform::CSingleLock busy(&port.PortLock(), true);
        EXPECT_FALSE(ApplyAccessLevelChange(port, false, change));
    }
    CAccessState::Current().SetPasswordItem("");
    EXPECT_FALSE(ApplyAccessLevelChange(port, false, change));
    EXPECT_EQ(calls, 2);
}

// Offline: no device, the stored password of the level decides.
class AccessLevelDlgOffline : public ::testing::Test {
protected:
    // Declared first, so it is in place before the other members and is destroyed after them.
    FreshAccessState freshState;

    void SetUp() override
    {
        CAccessState::Current().SetPasswordItem("pwd");
    }

    ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
};

TEST_F(AccessLevelDlgOffline, StoredPasswordsCompareAsWholeNumbers)
{
    // Leading zeros do not count, so "0042" equals "42". Signs, blanks and letters are no number,
    // which keeps "-1" from passing for 4294967295. A stored "abc" does not count as 0. The stored
    // 4294967338 is 2 to the power of 32 plus 42, so a comparison in 32 bits would wrongly accept
    // 42.
    struct Case {
        int level;
        const char* stored;
        const char16_t* typed;
        bool accepted;
        std::string message;
    } const cases[] = {
        {kAccessOperator, "0042", u"42", true, ""},
        {kAccessConfigurator, "42", u"000042", true, ""},
        {kAccessOperator, "1234", u"1234", true, ""},
        {kAccessOperator, "1234", u"1235", false, kIncorrect},
        {kAccessOperator, "1234", u"1234x", false, kNotANumber},
        {kAccessConfigurator, "4294967295", u"-1", false, kNotANumber},
        {kAccessConfigurator, "12", u" 12", false, kNotANumber},
        {kAccessConfigurator, "abc", u"abc", false, kNotANumber},
        {kAccessConfigurator, "abc", u"0", false, kIncorrect},
        // Beyond 32 bits: no wrap-around makes it 42.
        {kAccessOperator, "4294967338", u"42", false, kIncorrect},
        {kAccessOperator, "04294967338", u"4294967338", true, ""},
        {kAccessUser, "1", u"", true, ""},
    };
    // Indexed by the level's distance from read-only, which has no button; this needs the four
    // levels to be consecutive numbers.
    const int button[] = {0, Dlg::kIdUser, Dlg::kIdOperator, Dlg::kIdConfigurator};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const size_t shown = host.Messages().size();
        Dlg dlg;
        const std::string stored = c.stored;
        // The same password is stored for both levels, so each case is decided by its level and
        // text alone. A null port makes the dialog work offline.
        dlg.Init(c.level, stored, stored, nullptr);
        dialogs.Expect<Dlg>([&](Dlg& d) {
            d.UserClick(button[c.level - kAccessReadOnly]);
            if (c.level != kAccessUser)
                d.UserType(Dlg::kIdPassword, c.typed);
            d.UserClick(Dlg::kIdApply);
            // Checked inside the run, because a dialog left open is closed by the fake afterwards.
            EXPECT_EQ(d.IsEnded(), c.accepted);
        });
        const int result = dlg.DoModal();
        EXPECT_EQ(result == kResultOk, c.accepted);
        EXPECT_EQ(!dlg.IsFailed(), c.accepted);
        const auto messages = host.Messages();
        if (c.message.empty()) {
            EXPECT_EQ(messages.size(), shown);
        } else {
            ASSERT_EQ(messages.size(), shown + 1);
            EXPECT_EQ(messages.back().text, c.message);
            EXPECT_EQ(messages.back().icon, SystemIcon::Warning);
        }
    }
}

TEST_F(AccessLevelDlgOffline, WithoutAPasswordItemOrPasswordApplyOnlyWarns)
{
    CAccessState::Current().SetPasswordItem("");
    for (const int button : {Dlg::kIdUser, Dlg::kIdOperator}) {
        dialogs.Expect<Dlg>([button](Dlg& d) {
            d.UserClick(button);
            // The result is not checked, since the edit refuses typing at the user level.
            d.UserType(Dlg::kIdPassword, u"1111");
            // The second click shows that a warning leaves the dialog usable and is given again.
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(d.UserClick(Dlg::kIdApply));
            EXPECT_FALSE(d.IsEnded());
        });
        EXPECT_FALSE(AskAccessLevel(kAccessOperator, std::nullopt, "1111", nullptr));
    }
    // A password item, but nothing typed.
    CAccessState::Current().SetPasswordItem("pwd");
    dialogs.Expect<Dlg>([](Dlg& d) {
        d.UserClick(Dlg::kIdOperator);
        EXPECT_TRUE(d.UserClick(Dlg::kIdApply));
        EXPECT_FALSE(d.IsEnded());
    });
    EXPECT_FALSE(AskAccessLevel(kAccessOperator, std::nullopt, "1111", nullptr));
    const auto messages = host.Messages();
    // Two levels with two clicks each make four warnings, and the run with nothing typed adds the
    // fifth.
    ASSERT_EQ(messages.size(), 5u);
    for (const auto& message : messages)
        EXPECT_EQ(message.text, kEmpty);
    // Every run was closed by the fake as the user left it open: cancelled, so failed.
    for (const auto& run : dialogs.Runs())
        EXPECT_TRUE(run.leftOpen);
}

TEST_F(AccessLevelDlgOffline, InitTakesTheGivenPasswordsAndTheSilentHostCancels)
{
    IDialogHost::SetCurrent(nullptr);
    CAccessState& state = CAccessState::Current();
    // Set beforehand to show that a password passed as absent leaves the stored one alone, while
    // the "33" passed for the configurator is stored even though the dialog is cancelled.
    state.SetOperatorPassword("11");
    EXPECT_FALSE(AskAccessLevel(kAccessConfigurator, "33", std::nullopt, nullptr));
    EXPECT_EQ(state.ConfiguratorPassword(), "33");
    EXPECT_EQ(state.OperatorPassword(), "11");
    // The dialog opened at the level it was given and set it again.
    EXPECT_EQ(state.Level(), kAccessConfigurator);
    EXPECT_EQ(state.Password(), "33");
    // The fixture's fake is put back, so its own clean-up finds the host it had registered.
    IDialogHost::SetCurrent(&dialogs);
}

} // namespace
