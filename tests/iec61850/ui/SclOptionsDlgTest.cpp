/*
 * Drives the SCL options dialog both directly and through its modal entry point. The first test
 * clicks boxes on a dialog it never shows and reads back the number they add up to. The second
 * queues clicks that run while Choose is open, then compares the caller's flags after OK and after
 * Cancel.
 */
#include "iec61850/ui/SclOptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int kSubOptions[] = {CSclOptionsDlg::kClientServicesId, CSclOptionsDlg::kDynAssociationsId,
                               CSclOptionsDlg::kRcbNamingInfoId,  CSclOptionsDlg::kAllGooseInputsId,
                               CSclOptionsDlg::kResvTmsInfoId,    CSclOptionsDlg::kOwnerInfoId};

// True only when the group and the six boxes are all enabled; a false result means at least one is
// disabled, not that each one is.
bool SubOptionsEnabled(const CSclOptionsDlg& dialog)
{
    bool all = dialog.Edition2Group()->isEnabled();
    for (int id : kSubOptions)
        all = all && dialog.Box(id)->isEnabled();
    return all;
}

} // namespace

TEST(SclOptionsDlg, TheSubOptionsFollowTheEdition2Box)
{
    CSclOptionsDlg dialog;
    EXPECT_EQ(dialog.property("templateId").toInt(), 267);
    EXPECT_EQ(dialog.windowTitle(), "SCL Generation Options");
    EXPECT_EQ(dialog.Box(CSclOptionsDlg::kEdition2Id)->text(), "Edition 2 extensions");
    dialog.OnInitDialog();
    // A new dialog: the sub-options checked but disabled.
    EXPECT_FALSE(dialog.Box(CSclOptionsDlg::kEdition2Id)->isChecked());
    EXPECT_TRUE(dialog.Box(CSclOptionsDlg::kOwnerInfoId)->isChecked());
    EXPECT_FALSE(SubOptionsEnabled(dialog));
    EXPECT_EQ(dialog.GetOptions(), 0u);

    dialog.Box(CSclOptionsDlg::kEdition2Id)->click();
    EXPECT_TRUE(SubOptionsEnabled(dialog));
    // The boxes were already checked, so one click takes the value from 0 to 254, which is 2 + 4 +
    // 8 + 16 + 32 + 64 + 128.
    EXPECT_EQ(dialog.GetOptions(), 254u);
    dialog.Box(CSclOptionsDlg::kEdition2Id)->click();
    EXPECT_FALSE(SubOptionsEnabled(dialog));

    // 62 is 254 without 64 and 128, so the sub-options come up enabled but not all checked.
    dialog.SetOptions(62);
    dialog.OnInitDialog();
    EXPECT_TRUE(SubOptionsEnabled(dialog));
    EXPECT_FALSE(dialog.Box(CSclOptionsDlg::kResvTmsInfoId)->isChecked());
    EXPECT_TRUE(dialog.Box(CSclOptionsDlg::kAllGooseInputsId)->isChecked());
}

TEST(SclOptionsDlg, OkTakesTheBoxesAndCancelLeavesTheFlags)
{
    for (const int button : {CSclOptionsDlg::kOkId, CSclOptionsDlg::kCancelId}) {
        SCOPED_TRACE(button);
        CSclOptionFlags flags;
        flags.SetOptions(62);
        // Choose does not return until the dialog closes, so the clicks must be queued before it
        // and run from its event loop.
        QTimer::singleShot(0, [button] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<CSclOptionsDlg*>(w); dialog != nullptr && dialog->isVisible()) {
                    dialog->Box(CSclOptionsDlg::kRcbIndexesId)->click();
                    dialog->Box(CSclOptionsDlg::kEdition2Id)->click();  // off: the sub-options no longer count
                    dialog->Button(button)->click();
                }
            }
        });
        const bool ok = CSclOptionsDlg::Choose(flags);
        EXPECT_EQ(ok, button == CSclOptionsDlg::kOkId);
        // Starting from 62, the first click adds 1 and the second drops the rest, so OK stores 1
        // while Cancel keeps 62.
        EXPECT_EQ(flags.GetOptions(), ok ? 1u : 62u);
    }
}
