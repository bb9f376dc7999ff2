// The version and model rules of the firmware update, as tables.

#include "loader/FirmwareLoader.h"

#include <gtest/gtest.h>

namespace {

using V = std::array<int32_t, 3>;

// Zero has two meanings here: equal versions, as 6.3-0 on 6.3-0, and versions that are not ranked
// against each other, as 12.0 and 10.160 in either order. A caller cannot read zero as "same
// version".
TEST(UpdateRules, VersionsCompareWithinTheirFamilyOnly)
{
    struct Case {
        V file, device;
        int result;
    };
    // The major numbers need not match to be ranked: 4.1 is older than 10.1 and 9.1 newer than
    // 3.1, yet 3 and 10 give 0 both ways round.
    const std::vector<Case> cases = {
        {{10, 150, 0}, {10, 160, 0}, -1}, {{10, 160, 1}, {10, 160, 0}, 1}, {{6, 3, 0}, {6, 3, 0}, 0},
        {{12, 0, 0}, {10, 160, 0}, 0},    {{10, 160, 0}, {12, 0, 0}, 0},  {{10, 1, 0}, {3, 9, 0}, 0},
        {{3, 1, 0}, {10, 1, 0}, 0},       {{4, 1, 0}, {10, 1, 0}, -1},    {{9, 1, 0}, {3, 1, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFirmwareLoader::CompareVersions(c.file, c.device), c.result)
            << c.file[0] << "." << c.file[1] << "-" << c.file[2] << " on " << c.device[0] << "." << c.device[1];
}

TEST(UpdateRules, DowngradesAcrossTheirBoundaryNameTheErase)
{
    struct Case {
        V file, device;
        const char* line;
    };
    // The boundary belongs to the newer side. Device 1.946 meets 1.946 and file 1.900 lies below
    // it, so the erase is named; file 10.156 is not below 10.156, so there is none. Device 12.1-0
    // has not reached 12.001-1, which leaves 12.0-0 without a line.
    const std::vector<Case> cases = {
        {{10, 150, 0}, {10, 160, 0}, "/   ERASING EXTERNAL FLASH (10.160 >= 10.156 > 10.150)"},
        {{10, 156, 0}, {10, 160, 0}, nullptr},
        {{1, 900, 0}, {1, 946, 0}, "/   ERASING EXTERNAL FLASH (1.946 >= 1.946 > 1.900)"},
        {{10, 150, 0}, {12, 1, 1}, "/   ERASING EXTERNAL FLASH (10.001 >= 10.156 > 10.150)"},
        {{12, 1, 0}, {12, 2, 3}, "/   ERASING EXTERNAL FLASH (12.002-3 >= 12.001-1 > 12.001-0)"},
        {{12, 0, 0}, {12, 1, 0}, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> line = CFirmwareLoader::DowngradeEraseLine(c.file, c.device);
        // "none" stands for a missing line on both sides, so a null expectation never reaches a
        // string comparison.
        EXPECT_EQ(line.value_or("none"), c.line != nullptr ? c.line : "none");
    }
}

TEST(UpdateRules, CrossModelPairsNeedTheirCondition)
{
    struct Case {
        const char* file;
        const char* fileFor;
        const char* device;
        const char* deviceFor;
        const char* firmwareMode;
        bool production;
        int allowed;
    };
    // Direction matters: an 8XX file fits an 812, but not the reverse. Other pairs depend on the
    // production flag or on firmware mode "3".
    const std::vector<Case> cases = {
        {"ZOLT 8XX", "", "ZOLT 812", "", "", false, 1},
        {"ZOLT 812", "", "ZOLT 8XX", "", "", false, 0},
        {"KALDORA T7U", "", "ZOLT 14", "", "", false, 0},
        {"KALDORA T7U", "", "ZOLT 14", "", "", true, 1},
        {"ZOLT 8XX", "", "KALDORA T7X", "", "", true, 1},
        {"ZEB 8HMk", "ETHERNET ADAPTER", "ZOLT K9", "FEEDER MANAGER", "3", false, 1},
        {"ZEB 8HMk", "ETHERNET ADAPTER", "ZOLT K9", "FEEDER MANAGER", "2", false, 0},
        {"TQ K9", "", "ZOLT K9", "", "", false, 1},
        {"ZOLT K9", "", "TQ K9", "", "", false, 1},
    };
    for (const Case& c : cases) {
        // A new loader per row keeps identity fields from carrying over.
        CFirmwareLoader loader;
        loader.LoadedFileIdentity().softwareType = c.file;
        loader.LoadedFileIdentity().softwareForDevice = c.fileFor;
        loader.Identity().softwareType = c.device;
        loader.Identity().softwareForDevice = c.deviceFor;
        loader.Identity().firmwareMode = c.firmwareMode;
        EXPECT_EQ(loader.IsAllowedCrossModel(c.production), c.allowed) << c.file << " on " << c.device;
    }
}

} // namespace
