// File/Create... through the frame's menu: enabled by the options file found at start, the save
// question first, then the generated document opened as an untitled, modified settings document.

#include "app/application/FrameFeatures.h"
#include "app/application/Morvex3App.h"
#include "app/frame/FrameCommands.h"
#include "xrio/CreateConfigDlg.h"

#include "AppFakes.h"
#include "DocumentOnlyServices.h"
#include "DocumentTestSupport.h"
#include "FrameFixture.h"

#include "common/Utf8.h"
#include "model/Parameter.h"
#include "model/ParamGroup.h"
#include "platform/ProgramFiles.h"
#include "shell/ComThreadMailbox.h"

#include <QDir>

namespace {

using namespace FrameCmd;
using Dlg = CCreateConfigDlg;

// Sends File/Create to a real frame, with the dialogs scripted and the save question answered in
// advance. SetUp points the program at the xrio test data and then calls the frame's OnCreate, so
// the presence of the options file is settled before a test body starts. A test loads an edited
// document, queues its answers and scripts, sends the command and reads the result back from the
// same document. The program and share folders and the current frame services are shared by the
// whole process, so TearDown puts the folders back and clears the services.
class FrameCreateConfigTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_program = platform::CProgramFiles::ProgramFolder();
        m_share = platform::CProgramFiles::ShareFolder();
        UseProgramFolder(TestDataPath("xrio"));
        frame.SetView(&view);
        frame.SetProgramOptions(&options);
        shell::IFrameServices::SetCurrent(&frame);
        app.SetServices(&services);
        frame.SetApplication(&app);
        // Comes last because the options file is looked for here, so the folders must already be
        // set.
        frame.OnCreate();
    }
    void TearDown() override
    {
        // The application is declared after the frame and so is destroyed first; without this the
        // frame would still point to it.
        frame.SetApplication(nullptr);
        shell::IFrameServices::SetCurrent(nullptr);
        platform::CProgramFiles::SetProgramFolder(m_program);
        platform::CProgramFiles::SetShareFolder(m_share);
        DocumentTest::TearDown();
    }
    void UseProgramFolder(const QString& folder)
    {
        platform::CProgramFiles::SetProgramFolder(folder);
        // An empty share folder keeps an installed one from adding files to the test.
        platform::CProgramFiles::SetShareFolder(emptyShare.Path());
    }
    // A settings document of our own, opened and then edited.
    void LoadEditedModel()
    {
        ASSERT_TRUE(OpenSmallModel(document, dialogs, temp.File("feeder.zf2")));
        document.SetModified();
    }
    // Walks the groups in order and returns the first value of the first parameter with this name.
    // The marker returned otherwise lets a test check that a parameter is absent, not merely
    // empty.
    std::u16string Value(const std::string& name) const
    {
        for (int g = 0; g < document.Device().GetGroupCount(); ++g) {
            const CParamGroup* group = document.Device().GetGroup(g);
            for (int i = 0; group != nullptr && i < group->GetItemCount(); ++i)
                if (const CParameter* p = group->GetParam(i); p != nullptr && p->GetName() == name)
                    return p->GetValue(0);
        }
        return u"<missing>";
    }
    static QStringList TempDocuments()
    {
        return QDir(QDir::tempPath()).entryList({"Untitled*.zf2"}, QDir::Files);
    }

    TempFolder emptyShare;
    QString m_program;
    QString m_share;
    // Declared before the frame and the services, which are built on it: members are made in this
    // order and destroyed in reverse.
    CMorvex3Doc document;
    CMainFrame frame{document};
    CFrameFeatures features{frame};
    ProgramOptions options;
    CNoFrameView view;
    CMorvex3App app{TestDataPath("xrio/Zoltcfg"), {}};
    DocumentOnlyServices services{document};
};

} // namespace

TEST_F(FrameCreateConfigTest, EnabledOnlyWhenTheOptionsFileWasThereAtStart)
{
    EXPECT_TRUE(frame.IsCommandEnabled(kFileCreate));
    // What counts is the start: the file going later changes nothing until the next start.
    UseProgramFolder(emptyShare.Path());
    EXPECT_TRUE(frame.IsCommandEnabled(kFileCreate));
    // A second OnCreate plays the next start, now with a folder that has no options file.
    frame.OnCreate();
    EXPECT_FALSE(frame.IsCommandEnabled(kFileCreate));
    // The command is refused when sent directly too, not only shown as disabled, and no dialog
    // runs.
    EXPECT_FALSE(frame.OnCommand(kFileCreate));
    EXPECT_TRUE(dialogs.Runs().empty());
}

TEST_F(FrameCreateConfigTest, TheGeneratedDocumentOpensUntitledAndModified)
{
    LoadEditedModel();
    // Compared with a second listing at the end, so files left in the temporary folder by other
    // runs do not matter.
    const QStringList tempBefore = TempDocuments();
    // Both flags are raised so that finding them false at the end shows the new document cleared
    // them.
    shell::Mailbox().BootPending = true;
    shell::Mailbox().RebootNeeded = true;
    host.Answer({kResultNo});  // the old document's changes are dropped
    dialogs.Expect<Dlg>([](Dlg& d) {
        const auto type = [&d](int position, std::u16string_view text) {
            EXPECT_TRUE(d.UserFocus(Dlg::kIdFirstOrderCode + position));
            EXPECT_TRUE(d.UserType(Dlg::kIdFirstOrderCode + position, text));
        };
        type(0, u"B");
        type(1, u"R");
        type(4, u"5");
        EXPECT_TRUE(d.UserSelect(Dlg::kPortListIds[0], 1));
        EXPECT_TRUE(d.UserSelect(Dlg::kPortListIds[4], 1));
        EXPECT_TRUE(d.UserClick(CDialogModel::kIdOk));
    });
    AcceptUserLevel(dialogs);
    // The dialogs run inside this call, so the answer and the scripts have to be queued before it.
    ASSERT_TRUE(frame.OnCommand(kFileCreate));
    EXPECT_EQ(dialogs.PendingScripts(), 0u);

    EXPECT_FALSE(document.IsEmpty());
    // After the dash, positions 0, 1 and 4 hold the typed B, R and 5; the B, 1 and E at 2, 3 and 5
    // were not typed here.
    EXPECT_EQ(Value("OrderCode"), u"ZA20-BRB15E");
    EXPECT_EQ(Value("RearProtocol"), u"IEC103");
    EXPECT_EQ(Value("EthProtocol"), u"IEC61850");
    EXPECT_EQ(Value("ArcStage"), u"On");
    EXPECT_EQ(Value("MotorStartTime"), u"<missing>");
    EXPECT_EQ(document.GetPathName(), "Untitled");
    EXPECT_TRUE(document.IsUntitled());
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(frame.DocumentTitle(), "Untitled");
    // The temporary document is gone and is not offered as a recent file.
    EXPECT_EQ(TempDocuments(), tempBefore);
    for (const QString& entry : app.RecentFiles().Entries())
        EXPECT_FALSE(QFileInfo(entry).fileName().startsWith("Untitled")) << entry.toStdString();
    EXPECT_FALSE(shell::Mailbox().BootPending);
    EXPECT_FALSE(shell::Mailbox().RebootNeeded);
}

TEST_F(FrameCreateConfigTest, CancelInTheQuestionOrTheDialogKeepsTheDocument)
{
    struct Case {
        const char* what;
        bool cancelQuestion;
        size_t dialogRuns;
    };
    const Case cases[] = {{"the save question cancelled", true, 0}, {"the dialog cancelled", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadEditedModel();
        // No drops the changes and lets the command go on to the dialog; Cancel ends it before the
        // dialog.
        host.Answer({c.cancelQuestion ? kResultCancel : kResultNo});
        // The list of runs grows over both cases, so only the difference counts: 0 for the first
        // case, 1 for the second.
        const size_t runsBefore = dialogs.Runs().size();
        dialogs.Expect<Dlg>([](Dlg& d) { EXPECT_TRUE(d.UserClick(CDialogModel::kIdCancel)); });
        // True means that the command was handled, even though nothing was created.
        ASSERT_TRUE(frame.OnCommand(kFileCreate));
        // With the question cancelled the dialog's script is never used; left queued, it would
        // still be waiting in the next case.
        dialogs.ClearScripts();
        EXPECT_EQ(dialogs.Runs().size() - runsBefore, c.dialogRuns);
        EXPECT_FALSE(document.IsEmpty());
        EXPECT_EQ(document.GetPathName(), temp.File("feeder.zf2"));
    }
}
