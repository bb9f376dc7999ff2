// The device library: names cleaned or refused before they become folders, documents filed under
// a project and its locations, and the three dialogs driven as a user would.

#include "DocumentTestSupport.h"
#include "FakeHost.h"

#include "app/library/AddDeviceDlg.h"
#include "app/library/DeviceLibrary.h"
#include "app/library/DeviceLibraryDlg.h"
#include "app/library/NewProjectDlg.h"
#include "platform/Profile.h"

#include <QDir>

namespace {

// Runs the device library and its dialogs against a real folder tree and reads the outcome back
// from disk, from the profile and from the dialogs' controls. SetUp points the library path
// setting at a "library" folder inside a temporary one, then makes the profile and both fake hosts
// current. Library objects and dialogs are made after that, so they find these settings. What they
// leave behind is checked as exact paths and as the current project in the profile. Dialogs are
// driven either directly after StartModal, or by scripts queued beforehand that run when the code
// under test opens the dialog.
class DeviceLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = platform::CProfile::FromFile(temp.File("zolt.ini"));
        // The root as typed in the options, with a trailing separator.
        profile->WriteString("Settings", "DeviceLibraryPath", Root() + "/");
        platform::CProfile::SetCurrent(profile.get());
        IHost::SetCurrent(&host);
        IDialogHost::SetCurrent(&dialogs);
    }
    void TearDown() override
    {
        // The current hosts and profile are plain pointers to this fixture's members, so they are
        // cleared before the members are destroyed.
        IDialogHost::SetCurrent(nullptr);
        IHost::SetCurrent(nullptr);
        platform::CProfile::SetCurrent(nullptr);
    }
    QString Root() const { return temp.File("library"); }
    // The fallback "(none)" makes a key that was never written differ from every project name the
    // tests use.
    QString CurrentProjectInProfile() const
    {
        return profile->GetString(CDeviceLibrary::kProjectSection, CDeviceLibrary::kCurrentProjectKey, "(none)");
    }

    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
    FakeHost host;
    FakeDialogHost dialogs;
};

TEST(DeviceLibraryNames, LocationsAreCleanedAndProjectNamesMustStayInTheLibrary)
{
    // Cleaning never refuses: each character that cannot stay becomes one underscore, so the
    // length is kept. In "Bay 1/2." both the slash and the final dot are replaced, which gives
    // "Bay 1_2_".
    const struct {
        QString location;
        QString cleaned;
    } locations[] = {
        {"Bay 1/2.", "Bay 1_2_"},
        {"..", "__"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"Station North", "Station North"},
    };
    for (const auto& c : locations)
        EXPECT_EQ(CDeviceLibrary::CleanName(c.location), c.cleaned) << c.location.toStdString();

    // Project names are refused rather than changed. The limit is 30 characters, tried on both
    // sides with 30 and 31, and a dot is fine inside a name ("v1.2") but not as the whole of it.
    const struct {
        QString name;
        bool taken;
    } projects[] = {
        {"Substation 4", true},  {"v1.2", true},      {QString(30, u'p'), true}, {"", false},
        {".", false},            {"..", false},       {"../outside", false},     {"a/b", false},
        {"/abs", false},         {"a\\b", false},     {"x:y", false},            {QString(31, u'p'), false},
        {"   ", false},          {"tab\tname", false},
    };
    for (const auto& c : projects)
        EXPECT_EQ(CDeviceLibrary::SafeProjectName(c.name).has_value(), c.taken) << c.name.toStdString();
}

TEST_F(DeviceLibraryTest, TheRootLosesItsTrailingSeparatorAndIsMadeTheProjectIsNoNameAtFirst)
{
    CDeviceLibrary library;
    EXPECT_EQ(library.Root(), Root());
    EXPECT_TRUE(QDir(Root()).exists());
    // The profile holds no current project yet, so this is the library's fallback name.
    EXPECT_EQ(library.CurrentProject(), "No name");
}

TEST_F(DeviceLibraryTest, ADocumentIsFiledUnderItsProjectAndLocationsWithAFreeName)
{
    CMorvex3Doc doc;
    FillSmallModel(doc.Device(), u"ZX-815", u"40213");
    CDeviceLibrary library;
    ASSERT_TRUE(library.CreateProject("Substation 4"));
    const QString folder = Root() + "/Substation 4/Bay 1_2_/Panel_ A";
    // The file name is the type and the serial number. When that name is taken a counter from 0 is
    // added, so the second copy ends in "-0" and the third in "-1".
    const QStringList expected = {folder + "/ZX-815-40213.zf2", folder + "/ZX-815-40213-0.zf2",
                                  folder + "/ZX-815-40213-1.zf2"};
    // The same document is filed three times without a change, so each pass after the first meets
    // the names already used and must not overwrite them.
    for (const QString& path : expected) {
        EXPECT_EQ(library.AddDevice(doc, "Substation 4", CDeviceLibrary::CleanName("Bay 1/2."),
                                    CDeviceLibrary::CleanName("Panel: A")),
                  path);
    }
    EXPECT_EQ(CurrentProjectInProfile(), "Substation 4");

    // The second argument is a location path that begins with the project itself; given the
    // project alone, the search goes down through all its locations.
    const std::vector<CDeviceLibrary::StoredDocument> found = library.FindDocuments("Substation 4", "Substation 4");
    QStringList paths;
    for (const auto& document : found)
        paths << document.path;
    // Both lists are sorted because the test does not rely on the order in which documents are
    // found. The checks on found[0] below hold for whichever copy comes first, as all three have
    // the same content.
    paths.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(paths, sorted);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].customName, "Feeder 7");
    EXPECT_EQ(found[0].deviceType, "ZX-815");
    EXPECT_EQ(found[0].serialNumber, "40213");
}

TEST_F(DeviceLibraryTest, NoNameLeavesTheLibrary)
{
    CMorvex3Doc doc;
    // A relay's own texts are cleaned too: its type and serial number become the file name.
    FillSmallModel(doc.Device(), u"../../escape", u"1/2");
    ASSERT_EQ(doc.Device().GetDeviceType(), u"../../escape");
    CDeviceLibrary library;
    // Each of these would lead out of the library or name no folder at all, so both making the
    // project and filing under it must fail.
    for (const QString project : {"..", "../elsewhere", "/tmp", ""}) {
        EXPECT_FALSE(library.CreateProject(project)) << project.toStdString();
        EXPECT_FALSE(library.AddDevice(doc, project, "main", "sub").has_value()) << project.toStdString();
    }
    // Locations are cleaned, not refused, even here: "../.." has five characters and becomes five
    // underscores, ".." becomes two. In the file name the six characters of "../../" turn into six
    // underscores before "escape", and "1/2" into "1_2".
    const std::optional<QString> path = library.AddDevice(doc, "P", "../..", "..");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, Root() + "/P/_____/__/______escape-1_2.zf2");
    EXPECT_TRUE(QFile::exists(*path));
    // The temporary folder is the library's parent, so a folder made by climbing out one level
    // would show up here beside "library".
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"library"});
    // "P/../.." would resolve to the library's parent folder; the search returns nothing instead
    // of listing it.
    EXPECT_TRUE(library.FindDocuments("P", "P/../..").empty());
}

TEST_F(DeviceLibraryTest, TheLibraryDialogListsTheDocumentsOfTheChosenLocation)
{
    CMorvex3Doc doc;
    FillSmallModel(doc.Device(), u"ZX-815", u"1");
    CDeviceLibrary library;
    ASSERT_TRUE(library.AddDevice(doc, "North", "Bay 1", "Panel A").has_value());
    // Parameter 2 of the first group is the serial number, so from here on the same document is
    // filed as number 2.
    doc.Device().GetGroup(0)->GetParam(2)->SetValue(0, u"2");
    ASSERT_TRUE(library.AddDevice(doc, "North", "Bay 2", "Panel B").has_value());
    // Not a document, though its name says so: left out, and the paths still match the entries.
    ASSERT_TRUE(WriteBytes(Root() + "/North/Bay 1/Panel A/notes.zf2.txt", QByteArray(600, 'x')));
    ASSERT_TRUE(QDir().mkpath(Root() + "/South"));
    ASSERT_TRUE(library.AddDevice(doc, "North", "Bay 1", "Panel A").has_value());

    CDeviceLibraryDlg dlg;
    dlg.StartModal();
    using D = CDeviceLibraryDlg;
    EXPECT_EQ(dlg.ControlState(D::kIdProjects)->items, (std::vector<std::u16string>{u"North", u"South"}));
    EXPECT_EQ(dlg.ControlState(D::kIdProjects)->selection, 0);
    // The tree is a flat list in which each level is indented by four more spaces, so the index of
    // a row counts projects, main and sub locations alike.
    EXPECT_EQ(dlg.ControlState(D::kIdTree)->items,
              (std::vector<std::u16string>{u"North", u"    Bay 1", u"        Panel A", u"    Bay 2",
                                           u"        Panel B"}));
    // A row holds the custom name, the type and the serial number, separated by tabs. With the
    // project row chosen at first, the documents of both bays are listed.
    EXPECT_EQ(dlg.ControlState(D::kIdDevices)->items,
              (std::vector<std::u16string>{u"Feeder 7\tZX-815\t1", u"Feeder 7\tZX-815\t2", u"Feeder 7\tZX-815\t2"}));
    EXPECT_FALSE(dlg.ControlState(D::kIdConnect)->visible);

    // Row 2 is "Panel A" under "Bay 1", which leaves the two documents filed there and drops the
    // one in "Bay 2".
    ASSERT_TRUE(dlg.UserSelect(D::kIdTree, 2));
    EXPECT_EQ(dlg.ControlState(D::kIdDevices)->items,
              (std::vector<std::u16string>{u"Feeder 7\tZX-815\t1", u"Feeder 7\tZX-815\t2"}));
    ASSERT_TRUE(dlg.UserSelect(D::kIdDevices, 1));
    ASSERT_TRUE(dlg.UserClick(D::kIdOk));
    // Row 1 of the shortened list must give the path of number 2; an index into the earlier,
    // longer list would not be sure to.
    EXPECT_EQ(dlg.GetSelectedPath(), Root() + "/North/Bay 1/Panel A/ZX-815-2.zf2");

    CDeviceLibraryDlg other;
    other.StartModal();
    ASSERT_TRUE(other.UserSelect(D::kIdProjects, 1));
    // Choosing a project in the list stores it as the current one at once, before OK is pressed.
    EXPECT_EQ(CurrentProjectInProfile(), "South");
    EXPECT_EQ(other.ControlState(D::kIdTree)->items, (std::vector<std::u16string>{u"South"}));
    EXPECT_TRUE(other.ControlState(D::kIdDevices)->items.empty());
    ASSERT_TRUE(other.UserClick(D::kIdOk));
    // OK with no document chosen ends the dialog and leaves the path empty, so a caller has to
    // test for that.
    EXPECT_TRUE(other.GetSelectedPath().isEmpty());
}

TEST_F(DeviceLibraryTest, NewProjectRefusesAnUnsafeNameAndCancellingMakesNothing)
{
    // The scripts are used in the order they are queued: the first NewProject call below meets the
    // cancel, the second meets the refused and then the accepted name.
    dialogs.Expect<CNewProjectDlg>([](CNewProjectDlg& dlg) { EXPECT_TRUE(dlg.UserClick(CNewProjectDlg::kIdCancel)); });
    dialogs.Expect<CNewProjectDlg>([](CNewProjectDlg& dlg) {
        EXPECT_TRUE(dlg.UserType(CNewProjectDlg::kIdName, u"../up"));
        EXPECT_TRUE(dlg.UserClick(CNewProjectDlg::kIdOk));
        // A refused name leaves the dialog open, so the user can type another one in the same run.
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_TRUE(dlg.UserType(CNewProjectDlg::kIdName, u"West"));
        EXPECT_TRUE(dlg.UserClick(CNewProjectDlg::kIdOk));
    });
    CDeviceLibraryDlg library;
    EXPECT_FALSE(library.NewProject());
    EXPECT_TRUE(QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(library.NewProject());
    EXPECT_EQ(QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"West"});
    EXPECT_EQ(CurrentProjectInProfile(), "West");
    // The one message belongs to "../up"; cancelling is silent.
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, CNewProjectDlg::kUnsafeNameText);
}

TEST_F(DeviceLibraryTest, AddDeviceOffersTheFoldersThereAndSavesUnderWhatWasChosen)
{
    ASSERT_TRUE(QDir().mkpath(Root() + "/North/Bay 1/Panel A"));
    ASSERT_TRUE(QDir().mkpath(Root() + "/North/Bay 1/Panel C"));
    ASSERT_TRUE(QDir().mkpath(Root() + "/South/Yard"));
    profile->WriteString(CDeviceLibrary::kProjectSection, CDeviceLibrary::kCurrentProjectKey, "North");
    CMorvex3Doc doc;
    FillSmallModel(doc.Device(), u"ZX-815", u"9");
    using A = CAddDeviceDlg;
    // This script runs inside library.AddDevice below. Its steps build on each other, since every
    // typed project or main location refills the lists under it.
    dialogs.Expect<A>([](A& dlg) {
        EXPECT_EQ(dlg.ControlState(A::kIdProject)->text, u"North");
        EXPECT_EQ(dlg.ControlState(A::kIdProject)->items, (std::vector<std::u16string>{u"North", u"South"}));
        EXPECT_EQ(dlg.ControlState(A::kIdCustomName)->text, u"Feeder 7");
        EXPECT_TRUE(dlg.ControlState(A::kIdCustomName)->readOnly);
        // The proposed location is already cleaned. No folder has this name, only "Bay 1" exists,
        // so the list of sub locations starts empty.
        EXPECT_EQ(dlg.ControlState(A::kIdMainLocation)->text, u"Bay 1_2_");
        EXPECT_EQ(dlg.ControlState(A::kIdMainLocation)->items, (std::vector<std::u16string>{u"Bay 1"}));
        EXPECT_TRUE(dlg.ControlState(A::kIdSubLocation)->items.empty());
        EXPECT_TRUE(dlg.UserType(A::kIdMainLocation, u"Bay 1"));
        EXPECT_EQ(dlg.ControlState(A::kIdSubLocation)->items, (std::vector<std::u16string>{u"Panel A", u"Panel C"}));
        EXPECT_TRUE(dlg.UserType(A::kIdProject, u"South"));
        EXPECT_EQ(dlg.ControlState(A::kIdMainLocation)->items, (std::vector<std::u16string>{u"Yard"}));
        EXPECT_TRUE(dlg.UserType(A::kIdProject, u"North/../.."));
        // A project name that is not accepted offers no locations, so typing a path cannot list
        // folders outside the library.
        EXPECT_TRUE(dlg.ControlState(A::kIdMainLocation)->items.empty());
        EXPECT_TRUE(dlg.UserClick(A::kIdOk));
        EXPECT_FALSE(dlg.IsEnded());
        // Only the project and the sub location are typed anew. The main location is still "Bay 1"
        // from above, which is why the file ends up in East/Bay 1/Cell 3, all of it new folders.
        EXPECT_TRUE(dlg.UserType(A::kIdProject, u"East"));
        EXPECT_TRUE(dlg.UserType(A::kIdSubLocation, u"Cell 3"));
        EXPECT_TRUE(dlg.UserClick(A::kIdOk));
    });
    CDeviceLibraryDlg library;
    EXPECT_TRUE(library.AddDevice(doc));
    EXPECT_TRUE(QFile::exists(Root() + "/East/Bay 1/Cell 3/ZX-815-9.zf2"));
    EXPECT_EQ(CurrentProjectInProfile(), "East");
    // Filing a document in the library counts as saving it.
    EXPECT_TRUE(doc.IsSaved());
}

} // namespace
