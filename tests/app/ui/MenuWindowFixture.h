#pragma once
// The main window over the frame of DeviceFrameTest, connected to the simulated relay through its
// Connect command as the configurator; commands are run as the menu runs them, by their actions.

#include "DeviceFrameFixture.h"
#include "ScriptFileChooser.h"

#include "app/frame/ui/MainFrameWindow.h"

#include <QAction>

class MenuWindowTest : public DeviceFrameTest {
protected:
    bool StartsRelayInSetUp() const override { return false; }
    void TearDown() override
    {
        window.reset();
        frame.SetFileChooser(nullptr);
        shell::IFrameServices::SetCurrent(nullptr);
        DeviceFrameTest::TearDown();
    }

    // The window shown with no relay connected, as the program starts.
    void OpenWindow()
    {
        window = std::make_unique<CMainFrameWindow>(frame, nullptr, nullptr);
        frame.SetFileChooser(&chooser);
        shell::IFrameServices::SetCurrent(&frame);
        window->show();
    }
    // The window shown, the relay connected by the Connect command with the configurator's password.
    void OpenWindowAndConnect()
    {
        OpenWindow();
        dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
            dlg.UserClick(CAccessLevelDlg::kIdConfigurator);
            dlg.UserType(CAccessLevelDlg::kIdPassword, u"2222");
            dlg.UserClick(CAccessLevelDlg::kIdApply);
        });
        ASSERT_TRUE(Trigger(FrameCmd::kConnect));
        ASSERT_TRUE(frame.IsConnected()) << Log();
        dialogs.ClearScripts();
        relay->Transcript().Clear();
    }
    // The command's action triggered, as a click in the menu does; false when it was disabled.
    bool Trigger(uint32_t id)
    {
        window->UpdateCommands();
        QAction* action = window->Action(id);
        if (action == nullptr || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }
    // The window's own loop, its timers included, until `done` holds or `ms` have passed.
    bool WaitFor(uint32_t ms, const std::function<bool()>& done)
    {
        const uint32_t start = platform::TickCount();
        while (!platform::TicksElapsed(start, ms)) {
            if (done && done())
                return true;
            platform::PumpFor(20);
        }
        return done && done();
    }
    bool Enabled(uint32_t id)
    {
        window->UpdateCommands();
        return window->Action(id)->isEnabled();
    }

    ScriptFileChooser chooser;
    std::unique_ptr<CMainFrameWindow> window;
};
