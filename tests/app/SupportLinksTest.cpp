// The support mail names the device and attaches the saved document, with no text of the relay
// or the path able to add a field of its own; the current folder's PDFs open only when there.

#include "RecordingLauncher.h"

#include "app/help/SupportLinks.h"
#include "model/Device.h"

#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

TEST(SupportLinks, MailNamesTheDeviceAndAttachesTheSavedDocument)
{
    CDevice device;
    // The "&cc=" is there to be taken for a field: left unescaped in the link, it would split the
    // subject and show up as a further query item.
    device.SetDeviceType(u"ZOLT 815&cc=all@example.com");
    device.GetSerialNumber().SetText(u"815-42");
    struct Case {
        const CDevice* device;
        const char* path;
        bool saved;
        const char* subject;
        const char* attach;
    };
    // The attachment needs both a saved document and a path, so the second and third rows lack one
    // each. A null device leaves the subject without its bracketed part.
    const Case cases[] = {
        {nullptr, "/data/K12.zf2", true, "Zoltcfg question", nullptr},
        {&device, "/data/K12.zf2", false, "Zoltcfg question (ZOLT 815&cc=all@example.com serial:815-42)", nullptr},
        {&device, "", true, "Zoltcfg question (ZOLT 815&cc=all@example.com serial:815-42)", nullptr},
        {&device, "/data/a b&bcc=x?.zf2", true, "Zoltcfg question (ZOLT 815&cc=all@example.com serial:815-42)",
         "/data/a b&bcc=x?.zf2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        const QUrl link = CSupportLinks::SupportMail(c.device, c.path, c.saved);
        ASSERT_TRUE(link.isValid());
        EXPECT_EQ(link.scheme(), "mailto");
        EXPECT_EQ(link.path(), "support@zolt.invalid");
        const QUrlQuery query(link);
        // The values are compared decoded, as the reader of the link gets them. The exact count
        // catches an added field, and it also guards items[1] below.
        const auto items = query.queryItems(QUrl::FullyDecoded);
        ASSERT_EQ(items.size(), c.attach != nullptr ? 2 : 1);
        EXPECT_EQ(items[0], qMakePair(QString("subject"), QString(c.subject)));
        if (c.attach != nullptr) {
            EXPECT_EQ(items[1], qMakePair(QString("Attach"), QString(c.attach)));
        }
    }
    EXPECT_EQ(CSupportLinks::Homepage().scheme(), "https");
}

TEST(SupportLinks, CurrentFolderFilesOpenOnlyWhenThere)
{
    TempFolder temp;
    // The current folder belongs to the whole process, so it is remembered here and restored at
    // the end for the tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp.File("")));
    RecordingLauncher launcher;
    EXPECT_FALSE(CSupportLinks::OpenCurrentFolderFile(launcher, "Versions.pdf"));
    EXPECT_TRUE(launcher.Nothing());
    // An empty file will do, since only its presence decides whether it is opened.
    QFile file(temp.File("Versions.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(CSupportLinks::OpenCurrentFolderFile(launcher, "Versions.pdf"));
    ASSERT_EQ(launcher.urls.size(), 1U);
    // The temporary folder may be reached through a symbolic link, so the two paths can differ in
    // text; the canonical forms are equal when they lead to the same file.
    EXPECT_EQ(QFileInfo(launcher.urls[0].toLocalFile()).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    QDir::setCurrent(before);
}
