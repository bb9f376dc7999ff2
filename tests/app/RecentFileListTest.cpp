/*
 * Fills a recent-file list past its limit, writes it to a profile in a temporary folder, damages
 * the stored entries and reads them into a second list, so one test covers order, limit, storage
 * and repair.
 */
#include "app/document/RecentFileList.h"

#include "TempFolder.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

TEST(RecentFileList, NewestFirstAtMostEightAndKeptInTheProfile)
{
    TempFolder temp;
    auto profile = platform::CProfile::FromFile(temp.File("p.ini"));
    CRecentFileList list;
    for (int i = 1; i <= 10; ++i)
        list.Add(QStringLiteral("/docs/bay%1.zf2").arg(i));
    // After the loop the list holds bay10 down to bay3; bay5 moves to the front and bay3 stays
    // last. The empty path below adds nothing.
    list.Add("/docs/bay5.zf2");  // moves up, not in twice
    list.Add("");
    ASSERT_EQ(list.Entries().size(), 8);
    EXPECT_EQ(list.Entries().front(), "/docs/bay5.zf2");
    EXPECT_EQ(list.Entries()[1], "/docs/bay10.zf2");
    EXPECT_EQ(list.Entries().back(), "/docs/bay3.zf2");
    list.WriteList(*profile);
    EXPECT_EQ(profile->GetString("Recent File List", "File1"), "/docs/bay5.zf2");
    EXPECT_EQ(profile->GetString("Recent File List", "File8"), "/docs/bay3.zf2");

    // A gap and a duplicate left by hand are skipped; slots left over are removed on writing.
    profile->DeleteValue("Recent File List", "File2");
    profile->WriteString("Recent File List", "File3", "/docs/bay5.zf2");
    CRecentFileList read;
    read.ReadList(*profile);
    // Of eight slots, File2 is gone and File3 repeats File1, which leaves bay5, 8, 7, 6, 4 and 3.
    EXPECT_EQ(read.Entries().size(), 6);
    EXPECT_EQ(read.Entries().front(), "/docs/bay5.zf2");
    read.Remove(0);
    // An index past the end changes nothing, so five entries are written and File6 to File8
    // disappear.
    read.Remove(99);
    read.WriteList(*profile);
    EXPECT_EQ(profile->GetString("Recent File List", "File1"), "/docs/bay8.zf2");
    EXPECT_FALSE(profile->HasValue("Recent File List", "File6"));
    EXPECT_FALSE(profile->HasValue("Recent File List", "File8"));
}
