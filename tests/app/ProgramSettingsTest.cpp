/*
 * Checks where passwords end up when settings are saved and loaded again: in the secret store if
 * it works, otherwise in memory only. Each test builds CProgramSettings over the fixture's profile
 * and a fake store, then looks at the store's entries, the profile's text on disk and the messages
 * the fake host collected. A second settings object over the same profile shows what outlives the
 * first.
 */
#include "app/settings/ProgramSettings.h"

#include "FakeHost.h"
#include "FakeSecretStore.h"
#include "TempFolder.h"
#include "platform/Profile.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const char* const kConfig = CProgramSettings::kConfigPasswordKey;
const char* const kOperator = CProgramSettings::kOperatorPasswordKey;

class ProgramSettingsTest : public ::testing::Test {
protected:
    QByteArray ProfileText()
    {
        // The file is read past the profile object, so pending changes must be written out first
        // or the text could be stale.
        profile->Sync();
        QFile file(profile->FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declaration order matters: the profile's initializer takes its path from temp, and reverse
    // destruction closes the profile before the folder goes.
    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile = platform::CProfile::FromFile(temp.File("Zoltcfg.ini"));
    ScopedFakeHost host;
};

} // namespace

TEST_F(ProgramSettingsTest, PasswordsGoToTheKeyringAndNeverToTheProfile)
{
    FakeSecretStore keyring;
    {
        CProgramSettings settings(*profile, keyring);
        EXPECT_TRUE(settings.ConfigPassword().isEmpty());
        settings.SetConfigPassword("conf-secret");
        settings.SetOperatorPassword("oper-secret");
        settings.Options().writeAutom = 1;
        EXPECT_TRUE(settings.Save());
    }
    EXPECT_EQ(keyring.m_entries[kConfig], "conf-secret");
    EXPECT_EQ(keyring.m_entries[kOperator], "oper-secret");
    const QByteArray text = ProfileText();
    EXPECT_FALSE(text.contains("secret"));
    EXPECT_FALSE(text.contains("Password"));
    EXPECT_TRUE(text.contains("WriteAutom=1"));

    CProgramSettings again(*profile, keyring);
    EXPECT_EQ(again.ConfigPassword(), "conf-secret");
    EXPECT_EQ(again.OperatorPassword(), "oper-secret");
    EXPECT_EQ(again.Options().writeAutom, 1);
    // Clearing a password removes its entry.
    again.SetOperatorPassword({});
    EXPECT_TRUE(again.Save());
    // Counted rather than indexed, since indexing would itself create the missing entry.
    EXPECT_EQ(keyring.m_entries.count(kOperator), 0u);
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(ProgramSettingsTest, APlainPasswordOfAnOlderProfileIsUsedAndMovedIntoTheKeyring)
{
    profile->WriteString("Settings", kConfig, "1234");
    FakeSecretStore keyring;
    // No Save follows: loading and reading the password is enough to move the plain value out of
    // the profile.
    const CProgramSettings settings(*profile, keyring);
    EXPECT_EQ(settings.ConfigPassword(), "1234");
    EXPECT_EQ(keyring.m_entries[kConfig], "1234");
    EXPECT_FALSE(profile->HasValue("Settings", kConfig));
    EXPECT_FALSE(ProfileText().contains("1234"));
    EXPECT_TRUE(host.Messages().empty());

    // A plain copy beside a keyring entry goes too; the keyring's value counts.
    profile->WriteString("Settings", kOperator, "old");
    keyring.m_entries[kOperator] = "new";
    const CProgramSettings next(*profile, keyring);
    EXPECT_EQ(next.OperatorPassword(), "new");
    EXPECT_FALSE(profile->HasValue("Settings", kOperator));
}

TEST_F(ProgramSettingsTest, WithoutAKeyringPasswordsStayForTheSessionAndTheUserIsTold)
{
    FakeSecretStore none(false);
    {
        CProgramSettings settings(*profile, none);
        EXPECT_TRUE(host.Messages().empty());  // nothing to keep, nothing to say
        settings.SetConfigPassword("conf-secret");
        // Save reports failure because the password could not be kept, yet the object still
        // returns it.
        EXPECT_FALSE(settings.Save());
        EXPECT_EQ(settings.ConfigPassword(), "conf-secret");
        EXPECT_TRUE(settings.KeyringUnavailable());
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_NE(host.Messages()[0].text.find("this session only"), std::string::npos);
    }
    EXPECT_FALSE(ProfileText().contains("secret"));

    // A plain value of an older profile is used, left as it was, and the user is told.
    profile->WriteString("Settings", kOperator, "4321");
    CProgramSettings old(*profile, none);
    EXPECT_EQ(old.OperatorPassword(), "4321");
    EXPECT_EQ(profile->GetString("Settings", kOperator), "4321");
    // Messages add up over both settings objects: one from the failed Save above, one for the
    // plain value found here.
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_NE(host.Messages()[1].text.find("No desktop keyring"), std::string::npos);
    // Unchanged, it stays; replaced by the user, the old plain value goes.
    old.Save();
    EXPECT_EQ(profile->GetString("Settings", kOperator), "4321");
    // Replacing the password removes "4321" from the profile even though "9999" cannot be stored,
    // so afterwards neither is on disk.
    old.SetOperatorPassword("9999");
    old.Save();
    EXPECT_FALSE(profile->HasValue("Settings", kOperator));
    EXPECT_FALSE(ProfileText().contains("9999"));
}
