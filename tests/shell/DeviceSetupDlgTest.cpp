// The Device Setup dialog against the relay simulator: the options it reads, what each opened
// level may change, the writes of OK, the restart with its waits, refused passwords and the
// service mode with its calibration password.

#include "RelayTestSupport.h"

#include "common/MessageCatalog.h"
#include "common/Utf8.h"
#include "shell/DeviceSetupDlg.h"

#include "device/EnumChoices.h"

#include <algorithm>
#include <set>

namespace {

using Dlg = CDeviceSetupDlg;

// Gives the indexes into kOptions, not control ids, so that tests can compare them with names such
// as kLanguage. Each option's list must exist in the dialog, since the control's state is
// dereferenced directly.
std::set<size_t> EnabledOptions(const Dlg& dlg)
{
    std::set<size_t> on;
    for (size_t i = 0; i < Dlg::kOptionCount; ++i) {
        if (dlg.ControlState(Dlg::kOptions[i].listId)->enabled)
            on.insert(i);
    }
    return on;
}

// The option must be below kOptionCount, as the table is indexed without a check.
int ListId(size_t option)
{
    return Dlg::kOptions[option].listId;
}

// A text shorter than the head is compared as far as it goes and does not match: "s" does not
// start with "s ". An empty head matches any text.
bool StartsWith(const std::string& text, std::string_view head)
{
    return text.compare(0, head.size(), head) == 0;
}

// The commands that are neither the password test nor the login dialogue.
std::vector<std::string> Writes(const std::vector<std::string>& commands)
{
    std::vector<std::string> writes;
    for (const std::string& c : commands) {
        // Settings are sent as "s item=value", and the password test has the same form, hence the
        // exception. From "s pwd=2222", "? AllowReset", "s Protocol=#2" and "reset" only "s
        // Protocol=#2" is kept, so tests of a restart look for "reset" in the full list.
        if (StartsWith(c, "s ") && !StartsWith(c, "s pwd="))
            writes.push_back(c);
    }
    return writes;
}

// The user opens the device as configurator, allowing restarts when asked to.
void OpenAsConfigurator(Dlg& d, bool allowReboot)
{
    // The password must be opened before the tick, because the box for allowing restarts is
    // enabled only from level 2 on.
    EXPECT_TRUE(d.UserType(Dlg::kIdPassword, u"2222"));
    EXPECT_TRUE(d.UserClick(Dlg::kIdOpenPassword));
    if (allowReboot) {
        EXPECT_TRUE(d.UserClick(Dlg::kIdAllowReboot));
    }
}

// Gives each test a relay with the feeder-setup fixture and an open way to it through the port. A
// test that needs another relay closes the port first and starts its own.
class DeviceSetupDlgThreads : public RelayTest {
protected:
    void SetUp() override
    {
        RelayTest::SetUp();
        StartRelay(ShippedFixtureText("feeder-setup.json"));
    }

    // Reads the options and runs the dialog with `script`; the commands it sent.
    std::vector<std::string> Run(Dlg& dlg, std::function<void(Dlg&)> script, bool serviceMode = false)
    {
        // Marks where this run begins, so that the result holds the commands of reading the
        // options and of the dialog, but none sent earlier.
        const size_t before = CommandCount();
        EXPECT_TRUE(dlg.ReadItems(port, &progress, serviceMode));
        // The index, among all commands, of the first one the dialog sends itself after the
        // options were read.
        opened = CommandCount();
        // The script must be waiting before DoModal, which runs the dialog to its end.
        dialogs.Expect<Dlg>(std::move(script));
        dlg.DoModal();
        return CommandsFrom(before);
    }

    CProgressLogDlg progress;
    size_t opened = 0;
};

TEST_F(DeviceSetupDlgThreads, TheOptionsOfTheModeAreRead)
{
    Dlg dlg;
    EXPECT_TRUE(dlg.ReadItems(port, &progress, false));
    // One question for each option, in the order of the table. Comparing with all commands so far
    // also shows that reading the options sends nothing else.
    std::vector<std::string> described;
    for (const Dlg::OptionInfo& option : Dlg::kOptions)
        described.push_back("? " + std::string(option.item));
    EXPECT_EQ(Commands(), described);
    for (size_t i = 0; i < Dlg::kOptionCount; ++i)
        EXPECT_EQ(dlg.Option(i).IsValid(), i != Dlg::kArcType) << i;  // the relay has no arc card type

    const size_t before = CommandCount();
    EXPECT_TRUE(dlg.ReadItems(port, &progress, true));
    // The arc card type, which the relay said it has not, is not asked again on this port.
    EXPECT_EQ(CommandsFrom(before), (std::vector<std::string>{"? mAOptionParameter", "? ZoltType", "? ArcHW"}));
    // The language was valid after the first reading. A new reading forgets the options that its
    // mode does not ask for, instead of keeping old values.
    EXPECT_FALSE(dlg.Option(Dlg::kLanguage).IsValid());

    // Stopped: nothing read, the options forgotten.
    progress.State()->cancelled.store(true);
    EXPECT_FALSE(dlg.ReadItems(port, &progress, false));
    // The three are the questions of the service mode above; the stopped reading sent none.
    EXPECT_EQ(CommandCount(), before + 3);
    EXPECT_FALSE(dlg.Option(Dlg::kZoltType).IsValid());
}

TEST_F(DeviceSetupDlgThreads, ThePasswordOpensTheOptionsItsLevelMayChange)
{
    Dlg dlg;
    Run(dlg, [&](Dlg& d) {
        // Nothing is open to the user level; the invalid arc card type never is.
        EXPECT_EQ(EnabledOptions(d), std::set<size_t>{});
        EXPECT_EQ(d.ControlState(ListId(Dlg::kLanguage))->items,
                  (std::vector<std::u16string>{u"English", u"Suomi", u"Svenska"}));
        EXPECT_EQ(d.ControlState(ListId(Dlg::kLanguage))->selection, 0);
        EXPECT_TRUE(d.ControlState(ListId(Dlg::kArcType))->items.empty());
        EXPECT_TRUE(d.ControlState(Dlg::kIdPassword)->password);
        EXPECT_EQ(d.FocusId(), Dlg::kIdPassword);

        // The steps run in one dialog, each starting from the state the last one left, so they
        // also test that rights are taken back: "9999" must close what "2222" had opened. The
        // levels are 0 for the user, 1 for the operator and 2 for the configurator.
        struct Step {
            const char16_t* password;
            bool allowReboot;
            int level;
            std::set<size_t> enabled;
        } const steps[] = {
            {u"1111", false, 1, {Dlg::kLanguage, Dlg::kExtLeds}},
            {u"2222", false, 2, {Dlg::kLanguage, Dlg::kExtLan, Dlg::kArcHw, Dlg::kExtLeds, Dlg::kVoltageMode}},
            {u"2222", true, 2,
             {Dlg::kLanguage, Dlg::kExtLan, Dlg::kApplOption, Dlg::kProtocol, Dlg::kArcHw, Dlg::kExtLeds,
              Dlg::kVoltageMode}},
            {u"9999", false, 0, {}},
            {u"", false, 0, {}},  // the default device password
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(Utf16ToUtf8(s.password));
            EXPECT_TRUE(d.UserType(Dlg::kIdPassword, s.password));
            EXPECT_TRUE(d.UserClick(Dlg::kIdOpenPassword));
            EXPECT_EQ(d.LevelIndex(), s.level);
            EXPECT_EQ(d.ControlState(Dlg::kIdAllowReboot)->enabled, s.level >= 2);
            if (s.allowReboot) {
                EXPECT_TRUE(d.UserClick(Dlg::kIdAllowReboot));
            }
            // Opening with a password clears the tick: the step after the one that allowed
            // restarts finds it off without having clicked it.
            EXPECT_EQ(d.ControlState(Dlg::kIdAllowReboot)->checked, s.allowReboot);
            EXPECT_EQ(EnabledOptions(d), s.enabled);
            EXPECT_EQ(d.ControlState(Dlg::kIdPacketLabel)->enabled, s.enabled.count(Dlg::kExtLan) == 1);
        }
        d.UserClick(Dlg::kIdCancel);
    });
    EXPECT_EQ(dlg.Result(), kResultCancel);
    // A password that merely gives level 0 brings up no message. That is kept for one the relay
    // refuses, as in ARefusedPasswordEndsOkAtOnceAndIsReported.
    EXPECT_TRUE(host.Questions().empty());
}

TEST_F(DeviceSetupDlgThreads, ALanguagePacketTakesTheLanguageListAway)
{
    Dlg dlg;
    Run(dlg, [&](Dlg& d) {
        OpenAsConfigurator(d, false);
        EXPECT_TRUE(d.ControlState(ListId(Dlg::kLanguage))->enabled);
        // Any packet but the first entry replaces the language, so its list closes and even a
        // simulated selection there is turned down. Going back to entry 0 opens it again.
        EXPECT_TRUE(d.UserSelect(ListId(Dlg::kExtLan), 2));
        EXPECT_FALSE(d.ControlState(ListId(Dlg::kLanguage))->enabled);
        EXPECT_FALSE(d.UserSelect(ListId(Dlg::kLanguage), 1));
        EXPECT_TRUE(d.UserSelect(ListId(Dlg::kExtLan), 0));
        EXPECT_TRUE(d.ControlState(ListId(Dlg::kLanguage))->enabled);
        d.UserClick(Dlg::kIdCancel);
    });
}

TEST_F(DeviceSetupDlgThreads, OkWritesTheChangedOptionsTheLevelMayChange)
{
    Dlg dlg;
    std::vector<std::u16string> steps;
    const std::vector<std::string> sent = Run(dlg, [&](Dlg& d) {
        OpenAsConfigurator(d, false);
        // This selection has to come before the packet's, which closes the language list. The
        // change already made is still written, as the first of the four writes.
        d.UserSelect(ListId(Dlg::kLanguage), 1);     // Suomi, by its number
        d.UserSelect(ListId(Dlg::kExtLan), 1);       // by its text; the language list goes
        d.UserSelect(ListId(Dlg::kArcHw), 1);
        d.UserSelect(ListId(Dlg::kVoltageMode), 2);  // by its text
        d.UserSelect(ListId(Dlg::kExtLeds), 0);      // unchanged
        // Notes each new text of the step label once, however often the dialog reports a change.
        // It is set after the selections, so only what OK does is recorded.
        d.SetChangeListener([&] {
            const std::u16string& step = d.ControlState(Dlg::kIdStep)->text;
            if (steps.empty() || steps.back() != step)
                steps.push_back(step);
        });
        EXPECT_TRUE(d.UserClick(Dlg::kIdOk));
        // Both buttons are already closed when the click returns, so OK cannot be pressed twice,
        // nor the writing be cancelled through the dialog.
        EXPECT_FALSE(d.ControlState(Dlg::kIdOk)->enabled);
        EXPECT_FALSE(d.ControlState(Dlg::kIdCancel)->enabled);
    });
    EXPECT_EQ(dlg.Result(), kResultOk);
    // Language and ArcHW go by the number of the entry, with "#" before it, while ExtLan and
    // VoltageMeasMode go by their text. The ExtLeds selection left the value as it was and sends
    // nothing.
    EXPECT_EQ(Writes(sent), (std::vector<std::string>{"s Language=#1", "s ExtLan=English UK", "s ArcHW=#1",
                                                      "s VoltageMeasMode=2LL+U0"}));
    EXPECT_EQ(relay->Value("Language"), "Suomi");
    EXPECT_EQ(relay->Value("ExtLan"), "English UK");
    EXPECT_EQ(relay->Value("ArcHW"), "Yes");
    EXPECT_EQ(relay->Value("VoltageMeasMode"), "2LL+U0");
    // Steps 2 and 3 belong to the restart, which none of these options needs, so the label goes
    // from 1/4 straight to 4/4.
    EXPECT_EQ(steps, (std::vector<std::u16string>{u"", u"1/4", u"4/4"}));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "reset"), 0);
    EXPECT_EQ(dlg.GetLevel(), kAccessConfigurator);
    std::string password;
    // GetPassword returns 1 when there is a password to keep, 0 when there is none and -1 when it
    // was refused.
    EXPECT_EQ(dlg.GetPassword(password), 1);
    EXPECT_EQ(password, "2222");
}

TEST_F(DeviceSetupDlgThreads, WithoutAChangeOkOnlyTestsThePassword)
{
    Dlg dlg;
    const std::vector<std::string> sent = Run(dlg, [](Dlg& d) {
        d.UserType(Dlg::kIdPassword, u"1111");
        // OK is pressed without "Open password" first; it tests the typed password by itself.
        d.UserClick(Dlg::kIdOk);
    });
    EXPECT_EQ(dlg.Result(), kResultOk);
    EXPECT_TRUE(Writes(sent).empty());
    // Twice: once before the writes, once after them.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "s pwd=1111"), 2);
    EXPECT_EQ(dlg.GetLevel(), kAccessOperator);
    // The user level and the default password leave nothing to keep.
    Dlg user;
    Run(user, [](Dlg& d) { d.UserClick(Dlg::kIdOk); });
    // The preset text shows that the argument is left alone when the result is 0.
    std::string password = "unchanged";
    EXPECT_EQ(user.GetPassword(password), 0);
    EXPECT_EQ(password, "unchanged");
    EXPECT_EQ(user.GetLevel(), kAccessUser);
}

TEST_F(DeviceSetupDlgThreads, AnApplicationIsWrittenByItsTextOnlyWhenThatIsANumber)
{
    // The relays' applications: "10 20 30", "A1 B2 C3" and "1A 2B 3C".
    struct Case {
        // Entry 1 is selected each time: "20", "B2" and "2B". Only "20" is a number as a whole and
        // is sent as text. "2B" merely begins with a digit and is sent as "#1", like "B2".
        const char* fixture;
        const char* written;
    } const cases[] = {
        {"shell/feeder-appl-numbers.json", "s ApplOption=20"},
        {"shell/feeder-appl-letters-first.json", "s ApplOption=#1"},
        {"shell/feeder-appl-digits-first.json", "s ApplOption=#1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        port.Close();
        StartRelay(TestFixtureText(c.fixture));
        Dlg dlg;
        const auto sent = Run(dlg, [](Dlg& d) {
            d.UserType(Dlg::kIdPassword, u"2222");
            d.UserClick(Dlg::kIdOpenPassword);
            EXPECT_TRUE(d.UserSelect(ListId(Dlg::kApplOption), 1));
            d.UserClick(Dlg::kIdOk);
        });
        EXPECT_EQ(Writes(sent), std::vector<std::string>{c.written});
    }
}

TEST_F(DeviceSetupDlgThreads, AnOptionThatNeedsARestartRestartsTheDeviceOnceItAllowsIt)
{
    Dlg dlg;
    std::vector<std::u16string> steps;
    std::vector<int> ranges;
    uint32_t okTick = 0;
    const std::vector<std::string> sent = Run(dlg, [&](Dlg& d) {
        OpenAsConfigurator(d, true);
        EXPECT_TRUE(d.UserSelect(ListId(Dlg::kProtocol), 2));
        d.SetChangeListener([&] {
            const DialogControl* step = d.ControlState(Dlg::kIdStep);
            if (steps.empty() || steps.back() != step->text)
                steps.push_back(step->text);
            // The upper end of the progress bar changes as OK passes from one phase to the next,
            // so the list of its values shows the order of the phases without depending on their
            // exact timing.
            const int high = d.ControlState(Dlg::kIdProgress)->high;
            if (ranges.empty() || ranges.back() != high)
                ranges.push_back(high);
        });
        // Taken just before the click, so that the time measured leaves out reading the options
        // and opening the device.
        okTick = platform::TickCount();
        d.UserClick(Dlg::kIdOk);
    });
    const uint32_t elapsed = platform::TicksSince(okTick);
    EXPECT_EQ(dlg.Result(), kResultOk);
    EXPECT_EQ(Writes(sent), std::vector<std::string>{"s Protocol=#2"});
    EXPECT_EQ(steps, (std::vector<std::u16string>{u"", u"1/4", u"2/4", u"3/4", u"4/4"}));
    EXPECT_EQ(ranges, (std::vector<int>{100, 10, 75000, 16000}));
    // Five answers that allow the restart, then the restart itself.
    const auto reset = std::find(sent.begin(), sent.end(), "reset");
    ASSERT_NE(reset, sent.end());
    // Counts only up to the reset: the device has to allow the restart five times before it is
    // sent. The elapsed time below must cover those five polls and the wait for the start.
    EXPECT_EQ(std::count(sent.begin(), reset, "? AllowReset"), 5);
    EXPECT_GE(elapsed, 5 * Dlg::kAllowPollMs + Dlg::kStartWaitMs);
    EXPECT_NE(relay->Transcript().Sent().find("Initialization finished"), std::string::npos);
    // The port was opened again and the restarted device opened with the password once more.
    EXPECT_TRUE(port.IsOpen());
    // Searches from the reset on, because the same password was also sent before it.
    EXPECT_NE(std::find(reset, sent.end(), "s pwd=2222"), sent.end());
    EXPECT_EQ(relay->Value("Protocol"), "IEC61850");
    EXPECT_EQ(relay->Value("AccessLevel"), "CONFIGURATOR");
}

TEST_F(DeviceSetupDlgThreads, ADeviceThatDoesNotAllowTheRestartKeepsItsOptionsAndRuns)
{
    // The dialog waits out the whole of kAllowWaitMs here, so the clock is sped up for as long as
    // this object lives.
    platform::ScopedClockSpeed faster(25);
    relay->SetValue("AllowReset", 0, "No");
    Dlg dlg;
    const uint32_t start = platform::TickCount();
    const std::vector<std::string> sent = Run(dlg, [&](Dlg& d) {
        OpenAsConfigurator(d, true);
        d.UserSelect(ListId(Dlg::kApplOption), 1);
        d.UserClick(Dlg::kIdOk);
    });
    EXPECT_GE(platform::TicksSince(start), Dlg::kAllowWaitMs);
    // The option is written before the relay is asked about the restart. When permission never
    // comes, the new value stays in the relay, no reset is sent and OK still ends with kResultOk.
    EXPECT_EQ(Writes(sent), std::vector<std::string>{"s ApplOption=#1"});
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "reset"), 0);
    EXPECT_GT(std::count(sent.begin(), sent.end(), "? AllowReset"), 20);
    EXPECT_EQ(relay->Value("ApplOption"), "Motor");
    EXPECT_EQ(dlg.Result(), kResultOk);
}

TEST_F(DeviceSetupDlgThreads, StopEndsTheWaitForTheRestart)
{
    // The progress window's Stop, pressed while the device is asked whether it may restart.
    std::atomic<int> asked{0};
    CProgressLogState* state = progress.State().get();
    port.Close();
    StartRelay(ShippedFixtureText("feeder-setup.json"), {},
               [&asked, state](sim::CCommandTable& table) {
                   // A copy of the relay's own handler, taken before Add puts the new one under
                   // the same name. A reference into the table could lead the new handler back to
                   // itself.
                   const sim::CommandHandler describe = *table.Find("?");
                   table.Add("?", [&asked, state, describe](sim::CCommandContext& command) {
                       // The order of the two conditions matters: only questions about AllowReset
                       // are counted, not those that read the options. The third one sets the stop
                       // and is still answered as usual.
                       if (command.Arguments() == "AllowReset" && ++asked == 3)
                           state->cancelled.store(true);
                       describe(command);
                   });
               });
    // The relay does not allow its restart, as a relay busy with its own work says.
    ASSERT_TRUE(relay->SetValue("AllowReset", 0, "No"));
    Dlg dlg;
    const uint32_t start = platform::TickCount();
    const std::vector<std::string> sent = Run(dlg, [&](Dlg& d) {
        OpenAsConfigurator(d, true);
        d.UserSelect(ListId(Dlg::kZoltType), 1);  // the calibration level's: not written
        d.UserSelect(ListId(Dlg::kProtocol), 1);
        d.UserClick(Dlg::kIdOk);
    });
    // Well under the full wait, so it was the stop that ended it and not the time limit. The count
    // of three below shows that no question followed the stop.
    EXPECT_LT(platform::TicksSince(start), Dlg::kAllowWaitMs / 2);
    EXPECT_EQ(asked.load(), 3);
    // Protocol was written before the wait began, and the stop does not take it back.
    EXPECT_EQ(Writes(sent), std::vector<std::string>{"s Protocol=#1"});
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "reset"), 0);
}

TEST_F(DeviceSetupDlgThreads, ARefusedPasswordEndsOkAtOnceAndIsReported)
{
    port.Close();
    StartRelay(ShippedFixtureText("feeder-setup.json"), {}, RefusePassword("5555"));
    Dlg dlg;
    const std::vector<std::string> sent = Run(dlg, [](Dlg& d) {
        // "Open password" with it only leaves the level at 0.
        d.UserType(Dlg::kIdPassword, u"5555");
        // The click itself succeeds; the refusal shows in the level and in a message, and the
        // dialog stays open.
        EXPECT_TRUE(d.UserClick(Dlg::kIdOpenPassword));
        EXPECT_EQ(d.LevelIndex(), 0);
        EXPECT_FALSE(d.IsEnded());
        d.UserSelect(ListId(Dlg::kExtLeds), 1);
        d.UserClick(Dlg::kIdOk);
    });
    // OK tests the password again before writing. The refusal ends the dialog as if cancelled,
    // with nothing written.
    EXPECT_EQ(dlg.Result(), kResultCancel);
    EXPECT_TRUE(Writes(sent).empty());
    // One message from "Open password" and one from OK.
    ASSERT_EQ(host.Questions().size(), 2u);
    for (const auto& question : host.Questions())
        EXPECT_EQ(question.code, kMsgIncorrectPassword);
    std::string password;
    EXPECT_EQ(dlg.GetPassword(password), -1);
    EXPECT_EQ(dlg.GetLevel(), kAccessUser);
}

TEST_F(DeviceSetupDlgThreads, ServiceModeUsesTheCalibrationPasswordWithoutShowingIt)
{
    // Set before the dialog runs, since the service mode takes its password from the settings and
    // not from the user.
    profile->WriteString("Settings", "CalibrationPassword", "70826");
    Dlg dlg;
    bool shown = false;
    const std::vector<std::string> sent = Run(
        dlg,
        [&](Dlg& d) {
            // Looks at the password field on each change and remembers a hit, so that even a brief
            // appearance of the password fails the test.
            d.SetChangeListener([&] { shown = shown || d.ControlState(Dlg::kIdPassword)->text.find(u"70826") != std::u16string::npos; });
            const DialogControl* edit = d.ControlState(Dlg::kIdPassword);
            EXPECT_FALSE(edit->enabled);
            EXPECT_EQ(edit->text, u"");
            EXPECT_FALSE(d.ControlState(Dlg::kIdOpenPassword)->enabled);
            EXPECT_TRUE(d.ControlState(Dlg::kIdAllowReboot)->checked);
            EXPECT_EQ(d.LevelIndex(), 3);
            // Up to the calibration level, restarts included; what was not read stays closed.
            EXPECT_EQ(EnabledOptions(d), (std::set<size_t>{Dlg::kAnalogOutput, Dlg::kZoltType, Dlg::kArcHw}));
            EXPECT_TRUE(d.UserSelect(ListId(Dlg::kZoltType), 1));
            EXPECT_TRUE(d.UserSelect(ListId(Dlg::kAnalogOutput), 1));
            d.UserClick(Dlg::kIdOk);
        },
        true);
    EXPECT_FALSE(shown);
    EXPECT_EQ(dlg.Result(), kResultOk);
    // The calibration password opened it before the window showed.
    EXPECT_EQ(Commands().at(opened), "s pwd=70826");
    // The writes follow the order in which the options are read, not the order of selection:
    // ZoltType was selected first but is written second.
    EXPECT_EQ(Writes(sent), (std::vector<std::string>{"s mAOptionParameter=#1", "s ZoltType=#1"}));
    EXPECT_NE(std::find(sent.begin(), sent.end(), "reset"), sent.end());
    // Let down from the calibration level at the end.
    EXPECT_EQ(sent.back(), "? AccessLevel");
    EXPECT_EQ(relay->Value("AccessLevel"), "USER");
    std::string password;
    // Unlike a password the user typed, the calibration password is not handed on to the caller,
    // and the level reported is the user's.
    EXPECT_EQ(dlg.GetPassword(password), 0);
    EXPECT_EQ(dlg.GetLevel(), kAccessUser);
}

} // namespace
