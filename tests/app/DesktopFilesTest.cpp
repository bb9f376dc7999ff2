/*
 * Checks the desktop's MIME package and launcher against the program's own sorting of files by
 * extension. Each extension the package declares goes through FileKindOf and must come out as
 * neither a device job nor a log file. The launcher must then list exactly the types that have a
 * glob in the package, so a new type has to be added to both files.
 */
#include "app/document/FileKind.h"

#include "TempFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QString DesktopFile(const char* name)
{
    return TestDataPath(QStringLiteral("../../desktop/") + name);
}

// The type and glob of every <mime-type> of the package.
QList<std::pair<QString, QString>> Globs()
{
    QFile file(DesktopFile("zoltcfg.xml"));
    // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value; an
    // unopened file gives an empty list.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    QList<std::pair<QString, QString>> globs;
    // The lazy body ends at the nearest closing tag, so one type's globs are not credited to
    // another.
    static const QRegularExpression type(R"re(<mime-type type="([^"]+)">(.*?)</mime-type>)re",
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression glob(R"re(<glob pattern="\*\.([^"]+)")re");
    for (const QRegularExpressionMatch& t : type.globalMatch(xml)) {
        for (const QRegularExpressionMatch& g : glob.globalMatch(t.captured(2)))
            globs.push_back({t.captured(1), g.captured(1)});
    }
    return globs;
}

// A key of the launcher (read by hand: its lists use ';', which settings files take for a comment).
QString LauncherValue(const QString& key)
{
    QFile file(DesktopFile("zoltcfg.desktop"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // The '=' keeps a longer key with the same beginning from matching.
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

TEST(DesktopFiles, TheDesktopOpensDocumentsAndRecordsButNeverStartsADeviceJob)
{
    const QList<std::pair<QString, QString>> globs = Globs();
    QSet<FileKind> kinds;
    QSet<QString> types;
    for (const auto& [type, extension] : globs) {
        const FileKind kind = FileKindOf("/x/file." + extension);
        EXPECT_FALSE(IsDeviceJob(kind)) << extension.toStdString();
        EXPECT_NE(kind, FileKind::LogFile) << extension.toStdString();
        kinds.insert(kind);
        types.insert(type);
    }
    // Equality fails on a missing kind as well as on an additional one.
    EXPECT_EQ(kinds, (QSet<FileKind>{FileKind::SettingsDocument, FileKind::Other, FileKind::ComtradeRecord,
                                     FileKind::OwnRecord, FileKind::RawRecord}));

    EXPECT_EQ(LauncherValue("Exec").toStdString(), "Zoltcfg %f");  // one file: the program holds one document
    const QStringList listed = LauncherValue("MimeType").split(';', Qt::SkipEmptyParts);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), types);
    // The set above hides duplicates; the count catches a type listed twice.
    EXPECT_EQ(listed.size(), types.size());
}
