/*
 * Checks two things the program decides at its start: whether it runs in debug mode, judged from
 * its name and command line, and which folder takes temporary files. The second test works on
 * settings shared by the whole process, the user data folder and the current profile, and so puts
 * both back at its end.
 */
#include "common/ProgramContext.h"
#include "platform/ProgramFiles.h"
#include "platform/Profile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

struct DebugCase {
    const char* programName;
    const char* commandLine;
    bool debug;
};

} // namespace

// The case of the letters counts in the name: "_debug" and "_DEBUG" work as endings, "_Debug" does
// not. The option must be a whole word, so "-debugger" is not enough.
TEST(ProgramContext, DebugModeComesFromTheProgramNameOrTheOption)
{
    const DebugCase cases[] = {
        {"Zoltcfg_debug", "", true},
        {"x_DEBUG", "", true},
        {"_debug", "", false},  // longer than 6 characters
        {"Zoltcfg_Debug", "", false},
        {"Zoltcfg", "", false},
        {"Zoltcfg", "-debug", true},
        {"Zoltcfg", "file.zf2 -debug -COM3", true},
        {"Zoltcfg", "-debugger", false},
        {"Zoltcfg", "-debugger -debug", false},  // only the first occurrence counts
    };
    for (const DebugCase& c : cases) {
        ProgramContext context;
        context.programName = c.programName;
        context.commandLine = c.commandLine;
        EXPECT_EQ(context.IsDebugMode(), c.debug) << c.programName << " " << c.commandLine;
    }
    EXPECT_EQ(ProgramContext().versionText, "2.2.213  (15.12.2020)");
}

TEST(ProgramContext, TheTemporaryFolderIsASettingWithAFolderOfTheUserAsDefault)
{
    TempFolder temp;
    platform::CProgramFiles::SetUserDataFolder(temp.File("user"));
    auto profile = platform::CProfile::FromFile(temp.File("profile.ini"));
    platform::CProfile::SetCurrent(profile.get());
    EXPECT_EQ(GetTempPathSetting(), temp.File("user") + "/Temp");
    profile->WriteString("Settings", "TempPath", temp.File("backups"));
    EXPECT_EQ(GetTempPathSetting(), temp.File("backups"));
    // The profile still belongs to this test, so it is withdrawn before it is destroyed. Without a
    // profile the default folder applies again.
    platform::CProfile::SetCurrent(nullptr);
    EXPECT_EQ(GetTempPathSetting(), temp.File("user") + "/Temp");
    platform::CProgramFiles::SetUserDataFolder({});
}
