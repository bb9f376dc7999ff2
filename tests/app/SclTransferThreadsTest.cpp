// The frame's IEC 61850 and fieldbus transfers against the relay simulator with the real worker:
// the EDS commands end to end (saved file, progress window, idle disconnection, a failed and a
// cancelled transfer, the guard), Get ICD File and Get CID/IID File with their options dialog and
// the written file, and the steps around the configuration run of Configure with SCD/CID/IID file.

#include "DeviceFrameFixture.h"
#include "RecordingFrame.h"
#include "ScriptFileChooser.h"

#include "app/iec61850/SclConfigureJob.h"
#include "comm/ComPort.h"

#include <QFile>

namespace {

// A file that cannot be opened reads as "(none)", so a missing file fails a comparison with a
// visible text and is not mistaken for an empty one.
std::string ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(none)";
    return file.readAll().toStdString();
}

// The same text as the simulated relay holds it and as it must arrive on disk: every LF becomes CR
// LF, the one of the blank line included.
const std::string kEds = "$ EDS of the relay\n\n[Device]\nVendCode = 42;\n";
const std::string kStoredEds = "$ EDS of the relay\r\n\r\n[Device]\r\nVendCode = 42;\r\n";

// Gives the simulated relay its description files and one protocol group, and lets the tests judge
// a transfer from three sides: the commands in the relay's transcript, the lines of the progress
// window and the files written.
class SclTransferThreads : public DeviceFrameTest {
protected:
    void PrepareRelay(sim::CSimulator& r) override
    {
        r.WithDevice([](sim::CSimDevice& d) {
            // The keys are the names that follow "g " in a command, so "g EDSFileDNET" is answered
            // with kEds.
            d.descriptionFiles = {{"EDSFileDNET", kEds},
                                  {"EDSFileETHIP", "$ other\n"},
                                  {"ICDMasterFile", ReadAll(TestDataPath("iec61850/template.icd"))},
                                  {"ExtRefIID", ""}};
            sim::CSimItem owner;
            owner.name = "I61850_Owner";
            owner.access = "R W";
            owner.range = "ENUM Off On";
            owner.length = 1;
            owner.values = {"Off"};
            d.AddItem(owner);
            // The re-reading before the ICD options needs a protocol group to find. Its name is
            // looked for in the commands sent and its title in the progress window's log, so both
            // must agree with the test that checks them.
            sim::CSimGroup protocol;
            protocol.name = "ZC_Protocol";
            protocol.title = "Station bus";
            protocol.type = 34;
            protocol.entries = {"I61850_Owner"};
            d.groups.push_back(protocol);
        });
    }
    // Every test starts here. The transcript is cleared last, so that RelayWasAsked and
    // CountCommands see what the test itself causes and not the commands of the connection.
    void ConnectAsConfigurator()
    {
        frame.SetTimers(&timers);
        frame.SetFileChooser(&chooser);
        Connect();
        RunWindow(1500, nullptr, false);
        CAccessState::Current().SetLevel(kAccessConfigurator);
        relay->Transcript().Clear();
    }
    // Compares whole commands: a longer command that merely contains the text does not count.
    bool RelayWasAsked(const std::string& command) const
    {
        const std::vector<std::string> commands = relay->Transcript().Commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }
    // Compares the end of each line, so whatever the window puts before the text does not matter.
    bool LogHas(const std::string& text) const
    {
        for (const auto& entry : frame.Progress().State()->LogLines(0)) {
            if (entry.text.toStdString().ends_with(text))
                return true;
        }
        return false;
    }

    RecordingTimers timers;
    ScriptFileChooser chooser;
};

TEST_F(SclTransferThreads, EdsCommandsSaveTheFileAndCloseTheirWindow)
{
    ConnectAsConfigurator();
    struct Case {
        uint32_t command;
        const char* sent;
        std::string saved;
    } const cases[] = {
        {FrameCmd::kGetDeviceNetEds, "g EDSFileDNET", kStoredEds},
        {FrameCmd::kGetEtherNetIpEds, "g EDSFileETHIP", "$ other\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        // Cutting the first two characters takes "g " off the command: "g EDSFileDNET" is saved as
        // EDSFileDNET.eds, and each case has a file of its own.
        const QString target = temp.File(QString::fromLatin1(c.sent).mid(2) + ".eds");
        chooser.answers = {target};
        ASSERT_TRUE(frame.IsCommandEnabled(c.command));
        // The checks below follow without waiting, so they also require that the command returns
        // with the file written, the window closed and the operation ended.
        ASSERT_TRUE(frame.OnCommand(c.command)) << Log();
        EXPECT_TRUE(RelayWasAsked(c.sent)) << Log();
        EXPECT_EQ(ReadAll(target), c.saved) << Log();
        EXPECT_FALSE(frame.Progress().IsCreated());
        EXPECT_FALSE(shell::Mailbox().DisconnectRequest.load());
        EXPECT_FALSE(frame.Connection().IsInOperation());
    }
    // Only the configurator may fetch them.
    CAccessState::Current().SetLevel(kAccessOperator);
    EXPECT_FALSE(frame.IsCommandEnabled(FrameCmd::kGetDeviceNetEds));
    EXPECT_FALSE(frame.IsCommandEnabled(FrameCmd::kGetEtherNetIpEds));
}

TEST_F(SclTransferThreads, IdleDisconnectionRestartsOnlyWhenTheSettingsAskForIt)
{
    ConnectAsConfigurator();
    struct Case {
        int enable;
        bool contUpdate;
        bool running;
    } const cases[] = {{1, false, true}, {0, false, false}, {1, true, false}};
    for (const Case& c : cases) {
        // The trace shows both settings as one number: 10 for the time-out enabled alone, 0 for
        // neither, 11 for both.
        SCOPED_TRACE(c.enable * 10 + c.contUpdate);
        CCommSettings::Values v = frame.CommSettings().Settings();
        v.enableDisConTimeout = c.enable;
        frame.CommSettings().SetValues(v);
        if (c.contUpdate)
            features.connection.EnableContUpdate();
        else
            features.connection.DisableContUpdate();
        // The period of 1 marks the timer as the test's own. A timer restarted after the transfer
        // has 5000, so one that was merely left running would be noticed.
        timers.SetTimer(IFrameTimers::kIdleDisconnect, 1);
        chooser.answers = {temp.File("relay.eds")};
        relay->Transcript().Clear();
        bool idleDuringTransfer = false;
        onPump = [&] {
            // Sampled only once the relay has the command and while the operation lasts, since the
            // timer may still run before that. The flag stays set after one bad sample, however
            // many good ones follow.
            if (frame.Connection().IsInOperation() && RelayWasAsked("g EDSFileDNET"))
                idleDuringTransfer = idleDuringTransfer || timers.running.count(IFrameTimers::kIdleDisconnect) == 1;
        };
        features.iec61850.GetEdsFile(true);
        onPump = {};
        ASSERT_TRUE(RelayWasAsked("g EDSFileDNET")) << Log();
        EXPECT_FALSE(idleDuringTransfer);
        EXPECT_EQ(timers.running.count(IFrameTimers::kIdleDisconnect) == 1, c.running);
        if (c.running) {
            EXPECT_EQ(timers.running[IFrameTimers::kIdleDisconnect], 5000u);
        }
    }
}

TEST_F(SclTransferThreads, FailedEdsTransferDropsTheRestOrAsksForDisconnection)
{
    // One byte more than announced, and more lines after it that the frame must take off the line.
    relay->Commands().Add("g", [get = *relay->Commands().Find("g")](sim::CCommandContext& c) {
        // Requests for other files go to the handler that was copied into `get` before this one
        // took its place, so only the DeviceNet file is broken.
        if (c.Arguments() != "EDSFileDNET")
            return get(c);
        for (const char* line : {"[9]", "$ EDS", "rest 1", "rest 2", "[1234]"})
            c.AddLine(line);
    });
    ConnectAsConfigurator();
    // Without errors in the window the relay's remaining lines are dropped and the window closes;
    // with errors the connection is to be given up and the window stays for the user.
    for (const bool withErrors : {false, true}) {
        // The pass without errors has to come first: the other one ends with the window open and
        // the disconnection requested, which the first pass expects not to find.
        SCOPED_TRACE(withErrors);
        chooser.answers = {temp.File("broken.eds")};
        bool counted = false;
        onPump = [&] {
            // The error is counted once and while the operation still runs, so that it is already
            // there when the frame decides what to do about the failed transfer.
            if (withErrors && !counted && frame.Connection().IsInOperation()) {
                counted = true;
                frame.Progress().CountError();
            }
        };
        ASSERT_TRUE(frame.OnCommand(FrameCmd::kGetDeviceNetEds));
        onPump = {};
        EXPECT_TRUE(LogHas("TOO MUCH DATA")) << Log();
        // The dump has the announced 9 bytes: "$ EDS" with CR LF takes 7, and two zero bytes fill
        // the rest. The length is passed explicitly because the string would otherwise end at the
        // first zero.
        EXPECT_EQ(ReadAll(temp.File("user") + "/Temp/EDSFileDump.txt"), std::string("$ EDS\r\n\0\0", 9));
        // A broken transfer never gets as far as asking for a target, so the prepared answer stays
        // unused.
        EXPECT_TRUE(chooser.requests.empty());
        const CProgressLogState::Window window = frame.Progress().State()->WindowState();
        EXPECT_EQ(window.title == CProgressLogDlg::BuiltInTitle(CIec61850Commands::kDrainOperation, 0), !withErrors);
        EXPECT_EQ(shell::Mailbox().DisconnectRequest.load(), withErrors);
        EXPECT_EQ(frame.Progress().IsCreated(), withErrors);
        if (withErrors) {
            EXPECT_TRUE(window.buttonEnabled[CProgressLogState::kCloseButton]);
            EXPECT_FALSE(window.buttonEnabled[CProgressLogState::kStopButton]);
        }
        // Holds in both passes: the mailbox flag is a request, and the connection is still up when
        // the command returns.
        EXPECT_TRUE(frame.IsConnected());
    }
}

TEST_F(SclTransferThreads, RelaySilentAfterTheTransferIsToBeDisconnected)
{
    ConnectAsConfigurator();
    chooser.answers = {temp.File("last.eds")};
    // The file comes, without a prompt after it; every command after it stays unanswered.
    relay->Faults().OnCommand(1, {.kind = sim::FaultKind::NoPrompt});
    relay->Faults().OnCommand(2, {.kind = sim::FaultKind::Silence}, 0);
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kGetDeviceNetEds));
    // The file is complete without its prompt and is saved all the same; the disconnection is
    // requested in addition and does not cost the user the file.
    EXPECT_EQ(ReadAll(temp.File("last.eds")), kStoredEds) << Log();
    EXPECT_TRUE(shell::Mailbox().DisconnectRequest.load());
}

TEST_F(SclTransferThreads, CancelledEdsTransferAsksForDisconnection)
{
    std::string longFile;
    // The 400 lines come to about 11,000 bytes, which keeps the reading going long enough for Stop
    // to be pressed in the middle of it.
    for (int i = 0; i < 400; ++i)
        longFile += "Line " + std::to_string(i) + " of a long EDS file\n";
    relay->WithDevice([&](sim::CSimDevice& d) { d.descriptionFiles["EDSFileDNET"] = longFile; });
    ConnectAsConfigurator();
    chooser.answers = {temp.File("cancelled.eds")};
    onPump = [this] {
        // Stop waits for the line that announces the reading, so the cancel falls into the
        // transfer itself and not into the steps before it.
        if (frame.Progress().IsCreated() && LogHas("/     STARTS READING EDS FILE:   "))
            frame.Progress().State()->PressStop();
    };
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kGetDeviceNetEds));
    onPump = {};
    EXPECT_TRUE(shell::Mailbox().DisconnectRequest.load());
    EXPECT_TRUE(chooser.requests.empty());
    // The window stays for the user, with its Close button.
    EXPECT_TRUE(frame.Progress().IsCreated());
    const CProgressLogState::Window window = frame.Progress().State()->WindowState();
    EXPECT_TRUE(window.buttonEnabled[CProgressLogState::kCloseButton]);
    EXPECT_FALSE(window.buttonEnabled[CProgressLogState::kStopButton]);
}

TEST_F(SclTransferThreads, SecondStartWhileOneRunsDoesNothing)
{
    ConnectAsConfigurator();
    chooser.answers = {temp.File("once.eds"), temp.File("twice.eds")};
    bool startedAgain = false;
    onPump = [&] {
        if (!startedAgain && RelayWasAsked("g EDSFileDNET")) {
            // Set before the nested call, because that call may pump as well and would otherwise
            // start yet another one from here.
            startedAgain = true;
            features.iec61850.GetEdsFile(true);
        }
    };
    features.iec61850.GetEdsFile(true);
    onPump = {};
    // Without this check the test would also pass if the second start had never been tried.
    EXPECT_TRUE(startedAgain);
    EXPECT_EQ(CountCommands("g EDSFileDNET"), 1);
    // A second transfer would have taken the answer "twice.eds" and left a second request.
    EXPECT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(ReadAll(temp.File("once.eds")), kStoredEds);
}

TEST_F(SclTransferThreads, PortLockHeldElsewhereSendsNothing)
{
    ConnectAsConfigurator();
    platform::ScopedClockSpeed fast(30);
    // The lock is held for the whole call, which therefore has to give up by itself: neither a
    // command nor a file dialog may follow.
    platform::CSingleLock held(&document.ActivePort()->PortLock());
    ASSERT_TRUE(held.Lock(5000));
    features.iec61850.GetEdsFile(true);
    held.Unlock();
    EXPECT_FALSE(RelayWasAsked("g EDSFileDNET"));
    EXPECT_TRUE(chooser.requests.empty());
}

TEST_F(SclTransferThreads, GetIcdFileRereadsTheProtocolGroupsBeforeItsOptions)
{
    ConnectAsConfigurator();
    // Both commands share the refresh, so each is checked against a transcript cleared just before
    // it.
    for (uint32_t command : {FrameCmd::kGetIcd, FrameCmd::kGetCidIid}) {
        SCOPED_TRACE(command);
        relay->Transcript().Clear();
        ASSERT_TRUE(frame.OnCommand(command)) << Log();
        EXPECT_TRUE(LogHas("/     REFRESHING IEC 61850 CONFIGURATION:   "));
        EXPECT_TRUE(LogHas("/     Reading: Station bus")) << Log();
        const std::vector<std::string> sent = relay->Transcript().Commands();
        // Searches within the commands, as the group's name is only a part of the one that reads
        // it.
        EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                                [](const std::string& c) { return c.find("ZC_Protocol") != std::string::npos; }))
            << Log();
        // The options dialog was cancelled: the master file is not asked for.
        EXPECT_FALSE(RelayWasAsked("g ICDMasterFile"));
        EXPECT_FALSE(shell::Mailbox().DisconnectRequest.load());
        // The window stays, and the user can close it.
        const CProgressLogState::Window window = frame.Progress().State()->WindowState();
        EXPECT_TRUE(frame.Progress().IsCreated());
        EXPECT_TRUE(window.buttonEnabled[CProgressLogState::kCloseButton]);
        EXPECT_FALSE(window.buttonEnabled[CProgressLogState::kStopButton]);
    }
}

TEST_F(SclTransferThreads, GetIcdFileWritesTheRelaysMasterFileOnceTheOptionsAreConfirmed)
{
    ConnectAsConfigurator();
    int optionRuns = 0;
    // Stands in for the options dialog: it counts the call, leaves the flags as they are and
    // confirms.
    features.iec61850.SetSclOptionsChooser([&optionRuns](CSclOptionFlags&) { return ++optionRuns, true; });
    struct Case {
        uint32_t command;
        const char* target;
        bool asksExtRefs;
    } const cases[] = {
        {FrameCmd::kGetIcd, "relay.icd", false},
        {FrameCmd::kGetCidIid, "relay.cid", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        relay->Transcript().Clear();
        const QString target = temp.File(c.target);
        chooser.answers = {target};
        // The counter runs on through both cases, so each compares with its own starting value:
        // the dialog must appear exactly once per command.
        const int runsBefore = optionRuns;
        ASSERT_TRUE(frame.OnCommand(c.command)) << Log();
        EXPECT_EQ(optionRuns, runsBefore + 1);
        EXPECT_TRUE(RelayWasAsked("g ICDMasterFile")) << Log();
        // This is where the two commands differ: the CID/IID file needs the external references as
        // well, the ICD file must not ask for them.
        EXPECT_EQ(RelayWasAsked("g ExtRefIID"), c.asksExtRefs) << Log();
        const std::string written = ReadAll(target);
        EXPECT_TRUE(written.starts_with("<?xml")) << written.substr(0, 80) << Log();
        EXPECT_NE(written.find("<SCL"), std::string::npos);
        EXPECT_FALSE(shell::Mailbox().DisconnectRequest.load()) << Log();
    }
}

// Takes the place of the configuration run: it does no work, notes what it was given and reports
// the result the test chose, so that only the frame's steps around the run are tested.
class StandInConfiguration : public ISclConfigureJob {
public:
    struct Calls {
        CComPort* port = nullptr;
        CProgressLogDlg* progress = nullptr;
        int runs = 0;
    };
    StandInConfiguration(Calls& calls, bool changed, bool datasets)
        : m_calls(calls), m_changed(changed), m_datasets(datasets)
    {
    }
    void SetPort(CComPort* port, CProgressLogDlg* progress, int /*language*/) override
    {
        m_calls.port = port;
        m_calls.progress = progress;
    }
    bool Run(bool& datasetsWritten) override
    {
        ++m_calls.runs;
        // The two results are independent: the datasets are reported through the parameter, the
        // changed settings through the return value.
        datasetsWritten = m_datasets;
        return m_changed;
    }

private:
    // Kept outside the job, because the factory hands the job over and the test still reads the
    // record afterwards. The record must outlive the job.
    Calls& m_calls;
    bool m_changed;
    bool m_datasets;
};

TEST_F(SclTransferThreads, ConfigureWritesTheChangesAndAsksForTheRestart)
{
    ConnectAsConfigurator();
    struct Case {
        bool changed;
        bool datasets;
    } const cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changed * 10 + c.datasets);
        // A case that writes datasets leaves this flag set, which would spoil the next one.
        shell::Mailbox().BootPending.store(false);
        relay->SetValue("Stage1Pickup", 0, "1.20");
        // The relay holds 1.20 and the document 1.50, so there is an unsent change whose arrival
        // at the relay can be observed.
        Edit("Prot", "Stage1Pickup", u"1.50");
        StandInConfiguration::Calls calls;
        // Set anew in each pass, since the factory refers to this pass's `calls`.
        features.iec61850.SetSclConfigureFactory([&] { return std::make_unique<StandInConfiguration>(calls, c.changed, c.datasets); });
        ASSERT_TRUE(frame.OnCommand(FrameCmd::kConfigureScl));
        EXPECT_EQ(calls.runs, 1);
        EXPECT_EQ(calls.port, document.ActivePort());
        EXPECT_EQ(calls.progress, &frame.Progress());
        // The restart depends on the datasets alone: changed settings without datasets leave the
        // flag unset.
        EXPECT_EQ(shell::Mailbox().BootPending.load(), c.datasets);
        // The write depends on the changed settings alone. Where none is expected, RunWindow has
        // to use up its time and return false, which shows that 1.50 was not sent late either.
        EXPECT_EQ(RunWindow(3000, [this] { return RelayHas("Stage1Pickup", "1.50"); }), c.changed) << Log();
        EXPECT_FALSE(frame.Progress().IsCreated());
    }
}

} // namespace
