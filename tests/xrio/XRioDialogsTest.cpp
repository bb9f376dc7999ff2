// The two XRio option dialogs, headless: their defaults, the groups enabled by the device's
// functions, the validation at every change and the values kept between runs.

#include "xrio/XRioExportDlg.h"
#include "xrio/XRioImportDlg.h"

#include "FakeDialogHost.h"
#include "FakeHost.h"

#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace {

using Dlg = CXRioExportDlg;

// The control must exist, as the pointer is dereferenced unchecked; the text is converted so that
// it compares with narrow literals.
std::string TextOf(const CDialogModel& dialog, int id)
{
    return Utf16ToUtf8(dialog.ControlState(id)->text);
}

// A negative selection means that nothing is selected and gives an empty string. An index beyond
// the items throws from at() instead of reading past the end.
std::string SelectedOf(const CDialogModel& dialog, int id)
{
    const DialogControl& control = *dialog.ControlState(id);
    return control.selection < 0 ? std::string() : Utf16ToUtf8(control.items.at(control.selection));
}

// Also checks that each message is a warning, so it suits hosts that have received validation
// messages and nothing else.
std::vector<std::string> MessageTexts(const FakeHost& host)
{
    std::vector<std::string> texts;
    for (const FakeHost::Message& message : host.Messages()) {
        EXPECT_EQ(message.icon, SystemIcon::Warning);
        texts.push_back(message.text);
    }
    return texts;
}

} // namespace

TEST(XRioExportDlg, StartsWithTheDefaults)
{
    ScopedFakeDialogHost dialogs;
    CXRioExportDlg dialog;
    dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) {
        EXPECT_EQ(d.Caption(), u"XRio Export");
        EXPECT_EQ(d.ControlState(CDialogModel::kIdOk)->text, u"Export");
        // The expected values are texts, because the way a default is written counts too: "1" and
        // "1.0" would be equal as numbers.
        const std::pair<int, const char*> edits[] = {
            {Dlg::kIdLineLength, "1"},       {Dlg::kIdTimeTolPlus, "0.025"},  {Dlg::kIdTimeTolMinus, "0.025"},
            {Dlg::kIdTimeTolRel, "1"},       {Dlg::kIdImpedanceTolRel, "5"},  {Dlg::kIdImpedanceTolAbs, "10"},
            {Dlg::kIdCurrentTolRel, "3"},    {Dlg::kIdCurrentTolAbs, "0.02"}, {Dlg::kIdResetDelay, "0.095"},
            {Dlg::kIdHighPickUpTime, "0.04"}, {Dlg::kIdPickUpTime, "0.06"},   {Dlg::kIdDiffTimeTolRel, "0.01"},
            {Dlg::kIdDiffTimeTolAbs, "0"},   {Dlg::kIdMaxTestTime, "1.5"},    {Dlg::kIdHarmonicTolAbs, "3"},
            {Dlg::kIdHarmonicTolRel, "3"},   {1357, "0"},                     {1360, "0"}};
        for (const auto& [id, text] : edits)
            EXPECT_EQ(TextOf(d, id), text) << id;
        const std::pair<int, const char*> lists[] = {{1337, "TRANSFORMER"}, {1334, "IL_I0"}, {1351, "IL_I0"},
                                                     {1354, "TRANSFORMER"}, {1356, "TRANSFORMER"},
                                                     {1358, "TRANSFORMER"}, {1359, "TRANSFORMER"}};
        for (const auto& [id, text] : lists)
            EXPECT_EQ(SelectedOf(d, id), text) << id;
        EXPECT_EQ(d.ControlState(1337)->items.size(), 4u);
        EXPECT_EQ(d.ControlState(1334)->items.size(), 4u);
        EXPECT_EQ(d.ControlState(1354)->items.size(), 2u);
        for (const int id : {1384, 1406, 1363, 1366, 1368, 1370, 1352, 1361})
            EXPECT_FALSE(d.ControlState(id)->checked) << id;
        d.UserClose();
    });
    EXPECT_EQ(dialog.DoModal(), CDialogModel::kIdCancel);
    // Pins the size of the differential group, so that a control added to it or dropped from it
    // shows up here.
    EXPECT_EQ(Dlg::DifferentialIds().size(), 25u);
    // The edit shows 10 milliohms but the record holds ohms, hence 10/1000 = 0.01. The record is
    // filled even though the dialog was cancelled.
    EXPECT_DOUBLE_EQ(dialog.DistanceOptions().ZTOLABS, 0.01);
}

TEST(XRioExportDlg, TheGroupsFollowTheDevicesFunctions)
{
    // Goes through the four combinations, which shows that neither group switches the other.
    for (const bool distance : {false, true}) {
        for (const bool differential : {false, true}) {
            ScopedFakeDialogHost dialogs;
            CXRioExportDlg dialog;
            // Both switches are set before DoModal, and the script finds the controls already in
            // that state.
            dialog.EnableDistanceGroup(distance);
            dialog.EnableDifferentialGroup(differential);
            dialogs.Expect<CXRioExportDlg>([&](CXRioExportDlg& d) {
                for (const int id : Dlg::kDistanceIds)
                    EXPECT_EQ(d.ControlState(id)->enabled, distance) << id;
                for (const int id : Dlg::DifferentialIds())
                    EXPECT_EQ(d.ControlState(id)->enabled, differential) << id;
                // OK does not belong to either group and stays usable even when both are disabled.
                EXPECT_TRUE(d.ControlState(CDialogModel::kIdOk)->enabled);
                d.UserClick(CDialogModel::kIdOk);
            });
            // Disabled groups keep their values and still fill the records.
            EXPECT_EQ(dialog.DoModal(), CDialogModel::kIdOk);
            EXPECT_EQ(dialog.DifferentialOptions().objectType, "TRANSFORMER");
            EXPECT_DOUBLE_EQ(dialog.DistanceOptions().TTOLPLUS, 0.025);
        }
    }
}

TEST(XRioExportDlg, EveryChangeIsValidatedAndABadEntryKeepsTheDialogOpen)
{
    struct Case {
        int id;
        const char* typed;
        const char* message;
    };
    // Covers both ends of a range, with 830.5 just above its limit, then text that is not a finite
    // number. The line length takes whole numbers, so 1.5 is refused there as not being a number,
    // and a decimal comma is refused as well.
    const Case cases[] = {
        {Dlg::kIdTimeTolRel, "150", "Please enter a number between 0 and 100."},
        {Dlg::kIdImpedanceTolAbs, "-1", "Please enter a number between 0 and 50000."},
        {Dlg::kIdResetDelay, "830.5", "Please enter a number between 0 and 830."},
        {Dlg::kIdTimeTolPlus, "abc", "Please enter a number."},
        {Dlg::kIdTimeTolPlus, "", "Please enter a number."},
        {Dlg::kIdTimeTolPlus, "0.1x", "Please enter a number."},
        {Dlg::kIdTimeTolPlus, "inf", "Please enter a number."},
        {Dlg::kIdLineLength, "1.5", "Please enter a number."},
        {Dlg::kIdCurrentTolRel, "1,5", "Please enter a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
        ScopedFakeHost host;
        ScopedFakeDialogHost dialogs;
        CXRioExportDlg dialog;
        // Both groups are on so that whichever edit a row names is enabled when it is typed into.
        dialog.EnableDistanceGroup(true);
        dialog.EnableDifferentialGroup(true);
        dialogs.Expect<CXRioExportDlg>([&](CXRioExportDlg& d) {
            // Typing alone triggers the check: there is one message already and the focus is on
            // the rejected edit, before OK has been clicked.
            d.UserType(c.id, Utf8ToUtf16(c.typed));
            EXPECT_EQ(MessageTexts(host), std::vector<std::string>{c.message});
            EXPECT_EQ(d.FocusId(), c.id);
            // OK checks again, so the same message appears a second time and the dialog stays
            // open.
            d.UserClick(CDialogModel::kIdOk);
            EXPECT_FALSE(d.IsEnded());
            EXPECT_EQ(MessageTexts(host), (std::vector<std::string>{c.message, c.message}));
            d.UserType(c.id, u"  7 ");  // blanks around a number are fine
            // Still two messages, so the new entry was accepted. The 7 suits every edit in the
            // table, including the one that takes whole numbers.
            EXPECT_EQ(host.Messages().size(), 2u);
            d.UserClick(CDialogModel::kIdOk);
        });
        EXPECT_EQ(dialog.DoModal(), CDialogModel::kIdOk);
    }
}

TEST(XRioExportDlg, ValuesAreKeptBetweenRunsAndListsTakenOnlyByOk)
{
    ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
    // One dialog object goes through three runs, because what is kept between them is held in the
    // object.
    CXRioExportDlg dialog;
    dialog.EnableDistanceGroup(true);
    dialog.EnableDifferentialGroup(true);
    // Edits and check boxes are taken at once, even before a Cancel; lists are not.
    dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) {
        d.UserType(Dlg::kIdImpedanceTolAbs, u"25");
        d.UserClick(Dlg::kIdPrimary);
        // This choice is lost, since the dialog is closed without OK: the object type is still
        // TRANSFORMER afterwards.
        d.UserSelect(Dlg::kIdObjectType, 2);
        d.UserClose();
    });
    EXPECT_EQ(dialog.DoModal(), CDialogModel::kIdCancel);
    // The 25 milliohms typed are stored as 25/1000 = 0.025 ohms although the run was cancelled.
    EXPECT_DOUBLE_EQ(dialog.DistanceOptions().ZTOLABS, 0.025);
    EXPECT_TRUE(dialog.DistanceOptions().primary);
    EXPECT_EQ(dialog.DifferentialOptions().objectType, "TRANSFORMER");

    dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) {
        // The edit is filled from the record again and converted back, so 0.025 ohms is shown as
        // 25 and not as 0.025.
        EXPECT_EQ(TextOf(d, Dlg::kIdImpedanceTolAbs), "25");
        EXPECT_TRUE(d.ControlState(Dlg::kIdPrimary)->checked);
        // Index 3 is MOTOR in this list and YDY in the zero sequence list below. Reordering the
        // items would change what is stored.
        d.UserSelect(Dlg::kIdObjectType, 3);
        d.UserSelect(Dlg::kWindingIds[1].zeroSequence, 3);
        d.UserType(Dlg::kWindingIds[1].divider, u"2.5");
        d.UserClick(Dlg::kWindingIds[0].deltaConnected);
        d.UserClick(CDialogModel::kIdOk);
    });
    EXPECT_EQ(dialog.DoModal(), CDialogModel::kIdOk);
    const XRioDifferentialOptions& differential = dialog.DifferentialOptions();
    EXPECT_EQ(differential.objectType, "MOTOR");
    EXPECT_EQ(differential.winding[1].INULL_ELIMINATION, "YDY");
    EXPECT_DOUBLE_EQ(differential.winding[1].TAP_SETTING, 2.5);
    // The box was clicked for the first winding alone. Checking the second one as well shows that
    // the windings do not share a control or a field.
    EXPECT_TRUE(differential.winding[0].DELTA_CONN_CT);
    EXPECT_FALSE(differential.winding[1].DELTA_CONN_CT);

    // The third run shows the values confirmed by OK, this time including the list selection,
    // which is looked up from the stored text.
    dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) {
        EXPECT_EQ(SelectedOf(d, Dlg::kIdObjectType), "MOTOR");
        EXPECT_EQ(TextOf(d, Dlg::kWindingIds[1].divider), "2.5");
        d.UserClose();
    });
    dialog.DoModal();
    // Every entry in the three runs was valid, so no warning may have appeared, not even while a
    // dialog was being filled.
    EXPECT_TRUE(host.Messages().empty());
}

// Unlike the export dialog, typing here does not start a check. The edit is read when OK or the
// check box is clicked, so a bad value can stand unnoticed until then.
TEST(XRioImportDlg, TheMinimumCurrentIsCheckedWhenTheDialogCloses)
{
    ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
    CXRioImportDlg dialog;
    dialogs.Expect<CXRioImportDlg>([&](CXRioImportDlg& d) {
        EXPECT_EQ(d.Caption(), u"XRio Import");
        EXPECT_EQ(d.ControlState(CDialogModel::kIdOk)->text, u"Import");
        EXPECT_EQ(TextOf(d, CXRioImportDlg::kIdIoMin), "0.05");
        EXPECT_FALSE(d.ControlState(CXRioImportDlg::kIdPrimary)->checked);
        // Lies below the lower limit of 0.005, so the first exchange has to reject it.
        d.UserType(CXRioImportDlg::kIdIoMin, u"0.001");
        EXPECT_TRUE(host.Messages().empty());  // typing in the edit is not exchanged at once
        d.UserClick(CDialogModel::kIdOk);
        EXPECT_FALSE(d.IsEnded());
        d.UserClick(CXRioImportDlg::kIdPrimary);  // the check box is, with the edit
        // One message comes from OK and one from the check box, whose click reads the edit along
        // with it.
        EXPECT_EQ(MessageTexts(host), (std::vector<std::string>{"Please enter a number between 0.005 and 20000.",
                                                                "Please enter a number between 0.005 and 20000."}));
        d.UserType(CXRioImportDlg::kIdIoMin, u"0.2");
        d.UserClick(CDialogModel::kIdOk);
    });
    EXPECT_EQ(dialog.DoModal(), CDialogModel::kIdOk);
    EXPECT_DOUBLE_EQ(dialog.IoMin(), 0.2);
    // The box was clicked while the edit was still invalid, yet the choice holds once the current
    // has been corrected and OK accepted.
    EXPECT_TRUE(dialog.Primary());

    // The next run starts from the accepted values, not from the defaults of 0.05 and an unchecked
    // box.
    dialogs.Expect<CXRioImportDlg>([](CXRioImportDlg& d) {
        EXPECT_EQ(TextOf(d, CXRioImportDlg::kIdIoMin), "0.2");
        EXPECT_TRUE(d.ControlState(CXRioImportDlg::kIdPrimary)->checked);
        d.UserClose();
    });
    EXPECT_EQ(dialog.DoModal(), CDialogModel::kIdCancel);
}
