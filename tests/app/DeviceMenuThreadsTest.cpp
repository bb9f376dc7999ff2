// The frame's device commands against the relay simulator on 127.0.0.1, with the real worker and
// the frame's logic on the offscreen application's thread: what each command sends to the relay
// (and nothing more), the write that stops for a boot and goes on after it, a relay that keeps
// denying the boot, the comparison with and without differences and the clock.

#include "app/connection/CommThread.h"
#include "app/writing/SettingsWrite.h"
#include "common/FileChooser.h"
#include "model/ModelGuard.h"

#include "DeviceFrameFixture.h"

#include <QFile>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

// The script file dialog's answer.
class ScriptChooser : public IFileChooser {
public:
    // An empty path stands for a cancelled dialog, which is the state the chooser starts in.
    std::optional<QString> ChooseFile(const FileDialogRequest&) override { return path; }
    std::optional<QString> path;
};

// The recording host that also keeps the progress windows it was asked to show, for their counts.
class WindowKeepingHost : public FakeHost {
public:
    // The base class records the call first; the state is then kept through its shared pointer, so
    // its counts can still be read after the window is gone.
    void ShowProgressWindow(const std::shared_ptr<CProgressLogState>& state) override
    {
        FakeHost::ShowProgressWindow(state);
        std::lock_guard lock(m_mutex);
        m_windows.push_back(state);
    }
    // Adds up the errors of every window shown so far, because a command may open more than one.
    // Each state is read through With, and the list itself under this class's own mutex.
    int ErrorsCounted() const
    {
        std::lock_guard lock(m_mutex);
        int errors = 0;
        for (const auto& window : m_windows)
            errors += window->With([](const CProgressLogState::Data& d) { return d.errorCount; });
        return errors;
    }

private:
    // Mutable so that the const count can take it too.
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<CProgressLogState>> m_windows;
};

// The tests share one course. Connect empties the transcript, Edit marks a parameter changed, a
// command is given, and the outcome is read from the relay's values, the commands it got, the
// change flags and the recorded messages. Settings writes and the clock are the worker's job, so
// those tests turn the window loop with RunWindow until a condition holds. Comparison, boot and
// script calls return when they are finished and are checked directly.
class DeviceMenuThreads : public DeviceFrameTest {
protected:
    // The file is closed when QFile goes out of scope, so the text is on disk before the path is
    // used. The name is fixed: a second call in one test replaces the first script.
    QString WriteScript(const char* text)
    {
        const QString path = temp.File("set.run");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
};

TEST_F(DeviceMenuThreads, WriteChangedSendsOnlyTheChange)
{
    Connect();
    Edit("Prot", "Stage1Pickup", u"2.50");
    features.writing.OnWriteChanged();
    // The relay's value alone is not enough to wait for: it changes before the worker has
    // finished. Once the progress window is gone too, the change flag can be checked.
    ASSERT_TRUE(RunWindow(8000, [&] { return RelayHas("Stage1Pickup", "2.50") && !frame.Progress().IsCreated(); }))
        << Log();
    EXPECT_EQ(SetCommands(), std::vector<std::string>{"s Stage1Pickup=2.50"}) << Log();
    EXPECT_FALSE(IsChanged("Prot", "Stage1Pickup"));
}

TEST_F(DeviceMenuThreads, AWriteThatLosesTheRelayHalfWayIsReportedAsFailedNotDone)
{
    Connect();
    // The relay hangs up in its answer to the group's second change: the first was confirmed, the
    // second never was.
    relay->Faults().OnCommandText("s Stage1Delay=0.45", {.kind = sim::FaultKind::CutConnection});
    Edit("Prot", "Stage1Pickup", u"2.50");
    Edit("Prot", "Stage1Delay", u"0.45");
    // This host replaces the fixture's only for the write. The fixture's must be back before this
    // local one is destroyed, so nothing between the two SetCurrent calls may leave the test
    // early.
    WindowKeepingHost windows;
    IHost::SetCurrent(&windows);
    const auto told = [&] {
        const auto m = windows.Messages();
        return std::any_of(m.begin(), m.end(),
                           [](const FakeHost::Message& x) { return x.text == CSettingsWrite::kWriteFailedText; });
    };
    features.writing.OnWriteChanged();
    // The result is kept and tested after the host is restored, because an ASSERT here would
    // return with the local host still current.
    const bool shown = RunWindow(15000, told);
    // The connection is ended while the local host is still current, so that no worker is left
    // that could report to it later.
    if (frame.IsConnected())
        frame.DisconnectDevice();
    IHost::SetCurrent(&host);
    EXPECT_TRUE(shown) << Log();
    EXPECT_GT(windows.ErrorsCounted(), 0) << "the progress window counts the failure";
    EXPECT_TRUE(RelayHas("Stage1Pickup", "2.50"));
    EXPECT_FALSE(IsChanged("Prot", "Stage1Pickup"));
    EXPECT_TRUE(IsChanged("Prot", "Stage1Delay")) << "what was not confirmed stays changed";
}

TEST_F(DeviceMenuThreads, WriteChangedWhileNotConnectedConnectsFirstThenWrites)
{
    // Connecting once gives the document its relay. After the disconnect the write has to find its
    // own way back to it.
    Connect();
    frame.DisconnectDevice();
    ASSERT_FALSE(frame.IsConnected());
    Edit("Prot", "Stage1Pickup", u"2.50");
    // Drops the commands of the disconnect, so that the list checked at the end starts with the
    // new connection.
    relay->Transcript().Clear();
    // Connecting to the document's relay checks its firmware version and asks for the level.
    dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
        dlg.UserClick(CAccessLevelDlg::kIdConfigurator);
        dlg.UserType(CAccessLevelDlg::kIdPassword, u"2222");
        dlg.UserClick(CAccessLevelDlg::kIdApply);
    });
    // The connection is made within this call, access level dialog included; the write itself is
    // left to the worker, hence the window loop after it.
    features.writing.OnWriteChanged();
    ASSERT_TRUE(frame.IsConnected()) << Log();
    ASSERT_TRUE(RunWindow(8000, [&] { return RelayHas("Stage1Pickup", "2.50") && !frame.Progress().IsCreated(); }))
        << Log();
    // Connecting gives the relay the document's language, then the change alone is written.
    EXPECT_EQ(SetCommands(), (std::vector<std::string>{"s Language=#0", "s Stage1Pickup=2.50"})) << Log();
    EXPECT_FALSE(IsChanged("Prot", "Stage1Pickup"));
    EXPECT_TRUE(frame.IsConnected());
}

TEST_F(DeviceMenuThreads, AVoltageModeThatNeedsABootStopsWriteAllWhichGoesOnAfterBootDevice)
{
    Connect();
    // Two changes, of which the write reaches the voltage mode first. It needs a boot, so the
    // pickup must still have its old value when the write stops.
    Edit("ZC_Scaling", "VoltageMeasMode", u"1LL");
    Edit("Prot", "Stage1Pickup", u"2.50");
    features.writing.OnWriteAll();
    // The worker asks for the reboot question, which the next mailbox tick puts to the user at once.
    const auto rebootAsked = [&] {
        for (const FakeHost::Question& q : host.Questions()) {
            if (q.code == 20)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(RunWindow(10000, rebootAsked)) << Log();
    EXPECT_TRUE(RelayHas("VoltageMeasMode", "1LL"));
    EXPECT_TRUE(RelayHas("Stage1Pickup", "1.20")) << "the write stopped at the item that needs the boot";
    // The mailbox remembers which kind of write was interrupted; this is what lets the boot start
    // the same write again.
    EXPECT_EQ(shell::Mailbox().ResumeWriteEvent.load(), EVT_WRITE_ALL);
    // The progress window of the worker's write goes before the boot takes the port.
    RunWindow(3000, [&] { return !frame.Progress().IsCreated(); });

    relay->Transcript().Clear();
    // The program's clock runs four times as fast for the rest of the test, which shortens the
    // waits around the boot.
    const platform::ScopedClockSpeed fast(4.0);
    features.writing.OnBootDevice();
    // The boot has run to its end when OnBootDevice returns: one reset was sent, the pending flag
    // is cleared and the connection stands again.
    EXPECT_EQ(CountCommands("reset"), 1) << Log();
    EXPECT_FALSE(shell::Mailbox().BootPending.load());
    ASSERT_TRUE(frame.IsConnected()) << Log();
    // The interrupted write is signalled again and writes the rest.
    EXPECT_TRUE(RunWindow(15000, [&] { return RelayHas("Stage1Pickup", "2.50"); })) << Log();
}

TEST_F(DeviceMenuThreads, ARelayThatKeepsDenyingTheBootIsAskedEveryPeriodUntilStop)
{
    Connect();
    ASSERT_TRUE(relay->SetValue("AllowReset", 0, "No"));
    // Set by hand to the state that a write waiting for a boot leaves, since no write is made
    // here.
    shell::Mailbox().BootPending.store(true);
    const platform::ScopedClockSpeed fast(8.0);
    std::vector<uint32_t> denials;
    // BootDevice does not return while the relay denies it, so the test acts from the pump hook:
    // it notes the time of every new denial in the log and presses Stop after the ninth.
    onPump = [&] {
        const int seen = CountLogLines("..........Denied");
        if (seen > static_cast<int>(denials.size()))
            denials.push_back(platform::TickCount());
        // Past the whole time budget of a relay that cannot answer.
        if (denials.size() >= 9)
            frame.Progress().State()->PressStop();
    };
    features.writing.BootDevice();
    // The hook refers to this test's local variables and must not outlive them.
    onPump = {};
    ASSERT_GE(denials.size(), 9u) << Log();
    // Nine denials give eight gaps, so the asking went on for at least 8 x 1400 = 11200 ms. The
    // lower bound shows that the relay is not asked in a tight loop, the upper one that no period
    // is left out.
    for (size_t i = 1; i < denials.size(); ++i) {
        const uint32_t gap = denials[i] - denials[i - 1];
        EXPECT_GE(gap, 1400u) << i;
        EXPECT_LT(gap, 3000u) << i;
    }
    EXPECT_EQ(CountCommands("reset"), 0);
    // A boot stopped by the user is still owed, so the flag stays set.
    EXPECT_TRUE(shell::Mailbox().BootPending.load());
    EXPECT_FALSE(shell::Mailbox().DisconnectRequest.load()) << "a stopped boot is no failed one";
    EXPECT_FALSE(frame.Progress().IsCreated());
}

TEST_F(DeviceMenuThreads, CompareShowsTheDifferencesOrKeepsTheCurrentGroup)
{
    struct Case {
        const char* relayPickup;
        bool differs;
    };
    // The document holds 1.20 from the relay, so the first case agrees and the second differs. The
    // order matters for the count of list fills at the end: the result group is new only in the
    // first case.
    const Case cases[] = {{"1.20", false}, {"3.00", true}};
    Connect();
    const int current = document.CurrentGroup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relayPickup);
        ASSERT_TRUE(relay->SetValue("Stage1Pickup", 0, c.relayPickup));
        // The differing case moves the document to the result group, so each case starts again
        // from the same group.
        document.SetCurrentGroup(current);
        view.selected.clear();
        relay->Transcript().Clear();
        features.writing.CompareWithDevice();
        EXPECT_TRUE(SetCommands().empty()) << "a comparison sets nothing";
        CParamGroup* result = document.Device().FindGroupByType(kGroupTypeCompareResult);
        ASSERT_NE(result, nullptr);
        // The result is never empty: when nothing differs it has a row that says so.
        EXPECT_GT(result->GetItemCount(), 0);
        if (c.differs) {
            EXPECT_EQ(document.CurrentGroup(), result->GetIndex());
            EXPECT_EQ(view.selected, std::vector<int>{result->GetIndex()});
        } else {
            EXPECT_EQ(document.CurrentGroup(), current);
            EXPECT_TRUE(view.selected.empty());
        }
    }
    EXPECT_EQ(view.groupListFills, 2) << "the list is filled again once, for the new result group";
}

TEST_F(DeviceMenuThreads, TheComparisonsBarsOnlyRunForward)
{
    Connect();
    // The upper bar over the groups, the lower one over the items of the group being compared.
    struct Bars {
        int upper;
        int lower;
        int upperHigh;
    };
    std::vector<Bars> seen;
    // Takes a sample of both bars at every pump while the window exists; the comparison pumps as
    // it runs, so this sees its course from inside the call.
    onPump = [&] {
        if (!frame.Progress().IsCreated())
            return;
        const CProgressLogState::Window w = frame.Progress().State()->WindowState();
        seen.push_back({w.upper.pos, w.lower.pos, w.upper.high});
    };
    features.writing.CompareWithDevice();
    onPump = {};
    // Enough samples are needed for the order to mean something, and front and back below need at
    // least one.
    ASSERT_GT(seen.size(), 10u);
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].upper, seen[i - 1].upper) << i;
        EXPECT_LE(seen[i].upper, seen[i].upperHigh) << i;
        // The lower bar starts again with each group, so it is compared only while the upper one
        // stands still. From upper 3, lower 9 a step to 4 and 0 is right, a step to 3 and 2 is
        // not.
        if (seen[i].upper == seen[i - 1].upper) {
            EXPECT_GE(seen[i].lower, seen[i - 1].lower) << i;
        }
    }
    EXPECT_GT(seen.back().upper, seen.front().upper);
}

TEST_F(DeviceMenuThreads, ARelayLostDuringTheComparisonEndsItAndTheConnectionWithinItsTimeOuts)
{
    Connect();
    // From now on every answer stops short and the relay hangs up.
    relay->Faults().OnCommand(1, {.kind = sim::FaultKind::CutConnection}, 0);
    const uint32_t start = platform::TickCount();
    // Returns only when the comparison has given up, so the time taken covers every retry and the
    // end of the connection.
    features.writing.CompareWithDevice();
    const uint32_t took = platform::TickCount() - start;
    EXPECT_FALSE(frame.IsConnected()) << Log();
    // One group's alive check and its retries, not one for every group of the device.
    EXPECT_LT(took, 20000u) << Log();
    const auto m = host.Messages();
    EXPECT_TRUE(std::any_of(m.begin(), m.end(),
                            [](const FakeHost::Message& x) { return x.text == CWriteCompareCommands::kCompareLostText; }))
        << "the user is told why the connection ended";
}

TEST_F(DeviceMenuThreads, ACompareThePortKeepsOutIsToldAndComparesNothing)
{
    Connect();
    CComPort& port = *document.ActivePort();
    // Shortens the comparison's wait for the port, which has to run out completely here.
    const platform::ScopedClockSpeed fast(8.0);
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    // A long job of the worker's holds the port past the comparison's wait.
    std::thread job([&] {
        platform::CSingleLock lock(&port.PortLock(), true);
        holding.store(true);
        while (!release.load())
            platform::SleepMs(5);
    });
    // The comparison may start only when the other thread really has the port; otherwise it could
    // get there first and succeed.
    while (!holding.load())
        platform::SleepMs(1);
    relay->Transcript().Clear();
    features.writing.CompareWithDevice();
    // The thread is released and joined before anything is checked. A failed ASSERT before the
    // join would destroy a running std::thread, which ends the whole program.
    release.store(true);
    job.join();
    const auto m = host.Messages();
    EXPECT_TRUE(std::any_of(m.begin(), m.end(),
                            [](const FakeHost::Message& x) { return x.text == CWriteCompareCommands::kCompareNotDoneText; }))
        << Log();
    // The result group is not even created when the port was not obtained, so no empty comparison
    // is shown.
    EXPECT_EQ(document.Device().FindGroupByType(kGroupTypeCompareResult), nullptr);
    EXPECT_TRUE(frame.IsConnected());
}

TEST_F(DeviceMenuThreads, ACompareOrMenuReadTakesTheModelsGuardBeforeThePortAsTheWorkerDoes)
{
    Connect();
    CComPort& port = *document.ActivePort();
    // Both commands need the model's guard and the port. Taking the port first would deadlock
    // against the worker: the command would hold the port and wait for the guard, the write would
    // hold the guard and wait for the port.
    const std::pair<const char*, std::function<void()>> commands[] = {
        // The first comparison adds its result group to the model.
        {"compare", [&] { features.writing.CompareWithDevice(); }},
        {"menu", [&] { frame.Connection().RefreshMenuFromDevice(); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        std::atomic<bool> holding{false};
        std::atomic<bool> gotPort{false};
        // A write of the worker's: the guard held for the job, then the port for the write.
        std::thread write([&] {
            CSharedModelLock guard(document.Device().ModelGuard(), 0);
            holding.store(guard.IsLocked());
            // Gives the command time to reach its first lock while the guard is taken. With the
            // right order it waits there without the port, and the write gets it.
            platform::SleepMs(300);
            platform::CSingleLock lock(&port.PortLock());
            // Waits as long as the worker's own write would, so a command that kept the port for
            // that time shows up as a failure.
            gotPort.store(lock.Lock(CCommThread::kWriteLockMs));
        });
        while (!holding.load())
            platform::SleepMs(1);
        command();
        write.join();
        EXPECT_TRUE(gotPort.load()) << "the write was left without the port";
    }
}

TEST_F(DeviceMenuThreads, SyncTimeSetsTheClockAndSaysSo)
{
    Connect();
    // The worker drops clock requests from before it started.
    ASSERT_TRUE(RunWindow(3000, [&] { return !relay->Transcript().Commands().empty(); }));
    relay->Transcript().Clear();
    features.writing.OnSyncTime();
    // Waits for the question that reports the clock as set. The false leaves out the view refresh
    // ticks, so only the mailbox is served meanwhile.
    ASSERT_TRUE(RunWindow(5000, [&] {
        const auto q = host.Questions();
        return std::any_of(q.begin(), q.end(), [](const FakeHost::Question& x) { return x.code == 22; });
    }, false)) << Log();
    const std::vector<std::string> sets = SetCommands();
    // Exactly two commands, the time before the date. Only their beginnings are compared, as the
    // values depend on when the test runs.
    ASSERT_EQ(sets.size(), 2u) << Log();
    EXPECT_EQ(sets[0].rfind("s Time=", 0), 0u);
    EXPECT_EQ(sets[1].rfind("s Date=", 0), 0u);
    EXPECT_FALSE(RelayHas("Date", "1.1.2000"));
}

TEST_F(DeviceMenuThreads, AWriteThePortKeepsOutIsToldAndTheEditStaysChanged)
{
    Connect();
    Edit("Prot", "Stage1Pickup", u"2.50");
    CComPort& port = *document.ActivePort();
    {
        // The user-interface thread holds the port past the worker's wait.
        platform::CSingleLock held(&port.PortLock());
        ASSERT_TRUE(held.Lock(1000));
        features.writing.OnWriteChanged();
        // The result of the loop is not used here; the message is looked for again after the
        // block, when the port is free.
        RunWindow(7000, [&] {
            const auto m = host.Messages();
            return std::any_of(m.begin(), m.end(),
                               [](const FakeHost::Message& x) { return x.text == CSettingsWrite::kWriteNotDoneText; });
        });
    }
    const auto m = host.Messages();
    EXPECT_TRUE(std::any_of(m.begin(), m.end(),
                            [](const FakeHost::Message& x) { return x.text == CSettingsWrite::kWriteNotDoneText; }))
        << Log();
    EXPECT_TRUE(SetCommands().empty());
    // Nothing reached the relay, and the edit keeps its change flag, so a later write can still
    // send it.
    EXPECT_TRUE(RelayHas("Stage1Pickup", "1.20"));
    EXPECT_TRUE(IsChanged("Prot", "Stage1Pickup"));
}

TEST_F(DeviceMenuThreads, AScriptFileSetsWhatItSaysConnectedOrOnAPortOpenedForIt)
{
    const QString path = WriteScript("(send 's Stage1Pickup=2.50')\n");
    for (const bool connectFirst : {true, false}) {
        SCOPED_TRACE(connectFirst ? "connected" : "not connected");
        // Puts the old value back, because otherwise the second pass would find 2.50 left by the
        // first and prove nothing.
        ASSERT_TRUE(relay->SetValue("Stage1Pickup", 0, "1.20"));
        if (connectFirst)
            Connect();
        relay->Transcript().Clear();
        // The script has run to its end when this returns, so no window loop is needed before the
        // checks.
        EXPECT_TRUE(features.service.RunScriptFile(path)) << Log();
        EXPECT_TRUE(RelayHas("Stage1Pickup", "2.50")) << Log();
        EXPECT_EQ(SetCommands(), std::vector<std::string>{"s Stage1Pickup=2.50"});
        EXPECT_FALSE(frame.Progress().IsCreated()) << "a script that ran to its end closes its window";
        EXPECT_EQ(frame.IsConnected(), connectFirst) << "a port opened for the script is closed again";
        // Makes sure the second pass really starts without a connection.
        if (frame.IsConnected())
            frame.DisconnectDevice();
    }
}

TEST_F(DeviceMenuThreads, RunScriptRunsTheChosenFileAndKeepsItsWindowForReading)
{
    // No path is set yet, so the first command below meets a cancelled dialog.
    ScriptChooser chooser;
    frame.SetFileChooser(&chooser);
    Connect();
    // Cancelling the file dialog sends nothing.
    frame.OnCommand(FrameCmd::kRunScript);
    EXPECT_TRUE(relay->Transcript().Commands().empty());
    chooser.path = WriteScript("(send 's Stage1Pickup=2.50')\n");
    frame.OnCommand(FrameCmd::kRunScript);
    // The frame holds a pointer to the local chooser, so it is taken back before the test can
    // return.
    frame.SetFileChooser(nullptr);
    EXPECT_TRUE(RelayHas("Stage1Pickup", "2.50")) << Log();
    EXPECT_TRUE(frame.Progress().IsCreated());
    EXPECT_TRUE(frame.IsConnected());
    // Run from the menu, the script's window stays until someone closes it; here the test does.
    frame.Progress().DestroyWindow();
}

TEST_F(DeviceMenuThreads, AScriptFileDoesNotWaitForAPortThatIsTaken)
{
    Connect();
    CComPort& port = *document.ActivePort();
    // Holds the port for the whole call. The script must give up at once with false instead of
    // waiting for a long job to end.
    platform::CSingleLock held(&port.PortLock());
    ASSERT_TRUE(held.Lock(3000));
    const uint32_t start = platform::TickCount();
    EXPECT_FALSE(features.service.RunScriptFile(WriteScript("(send 's Stage1Pickup=2.50')\n")));
    EXPECT_LT(platform::TickCount() - start, 2000u);
    // Freed before the test ends, as the disconnect in TearDown follows with the connection still
    // open.
    held.Unlock();
    EXPECT_TRUE(SetCommands().empty()) << Log();
    EXPECT_TRUE(RelayHas("Stage1Pickup", "1.20"));
    EXPECT_TRUE(frame.IsConnected()) << "the connection the user made stays";
}

TEST_F(DeviceMenuThreads, TheTerminalGetsAnOpenCheckedPortUnderItsLockAndAPortOpenedForItCloses)
{
    // Over TCP/IP a connection is dropped first: the terminal is a connection of its own.
    for (const bool connectFirst : {false, true}) {
        SCOPED_TRACE(connectFirst ? "connected" : "not connected");
        if (connectFirst)
            Connect();
        // Forgets the first pass, so that the count of one applies to each pass alone.
        view.terminals.clear();
        frame.OnCommand(FrameCmd::kTerminal);
        ASSERT_EQ(view.terminals.size(), 1u) << Log();
        EXPECT_TRUE(view.terminals[0].portOpen);
        EXPECT_TRUE(view.terminals[0].checked);
        // The view finds this out by trying the lock without waiting: a failed try is recorded as
        // held.
        EXPECT_TRUE(view.terminals[0].portLockHeld);
        // Holds for both passes: a connection that stood before the terminal is not restored after
        // it, and the port and worker are gone as well.
        EXPECT_FALSE(frame.IsConnected());
        EXPECT_FALSE(document.ActivePort()->IsOpen());
        EXPECT_FALSE(shell::Mailbox().ThreadRunning.load());
    }
}

TEST_F(DeviceMenuThreads, TheTcpTesterTakesTheCommunicationTimeouts)
{
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kTcpTester));
    // Message 5 s, silence 3 s, response 3000 ms, as the fixture sets them.
    EXPECT_EQ(view.testerTimeouts, (std::vector<uint32_t>{5000, 3000, 3000}));
}

// A relay that refuses to give one setting's value.
class CompareRefusedThreads : public DeviceFrameTest {
protected:
    // Called from SetUp before the relay serves, so no "g" command can reach the original handler
    // first.
    void PrepareRelay(sim::CSimulator& relay) override
    {
        // A copy of the handler, captured by value, because Add puts the new one under the same
        // name. Every item but Stage1Pickup is passed on to it and answered as usual.
        const sim::CommandHandler get = *relay.Commands().Find("g");
        relay.Commands().Add("g", [get](sim::CCommandContext& context) {
            if (context.Arguments().starts_with("Stage1Pickup"))
                context.AddError("NOT ALLOWED");
            else
                get(context);
        });
    }
};

TEST_F(CompareRefusedThreads, AnItemThatCouldNotBeComparedIsShownFailedAndNoAgreementIsClaimed)
{
    Connect();
    features.writing.CompareWithDevice();
    CParamGroup* result = document.Device().FindGroupByType(kGroupTypeCompareResult);
    ASSERT_NE(result, nullptr);
    // An item that could not be read is treated like a difference: the frame moves to the result
    // group to show it.
    EXPECT_EQ(document.CurrentGroup(), result->GetIndex()) << Log();
    bool failedRow = false;
    bool agreement = false;
    // Goes through all rows, since the failed item's position is not fixed. One row must carry
    // FAILED, and none may start with the text that reports full agreement.
    for (const auto& item : result->Items()) {
        const std::u16string value = item->GetValue(0);
        failedRow = failedRow || value.find(u"FAILED") != std::u16string::npos;
        agreement = agreement || item->GetDescription().starts_with("No differen");
    }
    EXPECT_TRUE(failedRow) << Log();
    EXPECT_FALSE(agreement);
}

} // namespace
