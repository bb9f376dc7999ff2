#pragma once
// The frame with its real worker against the relay simulator on 127.0.0.1: a relay loaded from a
// fixture, the frame connected to it, its window loop with the timers, and what the relay got.

#include "app/application/FrameFeatures.h"
#include "app/application/ProgramGroupTypes.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "common/ProgramContext.h"
#include "model/DeviceModelState.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"
#include "platform/Clock.h"
#include "platform/PortNameMap.h"
#include "platform/Profile.h"
#include "platform/ProgramFiles.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"
#include "shell/AccessLevelDlg.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"
#include "shell/ProgramOptions.h"
#include "shell/WorkerRequests.h"

#include "FreshModelState.h"
#include "FakeDialogHost.h"
#include "FakeHost.h"
#include "PageLockWait.h"
#include "TempFolder.h"
#include "RelayOnLine.h"
#include "Simulator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CommandsView : public IFrameView {
public:
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    void RepaintParamView() override { ++paramRepaints; }
    void RepaintCaption() override {}
    void RepaintGroupList() override {}
    void FillGroupList() override { ++groupListFills; }
    void SelectGroup(int index) override { selected.push_back(index); }
    void UpdateFrameTitle() override {}
    void RunTerminal(CComPort& port, bool checked) override
    {
        platform::CSingleLock probe(&port.PortLock());
        terminals.push_back({port.IsOpen(), checked, !probe.Lock(0)});
    }
    void RunTcpTester(uint32_t messageMs, uint32_t silenceMs, uint32_t responseMs) override
    {
        testerTimeouts = {messageMs, silenceMs, responseMs};
    }

    struct Terminal {
        bool portOpen;
        bool checked;
        bool portLockHeld;
    };
    std::vector<Terminal> terminals;
    std::vector<uint32_t> testerTimeouts;
    std::vector<std::string> statuses;
    std::vector<int> selected;
    int paramRepaints = 0;
    int groupListFills = 0;
};

// How the frame reaches the relay: TCP on 127.0.0.1, or a serial line on a pseudo-terminal that
// the frame knows as "COM7" at `bitRate`.
struct RelayLine {
    bool pty = false;
    int bitRate = 38400;
};

class DeviceFrameTest : public ::testing::Test {
protected:
    FreshModelState freshState;

    void SetUp() override
    {
        platform::CProgramFiles::SetUserDataFolder(temp.File("user"));
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        platform::CProfile::SetCurrent(profile.get());
        ProgramContext context;
        context.programName = "Zoltcfg";
        ProgramContext::SetCurrent(context);
        StartProgramState();
        // The groups are made of the classes the program makes them of.
        RegisterProgramGroupTypes();
        frame.SetView(&view);
        platform::InstallPumpHook([this] {
            QCoreApplication::processEvents();
            if (onPump)
                onPump();
        });
        if (StartsRelayInSetUp())
            StartRelay();
    }
    void TearDown() override
    {
        onPump = {};
        if (frame.IsConnected())
            frame.DisconnectDevice();
        EXPECT_FALSE(shell::Mailbox().ThreadRunning.load()) << "a worker was left running";
        platform::RemovePumpHook();
        relay.reset();
        platform::CPortNameMap::Current().ClearOverrides();
        platform::CProfile::SetCurrent(nullptr);
        platform::CProgramFiles::SetUserDataFolder({});
        ProgramContext::SetCurrent({});
    }

    // The program-wide state that a run of the program starts with: the configurator's password
    // known, the worker's mailbox and the communication events cleared.
    void StartProgramState()
    {
        freshState.Renew();
        CAccessState::Current().SetConfiguratorPassword("2222");
        shell::Mailbox().Reset();
        shell::CCommEvents::Current().ResetAll();
    }

    // A suite that picks its relay and line in each test starts it itself.
    virtual bool StartsRelayInSetUp() const { return true; }
    // A suite's own items and commands, before the relay serves.
    virtual void PrepareRelay(sim::CSimulator&) {}

    static constexpr int kPtyComNumber = 7;

    // Back to a program without a document, a relay or dialog scripts, as at the start of a test;
    // the document is closed without its save question (a run's file is not needed again).
    void ResetToEmptyProgram()
    {
        document.ClearDocument();
        document.OnNewDocument();
        frame.OnFileClose();
        document.Device().SetFolderView(false);
        ASSERT_TRUE(document.IsEmpty());
        relay.reset();
        dialogs.ClearScripts();
        StartProgramState();
    }

    // A clean line has the program's own time-outs. A fixture's short ones are for relays that
    // fall silent on purpose; a busy machine's relay may answer later than they allow and is
    // still there: slow, not lost.
    void UseProgramTimeouts()
    {
        const CCommSettings::Values defaults;
        CCommSettings::Values v = frame.CommSettings().Settings();
        v.responseTimeout = defaults.responseTimeout;
        v.silenceTimeout = defaults.silenceTimeout;
        v.msgTimeout = defaults.msgTimeout;
        frame.CommSettings().SetValues(v);
    }

    void StartRelay(const std::string& file = "feeder-commands.json", RelayLine line = {},
                    const std::function<void(sim::CSimDevice&)>& prepareDevice = {})
    {
        std::optional<sim::CSimDevice> device = ShippedRelayDevice(file);
        ASSERT_TRUE(device.has_value());
        if (line.pty)
            device->line.bitRate = static_cast<uint32_t>(line.bitRate);
        if (prepareDevice)
            prepareDevice(*device);
        const RelayPreparation prepare = [this](sim::CSimulator& r) { PrepareRelay(r); };
        relay = line.pty ? StartRelayOnCom(std::move(*device), kPtyComNumber, prepare)
                         : StartRelayOnTcp(std::move(*device), prepare);
        ASSERT_NE(relay, nullptr);
        CCommSettings::Values v = frame.CommSettings().Settings();
        if (line.pty) {
            v.port = "COM" + QString::number(kPtyComNumber);
            v.speed = QString::number(line.bitRate);
        } else {
            v.port = "Network";
            v.netAddr = "127.0.0.1";
            v.netPort = QString::number(relay->TcpPort());
        }
        v.responseTimeout = "3000";
        v.silenceTimeout = "3";
        v.msgTimeout = "5";
        frame.CommSettings().SetValues(v);
    }

    // A reconnect to the document's relay asks for the access level: the configurator's.
    void ExpectAccessLevelDialog()
    {
        dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
            dlg.UserClick(CAccessLevelDlg::kIdConfigurator);
            dlg.UserType(CAccessLevelDlg::kIdPassword, u"2222");
            dlg.UserClick(CAccessLevelDlg::kIdApply);
        });
    }
    // The folder view on, in the program's setting (which the menu's reading follows: the groups
    // get their folders) and in the frame's options.
    void EnableFolderView(ProgramOptions& options)
    {
        profile->WriteInt("Settings", "EnableFolderView", 1);
        options.enableFolderView = 1;
        frame.SetProgramOptions(&options);
    }

    void Connect()
    {
        ASSERT_TRUE(frame.Connection().ConnectDevice(false, true)) << Log();
        // Only what the command under test sends is looked at.
        relay->Transcript().Clear();
    }

    std::string Log() const
    {
        std::string text;
        for (const auto& entry : frame.Progress().State()->LogLines(0))
            text += entry.text.toStdString() + "\n";
        for (const FakeHost::Message& m : host.Messages())
            text += "message: " + m.text + "\n";
        if (relay) {
            for (const std::string& c : relay->Transcript().Commands())
                text += "relay got: " + c + "\n";
        }
        return text;
    }

    // The frame's window loop with its timers, until `done` holds or `ms` have passed.
    bool RunWindow(uint32_t ms, const std::function<bool()>& done, bool poll = true)
    {
        const uint32_t start = platform::TickCount();
        uint32_t lastPoll = start;
        while (!platform::TicksElapsed(start, ms)) {
            if (done && done())
                return true;
            platform::PumpFor(20);
            frame.Ticks().OnMailboxTick();
            if (poll && platform::TicksElapsed(lastPoll, 300)) {
                lastPoll = platform::TickCount();
                frame.Ticks().OnViewRefreshTick();
            }
        }
        return done && done();
    }

    // The setting commands ("s ...") the relay got, the session's login left out.
    std::vector<std::string> SetCommands() const
    {
        std::vector<std::string> sets;
        for (const std::string& c : relay->Transcript().Commands()) {
            if (c.rfind("s ", 0) == 0 && c.rfind("s pwd=", 0) != 0)
                sets.push_back(c);
        }
        return sets;
    }
    int CountCommands(const std::string& text) const
    {
        const std::vector<std::string> commands = relay->Transcript().Commands();
        return static_cast<int>(std::count(commands.begin(), commands.end(), text));
    }
    int CountLogLines(const std::string& text) const
    {
        int count = 0;
        for (const auto& entry : frame.Progress().State()->LogLines(0))
            count += entry.text.toStdString().ends_with(" - " + text) ? 1 : 0;
        return count;
    }

    // An edit as the parameter view makes it.
    void Edit(const std::string& group, const std::string& item, const char16_t* value)
    {
        CParamGroup* g = document.Device().FindGroup(group);
        ASSERT_NE(g, nullptr) << group;
        CParameter* p = g->FindParam(item);
        ASSERT_NE(p, nullptr) << item;
        const CParamGroup::PageLock page = WaitForPage(*g);
        p->SetValue(0, value);
        p->SetWriteFlags(kWriteChanged);
        p->ClearReadFlags(kReadSynchronised);
    }
    bool IsChanged(const std::string& group, const std::string& item)
    {
        CParameter* p = document.Device().FindGroup(group)->FindParam(item);
        return (p->GetWriteAccess() & kWriteChanged) != 0;
    }
    bool RelayHas(const std::string& item, const std::string& value) const
    {
        return relay->Value(item) == std::optional<std::string>(value);
    }

    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
    mutable ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
    std::unique_ptr<sim::CSimulator> relay;
    CMorvex3Doc document;
    CMainFrame frame{document};
    CFrameFeatures features{frame};
    CommandsView view;
    std::function<void()> onPump;
};
