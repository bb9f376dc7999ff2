// The program-wide access state: levels and the passwords that go with them.

#include "comm/AccessState.h"

#include "platform/Profile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// These tests check which password goes with each access level and when levels and passwords are
// forgotten. The access state is one object shared by the whole program, so the fixture resets it
// around each test, and a profile in a temporary folder supplies the default device password. The
// first test sets the passwords, walks through the levels, then logs in at each and tries the
// length limit. The second compares clearing the level with starting a new device model.
class AccessStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        profile->WriteString("Settings", "DefaultDevicePassword", "8642");
        platform::CProfile::SetCurrent(profile.get());
        state.Reset();
    }
    void TearDown() override
    {
        // The profile is owned by the fixture and dies with it, so after the reset it must also
        // stop being the current one.
        state.Reset();
        platform::CProfile::SetCurrent(nullptr);
    }

    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
    CAccessState& state = CAccessState::Current();
};

TEST_F(AccessStateTest, EachLevelBringsItsPasswordAndKeepsTheOneLoggedInWith)
{
    EXPECT_EQ(state.OperatorPassword(), CAccessState::kPasswordPlaceholder);
    EXPECT_EQ(state.ConfiguratorPassword(), CAccessState::kPasswordPlaceholder);
    ASSERT_TRUE(state.SetOperatorPassword("1111"));
    ASSERT_TRUE(state.SetConfiguratorPassword("2222"));

    // Operator and configurator are taken as asked; read-only, 0 and the unknown 1004 all end as
    // user, whose password comes from the profile.
    struct Case {
        int asked;
        int level;
        const char* password;
    } const cases[] = {
        {kAccessOperator, kAccessOperator, "1111"},
        {kAccessConfigurator, kAccessConfigurator, "2222"},
        {kAccessUser, kAccessUser, "8642"},
        {kAccessReadOnly, kAccessUser, "8642"},
        {0, kAccessUser, "8642"},
        {1004, kAccessUser, "8642"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        state.SetAccessLevel(c.asked);
        EXPECT_EQ(state.Level(), c.level);
        EXPECT_EQ(state.Password(), c.password);
    }

    // A password logged in with becomes the level's own.
    struct Login {
        int level;
        const char* password;
        const char* operatorPassword;
        const char* configuratorPassword;
    } const logins[] = {
        {kAccessOperator, "3333", "3333", "2222"},
        {kAccessConfigurator, "4444", "3333", "4444"},
        {kAccessUser, "5555", "3333", "4444"},
    };
    // The rows build on each other: the operator's "3333" from the first row must survive the two
    // later logins. A login at user level changes the current password only, so the last row
    // repeats the other two passwords.
    for (const Login& l : logins) {
        SCOPED_TRACE(l.password);
        state.SetAccessLevel(l.level);
        EXPECT_TRUE(state.SetAccessPassword(l.password));
        EXPECT_EQ(state.Password(), l.password);
        EXPECT_EQ(state.OperatorPassword(), l.operatorPassword);
        EXPECT_EQ(state.ConfiguratorPassword(), l.configuratorPassword);
    }

    // Longer than 31 bytes: nothing taken.
    const std::string longest(31, '7');
    // 31 bytes is the longest password taken; one more is refused whole, not cut, and the earlier
    // value stays.
    EXPECT_TRUE(state.SetOperatorPassword(longest));
    EXPECT_FALSE(state.SetOperatorPassword(longest + "7"));
    EXPECT_FALSE(state.SetConfiguratorPassword(longest + "7"));
    // Choosing the level again brings back the "4444" kept from the login above, and the refused
    // password must leave it in place.
    state.SetAccessLevel(kAccessConfigurator);
    EXPECT_FALSE(state.SetAccessPassword(longest + "7"));
    EXPECT_EQ(state.Password(), "4444");
    EXPECT_EQ(state.OperatorPassword(), longest);
}

TEST_F(AccessStateTest, TheDeviceModelResetsAndClearsTheLevel)
{
    state.SetOperatorPassword("1111");
    state.SetAccessLevel(kAccessOperator);
    state.ClearLevel();
    EXPECT_EQ(state.Level(), CAccessState::kNoLevel);
    // No level ranks below read-only, so a comparison with any of the levels used here fails after
    // clearing.
    EXPECT_LT(state.Level(), kAccessReadOnly);
    // Cleared, the passwords stay until a new model is built.
    EXPECT_EQ(state.OperatorPassword(), "1111");
    state.InitForDeviceModel();
    EXPECT_EQ(state.Level(), kAccessUser);
    EXPECT_EQ(state.OperatorPassword(), CAccessState::kPasswordPlaceholder);
    EXPECT_EQ(state.ConfiguratorPassword(), CAccessState::kPasswordPlaceholder);

    // A default device password too long to be the current one leaves none: the port sends the
    // setting itself.
    profile->WriteString("Settings", "DefaultDevicePassword", QString(40, '9'));
    // The level is already user, yet setting it again reads the changed profile: 40 characters are
    // over the limit, so the password becomes empty instead of keeping the earlier default.
    state.SetAccessLevel(kAccessUser);
    EXPECT_EQ(state.Password(), "");
}

} // namespace
