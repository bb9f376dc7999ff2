/*
 * Checks where data files are looked up and where written files go, using a temporary folder tree
 * in place of the real folders. The fixture tests put files under bin or share with Touch and
 * compare the path CProgramFiles returns with the one expected. The folder settings are changed
 * through static calls and outlive a test, so the fixture puts them back. SafeJoin needs no
 * fixture, because its cases only compare strings.
 */
#include "platform/ProgramFiles.h"

#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Makes the parent folders first, because QFile::open does not create them. A failed ASSERT here
// leaves only this helper; the calling test runs on.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Puts the program and share folders somewhere for one test and back afterwards.
class ProgramFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the setters below, or TearDown would put the temporary paths back
        // instead of the earlier ones.
        savedProgram = CProgramFiles::ProgramFolder();
        savedShare = CProgramFiles::ShareFolder();
        CProgramFiles::SetProgramFolder(tmp.File("bin"));
        CProgramFiles::SetShareFolder(tmp.File("share"));
        CProgramFiles::SetUserDataFolder(tmp.File("data"));
    }
    void TearDown() override
    {
        CProgramFiles::SetProgramFolder(savedProgram);
        CProgramFiles::SetShareFolder(savedShare);
        // The user data folder has no saved value; it goes back to an empty string.
        CProgramFiles::SetUserDataFolder({});
    }

    TempFolder tmp;
    QString savedProgram, savedShare;
};

} // namespace

TEST_F(ProgramFilesTest, DataBesideTheProgramComesFirstThenTheShareFolder)
{
    // bin/Language exists but lacks English.txt. The folder query therefore stops at bin, while
    // the query for that file must go on to share.
    Touch(tmp.File("bin/Language/Suomi.txt"));
    Touch(tmp.File("share/Language/English.txt"));
    Touch(tmp.File("share/Loader.zef"));
    EXPECT_EQ(CProgramFiles::FindData("Language").value_or(""), tmp.File("bin/Language"));
    EXPECT_EQ(CProgramFiles::FindData("Language/English.txt").value_or(""), tmp.File("share/Language/English.txt"));
    EXPECT_EQ(CProgramFiles::FindData("Loader.zef").value_or(""), tmp.File("share/Loader.zef"));
    EXPECT_EQ(CProgramFiles::FindData("ICD"), std::nullopt);
}

TEST_F(ProgramFilesTest, NamesMatchWhateverTheirCase)
{
    Touch(tmp.File("bin/CONFIGS/Options.XML"));
    EXPECT_EQ(CProgramFiles::FindData("configs/options.xml").value_or(""), tmp.File("bin/CONFIGS/Options.XML"));
    EXPECT_EQ(CProgramFiles::FindData("configs\\OPTIONS.xml").value_or(""), tmp.File("bin/CONFIGS/Options.XML"));
    // The path would lead back to an existing folder, yet a name with ".." in it finds nothing.
    EXPECT_EQ(CProgramFiles::FindInFolder(tmp.File("bin/CONFIGS"), "../CONFIGS"), std::nullopt);
}

TEST_F(ProgramFilesTest, WrittenFilesGoToTheUserDataFolder)
{
    const auto path = CProgramFiles::UserDataPath("serial.log");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, tmp.File("data/serial.log"));
    EXPECT_TRUE(QDir(tmp.File("data")).exists());
    EXPECT_EQ(CProgramFiles::UserDataPath("../serial.log"), std::nullopt);
}

TEST(SafeJoin, OneComponentOnly)
{
    // Dots are refused only when they are the whole name, so "..log" passes and ".." does not. The
    // name with a NUL is put together from pieces because a plain literal would end there.
    struct Case {
        QString name;
        bool accepted;
    } const cases[] = {
        {"Dump-Iabc.log", true}, {"..log", true},     {"a b", true},     {"", false},
        {".", false},            {"..", false},       {"../x", false},   {"a/b", false},
        {"..\\x", false},        {"/etc/passwd", false}, {QString("a") + QChar(0) + "b", false},
    };
    for (const Case& c : cases) {
        const auto joined = SafeJoin("/tmp/dumps", c.name);
        EXPECT_EQ(joined.has_value(), c.accepted) << c.name.toStdString();
        if (joined) {
            EXPECT_EQ(*joined, "/tmp/dumps/" + c.name);
        }
    }
    // A slash already at the end of the folder is not doubled.
    EXPECT_EQ(SafeJoin("/tmp/dumps/", "x").value_or(""), "/tmp/dumps/x");
}
