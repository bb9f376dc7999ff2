// The settings document in the main window: a document saved from a small model and opened
// through the frame shows its groups in the list, its first group in the parameter pane and its
// name in the title; Close empties them again.

#include "app/application/FrameFeatures.h"
#include "app/frame/ui/MainFrameWindow.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/application/Morvex3App.h"
#include "app/view/ui/GroupView.h"
#include "app/view/ui/ParamView.h"

#include "../DocumentOnlyServices.h"
#include "../DocumentTestSupport.h"
#include "../ScriptFileChooser.h"

#include <QAction>

namespace {

using namespace FrameCmd;

// Runs the frame, the application object and the main window together on one document. SetUp
// connects them before the window is made, and the tests then open files either through the
// window's action or through the application object.
class MainFrameDocumentTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        app.SetServices(&services);
        frame.SetApplication(&app);
        frame.SetAppServices(&services);
        frame.SetFileChooser(&chooser);
        shell::IFrameServices::SetCurrent(&frame);
        window = std::make_unique<CMainFrameWindow>(frame, &app, nullptr);
    }
    void TearDown() override
    {
        // The window goes first because it works on the frame and the application object; the
        // current frame services are cleared before the frame itself is destroyed.
        window.reset();
        shell::IFrameServices::SetCurrent(nullptr);
        frame.SetApplication(nullptr);
        DocumentTest::TearDown();
    }
    QString SavedDocument()
    {
        const QString path = temp.File("feeder.zf2");
        // Filled and saved through a document of its own, so the one under test stays empty until
        // the file is opened.
        CMorvex3Doc saved;
        FillSmallModel(saved.Device(), u"ZOLT 748", u"123456");
        EXPECT_TRUE(saved.SaveToPath(path));
        return path;
    }

    // Declared first because the frame and the services are built on it; members are destroyed in
    // reverse order, so it also outlives them.
    CMorvex3Doc document;
    CMainFrame frame{document};
    CFrameFeatures features{frame};
    CMorvex3App app{temp.File("bin/Zoltcfg"), {}};
    DocumentOnlyServices services{document};
    ScriptFileChooser chooser;
    std::unique_ptr<CMainFrameWindow> window;
};

TEST_F(MainFrameDocumentTest, AnOpenedDocumentShowsItsGroupsAndCloseEmptiesTheWindow)
{
    const QString path = SavedDocument();
    // The answers to the file chooser and the user level question are laid ready before the action
    // runs, since both are asked for while it runs.
    chooser.answers = {path};
    AcceptUserLevel(dialogs);
    window->UpdateCommands();
    ASSERT_TRUE(window->Action(kFileOpen)->isEnabled());
    window->Action(kFileOpen)->trigger();

    ASSERT_EQ(window->GroupView()->count(), 1);
    EXPECT_TRUE(window->GroupView()->item(0)->text().contains("Overcurrent protection"));
    EXPECT_TRUE(window->GroupView()->item(0)->isSelected());
    // Stops the test here if the pane has no group, as the next line dereferences it.
    ASSERT_NE(window->ParamView()->Core().GetCurrentGroup(), nullptr);
    EXPECT_EQ(window->ParamView()->Core().GetCurrentGroup()->GetName(), "Prot");
    EXPECT_TRUE(window->windowTitle().startsWith("feeder.zf2 - "));
    EXPECT_EQ(document.GetPathName(), path);
    EXPECT_TRUE(app.RecentFiles().Entries().contains(path));
    EXPECT_TRUE(window->Action(kFileClose)->isEnabled());

    window->Action(kFileClose)->trigger();
    EXPECT_EQ(window->GroupView()->count(), 0);
    EXPECT_EQ(window->ParamView()->Core().GetCurrentGroup(), nullptr);
    EXPECT_TRUE(window->windowTitle().startsWith("Untitled - "));
    // UpdateCommands is not called by the test after Close, so the change of the action has to
    // follow from the command itself.
    EXPECT_FALSE(window->Action(kFileClose)->isEnabled());
}

TEST_F(MainFrameDocumentTest, ADocumentNamedOnTheCommandLineShowsItsGroups)
{
    const QString path = SavedDocument();
    AcceptUserLevel(dialogs);
    // The path goes straight to the application object, so the file chooser needs no answer; the
    // user level is still prepared.
    ASSERT_TRUE(app.OpenDocumentFile(path));
    window->UpdateCommands();
    ASSERT_EQ(window->GroupView()->count(), 1);
    EXPECT_EQ(window->ParamView()->Core().GetCurrentGroup()->GetName(), "Prot");
    EXPECT_TRUE(window->windowTitle().startsWith("feeder.zf2 - "));
}

} // namespace
