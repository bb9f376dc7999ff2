/*
 * Drives the settings dialog without a user and checks what it shows, what it stores and when a
 * control is greyed. Values go from the profile and the secret store into the controls at
 * OnInitDialog, and OnOK takes them back. The dialogs of one test share the fixture's profile and
 * store, so a second dialog shows what the first one saved. OnInitDialog has to run before
 * controls are read or changed.
 */
#include "app/settings/ui/SettingsDlg.h"

#include "FakeHost.h"
#include "FakeSecretStore.h"
#include "TempFolder.h"
#include "platform/Profile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// googletest builds a new fixture for each test, so no settings carry over between tests. The
// member order matters: the profile's path comes from temp, which must be constructed first and
// destroyed last.
class SettingsDlgTest : public ::testing::Test {
protected:
    // Controls are looked up by numeric id. The cast gives null for a missing control as well as
    // for one of another widget class, and the failure message then carries the id.
    template <class W>
    static W* Find(const CSettingsDlg& dlg, int id)
    {
        W* widget = qobject_cast<W*>(dlg.Control(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static bool IsChecked(const CSettingsDlg& dlg, int id) { return Find<QCheckBox>(dlg, id)->isChecked(); }

    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile = platform::CProfile::FromFile(temp.File("Zoltcfg.ini"));
    FakeSecretStore keyring;
    ScopedFakeHost host;
};

} // namespace

TEST_F(SettingsDlgTest, AFreshProfileShowsTheDefaults)
{
    CSettingsDlg dlg(*profile, keyring);
    dlg.OnInitDialog();
    for (int on : {1031, 1032, 1050, 1051, 1052})
        EXPECT_TRUE(IsChecked(dlg, on)) << on;
    for (int off : {1037, 1038, 1055, 1056, 1058, 1033, 1323})
        EXPECT_FALSE(IsChecked(dlg, off)) << off;
    EXPECT_TRUE(Find<QRadioButton>(dlg, 1040)->isChecked());
    EXPECT_EQ(Find<QLineEdit>(dlg, 1057)->text(), ProgramOptions::DefaultDeviceLibraryPath());
    // The log paths wait for their check boxes; the passwords are masked.
    EXPECT_FALSE(dlg.Control(1053)->isEnabled());
    EXPECT_FALSE(dlg.Control(1010)->isEnabled());
    EXPECT_EQ(Find<QLineEdit>(dlg, 1085)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>(dlg, 1086)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QRadioButton>(dlg, 1040)->text(), "y-axis=P       x-axis=Q");
    EXPECT_EQ(Find<QCheckBox>(dlg, 1031)->text(), "Continuous updating from device");
}

TEST_F(SettingsDlgTest, OkWritesEverythingAndTheNextDialogReadsItBack)
{
    {
        CSettingsDlg dlg(*profile, keyring);
        int restarts = 0;
        int repaints = 0;
        // Hooks are matched by position. The first two, left empty here, answer "connected" and
        // "document empty" in the folder view test; the last two count calls, so one OK must cause
        // exactly one of each.
        dlg.SetFrameHooks({{}, {}, [] { return true; }, [&] { ++restarts; }, [&] { ++repaints; }});
        dlg.OnInitDialog();
        Find<QCheckBox>(dlg, 1031)->setChecked(false);
        Find<QCheckBox>(dlg, 1037)->setChecked(true);
        // click() emits clicked() as a user's press does, whereas setChecked() emits only
        // toggled().
        Find<QCheckBox>(dlg, 1055)->click();
        EXPECT_TRUE(dlg.Control(1053)->isEnabled());
        Find<QLineEdit>(dlg, 1053)->setText("/logs/events.log");
        Find<QRadioButton>(dlg, 1041)->setChecked(true);
        Find<QLineEdit>(dlg, 1059)->setText("/srv/backup");
        Find<QLineEdit>(dlg, 1085)->setText("conf-secret");
        dlg.OnOK();
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(repaints, 1);
    }
    // The fallback of -1 is never a stored value here, so a missing key can't pass for a saved 0.
    EXPECT_EQ(profile->GetInt("Settings", "ContUpdate", -1), 0);
    EXPECT_EQ(profile->GetInt("Settings", "WriteAutom", -1), 1);
    EXPECT_EQ(profile->GetInt("Settings", "EventsLogEnable", -1), 1);
    EXPECT_EQ(profile->GetString("Settings", "EventsLogPath"), "/logs/events.log");
    // Choosing 1041 is stored as two opposite flags, PQDiagram 0 and QPDiagram 1; both must be
    // written for the choice to be read back.
    EXPECT_EQ(profile->GetInt("Settings", "PQDiagram", -1), 0);
    EXPECT_EQ(profile->GetInt("Settings", "QPDiagram", -1), 1);
    EXPECT_EQ(profile->GetString("Settings", "TempPath"), "/srv/backup");
    // The password must reach the secret store under this name and leave no entry in the
    // plain-text profile.
    EXPECT_FALSE(profile->HasValue("Settings", "DefaultConfigPassword"));
    EXPECT_EQ(keyring.m_entries["DefaultConfigPassword"], "conf-secret");

    CSettingsDlg again(*profile, keyring);
    again.OnInitDialog();
    EXPECT_FALSE(IsChecked(again, 1031));
    EXPECT_TRUE(IsChecked(again, 1037));
    EXPECT_TRUE(again.Control(1053)->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(again, 1041)->isChecked());
    EXPECT_EQ(Find<QLineEdit>(again, 1085)->text(), "conf-secret");
}

TEST_F(SettingsDlgTest, CancelWritesNothingButTheDialogKeepsWhatItTookOver)
{
    CSettingsDlg dlg(*profile, keyring);
    dlg.SetFileChooser([](CSettingsDlg::Browse what, const QString&) -> std::optional<QString> {
        if (what == CSettingsDlg::Browse::Language)
            return QStringLiteral("/opt/zolt/Language/Suomi.lan");
        return QStringLiteral("/logs/changes.log");
    });
    dlg.OnInitDialog();
    Find<QCheckBox>(dlg, 1055)->click();
    Find<QCheckBox>(dlg, 1056)->click();
    dlg.OnBrowse(CSettingsDlg::Browse::ChangesLog);
    dlg.OnBrowse(CSettingsDlg::Browse::Language);
    // Two browses leave one question in total. ASSERT stops the test here if the list is empty,
    // because the next line indexes it.
    ASSERT_EQ(host.Questions().size(), 1u);
    EXPECT_EQ(host.Questions()[0].code, 28);  // "Language changed"
    dlg.OnCancel();
    EXPECT_FALSE(profile->HasValue("Settings", "EventsLogEnable"));
    EXPECT_FALSE(profile->HasValue("Settings", "Language"));

    // The profile still lacks these values, so what is shown now can only come from the dialog
    // object itself.
    dlg.OnInitDialog();
    EXPECT_TRUE(IsChecked(dlg, 1055));
    EXPECT_EQ(Find<QLineEdit>(dlg, 1054)->text(), "/logs/changes.log");
    EXPECT_EQ(Find<QLineEdit>(dlg, 1060)->text(), "Suomi.lan");
    // A Browse that is cancelled changes nothing.
    dlg.SetFileChooser([](CSettingsDlg::Browse, const QString&) { return std::optional<QString>(); });
    dlg.OnBrowse(CSettingsDlg::Browse::EventsLog);
    EXPECT_TRUE(Find<QLineEdit>(dlg, 1053)->text().isEmpty());
    dlg.OnOK();
    // The values kept through the cancel are written by this OK. A language is stored as its bare
    // file name, /opt/zolt/Language/Suomi.lan becoming Suomi.lan, while a log path is stored
    // whole.
    EXPECT_EQ(profile->GetString("Settings", "Language"), "Suomi.lan");
    EXPECT_EQ(profile->GetString("Settings", "ChangesLogPath"), "/logs/changes.log");
}

TEST_F(SettingsDlgTest, FolderViewIsGreyedWhileConnectedOrADocumentIsLoaded)
{
    struct Case {
        bool connected, empty, enabled;
    };
    // The box is enabled only when there is no connection and the document is empty; either
    // condition failing alone greys it.
    for (const Case c : {Case{false, true, true}, Case{true, true, false}, Case{false, false, false}}) {
        CSettingsDlg dlg(*profile, keyring);
        dlg.SetFrameHooks({[&] { return c.connected; }, [&] { return c.empty; }, {}, {}, {}});
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.Control(1323)->isEnabled(), c.enabled) << c.connected << c.empty;
    }
    CSettingsDlg dlg(*profile, keyring);
    // With the option off the requested flags 2 come back as 0; with it on they pass through as 2.
    EXPECT_EQ(dlg.GetFolderViewFlags(2, false, true), 0);
    dlg.Settings().Options().enableFolderView = 1;
    EXPECT_EQ(dlg.GetFolderViewFlags(2, false, true), 2);
}
