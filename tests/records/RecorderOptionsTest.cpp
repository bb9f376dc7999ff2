// The chart overlay switches and their profile values.

#include "records/RecorderOptions.h"

#include "platform/Profile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets an empty profile file in its own folder, registered as the current profile. The
// registration is a raw pointer, so the fixture stays the owner and TearDown withdraws it before
// the profile is destroyed.
class RecorderOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        platform::CProfile::SetCurrent(profile.get());
    }
    void TearDown() override { platform::CProfile::SetCurrent(nullptr); }

    // Declared before the profile so that it is destroyed after it: the folder outlives the object
    // working on a file in it.
    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
};

TEST_F(RecorderOptions, AFreshProfileShowsEverythingButRms)
{
    CRecorderOptions options;
    options.Load();
    EXPECT_TRUE(options.showAverage);
    EXPECT_TRUE(options.showMinMax);
    EXPECT_TRUE(options.showVectors);
    EXPECT_FALSE(options.showRms);

    // With no current profile, Load has to arrive at the same defaults as with an empty one.
    platform::CProfile::SetCurrent(nullptr);
    CRecorderOptions withoutProfile;
    withoutProfile.Load();
    EXPECT_TRUE(withoutProfile.showAverage && withoutProfile.showMinMax && withoutProfile.showVectors);
    EXPECT_FALSE(withoutProfile.showRms);
}

TEST_F(RecorderOptions, AnyNonZeroValueIsOnAndIsWrittenBackAsOne)
{
    profile->WriteInt("Recorder", "EnableRMS", 5);
    profile->WriteInt("Recorder", "EnableAVG", 0);
    // A negative value shows that the test is for non-zero, not for positive.
    profile->WriteInt("Recorder", "EnableMinMax", -1);
    profile->WriteInt("Recorder", "EnableVectors", 0);
    CRecorderOptions options;
    options.Load();
    EXPECT_TRUE(options.showRms);
    EXPECT_FALSE(options.showAverage);
    EXPECT_TRUE(options.showMinMax);
    EXPECT_FALSE(options.showVectors);

    options.Save();
    // The fallback -9 is neither 0 nor 1, so a key that Save failed to write cannot pass for a
    // stored value.
    EXPECT_EQ(profile->GetInt("Recorder", "EnableRMS", -9), 1);
    EXPECT_EQ(profile->GetInt("Recorder", "EnableAVG", -9), 0);
    EXPECT_EQ(profile->GetInt("Recorder", "EnableMinMax", -9), 1);
    EXPECT_EQ(profile->GetInt("Recorder", "EnableVectors", -9), 0);
    EXPECT_EQ(profile->Keys("Recorder").size(), 4);
}

} // namespace
