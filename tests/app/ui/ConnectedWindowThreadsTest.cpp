// The main window connected to the simulated relay through its Connect command: the group list
// fills, the parameter page shows, the session timers tick on their own, and a picture of it is
// kept beside the test programs (screenshots/connected-window.png).

#include "app/application/FrameFeatures.h"
#include "app/frame/ui/MainFrameWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "app/view/ui/GroupView.h"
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
#include <gtest/gtest.h>

namespace {

TEST(ConnectedWindowThreads, ConnectFillsTheGroupListAndTheTimersKeepPolling)
{
    TempFolder temp;
    platform::CProgramFiles::SetUserDataFolder(temp.File("user"));
    auto profile = platform::CProfile::FromFile(temp.File("profile.ini"));
    platform::CProfile::SetCurrent(profile.get());
    ProgramContext context;
    context.programName = "Zoltcfg";
    ProgramContext::SetCurrent(context);
    const FreshModelState freshState;
    CAccessState::Current().SetConfiguratorPassword("2222");
    shell::Mailbox().Reset();
    shell::CCommEvents::Current().ResetAll();
    platform::InstallPumpHook([] { QCoreApplication::processEvents(); });
    ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
    {
        std::optional<sim::CSimDevice> device = ShippedRelayDevice("feeder-815.json");
        ASSERT_TRUE(device.has_value());
        const std::unique_ptr<sim::CSimulator> relay = StartRelayOnTcp(std::move(*device));
        ASSERT_NE(relay, nullptr);
        CMorvex3Doc document;
        CMainFrame frame(document);
        CFrameFeatures features(frame);
        CMainFrameWindow window(frame, nullptr, nullptr);
        CCommSettings::Values v = frame.CommSettings().Settings();
        v.port = "Network";
        v.netAddr = "127.0.0.1";
        v.netPort = QString::number(relay->TcpPort());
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
    platform::RemovePumpHook();
    platform::CProfile::SetCurrent(nullptr);
    platform::CProgramFiles::SetUserDataFolder({});
    ProgramContext::SetCurrent({});
}

} // namespace
