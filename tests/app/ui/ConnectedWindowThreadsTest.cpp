// The main window connected to the simulated relay through its Connect command: the group list
// fills, the parameter page shows, the session timers tick on their own, and a picture of it is
// kept beside the test programs (screenshots/connected-window.png). With the folder view on, the
// large station relay's folders are each reached by a click on the caption's button and their
// groups by clicks on the list (screenshots/folders-window.png).

#include "app/application/FrameFeatures.h"
#include "app/frame/ui/MainFrameWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "app/view/ui/CaptionView.h"
#include "app/view/ui/FolderButton.h"
#include "app/view/ui/GroupView.h"
#include "app/view/CaptionViewCore.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "comm/AccessState.h"
#include "comm/CommSettings.h"
#include "common/ProgramContext.h"
#include "model/DeviceModelState.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/ProgramFiles.h"
#include "platform/Pump.h"
#include "shell/AccessLevelDlg.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"

#include "FreshModelState.h"
#include "FakeDialogHost.h"
#include "FakeHost.h"
#include "TempFolder.h"
#include "RelayOnLine.h"
#include "Simulator.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The program-wide state of a window test, as a run of the program starts with it.
class WindowState {
public:
    explicit WindowState(bool folderView)
    {
        platform::CProgramFiles::SetUserDataFolder(temp.File("user"));
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        platform::CProfile::SetCurrent(profile.get());
        // The folder view, as the menu's reading and the frame read it.
        profile->WriteInt("Settings", "EnableFolderView", folderView ? 1 : 0);
        ProgramContext context;
        context.programName = "Zoltcfg";
        ProgramContext::SetCurrent(context);
        CAccessState::Current().SetConfiguratorPassword("2222");
        shell::Mailbox().Reset();
        shell::CCommEvents::Current().ResetAll();
        platform::InstallPumpHook([] { QCoreApplication::processEvents(); });
    }
    ~WindowState()
    {
        platform::RemovePumpHook();
        platform::CProfile::SetCurrent(nullptr);
        platform::CProgramFiles::SetUserDataFolder({});
        ProgramContext::SetCurrent({});
    }
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;

private:
    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
    const FreshModelState freshState;
};

// Connect Device from the window's command, to the relay on TCP port `tcpPort`, the access level
// answered with the configurator's password.
void ConnectByCommand(CMainFrame& frame, CMainFrameWindow& window, ScopedFakeDialogHost& dialogs, uint16_t tcpPort)
{
    CCommSettings::Values v = frame.CommSettings().Settings();
    v.port = "Network";
    v.netAddr = "127.0.0.1";
    v.netPort = QString::number(tcpPort);
    frame.CommSettings().SetValues(v);
    window.show();
    window.UpdateCommands();
    ASSERT_TRUE(window.Action(FrameCmd::kConnect)->isEnabled());
    dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
        dlg.UserClick(CAccessLevelDlg::kIdConfigurator);
        dlg.UserType(CAccessLevelDlg::kIdPassword, u"2222");
        dlg.UserClick(CAccessLevelDlg::kIdApply);
    });
    window.Action(FrameCmd::kConnect)->trigger();
}

// The main window of a frame with its features, beside a shipped relay served on TCP.
struct WindowBesideRelay {
    explicit WindowBesideRelay(const char* fixture)
    {
        std::optional<sim::CSimDevice> device = ShippedRelayDevice(fixture);
        if (device.has_value())
            relay = StartRelayOnTcp(std::move(*device));
    }
    std::unique_ptr<sim::CSimulator> relay;
    CMorvex3Doc document;
    CMainFrame frame{document};
    CFrameFeatures features{frame};
    CMainFrameWindow window{frame, nullptr, nullptr};
};

TEST(ConnectedWindowThreads, ConnectFillsTheGroupListAndTheTimersKeepPolling)
{
    const WindowState state(false);
    ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
    {
        WindowBesideRelay beside("feeder-815.json");
        ASSERT_NE(beside.relay, nullptr);
        const std::unique_ptr<sim::CSimulator>& relay = beside.relay;
        CMainFrame& frame = beside.frame;
        CMainFrameWindow& window = beside.window;
        ConnectByCommand(frame, window, dialogs, relay->TcpPort());
        std::string log;
        for (const auto& entry : frame.Progress().State()->LogLines(0))
            log += entry.text.toStdString() + "\n";
        for (const FakeHost::Message& m : host.Messages())
            log += "message: " + m.text + "\n";
        for (const FakeHost::Question& q : host.Questions())
            log += "question " + std::to_string(q.code) + "\n";
        for (const auto& run : dialogs.Runs())
            log += "dialog " + std::to_string(run.templateId) + "\n";
        ASSERT_TRUE(frame.IsConnected()) << log;
        EXPECT_GT(window.GroupView()->count(), 1);
        EXPECT_TRUE(window.IsTimerRunning(IFrameTimers::kViewRefresh));

        // The view timer asks the worker for polls on its own.
        const size_t before = relay->Transcript().Commands().size();
        const uint32_t start = platform::TickCount();
        while (relay->Transcript().Commands().size() < before + 3 && !platform::TicksElapsed(start, 5000))
            platform::PumpFor(20);
        EXPECT_GE(relay->Transcript().Commands().size(), before + 3) << "polled by the timers";

        QDir().mkpath("screenshots");
        QImage image = window.grab().toImage();
        EXPECT_TRUE(image.save(QDir::current().absoluteFilePath("screenshots/connected-window.png")));
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 5)
            colours.insert(image.pixel(image.width() / 3, y));
        EXPECT_GT(colours.size(), 3) << "not blank";

        window.Action(FrameCmd::kDisconnect)->trigger();
        EXPECT_FALSE(frame.IsConnected());
        EXPECT_FALSE(window.IsTimerRunning(IFrameTimers::kViewRefresh));
    }
    EXPECT_FALSE(shell::Mailbox().ThreadRunning.load());
}

TEST(ConnectedWindowThreads, EveryFolderIsReachedByItsCaptionButtonAndEachGroupByOneClickInTheList)
{
    const WindowState state(true);
    ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
    WindowBesideRelay beside("station-large.json");
    ASSERT_NE(beside.relay, nullptr);
    const std::unique_ptr<sim::CSimulator>& relay = beside.relay;
    CMorvex3Doc& document = beside.document;
    CMainFrame& frame = beside.frame;
    CMainFrameWindow& window = beside.window;
    window.resize(1100, 800);
    ConnectByCommand(frame, window, dialogs, relay->TcpPort());
    ASSERT_TRUE(frame.IsConnected());
    platform::PumpFor(50);

    CGroupView& list = *window.GroupView();
    // A click in the middle of a row of the list, as the user makes it.
    const auto clickRow = [&list](int row) {
        QListWidgetItem* item = list.item(row);
        list.scrollToItem(item);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
    };
    const auto highlighted = [&list] {
        const QList<QListWidgetItem*> items = list.selectedItems();
        return items.size() == 1 ? list.row(items.front()) : -1;
    };
    // The page shown is the group whose row the list highlights, and the first click is taken.
    ASSERT_GE(list.count(), 2);
    ASSERT_GE(highlighted(), 0);
    EXPECT_EQ(frame.GroupList().GroupOfRow(highlighted()), document.CurrentGroup());
    const int other = highlighted() == 0 ? 1 : 0;
    clickRow(other);
    EXPECT_EQ(document.CurrentGroup(), frame.GroupList().GroupOfRow(other)) << "the first click was lost";

    std::map<int, std::set<int>> folders;
    for (int i = 1; i < document.Device().GetGroupCount(); ++i)
        folders[document.Device().GetGroup(i)->GetFolder()].insert(i);
    std::set<int> reached;
    std::set<int> all;
    const QList<CFolderButton*> buttons = window.CaptionView()->findChildren<CFolderButton*>();
    for (const auto& [folder, groups] : folders) {
        SCOPED_TRACE(folder);
        all.insert(groups.begin(), groups.end());
        const auto button = std::find_if(buttons.begin(), buttons.end(), [folder](CFolderButton* b) {
            return CCaptionViewCore::FolderOfControl(b->Control()) == folder;
        });
        ASSERT_NE(button, buttons.end());
        ASSERT_TRUE((*button)->isEnabled()) << "the folder's button is disabled";
        QTest::mouseClick(*button, Qt::LeftButton);
        ASSERT_EQ(list.count(), static_cast<int>(groups.size()));
        EXPECT_TRUE(groups.contains(document.CurrentGroup()));
        for (int row = 0; row < list.count(); ++row) {
            clickRow(row);
            EXPECT_EQ(highlighted(), row);
            EXPECT_EQ(document.CurrentGroup(), frame.GroupList().GroupOfRow(row)) << "row " << row;
            reached.insert(document.CurrentGroup());
        }
    }
    EXPECT_EQ(reached, all);

    QDir().mkpath("screenshots");
    const QImage image = window.grab().toImage();
    EXPECT_TRUE(image.save(QDir::current().absoluteFilePath("screenshots/folders-window.png")));
    window.Action(FrameCmd::kDisconnect)->trigger();
    EXPECT_FALSE(shell::Mailbox().ThreadRunning.load());
}

} // namespace
