// The two files of a record pair: the final extension alone decides, whatever its case, so the
// pair never shares a path; automatic names never overwrite an earlier record.

#include "records/RecordFileNames.h"

#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct PairCase {
    const char* chosen;
    const char* config;
    const char* data;
    RecordFileKind kind;
};

void ExpectPair(const RecordFilePair& pair, const PairCase& c)
{
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(pair.configPath, QString::fromUtf8(c.config));
    EXPECT_EQ(pair.dataPath, QString::fromUtf8(c.data));
    EXPECT_EQ(pair.kind, c.kind);
}

TEST(RecordFileNames, OpeningMapsTheFinalExtensionKeepingItsCase)
{
    const PairCase cases[] = {
        {"/r/a.cfg", "/r/a.cfg", "/r/a.dat", RecordFileKind::Comtrade},
        {"/r/a.CFG", "/r/a.CFG", "/r/a.DAT", RecordFileKind::Comtrade},
        {"/r/a.Cfg", "/r/a.Cfg", "/r/a.Dat", RecordFileKind::Comtrade},
        {"/r/a.zrc", "/r/a.zrc", "/r/a.zrd", RecordFileKind::Own},
        {"/r/a.ZRC", "/r/a.ZRC", "/r/a.ZRD", RecordFileKind::Own},
        {"/r/a.dri", "/r/a.dri", "/r/a.drd", RecordFileKind::Raw},
        {"/r/a.DRI", "/r/a.DRI", "/r/a.DRD", RecordFileKind::Raw},
        // Only the file's own extension counts, not a folder's or an earlier one.
        {"/r/a.cfg/b.cfg", "/r/a.cfg/b.cfg", "/r/a.cfg/b.dat", RecordFileKind::Comtrade},
        {"/r/b.cfg.zrc", "/r/b.cfg.zrc", "/r/b.cfg.zrd", RecordFileKind::Own},
        // Anything else is read as one file.
        {"/r/a.txt", "/r/a.txt", "/r/a.txt", RecordFileKind::Other},
        {"/r/a.cfg/noext", "/r/a.cfg/noext", "/r/a.cfg/noext", RecordFileKind::Other},
    };
    for (const PairCase& c : cases)
        ExpectPair(RecordPairForOpen(QString::fromUtf8(c.chosen)), c);
}

TEST(RecordFileNames, SavingNeverGivesBothFilesOnePath)
{
    const PairCase cases[] = {
        {"/r/a.cfg", "/r/a.cfg", "/r/a.dat", RecordFileKind::Comtrade},
        {"/r/a.CFG", "/r/a.CFG", "/r/a.DAT", RecordFileKind::Comtrade},
        {"/r/a.zrc", "/r/a.zrc", "/r/a.zrd", RecordFileKind::Own},
        {"/r/a.ZRC", "/r/a.ZRC", "/r/a.ZRD", RecordFileKind::Own},
        {"/r/a.cfg/b.cfg", "/r/a.cfg/b.cfg", "/r/a.cfg/b.dat", RecordFileKind::Comtrade},
        // Another extension (a raw one too, which is never written) keeps the name and gets ".cfg".
        {"/r/a.txt", "/r/a.txt.cfg", "/r/a.txt.dat", RecordFileKind::Comtrade},
        {"/r/a.dri", "/r/a.dri.cfg", "/r/a.dri.dat", RecordFileKind::Comtrade},
        {"/r/a.cfg/rec", "/r/a.cfg/rec.cfg", "/r/a.cfg/rec.dat", RecordFileKind::Comtrade},
    };
    for (const PairCase& c : cases) {
        const RecordFilePair pair = RecordPairForSave(QString::fromUtf8(c.chosen));
        ExpectPair(pair, c);
        EXPECT_NE(pair.configPath, pair.dataPath);
    }
}

TEST(RecordFileNames, AutomaticNamesAreOnePartEachAndNeverTakeAnExistingPair)
{
    TempFolder temp;
    const QString folder = temp.File("Records");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString stamp = QStringLiteral("15-12-2020_12-34-56");

    const std::optional<RecordFilePair> first = FreeAutomaticRecordPair(folder, "ZOLT 812", "812-004711", stamp);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->configPath, folder + "/ZOLT 812_sn812-004711_15-12-2020_12-34-56.cfg");
    EXPECT_EQ(first->dataPath, folder + "/ZOLT 812_sn812-004711_15-12-2020_12-34-56.dat");

    // A second record of the same second: the first pair is kept, and so is a lone data file.
    QFile(first->configPath).open(QIODevice::WriteOnly);
    const std::optional<RecordFilePair> second = FreeAutomaticRecordPair(folder, "ZOLT 812", "812-004711", stamp);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->configPath, folder + "/ZOLT 812_sn812-004711_15-12-2020_12-34-56_2.cfg");
    QFile(folder + "/ZOLT 812_sn812-004711_15-12-2020_12-34-56_2.dat").open(QIODevice::WriteOnly);
    EXPECT_EQ(FreeAutomaticRecordPair(folder, "ZOLT 812", "812-004711", stamp)->dataPath,
              folder + "/ZOLT 812_sn812-004711_15-12-2020_12-34-56_3.dat");

    // The relay's texts cannot leave the folder or name another kind of file.
    const std::optional<RecordFilePair> hostile = FreeAutomaticRecordPair(folder, "../x", "a/b\\c:d", stamp);
    ASSERT_TRUE(hostile.has_value());
    EXPECT_EQ(hostile->configPath, folder + "/.._x_sna_b_c_d_15-12-2020_12-34-56.cfg");
}

} // namespace
