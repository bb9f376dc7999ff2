/*
 * Checks how a path is sorted into a file kind by its extension alone, and which of those kinds
 * count as jobs for the device; no file has to exist.
 */
#include "app/document/FileKind.h"

#include <gtest/gtest.h>

TEST(FileKind, ExtensionAfterTheLastDotOfTheNameInAnyCase)
{
    struct Case {
        const char* path;
        FileKind kind;
    };
    // The pairs that look alike mark the borders: "zef" without a dot is a name, "archive.zef.bak"
    // goes by "bak", and "bay.zf2x" shows that the whole extension must match, not its beginning.
    const Case cases[] = {
        {"/home/me/bay.zf2", FileKind::SettingsDocument},
        {"BAY.ZF2", FileKind::SettingsDocument},
        {"/logs/connect.log", FileKind::LogFile},
        {"rec.cfg", FileKind::ComtradeRecord},
        {"rec.zrc", FileKind::OwnRecord},
        {"rec.DRI", FileKind::RawRecord},
        {"/scripts/setup.run", FileKind::Script},
        {"/fw/ZOLT7xx_V4_81.zef", FileKind::Firmware},
        {"/fw/ZOLT7xx_V4_81.Zef", FileKind::Firmware},
        {"fi.zlf", FileKind::LanguagePacket},
        {"old.mxs", FileKind::Other},
        // No dot, no extension: a file called "xrun" is no script.
        {"/scripts/xrun", FileKind::Other},
        {"zef", FileKind::Other},
        // A dot in a folder's name is not the file's.
        {"/work/fw.zef/notes", FileKind::Other},
        {"/a.run/b.txt", FileKind::Other},
        {"archive.zef.bak", FileKind::Other},
        {"bay.zf2x", FileKind::Other},
        {"", FileKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileKindOf(QString::fromUtf8(c.path)), c.kind) << c.path;

    EXPECT_TRUE(IsDeviceJob(FileKind::Script));
    EXPECT_TRUE(IsDeviceJob(FileKind::Firmware));
    EXPECT_TRUE(IsDeviceJob(FileKind::LanguagePacket));
    // The kinds not accepted above, listed by hand; a new kind has to be added to one side or the
    // other.
    for (FileKind kind : {FileKind::SettingsDocument, FileKind::LogFile, FileKind::ComtradeRecord, FileKind::OwnRecord,
                          FileKind::RawRecord, FileKind::Other})
        EXPECT_FALSE(IsDeviceJob(kind));
}
