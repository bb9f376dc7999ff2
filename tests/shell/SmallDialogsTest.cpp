// The value confirmation, the device address and the boot question, answered by scripts.

#include "shell/BootPendingDlg.h"
#include "shell/DeviceAddressDlg.h"
#include "shell/ValueConfirmDlg.h"

#include "common/ProgramContext.h"
#include "platform/Clock.h"

#include "FakeDialogHost.h"
#include "FakeHost.h"

#include <gtest/gtest.h>

namespace {

// Puts a known program name into the shared ProgramContext for each test and takes it out again
// afterwards, so that message captions can be checked and no later test inherits the name.
class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramContext context;
        context.programName = "Zoltcfg";
        ProgramContext::SetCurrent(context);
    }
    void TearDown() override { ProgramContext::SetCurrent({}); }

    // Checks caption and icon of each message on the way, so a caller gets the texts and need only
    // compare those.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (const FakeHost::Message& message : host.Messages()) {
            EXPECT_EQ(message.caption, "Zoltcfg");
            EXPECT_EQ(message.icon, SystemIcon::Warning);
            texts.push_back(message.text);
        }
        return texts;
    }

    ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
};

// One run of the confirmation: what it showed, then what the user typed and pressed.
struct ConfirmRun {
    std::u16string typed;
    int button;
};

// Confirm opens the dialog anew after each wrong value, and each opening uses up one queued
// script. The scripts therefore have to be queued before Confirm is called, in the order of the
// runs.
TEST_F(SmallDialogs, AConfirmationReopensUntilTheValueMatchesWhole)
{
    struct Case {
        std::vector<ConfirmRun> runs;
        bool confirmed;
    } const cases[] = {
        {{{u"1.20", CValueConfirmDlg::kIdOk}}, true},
        {{{u"1.2", CValueConfirmDlg::kIdOk}, {u"1.20 ", CValueConfirmDlg::kIdOk}, {u"1.20", CValueConfirmDlg::kIdOk}}, true},
        {{{u"1.2", CValueConfirmDlg::kIdOk}, {u"1.20", CValueConfirmDlg::kIdCancel}}, false},
        {{}, false},  // nobody answers: the dialog is closed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs.size());
        std::vector<std::u16string> headings;
        for (const ConfirmRun& run : c.runs) {
            dialogs.Expect<CValueConfirmDlg>([&headings, run](CValueConfirmDlg& dlg) {
                headings.push_back(dlg.ControlState(CValueConfirmDlg::kIdHeading)->text);
                const DialogControl* edit = dlg.ControlState(CValueConfirmDlg::kIdValue);
                EXPECT_TRUE(edit->password);
                // A reopened dialog starts empty; the wrong value is not offered again.
                EXPECT_EQ(edit->text, u"");
                // The label is handed over in UTF-8 and the heading in UTF-16; the umlaut shows
                // that the label was converted.
                EXPECT_EQ(dlg.ControlState(CValueConfirmDlg::kIdLabel)->text, u"Pick-up \u00e4");
                EXPECT_EQ(dlg.FocusId(), CValueConfirmDlg::kIdValue);
                EXPECT_TRUE(dlg.UserType(CValueConfirmDlg::kIdValue, run.typed));
                EXPECT_TRUE(dlg.UserClick(run.button));
            });
        }
        CValueConfirmDlg dlg;
        dlg.SetTexts(u"Confirm new setting", "Pick-up \xc3\xa4");
        // The match is exact: "1.20 " with a blank at its end is as wrong as "1.2". Cancel gives
        // false even when the right value was typed.
        EXPECT_EQ(dlg.Confirm(u"1.20"), c.confirmed);
        // A script left over would mean that the dialog opened fewer times than the case has runs.
        EXPECT_EQ(dialogs.PendingScripts(), 0u);
        // Only the first opening shows the given heading; later ones show the error in its place.
        for (size_t i = 0; i < headings.size(); ++i)
            EXPECT_EQ(headings[i], i == 0 ? u"Confirm new setting" : u"Incorrect value!") << i;
    }
    // No texts given: the password's.
    dialogs.Expect<CValueConfirmDlg>([](CValueConfirmDlg& dlg) {
        EXPECT_EQ(dlg.ControlState(CValueConfirmDlg::kIdHeading)->text, u"Enter new password");
        EXPECT_EQ(dlg.ControlState(CValueConfirmDlg::kIdLabel)->text, u"Password:");
        dlg.UserType(CValueConfirmDlg::kIdValue, u"4711");
        dlg.UserClick(CValueConfirmDlg::kIdOk);
    });
    CValueConfirmDlg password;
    password.SetTexts(u"", "");
    EXPECT_TRUE(password.Confirm(u"4711"));
}

// Blanks around the number are dropped but not those inside it, and the largest value is
// 2147483647. 4294967295 is there because it would become -1 if it were squeezed into 32 bits.
TEST_F(SmallDialogs, TheDeviceAddressMustBeAWholeNumber)
{
    struct Case {
        const char16_t* typed;
        int32_t address;  // 0: still asked after Connect
    } const cases[] = {
        {u"12", 12},          {u" 899 ", 899},     {u"0", 0},
        {u"2147483647", 2147483647},
        {u"12x", 0},          {u"-1", 0},          {u"4294967295", 0},
        {u"2147483648", 0},   {u"", 0},            {u"1 2", 0},
    };
    for (const Case& c : cases) {
        // The fake host gathers messages over all cases, so each case counts from where the last
        // one ended.
        const size_t warned = host.Messages().size();
        bool endedByConnect = false;
        dialogs.Expect<CDeviceAddressDlg>([&](CDeviceAddressDlg& dlg) {
            EXPECT_EQ(dlg.ControlState(CDeviceAddressDlg::kIdAddress)->text, u"5");
            EXPECT_EQ(dlg.FocusId(), CDeviceAddressDlg::kIdAddress);
            EXPECT_EQ(dlg.Caption(), u"SPABUS");
            dlg.UserType(CDeviceAddressDlg::kIdAddress, c.typed);
            dlg.UserClick(CDeviceAddressDlg::kIdConnect);
            // Read inside the script, right after the click: a refused number leaves the dialog
            // open, and Ask then returns 0 because no one answers further.
            endedByConnect = dlg.IsEnded();
        });
        CDeviceAddressDlg dlg;
        const int32_t address = dlg.Ask(5, "SPABUS");
        // An address of 0 is ambiguous, being both a valid entry and the sign of no answer, so the
        // typed text decides. The view compares characters where the bare pointers would compare
        // addresses.
        const bool number = c.address != 0 || std::u16string_view(c.typed) == u"0";
        EXPECT_EQ(endedByConnect, number) << std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(host.Messages().size(), warned + (number ? 0 : 1));
    }
    for (const std::string& text : Warnings())
        EXPECT_EQ(text, CDeviceAddressDlg::kNotANumberText);

    // Cancel gives 0 whatever was typed; without a title the caption stays.
    dialogs.Expect<CDeviceAddressDlg>([](CDeviceAddressDlg& dlg) {
        EXPECT_EQ(dlg.Caption(), u"Device Address");
        dlg.UserType(CDeviceAddressDlg::kIdAddress, u"17");
        dlg.UserClick(CDeviceAddressDlg::kIdCancel);
    });
    CDeviceAddressDlg dlg;
    EXPECT_EQ(dlg.Ask(3, ""), 0);
    // The IEC 60870-5-103 title, given in UTF-8.
    dialogs.Expect<CDeviceAddressDlg>([](CDeviceAddressDlg& d) {
        EXPECT_EQ(d.Caption(), u"IEC 60870-5-103 \u00e4");
        d.UserClick(CDeviceAddressDlg::kIdConnect);
    });
    // Same object as the cancelled run: title and preset must be taken afresh, and Connect without
    // typing returns the preset.
    EXPECT_EQ(dlg.Ask(254, "IEC 60870-5-103 \xc3\xa4"), 254);
}

// One dialog object runs twice, so the second answer must also clear the boot-now state left by
// the first.
TEST_F(SmallDialogs, BootNowOrLaterAndTheWindowShrinksTowardsTheToolbar)
{
    CBootPendingDlg dlg;
    dialogs.Expect<CBootPendingDlg>([](CBootPendingDlg& d) { d.UserClick(CBootPendingDlg::kIdBootNow); });
    EXPECT_EQ(dlg.DoModal(), kResultOk);
    EXPECT_TRUE(dlg.IsBootNow());

    platform::ScopedClockSpeed fast(10);
    std::vector<DialogRect> moves;
    std::vector<bool> waitCursor;
    dialogs.Expect<CBootPendingDlg>([&](CBootPendingDlg& d) {
        // Start and target of the shrinking have to be known before the click that sets it off.
        // The target lies at a fixed offset from the owner: 100 + 445 = 545 and 50 + 40 = 90 for
        // its top left corner.
        d.SetWindowRect({300, 200, 620, 330});
        d.SetOwnerOrigin(DialogPoint{100, 50});
        uint32_t revision = d.PlacementRevision();
        d.SetChangeListener([&] {
            waitCursor.push_back(d.IsWaitCursor());
            // The listener also hears of changes that move nothing, such as the wait cursor, so a
            // rectangle is noted only when the revision has gone up.
            if (d.PlacementRevision() != revision) {
                revision = d.PlacementRevision();
                moves.push_back(*d.Placement());
            }
        });
        d.UserClick(CBootPendingDlg::kIdBootLater);
    });
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(dlg.DoModal(), kResultCancel);
    // One pause for each of the 20 moves, as a lower bound only, since a busy machine may take
    // longer.
    EXPECT_GE(platform::TicksSince(start), 20 * CBootPendingDlg::kStepPauseMs);
    EXPECT_FALSE(dlg.IsBootNow());
    ASSERT_EQ(moves.size(), 20u);
    // Each edge in twentieths of its way, in fixed point: the left edge 300 -> 545 moves 12.25 a step.
    EXPECT_EQ(moves.front(), (DialogRect{312, 194, 617, 319}));
    // Halfway, after ten steps: left 300 + 122.5 gives 422 and top 200 - 55 gives 145, fractions
    // being cut off.
    EXPECT_EQ(moves[9], (DialogRect{422, 145, 594, 222}));
    EXPECT_EQ(moves.back(), (DialogRect{545, 90, 569, 114}));
    EXPECT_TRUE(waitCursor.front());
    EXPECT_FALSE(waitCursor.back());

    // The fixed point can fall a pixel short of the target: 469 / 20 steps of 1500.8 / 64 each.
    const std::vector<DialogRect> steps = CBootPendingDlg::ShrinkSteps({0, 0, 0, 0}, {445, 40, 469, 64});
    // The step 1500.8 is cut to 1500, and 20 * 1500 / 64 = 468.75 ends at 468. The bottom edge
    // goes the same way to 63, while 445 and 40 divide evenly and arrive exactly.
    EXPECT_EQ(steps.back(), (DialogRect{445, 40, 468, 63}));
}

} // namespace
