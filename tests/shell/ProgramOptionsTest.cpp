/*
 * Checks how the program's options travel between memory and an ini profile: the defaults of a
 * fresh profile, a full write and read back, and the fallback for values that cannot be read. Each
 * profile test makes its file in a temporary folder of its own, so no saved value leaks from one
 * to the other. The folder view test needs no profile, since its flags follow from one option and
 * the call's arguments.
 */
#include "shell/ProgramOptions.h"

#include "TempFolder.h"
#include "common/ProgramContext.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

TEST(ProgramOptions, AFreshProfileReadsTheDefaults)
{
    TempFolder temp;
    auto profile = platform::CProfile::FromFile(temp.File("p.ini"));
    const ProgramOptions o = ProgramOptions::Read(*profile);
    // On: continuous updating, boxes, initial reading of events and fault logs, fault-log refresh.
    EXPECT_EQ(o.contUpdate, 1);
    EXPECT_EQ(o.drawEdge, 1);
    EXPECT_EQ(o.initReadEvents, 1);
    EXPECT_EQ(o.initReadFaultLogs, 1);
    EXPECT_EQ(o.refreshFaultLogs, 1);
    EXPECT_EQ(o.pqDiagram, 1);
    for (int value : {o.writeAutom, o.readDrAutom, o.eventsLogEnable, o.changesLogEnable, o.ignoreReadErrors,
                      o.onlineMeas, o.enableFolderView, o.qpDiagram})
        EXPECT_EQ(value, 0);
    EXPECT_TRUE(o.eventsLogPath.isEmpty());
    EXPECT_TRUE(o.language.isEmpty());
    EXPECT_EQ(o.tempPath, DefaultTempPath());
    EXPECT_EQ(o.deviceLibraryPath, ProgramOptions::DefaultDeviceLibraryPath());
    // An empty profile has to give the same as a default-constructed object, which keeps the two
    // sets of defaults from drifting apart.
    EXPECT_EQ(o, ProgramOptions());
}

TEST(ProgramOptions, EveryValueRoundTripsAndGarbageReadsAsTheDefault)
{
    TempFolder temp;
    auto profile = platform::CProfile::FromFile(temp.File("p.ini"));
    // Each flag gets the opposite of its default, so one that is not written or not read back
    // would show up as a difference.
    ProgramOptions o;
    o.contUpdate = 0;
    o.drawEdge = 0;
    o.writeAutom = 1;
    o.readDrAutom = 1;
    o.eventsLogEnable = 1;
    o.eventsLogPath = "/logs/events.log";
    o.changesLogEnable = 1;
    o.changesLogPath = "/logs/changes.log";
    o.initReadEvents = 0;
    o.initReadFaultLogs = 0;
    o.refreshFaultLogs = 0;
    o.ignoreReadErrors = 1;
    o.onlineMeas = 1;
    o.deviceLibraryPath = "/srv/library";
    o.tempPath = "/srv/backup";
    o.language = "Finnish.lan";
    o.enableFolderView = 1;
    o.pqDiagram = 0;
    o.qpDiagram = 1;
    ASSERT_TRUE(o.Write(*profile));
    // One key for each of the 19 members set above; a new stored option changes this count.
    EXPECT_EQ(profile->Keys("Settings").size(), 19);
    EXPECT_EQ(ProgramOptions::Read(*profile), o);

    profile->WriteString("Settings", "ContUpdate", "yes please");
    profile->WriteString("Settings", "OnlineMeas", "");
    // Garbage costs only its own key: ContUpdate falls back to 1 and OnlineMeas to 0, while
    // WriteAutom keeps the saved 1.
    const ProgramOptions garbled = ProgramOptions::Read(*profile);
    EXPECT_EQ(garbled.contUpdate, 1);
    EXPECT_EQ(garbled.onlineMeas, 0);
    EXPECT_EQ(garbled.writeAutom, 1);
}

TEST(ProgramOptions, FolderViewFlags)
{
    struct Case {
        int enabled, mask;
        bool connectedOrBusy, folders;
        int flags;
    };
    const Case cases[] = {
        {0, 3, true, true, 0}, {1, 3, true, true, 3}, {1, 2, true, true, 2}, {1, 2, true, false, 0},
        {1, 1, true, false, 1}, {1, 3, false, true, 2}, {1, 1, false, true, 0},
    };
    for (const Case& c : cases) {
        ProgramOptions o;
        o.enableFolderView = c.enabled;
        // Bit 1 needs connectedOrBusy and bit 2 needs folders, each only if the mask asks for it:
        // mask 3 without a connection leaves 2. With the option off the result is 0.
        EXPECT_EQ(o.GetFolderViewFlags(c.mask, c.connectedOrBusy, c.folders), c.flags)
            << c.enabled << c.mask << c.connectedOrBusy << c.folders;
    }
}
