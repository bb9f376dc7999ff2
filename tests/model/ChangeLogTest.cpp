// The change log file: when the options make one, appending whole texts, and failing without
// harm.

#include "model/ChangeLog.h"
#include "shell/ProgramOptions.h"

#include "TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The bytes are read without text translation, so "\r\n" is compared exactly; a file that cannot
// be opened gives the same empty string as an empty one.
std::string Content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

TEST(ChangeLog, TheOptionsMakeOneOnlyWhenItIsOnAndHasAPath)
{
    ProgramOptions options;
    options.changesLogPath = "/tmp/changes.log";
    // The path is set but changesLogEnable still has its default, so a path alone makes no log.
    EXPECT_EQ(CChangeLog::FromOptions(options), nullptr);
    options.changesLogEnable = 1;
    const std::unique_ptr<CChangeLog> log = CChangeLog::FromOptions(options);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->Path(), "/tmp/changes.log");
    // changesLogEnable stays 1 here, so the null result can only come from the empty path.
    options.changesLogPath.clear();
    EXPECT_EQ(CChangeLog::FromOptions(options), nullptr);
}

TEST(ChangeLog, TextsAreAppendedToWhatTheFileHolds)
{
    TempFolder temp;
    const QString path = temp.File("changes.log");
    {
        // Leaving this block closes the QFile and flushes it, so the earlier line is on disk
        // before the log appends.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier line\r\n");
    }
    CChangeLog log(path);
    EXPECT_TRUE(log.Append("first\r\n"));
    // An empty text counts as a success and adds no bytes, not even a line end.
    EXPECT_TRUE(log.Append(""));
    EXPECT_TRUE(log.Append("second\r\nthird\r\n"));
    EXPECT_EQ(Content(path), "earlier line\r\nfirst\r\nsecond\r\nthird\r\n");
    EXPECT_FALSE(log.HasFailed());
}

TEST(ChangeLog, AnAppendThatFailsSaysSoAndLeavesTheFile)
{
    TempFolder temp;
    // A folder cannot be opened as the log; a full device takes nothing.
    for (const QString& path : {temp.Path(), QString("/dev/full")}) {
        SCOPED_TRACE(path.toStdString());
        CChangeLog log(path);
        // /dev/full opens normally and refuses only the bytes, so Append has to notice errors from
        // writing or flushing too.
        EXPECT_FALSE(log.Append("line\r\n"));
        EXPECT_TRUE(log.HasFailed());
    }
    EXPECT_TRUE(QFileInfo(temp.Path()).isDir());
}

TEST(ChangeLog, TimesHaveOneFixedFormWhateverTheLocale)
{
    const struct {
        // Month first, two-digit year, 24-hour clock: 5 March 2021 gives "03/05/21".
        QDateTime time;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2021, 3, 5), QTime(9, 7, 3)), "03/05/21 09:07:03"},
        {QDateTime(QDate(2005, 12, 31), QTime(23, 59, 59)), "12/31/05 23:59:59"},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), "01/01/00 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CChangeLog::FormatTime(c.time), c.text);
}

} // namespace
