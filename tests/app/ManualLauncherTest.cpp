// The help topics and the device manuals: which file is looked for and what is started for it,
// with every text of a file or a relay passed as one argument.

#include "RecordingLauncher.h"
#include "../model/PageFixtures.h"

#include "app/help/HelpTopics.h"
#include "app/help/ManualLauncher.h"
#include "model/Device.h"

#include "TempFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class Manuals : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        device.SetDeviceType(u"ZOLT 748");
        device.AddGroup(MakeGroup("Prot", "Protection"));
    }
    void Put(const QString& name, const QByteArray& content = "%PDF-1.4")
    {
        QFile file(folder + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString Path(const QString& name) const { return folder + '/' + name; }
    CParamGroup& Group() { return *device.GetGroup(0); }

    TempFolder temp;
    QString folder = temp.File("Manuals");
    RecordingLauncher launcher;
    CDevice device;
};

} // namespace

TEST(HelpTopics, ContextsOpenTheirAnchors)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "contents"}, {101, "contents"}, {103, "settings"}, {104, "groups"}, {999, "contents"}};
    for (const auto& [context, anchor] : cases) {
        SCOPED_TRACE(context);
        RecordingLauncher launcher;
        uint32_t current = context;
        EXPECT_TRUE(CHelpTopics::ShowTopic(launcher, "/opt/zolt/Zoltcfg.html", current));
        ASSERT_EQ(launcher.urls.size(), 1U);
        EXPECT_EQ(launcher.urls[0].toLocalFile(), "/opt/zolt/Zoltcfg.html");
        EXPECT_EQ(launcher.urls[0].fragment(), anchor);
        EXPECT_EQ(current, 0U);
    }
    EXPECT_TRUE(CHelpTopics::HelpFile("Zoltcfg").endsWith("/Zoltcfg.html"));
}

TEST_F(Manuals, BaseNamesTriedInOrder)
{
    EXPECT_EQ(CManualLauncher::BaseNames(u"ZOLT 748", "Prot"),
              (std::vector<QString>{"ZOLT 748Prot", "ZOLT748Prot", "Prot"}));
    EXPECT_EQ(CManualLauncher::BaseNames(u"XR 5", "Schütz"), (std::vector<QString>{"XR 5Schütz", "Schütz"}));

    const CManualLauncher manuals(launcher, folder, {});
    const std::vector<QString> names = CManualLauncher::BaseNames(u"ZOLT 748", "Prot");
    EXPECT_EQ(manuals.Find(names), std::nullopt);
    // A shortcut is never taken; a later name's text file is; a PDF wins over a text of its name.
    Put("ZOLT 748Prot.lnk", "L");
    Put("prot.pdf");
    EXPECT_EQ(manuals.Find(names), Path("prot.pdf"));
    Put("ZOLT748Prot.txt", "guide.pdf");
    EXPECT_EQ(manuals.Find(names), Path("ZOLT748Prot.txt"));
    Put("ZOLT748Prot.pdf");
    EXPECT_EQ(manuals.Find(names), Path("ZOLT748Prot.pdf"));
    // Names that would leave the folder find nothing.
    Put("x.pdf");
    EXPECT_EQ(manuals.Find({"../Manuals/x"}), std::nullopt);
}

TEST_F(Manuals, PointerFiles)
{
    struct Case {
        QByteArray text;
        const char* name;
        int page;
        const char* search;
        std::optional<QString> destination;
        const char* parameters;
    };
    const Case cases[] = {
        {"guide.pdf page=12 search=relay", "guide", 12, "relay", std::nullopt, "page=12&search=relay"},
        {"guide.pdf\r\n", "guide", 1, "", std::nullopt, "page=1"},
        {"guide.pdf page=3\r\nnameddest=Stage \"2\" & trip\r\nsearch=x", "guide", 3, "x",
         QString("Stage \"2\" & trip"), "nameddest=Stage \"2\" & trip"},
        {"guide.pdf page=abc", "guide", 1, "", std::nullopt, "page=1"},
        {QByteArray("guide.pdf page=4 ") + QByteArray(480, ' '), "", 1, "", std::nullopt, "page=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        const CManualLauncher::Pointer pointer = CManualLauncher::ReadPointer(c.text);
        EXPECT_EQ(pointer.name, c.name);
        EXPECT_EQ(pointer.page, c.page);
        EXPECT_EQ(pointer.search, c.search);
        EXPECT_EQ(pointer.namedDestination, c.destination);
        EXPECT_EQ(CManualLauncher::OpenParameters(pointer), c.parameters);
    }
}

TEST_F(Manuals, BrowsingStartsTheViewerOrTheDesktop)
{
    // The viewer of the settings gets each part as one argument.
    Put("ZOLT748Prot.pdf");
    const CManualLauncher viewer(launcher, folder, "/usr/bin/pdfview");
    EXPECT_TRUE(viewer.Browse(device, Group()));
    ASSERT_EQ(launcher.programs.size(), 1U);
    EXPECT_EQ(launcher.programs[0], (QStringList{"/usr/bin/pdfview", "/A", "page=1", Path("ZOLT748Prot.pdf")}));

    // A text file points into a PDF of the folder; the desktop gets the parameters as fragment.
    QFile::remove(Path("ZOLT748Prot.pdf"));
    Put("Prot.txt", "guide.pdf page=12 search=relay");
    Put("guide.pdf");
    const CManualLauncher desktop(launcher, folder, {});
    EXPECT_TRUE(desktop.Browse(device, Group()));
    ASSERT_EQ(launcher.urls.size(), 1U);
    EXPECT_EQ(launcher.urls[0].toLocalFile(), Path("guide.pdf"));
    EXPECT_EQ(launcher.urls[0].fragment(), "page=12&search=relay");

    // A destination with quotes and "&" stays one argument.
    Put("Prot.txt", "guide.pdf\r\nnameddest=A\" & rm -rf \"x\r\n");
    EXPECT_TRUE(viewer.Browse(device, Group()));
    EXPECT_EQ(launcher.programs.back(), (QStringList{"/usr/bin/pdfview", "/A", "nameddest=A\" & rm -rf \"x", Path("guide.pdf")}));

    // A text pointing out of the folder, or to a missing PDF, starts nothing.
    launcher = RecordingLauncher();
    for (const QByteArray& text : {QByteArray("../secret.pdf"), QByteArray("missing.pdf"), QByteArray(600, 'x')}) {
        Put("Prot.txt", text);
        EXPECT_FALSE(viewer.Browse(device, Group()));
    }
    EXPECT_TRUE(launcher.Nothing());
}

TEST_F(Manuals, AvailabilityAskedOncePerGroup)
{
    const CManualLauncher manuals(launcher, folder, {});
    EXPECT_FALSE(manuals.HasManual(device, Group()));
    EXPECT_EQ(Group().GetManualAvailability(), CParamGroup::kManualNone);
    // Kept: a manual that arrives later is not seen by this group.
    Put("Prot.pdf");
    EXPECT_FALSE(manuals.HasManual(device, Group()));
    CParamGroup& other = *device.AddGroup(MakeGroup("Prot", "Protection"));
    EXPECT_TRUE(manuals.HasManual(device, other));
    EXPECT_EQ(other.GetManualAvailability(), CParamGroup::kManualAvailable);
    // Only a shortcut: no manual.
    QFile::remove(Path("Prot.pdf"));
    Put("Prot.lnk", "L");
    CParamGroup& third = *device.AddGroup(MakeGroup("Prot", "Protection"));
    EXPECT_FALSE(manuals.HasManual(device, third));
    EXPECT_TRUE(launcher.Nothing());
}
