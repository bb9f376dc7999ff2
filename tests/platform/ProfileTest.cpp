/*
 * Writes values to INI profiles in temporary folders and reads them back, covering reloads,
 * defaults, deletion and key listing. Each test has its own folder, so no stored value passes from
 * one to another. The last two tests work on process-wide state instead: the current-profile
 * pointer and the place where settings files are looked up.
 */
#include "platform/Profile.h"

#include "TempFolder.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace platform;

TEST(Profile, TypedValuesPerSectionSurviveAReload)
{
    TempFolder tmp;
    const QString path = tmp.File("Zoltcfg.ini");
    {
        // This profile is destroyed at the end of the block, so the reads below go through a
        // second object opened on the same path.
        auto p = CProfile::FromFile(path);
        EXPECT_TRUE(p->WriteInt("Communication", "BaudRate", 38400));
        EXPECT_TRUE(p->WriteInt("Communication", "Negative", -5));
        EXPECT_TRUE(p->WriteString("Communication", "Port", "COM3"));
        EXPECT_TRUE(p->WriteString("Settings", "TempPath", "C:\\Temp\\ä"));
        // The length is given because the data starts with a zero byte, which would end a C string
        // at once. The equals sign, semicolon and newline have a meaning of their own in INI text
        // and must come back unchanged.
        EXPECT_TRUE(p->WriteBinary("Settings", "Blob", QByteArray("\x00\x01\xFF=;\n", 6)));
        EXPECT_TRUE(p->Sync());
    }
    auto p = CProfile::FromFile(path);
    EXPECT_EQ(p->GetInt("Communication", "BaudRate", 0), 38400);
    EXPECT_EQ(p->GetInt("Communication", "Negative", 0), -5);
    EXPECT_EQ(p->GetString("Communication", "Port"), "COM3");
    EXPECT_EQ(p->GetString("Settings", "TempPath"), QString::fromUtf8("C:\\Temp\\ä"));
    EXPECT_EQ(p->GetBinary("Settings", "Blob").value_or(QByteArray()), QByteArray("\x00\x01\xFF=;\n", 6));
    EXPECT_TRUE(p->HasValue("Settings", "Blob"));
    EXPECT_FALSE(p->HasValue("Settings", "Port"));  // values belong to their section
}

TEST(Profile, MissingOrMalformedValuesGiveTheDefault)
{
    TempFolder tmp;
    auto p = CProfile::FromFile(tmp.File("p.ini"));
    p->WriteString("Settings", "NotANumber", "12abc");
    p->WriteString("Settings", "Hex", "0x1F");
    EXPECT_EQ(p->GetInt("Settings", "Missing", 77), 77);
    // Leading digits are not enough: the result is the default 5, not 12.
    EXPECT_EQ(p->GetInt("Settings", "NotANumber", 5), 5);
    // The hexadecimal prefix is honoured: 1 * 16 + 15 = 31.
    EXPECT_EQ(p->GetInt("Settings", "Hex", 0), 31);
    EXPECT_EQ(p->GetString("Settings", "Missing", "No name"), "No name");
    EXPECT_FALSE(p->GetBinary("Settings", "Missing").has_value());
}

TEST(Profile, DeletingASectionTakesItsSubSectionsButNothingElse)
{
    TempFolder tmp;
    auto p = CProfile::FromFile(tmp.File("p.ini"));
    p->WriteInt("Old", "A", 1);
    p->WriteInt("Old\\Sub", "B", 2);
    p->WriteInt("Old/Sub/Deeper", "C", 3);
    // Shares its first letters with the deleted section, so deletion by plain text prefix would
    // wrongly take it too.
    p->WriteInt("Older", "D", 4);
    p->DeleteSection("Old");
    EXPECT_FALSE(p->HasValue("Old", "A"));
    EXPECT_FALSE(p->HasValue("Old/Sub", "B"));
    EXPECT_FALSE(p->HasValue("Old/Sub/Deeper", "C"));
    EXPECT_EQ(p->GetInt("Older", "D", 0), 4);
    EXPECT_TRUE(p->DeleteValue("Older", "D"));
    // The result tells whether there was a value to delete, so a second call gives false.
    EXPECT_FALSE(p->DeleteValue("Older", "D"));
}

TEST(Profile, KeysOfASection)
{
    TempFolder tmp;
    auto p = CProfile::FromFile(tmp.File("p.ini"));
    p->WriteString("PortMap", "COM7", "/dev/pts/3");
    p->WriteString("PortMap", "COM8", "/dev/pts/4");
    p->WriteString("Other", "COM9", "x");
    QStringList keys = p->Keys("PortMap");
    // Sorted first, so that the check does not depend on the order in which keys are returned.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"COM7", "COM8"}));
}

TEST(Profile, CurrentProfileForgetsADeletedOne)
{
    TempFolder tmp;
    {
        auto p = CProfile::FromFile(tmp.File("p.ini"));
        // The unique pointer keeps ownership; destroying the profile must also reset the current
        // pointer, or it would dangle.
        CProfile::SetCurrent(p.get());
        EXPECT_EQ(CProfile::Current(), p.get());
    }
    EXPECT_EQ(CProfile::Current(), nullptr);
}

TEST(Profile, ProgramProfileLivesUnderTheOrganisationAndProgramName)
{
    TempFolder tmp;
    qputenv("XDG_CONFIG_HOME", tmp.Path().toLocal8Bit());
    // Must come before the profile is constructed, since QSettings applies a changed path only to
    // objects made afterwards.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, tmp.Path());
    CProfile p("Zoltcfg_sys");
    EXPECT_TRUE(p.FileName().endsWith("/ZOLT/Zoltcfg_sys.ini")) << p.FileName().toStdString();
    EXPECT_TRUE(p.FileName().startsWith(tmp.Path()));
}
