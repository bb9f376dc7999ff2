// The frame's file, export, script, shortcut and help commands: what each does to the document
// and asks of the views, and what the help commands start outside.

#include "app/application/FrameFeatures.h"
#include "app/frame/FrameCommands.h"
#include "app/application/Morvex3App.h"

#include "AppFakes.h"
#include "DocumentOnlyServices.h"
#include "DocumentTestSupport.h"
#include "FrameFixture.h"
#include "RecordingLauncher.h"
#include "ScriptFileChooser.h"

#include "app/help/HelpTopics.h"
#include "app/help/SupportLinks.h"
#include "common/AccessLevelCode.h"
#include "platform/ProgramFiles.h"

#include <QDir>

namespace {

using namespace FrameCmd;

// What the frame asked of its window, in order.
class RecordingFrameView : public CNoFrameView {
public:
    // Only the latest text is kept, and it does not enter the list of calls.
    void SetStatusText(const std::string& text) override { status = text; }
    void RepaintParamView() override { calls.push_back("param"); }
    void RepaintCaption() override { calls.push_back("caption"); }
    void RepaintGroupList() override { calls.push_back("list"); }
    void EndParamEdit() override { calls.push_back("endEdit"); }
    // Tells whether a call was made at all since the list was last cleared; order and number have
    // to be read from the list itself.
    bool Asked(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    std::vector<std::string> calls;
    std::string status;
};

class MainFrameFileTest : public DocumentTest {
protected:
    void SetUp() override
    {
        // The base prepares the surroundings first. The frame becomes the current frame services
        // only after its view, chooser, launcher and options are in place.
        DocumentTest::SetUp();
        frame.SetView(&view);
        frame.SetFileChooser(&chooser);
        frame.SetShellLauncher(&launcher);
        frame.SetProgramOptions(&options);
        shell::IFrameServices::SetCurrent(&frame);
    }
    void TearDown() override
    {
        // The current services are a global pointer to a member of this fixture, so it is cleared
        // before the frame goes away.
        shell::IFrameServices::SetCurrent(nullptr);
        DocumentTest::TearDown();
    }
    // The small model saved and read back as opening it does, its groups listed.
    void LoadModel()
    {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(OpenSmallModel(document, dialogs, temp.File("feeder.zf2")));
        // The document was read without going through the frame, so the frame has to be told by
        // hand before it lists the groups.
        frame.DocumentOpened();
        // Every load ends at the operator level. A test that needs another level must set it after
        // calling LoadModel.
        CAccessState::Current().SetLevel(kAccessOperator);
    }

    CMorvex3Doc document;
    // The frame refers to the document and the features to the frame. This order of declaration
    // builds each after what it refers to and destroys it before.
    CMainFrame frame{document};
    CFrameFeatures features{frame};
    ProgramOptions options;
    RecordingFrameView view;
    ScriptFileChooser chooser;
    RecordingLauncher launcher;
};

// --- The document in the window --------------------------------------------------------------------

TEST_F(MainFrameFileTest, AnOpenedDocumentFillsTheGroupListAndShowsItsFirstGroup)
{
    LoadModel();
    EXPECT_TRUE(frame.IsGroupListFilled());
    EXPECT_EQ(frame.GroupList().RowCount(), 1);
    // Groups are numbered from 1, so the single row of the list is group 1.
    EXPECT_EQ(document.CurrentGroup(), 1);
    ASSERT_NE(frame.GetCurrentGroup(), nullptr);
    EXPECT_EQ(frame.GetCurrentGroup()->GetName(), "Prot");
    EXPECT_TRUE(view.Asked("param"));
    EXPECT_TRUE(view.Asked("caption"));

    // The views emptied for the next document forget the list and its flag.
    view.calls.clear();
    frame.EmptyDocumentViews();
    EXPECT_EQ(frame.GroupList().RowCount(), 0);
    EXPECT_FALSE(frame.IsGroupListFilled());
    // An edit in progress is ended before any repaint, while the parameter it belongs to can still
    // be reached.
    EXPECT_EQ(view.calls.front(), "endEdit");
}

TEST_F(MainFrameFileTest, TheTitleNamesTheDocumentsFileAndAChangedIdentityMakesItUntitled)
{
    EXPECT_EQ(frame.DocumentTitle(), "Untitled");
    LoadModel();
    EXPECT_EQ(frame.DocumentTitle(), "feeder.zf2");

    CDevice other;
    // A change of identity in a device other than the document's own must leave the document's
    // name alone.
    frame.MarkDocumentUntitled(other);
    EXPECT_FALSE(document.IsUntitled());
    frame.MarkDocumentUntitled(document.Device());
    EXPECT_TRUE(document.IsUntitled());
}

// --- Open and Close --------------------------------------------------------------------------------

struct OpenCase {
    const char* name;
    // The extension alone decides which kind of file is opened, and with it which services the
    // test installs.
    const char* file;
    // The settings files are read for real; the other kinds go to recording services.
    QByteArray bytes;
    // True only where the file becomes the document's path, and so the target of a later Save.
    bool takesPath;
    // The title names the file shown, never a settings file that failed.
    const char* title;
};

class FrameOpenTest : public MainFrameFileTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(FrameOpenTest, OnlyASettingsDocumentThatOpenedBecomesTheDocumentsPath)
{
    const OpenCase& c = GetParam();
    LoadModel();
    const QString path = temp.File(c.file);
    // Empty bytes stand for a copy of the small model's file. It has to be read now, since opening
    // the new file closes the document and clears its path.
    ASSERT_TRUE(WriteBytes(path, c.bytes.isEmpty() ? FileBytes(document.GetPathName()) : c.bytes));
    CMorvex3App app(temp.File("bin/Zoltcfg"), {});
    FakeAppServices recording;
    DocumentOnlyServices real(document);
    const bool settings = QString::fromLatin1(c.file).endsWith(".zf2");
    // Settings documents and records go to the document itself.
    const bool record = QString::fromLatin1(c.file).endsWith(".cfg");
    // The cast gives both branches a common type: pointers to two unrelated service classes do not
    // convert to each other.
    app.SetServices(settings || record ? static_cast<IAppServices*>(&real) : &recording);
    frame.SetApplication(&app);
    if (settings)
        AcceptUserLevel(dialogs);

    chooser.answers = {path};
    ASSERT_TRUE(frame.OnCommand(kFileOpen));
    ASSERT_EQ(chooser.requests.size(), 1u);
    // A file of another kind leaves the path empty even though the title shows its name, so Save
    // has no such file to write over.
    EXPECT_EQ(document.GetPathName(), c.takesPath ? path : QString());
    EXPECT_EQ(document.IsEmpty(), !c.takesPath);
    // The document held before was closed first.
    EXPECT_TRUE(view.Asked("endEdit"));
    EXPECT_EQ(frame.IsGroupListFilled(), c.takesPath);
    EXPECT_EQ(frame.DocumentTitle(), c.title);
    // The application is local to this test and is destroyed before the frame, so the frame must
    // let go of it first.
    frame.SetApplication(nullptr);
}

// For "events.log" the title is the log's name while path and group list stay empty; for
// "broken.zf2" the title falls back to "Untitled" as well. The last argument names each test after
// its case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Files, FrameOpenTest,
    ::testing::Values(OpenCase{"SettingsDocument", "next.zf2", {}, true, "next.zf2"},
                      OpenCase{"FailedSettingsDocument", "broken.zf2", "not a settings document", false, "Untitled"},
                      OpenCase{"LogFile", "events.log", "not to be saved over", false, "events.log"},
                      OpenCase{"RecordWithoutItsDataFile", "lonely.cfg", "1\r\n", false, "Untitled"},
                      OpenCase{"Script", "job.run", "not to be saved over", false, "job.run"},
                      OpenCase{"Firmware", "relay.zef", "not to be saved over", false, "relay.zef"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFrameFileTest, OpenCancelledInTheDialogKeepsTheDocument)
{
    CMorvex3App app(temp.File("bin/Zoltcfg"), {});
    FakeAppServices services;
    app.SetServices(&services);
    frame.SetApplication(&app);
    LoadModel();
    // With no answer queued the chooser behaves as if the user cancelled. The command still counts
    // as handled, so OnCommand returns true.
    ASSERT_TRUE(frame.OnCommand(kFileOpen));
    EXPECT_FALSE(document.IsEmpty());
    EXPECT_EQ(document.GetPathName(), temp.File("feeder.zf2"));
    // No service was asked to open anything, so cancelling ends the command before any work is
    // passed on.
    EXPECT_TRUE(services.calls.isEmpty());
    frame.SetApplication(nullptr);
}

TEST_F(MainFrameFileTest, CloseAsksAboutChangesThenEmptiesTheDocumentAndTheViews)
{
    LoadModel();
    // Switched on by hand so that closing has something to switch off; otherwise the check below
    // would pass without proving anything.
    frame.Caption().EnableFolderButtons(true);
    document.SetModified();

    // Cancel keeps everything.
    host.Answer({kResultCancel});
    ASSERT_TRUE(frame.OnCommand(kFileClose));
    EXPECT_FALSE(document.IsEmpty());
    EXPECT_EQ(frame.GroupList().RowCount(), 1);
    // The question comes before the views are touched. Were the edit ended first, a cancelled
    // close would already have disturbed the page.
    EXPECT_FALSE(view.Asked("endEdit"));

    // No drops the changes.
    host.Answer({kResultNo});
    ASSERT_TRUE(frame.OnCommand(kFileClose));
    EXPECT_TRUE(document.IsEmpty());
    EXPECT_TRUE(document.GetPathName().isEmpty());
    EXPECT_EQ(frame.DocumentTitle(), "Untitled");
    EXPECT_EQ(frame.GroupList().RowCount(), 0);
    EXPECT_FALSE(frame.Caption().AreFolderButtonsEnabled());
    EXPECT_FALSE(document.Device().IsFolderView());
    EXPECT_TRUE(view.Asked("endEdit"));
    // Nothing left to close.
    EXPECT_FALSE(frame.IsCommandEnabled(kFileClose));
}

TEST_F(MainFrameFileTest, SaveAndSaveAsNeedTheOperatorLevelAndAModel)
{
    const struct {
        int level;
        bool model;
        // Both conditions must hold: the user level with a model is refused, and so is the
        // operator level without one.
        bool enabled;
    } cases[] = {{kAccessUser, true, false}, {kAccessOperator, true, true}, {kAccessConfigurator, true, true},
                 {kAccessOperator, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << (c.model ? " with model" : " without"));
        // Drops the model of the case before, so that a case without a model really starts without
        // one.
        document.Device().Clear();
        if (c.model)
            LoadModel();
        // Set after LoadModel, which would otherwise put the level back to operator.
        CAccessState::Current().SetLevel(c.level);
        EXPECT_EQ(frame.IsCommandEnabled(kFileSave), c.enabled);
        EXPECT_EQ(frame.IsCommandEnabled(kFileSaveAs), c.enabled);
    }
}

TEST_F(MainFrameFileTest, SaveWritesTheDocumentToItsPath)
{
    LoadModel();
    document.SetModified();
    ASSERT_TRUE(frame.OnCommand(kFileSave));
    EXPECT_TRUE(document.IsSaved());
    // The flag alone would not prove a write, so the file is searched for a piece of the
    // document's text.
    EXPECT_TRUE(FileBytes(temp.File("feeder.zf2")).contains("Ident"));
}

TEST_F(MainFrameFileTest, SaveAsAsksForADocumentFileAndTakesItsNameOnlyOnceWritten)
{
    CMorvex3App app(temp.File("bin/Zoltcfg"), {});
    // The application is needed here because it owns the list of recent files checked at the end.
    frame.SetApplication(&app);
    LoadModel();
    const QString copy = temp.File("copy.zf2");
    // The first answer lies in a folder that does not exist, which makes the write fail; the
    // second can be written.
    chooser.answers = {temp.File("missing/copy.zf2"), copy};

    // A save that failed leaves the document bound to its old file.
    ASSERT_TRUE(frame.OnCommand(kFileSaveAs));
    EXPECT_EQ(document.GetPathName(), temp.File("feeder.zf2"));
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(chooser.requests[0].defaultExtension, "zf2");
    // The dialog starts from the document's present full path, not from the path of an earlier
    // attempt.
    EXPECT_EQ(chooser.requests[0].initialName, temp.File("feeder.zf2"));

    ASSERT_TRUE(frame.OnCommand(kFileSaveAs));
    EXPECT_EQ(document.GetPathName(), copy);
    EXPECT_TRUE(FileBytes(copy).contains("Ident"));
    EXPECT_EQ(frame.DocumentTitle(), "copy.zf2");
    // The new name joins the recent files together with the successful write.
    EXPECT_TRUE(app.RecentFiles().Entries().contains(copy));
    frame.SetApplication(nullptr);
}

// --- Export, script and shortcuts ------------------------------------------------------------------

TEST_F(MainFrameFileTest, ExportToAsciiWritesTheReportOrTellsThatItCouldNot)
{
    LoadModel();
    // Raised after LoadModel, which ends at the operator level.
    CAccessState::Current().SetLevel(kAccessConfigurator);
    const QString path = temp.File("report.txt");
    // Two exports in a row: one that can be written, and one whose folder is missing.
    chooser.answers = {path, temp.File("missing/report.txt")};
    ASSERT_TRUE(frame.OnCommand(kExportAscii));
    EXPECT_TRUE(FileBytes(path).contains("Feeder relay"));
    EXPECT_TRUE(host.Messages().empty());

    ASSERT_TRUE(frame.OnCommand(kExportAscii));
    // Still one message in all: the export that worked said nothing.
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].caption, "Export to ASCII");
    EXPECT_FALSE(QFile::exists(temp.File("missing/report.txt")));
}

TEST_F(MainFrameFileTest, ScriptGenerationTellsItsOutcomeInTheStatusBar)
{
    LoadModel();
    CAccessState::Current().SetLevel(kAccessOperator);
    EXPECT_FALSE(frame.IsCommandEnabled(kGenerateScript));
    CAccessState::Current().SetLevel(kAccessConfigurator);
    ASSERT_TRUE(frame.IsCommandEnabled(kGenerateScript));
    // The script is made with one group selected, and the selection has to be in place before the
    // command runs.
    document.Device().GetGroup(1)->SetSelected(true);

    // Cancelled in the file dialog: nothing made, and the status says so.
    ASSERT_TRUE(frame.OnCommand(kGenerateScript));
    EXPECT_EQ(view.status, "Telrun file not created");

    const QString path = temp.File("feeder.run");
    chooser.answers = {path};
    // The cancelled run may have left calls behind. Clearing them ties the repaint checked below
    // to the run that wrote the file.
    view.calls.clear();
    ASSERT_TRUE(frame.OnCommand(kGenerateScript));
    EXPECT_EQ(view.status, "Telrun file generated succesfully");
    EXPECT_TRUE(FileBytes(path).contains("# END OF FILE"));
    EXPECT_TRUE(view.Asked("param"));
    // The progress window the generation showed is closed again.
    EXPECT_EQ(host.WindowsShown(), host.WindowsClosed());
}

TEST_F(MainFrameFileTest, TheShortcutsLeaveTheLastMatchingGroupCurrent)
{
    LoadModel();
    CDevice& device = document.Device();
    // The value at 0 is the group's type, by which the shortcuts look for their groups.
    const auto add = [&device](const char* name, const char16_t* type) {
        auto group = std::make_unique<CParamGroup>();
        group->SetName(name);
        group->SetDescription(name);
        group->SetValue(0, type);
        device.AddGroup(std::move(group));
    };
    add("Matrix A", u"4");     // 2
    add("ZC_DiagBuff1", u"7"); // 3
    add("Matrix B", u"4");     // 4
    add("ZC_DiagBuff2", u"7"); // 5
    // Has the same type as the two buffers and comes after them, yet must not be chosen: the name
    // counts as well as the type.
    add("ZC_Diag", u"7");      // 6
    // The list still holds the single group from LoadModel. It is emptied so that showing the view
    // starts from the six groups now present.
    frame.GroupList().ClearList();
    frame.ShowParameterView();
    const struct {
        uint32_t id;
        int current;
    } cases[] = {{kShowOutputMatrix, 4}, {kShowPhasorDiagram, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts each shortcut from group 1, which neither of them matches, so the result cannot
        // be left over from the case before.
        document.SetCurrentGroup(1);
        view.calls.clear();
        ASSERT_TRUE(frame.OnCommand(c.id));
        EXPECT_EQ(document.CurrentGroup(), c.current);
        // Two repaints fit the two matches of each shortcut: groups 2 and 4 for the matrix, 3 and
        // 5 for the diagram.
        EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "param"), 2);
    }
}

// --- Help ------------------------------------------------------------------------------------------

class FrameHelpTest : public MainFrameFileTest {
protected:
    void SetUp() override
    {
        MainFrameFileTest::SetUp();
        // The current directory and the program folder belong to the whole process, so the old
        // directory is kept for TearDown.
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(temp.Path());
        platform::CProgramFiles::SetProgramFolder(temp.Path() + QStringLiteral("/"));
    }
    void TearDown() override
    {
        // Both are put back before the base takes down its own surroundings, so that later tests
        // do not look in this test's folder.
        platform::CProgramFiles::SetProgramFolder({});
        QDir::setCurrent(m_oldCurrent);
        MainFrameFileTest::TearDown();
    }

private:
    QString m_oldCurrent;
};

TEST_F(FrameHelpTest, TheLinksOpenTheirPagesAndThePdfsOfTheCurrentFolder)
{
    LoadModel();
    ASSERT_TRUE(frame.OnCommand(kHomepage));
    ASSERT_TRUE(frame.OnCommand(kSupport));
    ASSERT_EQ(launcher.urls.size(), 2u);
    EXPECT_EQ(launcher.urls[0], CSupportLinks::Homepage());
    // The expected link is built from the same device and path the frame holds, so a link made
    // from other data would fail here.
    EXPECT_EQ(launcher.urls[1], CSupportLinks::SupportMail(&document.Device(), document.GetPathName(), true));
    EXPECT_TRUE(launcher.urls[1].toString().contains("123456"));

    // The PDFs open only when they are there.
    launcher.urls.clear();
    ASSERT_TRUE(frame.OnCommand(kVersionInfo));
    // A missing file is no error: the command is handled and nothing is started.
    EXPECT_TRUE(launcher.Nothing());
    ASSERT_TRUE(WriteBytes(temp.File("Versions.pdf"), "%PDF"));
    ASSERT_TRUE(WriteBytes(temp.File("ZK417.pdf"), "%PDF"));
    ASSERT_TRUE(frame.OnCommand(kVersionInfo));
    ASSERT_TRUE(frame.OnCommand(kCableManual));
    // The list was cleared above, so these two entries come from the two PDF commands alone.
    ASSERT_EQ(launcher.urls.size(), 2u);
    EXPECT_EQ(launcher.urls[0].toLocalFile(), QFileInfo(temp.File("Versions.pdf")).absoluteFilePath());
    EXPECT_EQ(launcher.urls[1].toLocalFile(), QFileInfo(temp.File("ZK417.pdf")).absoluteFilePath());
}

TEST_F(FrameHelpTest, HelpTopicsOpensTheContextsTopicAndResetsIt)
{
    frame.SetHelpContext(CHelpTopics::kGroupListContext);
    ASSERT_TRUE(frame.OnCommand(kHelpTopics));
    // The first call uses up the context set above; the second must therefore open the default
    // topic.
    ASSERT_TRUE(frame.OnCommand(kHelpTopics));
    ASSERT_EQ(launcher.urls.size(), 2u);
    EXPECT_EQ(launcher.urls[0].fragment().toStdString(), CHelpTopics::Anchor(CHelpTopics::kGroupListContext));
    EXPECT_EQ(launcher.urls[1].fragment().toStdString(), CHelpTopics::Anchor(CHelpTopics::kDefaultContext));
    EXPECT_EQ(frame.HelpContext(), 0);
}

TEST_F(FrameHelpTest, TheDeviceManualIsOfferedOnlyForAGroupThatHasOne)
{
    LoadModel();
    auto earth = std::make_unique<CParamGroup>();
    earth->SetName("Earth");
    document.Device().AddGroup(std::move(earth));
    frame.GroupList().SelectGroup(1, false);
    // Asked while no manual exists yet. The frame remembers this answer for group 1, which matters
    // further down.
    EXPECT_FALSE(frame.IsCommandEnabled(kDeviceManual));
    // A disabled command is not handled, so OnCommand returns false here.
    EXPECT_FALSE(frame.OnCommand(kDeviceManual));

    // Availability is asked once per group: a manual added later shows for a group not asked yet.
    ASSERT_TRUE(QDir(temp.Path()).mkpath(QStringLiteral("Manuals")));
    ASSERT_TRUE(WriteBytes(temp.File("Manuals/ZOLT748Prot.pdf"), "%PDF"));
    ASSERT_TRUE(WriteBytes(temp.File("Manuals/ZOLT748Earth.pdf"), "%PDF"));
    // The file for group 1 now exists, but its remembered answer is not asked for again.
    EXPECT_FALSE(frame.IsCommandEnabled(kDeviceManual));
    frame.GroupList().SelectGroup(2, false);
    ASSERT_TRUE(frame.IsCommandEnabled(kDeviceManual));
    ASSERT_TRUE(frame.OnCommand(kDeviceManual));
    // The manual may be opened as a link or by starting a program. The sum allows either, but
    // exactly one of them.
    ASSERT_EQ(launcher.urls.size() + launcher.programs.size(), 1u);
    // When a program is started, the file is its last argument.
    const QString opened = launcher.urls.empty() ? launcher.programs[0].last() : launcher.urls[0].toLocalFile();
    EXPECT_TRUE(opened.endsWith("Manuals/ZOLT748Earth.pdf"));
}

} // namespace
