#pragma once
// A profile of the test's own and a port scan that finds the serial ports the test names.

#include "common/PortPresenceTable.h"
#include "platform/Profile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class CommSettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        platform::CProfile::SetCurrent(profile.get());
        ports.ScanSerialPorts();
    }
    void TearDown() override { platform::CProfile::SetCurrent(nullptr); }

    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
    std::vector<int> present{1, 3};
    CPortPresenceTable ports{[this] { return std::optional<std::vector<int>>(present); }};
};
