/*
 * Runs the path settings' start-up load once per table row, each on a fresh profile, and checks
 * the temp and device library folders by reading them back from that profile.
 */
#include "app/settings/PathSettings.h"

#include "TempFolder.h"
#include "app/application/ProgramName.h"
#include "common/ProgramContext.h"
#include "platform/ProgramFiles.h"
#include "platform/Profile.h"
#include "shell/ProgramOptions.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(PathSettings, StartUpSettlesBothFoldersInTheProfile)
{
    TempFolder temp;
    // Set before the table is built, so the default paths evaluated there and the load itself run
    // under the same data folder.
    platform::CProgramFiles::SetUserDataFolder(temp.File("data"));
    const QString edition = QDir::homePath() + "/Bramcote Automation";
    struct Case {
        const char* program;
        const char* storedTemp;     // nullptr: not in the profile
        const char* storedLibrary;
        QString temp;
        QString library;
    };
    // One match moves both folders: "/data/x" goes because "/home/zolt/lib" matches, in lower case
    // too. "ZOLT/at/start" has no separator before the name and stays.
    const Case cases[] = {
        {"Zoltcfg", nullptr, nullptr, DefaultTempPath(), ProgramOptions::DefaultDeviceLibraryPath()},
        {"Zoltcfg", "D:\\ZOLT\\tmp", "/srv/lib", "D:\\ZOLT\\tmp", "/srv/lib"},
        {"Tavoline", nullptr, nullptr, edition, edition},
        // The edition moves every folder that names the other program's tree, and both go.
        {"Tavoline", "D:\\ZOLT\\tmp", "/srv/lib", edition, edition},
        {"Tavoline", "/data/x", "/home/zolt/lib", edition, edition},
        {"Tavoline", "ZOLT/at/start", "/srv/lib", "ZOLT/at/start", "/srv/lib"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Counting up first gives p1.ini to p6.ini, so no row sees another's values and a failure
        // message shows the row's number.
        auto profile = platform::CProfile::FromFile(temp.File(QStringLiteral("p%1.ini").arg(++n)));
        if (c.storedTemp != nullptr)
            profile->WriteString("Settings", "TempPath", c.storedTemp);
        if (c.storedLibrary != nullptr)
            profile->WriteString("Settings", "DeviceLibraryPath", c.storedLibrary);
        LoadPathSettings(*profile, CProgramName(c.program));
        EXPECT_EQ(profile->GetString("Settings", "TempPath"), c.temp) << c.program << " " << n;
        EXPECT_EQ(profile->GetString("Settings", "DeviceLibraryPath"), c.library) << c.program << " " << n;
    }
    // The folder is static state that outlives this test; EXPECT failures don't return early, so
    // they can't skip this reset.
    platform::CProgramFiles::SetUserDataFolder({});
}
