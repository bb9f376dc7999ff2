// The record commands through the main window against the simulated relay's recorder (three
// records, oldest first): reading the oldest, a chosen and every record, the automatic loop that
// saves each record in "Records" and clears it on the relay only once its pair is on disk, the
// trigger, the clears at the configurator's level, the save question, Save As, open, import and
// the overlay switches.

#include "MenuWindowFixture.h"
#include "ModalWindowScript.h"

#include "common/AccessLevelCode.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "records/Recorder.h"
#include "records/ui/SelectRecordDlg.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

namespace {

// Runs record commands through the menu's actions and checks three places against each other: the
// simulator's recorder, the commands it received, and the files on disk. A test starts with
// StartRecorderRelay, scripts the answers for questions and file choices, and only then triggers a
// command, because the command may ask before it returns. Commands that go on by timer need
// WaitFor or RunAutomaticLoop afterwards to keep the window's loop turning. Questions add up over
// a whole test, while command counts start again whenever the transcript is cleared.
class RecordCommandsMenuThreads : public MenuWindowTest {
protected:
    // Call this first in a test, since SetUp starts no relay here. The wait matters because the
    // record list arrives after the connect; the second clearing of the transcript removes the
    // traffic that fetched it, so CountCommands sees only what the test causes.
    void StartRecorderRelay()
    {
        StartRelay("feeder-recorder.json");
        OpenWindowAndConnect();
        // The worker reads the relay's record list with the recorder status.
        ASSERT_TRUE(WaitFor(10000, [this] { return document.Device().GetRecordCount() == 3; })) << Log();
        relay->Transcript().Clear();
    }
    // Counts in the simulator itself, not in the document's list, which can lag behind until it is
    // read again.
    int RelayRecords()
    {
        return relay->WithDevice([](sim::CSimDevice& d) { return static_cast<int>(d.recorder.records.size()); });
    }
    std::string RelayTrigTime(int position)
    {
        return relay->WithDevice([position](sim::CSimDevice& d) { return d.recorder.records.at(position).trigTime; });
    }
    // Serves to tell the records apart: the oldest has 400 samples, the second 200. A record must
    // be loaded.
    int LoadedSamples() { return document.Recorder().Record()->config.sampling.SampleCount(); }
    QString RecordsFolder() const { return platform::CProgramFiles::UserDataFolder() + "/Records"; }
    // Lists single files, two for each record, so a size of 2 means one saved record. Sorting by
    // name puts each .cfg just before its .dat.
    QStringList SavedPairs() const
    {
        return QDir(RecordsFolder()).entryList({"*.cfg", "*.dat"}, QDir::Files, QDir::Name);
    }
    // Codes in the order asked since the test began; nothing here resets them, so later checks
    // include the earlier questions.
    std::vector<int> QuestionCodes() const
    {
        std::vector<int> codes;
        for (const FakeHost::Question& q : host.Questions())
            codes.push_back(q.code);
        return codes;
    }
    // The automatic loop, as the record toolbar starts it, run by the window's timers until the
    // frame has given up reading automatically.
    void RunAutomaticLoop()
    {
        // The flag in the mailbox is up while the loop runs and goes down both when the relay is
        // empty and when the loop gives up, so callers must check the outcome themselves.
        ASSERT_TRUE(Trigger(FrameCmd::kReadSaveClearAll));
        EXPECT_TRUE(shell::Mailbox().AutoReadRecords.load());
        ASSERT_TRUE(WaitFor(60000, [] { return !shell::Mailbox().AutoReadRecords.load(); })) << Log();
    }
    bool ReadAnyRow(int row)
    {
        // Prepared before the trigger, because the modal dialog holds the trigger until it is
        // closed.
        WhenShown<CSelectRecordDlg>([row](CSelectRecordDlg& d) {
            d.List()->setCurrentRow(row);
            d.Button(CSelectRecordDlg::kOkId)->click();
        });
        return Trigger(FrameCmd::kReadAnyRecord);
    }
};

TEST_F(RecordCommandsMenuThreads, ReadOldestAndChosenRecordsAndAnEmptyList)
{
    StartRecorderRelay();
    ASSERT_TRUE(Trigger(FrameCmd::kReadRecord));
    ASSERT_TRUE(document.Recorder().IsLoaded()) << Log();
    EXPECT_EQ(CountCommands("g DrInfo[0]"), 1) << Log();
    EXPECT_EQ(frame.ViewMode(), CMainFrame::kViewRecord);
    EXPECT_EQ(LoadedSamples(), 400);
    EXPECT_FALSE(frame.Progress().IsCreated());

    // The top entry is 01, the oldest record at position 0; the record read is unsaved, and No
    // lets the read go on.
    host.Answer({kResultNo});
    relay->Transcript().Clear();
    ASSERT_TRUE(ReadAnyRow(0));
    EXPECT_EQ(QuestionCodes(), std::vector<int>{kMsgSaveRecord});
    EXPECT_NE(CountCommands("g DrInfo[0]"), 0) << Log();

    // Cancel at the question stops the read before it starts.
    host.Answer({kResultCancel});
    relay->Transcript().Clear();
    ASSERT_TRUE(Trigger(FrameCmd::kReadAnyRecord));
    // Cancel comes before the dialog, so no script for the list is needed here.
    EXPECT_EQ(CountCommands("g DrInfo[2]") + CountCommands("g DrInfo[0]"), 0) << "no list to choose from either";
    EXPECT_TRUE(document.Recorder().IsLoaded());

    // Emptied on the relay: "No record available!" and the record shown stays.
    const CDistRecord* shown = document.Recorder().Record();
    // Emptied behind the program's back: its own list still holds three records, which keeps the
    // command enabled for the next trigger.
    relay->WithDevice([](sim::CSimDevice& d) { d.recorder.ClearAll(); });
    ASSERT_TRUE(Trigger(FrameCmd::kReadRecord));
    EXPECT_EQ(QuestionCodes().back(), kMsgNoRecord);
    // The same object, not merely an equal one: the failed read must not replace the record.
    EXPECT_EQ(document.Recorder().Record(), shown);
    EXPECT_TRUE(document.Recorder().IsLoaded());
    EXPECT_FALSE(Enabled(FrameCmd::kReadRecord)) << "the list read again is empty";
}

TEST_F(RecordCommandsMenuThreads, ReadAllAsksForEachRecordAndSavesAndClearsIt)
{
    StartRecorderRelay();
    for (const char* name : {"first.cfg", "second.cfg", "third.cfg"})
        chooser.answers.push_back(temp.File(name));
    // Two answers for each of the three records, one to read it and one to clear it.
    host.Answer({kResultYes, kResultYes, kResultYes, kResultYes, kResultYes, kResultYes});
    ASSERT_TRUE(Trigger(FrameCmd::kReadAllRecords));

    const std::vector<int> asked{kMsgReadOldestRecord, kMsgClearOldestRecord, kMsgReadOldestRecord,
                                 kMsgClearOldestRecord, kMsgReadOldestRecord, kMsgClearOldestRecord};
    EXPECT_EQ(QuestionCodes(), asked) << Log();
    // The argument is the number of records left: 3 at the first read question, and 1 at the
    // third, which is question 4 counted from 0.
    EXPECT_EQ(host.Questions().front().args, std::vector<MessageArg>{3});
    EXPECT_EQ(host.Questions()[4].args, std::vector<MessageArg>{1});
    EXPECT_EQ(RelayRecords(), 0);
    for (const char* name : {"first.dat", "second.dat", "third.dat"})
        EXPECT_TRUE(QFile::exists(temp.File(name))) << name;
    EXPECT_TRUE(document.Recorder().IsSaved());
}

TEST_F(RecordCommandsMenuThreads, TheAutomaticLoopClearsARecordOnlyOnceItsPairIsWritten)
{
    StartRecorderRelay();
    const std::string oldest = RelayTrigTime(0);
    bool clearedUnsaved = false;
    onPump = [&] {
        const int saved = static_cast<int>(QDir(RecordsFolder()).entryList({"*.dat"}, QDir::Files).size());
        // A record is on the relay, on disk or briefly on both, so the sum must not fall below 3.
        // Saving the first gives 3 + 1 = 4 and clearing it 2 + 1 = 3; clearing it first would give
        // 2 + 0 = 2.
        clearedUnsaved = clearedUnsaved || RelayRecords() + saved < 3;
    };
    RunAutomaticLoop();
    // The hook refers to locals of this test, so it is taken off before they go out of scope.
    onPump = {};
    EXPECT_FALSE(clearedUnsaved);
    EXPECT_EQ(RelayRecords(), 0);
    EXPECT_TRUE(host.Questions().empty()) << "the automatic loop asks nothing";
    // The day leads the date in the name, so sorting by name matches the age here only because all
    // three fall in the same month.
    const QStringList expected{"ZOLT 815_sn815-000077_15-12-2020_12-34-56.cfg", "ZOLT 815_sn815-000077_15-12-2020_12-34-56.dat",
                               "ZOLT 815_sn815-000077_16-12-2020_08-00-01.cfg", "ZOLT 815_sn815-000077_16-12-2020_08-00-01.dat",
                               "ZOLT 815_sn815-000077_17-12-2020_23-59-59.cfg", "ZOLT 815_sn815-000077_17-12-2020_23-59-59.dat"};
    EXPECT_EQ(SavedPairs(), expected) << oldest;
    EXPECT_EQ(CountCommands("s DrClrOld=#1"), 3);
}

TEST_F(RecordCommandsMenuThreads, TheAutomaticLoopStopsWithoutClearingWhatItCouldNotSave)
{
    StartRecorderRelay();
    // "Records" cannot be made: a file of that name stands in the user's data folder.
    QFile blocker(RecordsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RunAutomaticLoop();
    EXPECT_EQ(RelayRecords(), 3);
    EXPECT_EQ(CountCommands("s DrClrOld=#1"), 0);
    EXPECT_EQ(CountCommands("g DrInfo[0]"), 1) << "one round, then the loop gave up";
}

TEST_F(RecordCommandsMenuThreads, TheAutomaticLoopStopsWhenAClearFails)
{
    StartRecorderRelay();
    // The simulator leaves this command unanswered and keeps the record, so the program has to
    // wait for a reply that does not come.
    relay->Faults().OnCommandText("s DrClrOld=#1", sim::Fault{sim::FaultKind::Silence});
    ASSERT_TRUE(Trigger(FrameCmd::kReadSaveClearAll));
    // The command having been sent is not enough, as the program is then still waiting for the
    // reply; the operation must be over too.
    ASSERT_TRUE(WaitFor(60000, [this] { return CountCommands("s DrClrOld=#1") > 0 && !frame.Connection().IsInOperation(); }));
    // Has no condition and simply runs the timers for two more seconds, time in which a second
    // round would show as another read of DrInfo[0].
    WaitFor(2000, nullptr);
    EXPECT_EQ(RelayRecords(), 3);
    EXPECT_EQ(CountCommands("g DrInfo[0]"), 1) << Log();
    EXPECT_EQ(SavedPairs().size(), 2) << "the one record read is on disk";
}

TEST_F(RecordCommandsMenuThreads, TriggerAndClearsAtTheConfiguratorsLevel)
{
    StartRecorderRelay();
    ASSERT_TRUE(Trigger(FrameCmd::kTrigRecording));
    ASSERT_TRUE(WaitFor(5000, [this] { return RelayRecords() == 4; })) << Log();
    EXPECT_EQ(CountCommands("s RecManualTrig=#1"), 1);

    // The record at position 1 must move up to position 0 once the oldest is cleared.
    const std::string second = RelayTrigTime(1);
    relay->Transcript().Clear();
    host.Answer({kResultYes});
    ASSERT_TRUE(Trigger(FrameCmd::kClearOldestRecord));
    EXPECT_EQ(RelayRecords(), 3);
    EXPECT_EQ(RelayTrigTime(0), second);
    const std::vector<std::string> sent = relay->Transcript().Commands();
    const auto clear = std::find(sent.begin(), sent.end(), "s DrClrOld=#1");
    ASSERT_NE(clear, sent.end()) << Log();
    // The search ends at the clear command and returns that position when nothing is found, so a
    // password sent only afterwards does not count.
    EXPECT_NE(std::find_if(sent.begin(), clear, [](const std::string& c) { return c.rfind("s pwd=", 0) == 0; }), clear)
        << "the configurator's password before the clear";
    EXPECT_EQ(document.Device().GetRecordCount(), 3) << "the list read again";
    EXPECT_EQ(CAccessState::Current().Level(), kAccessConfigurator);

    // No must leave all three records; the same command answered with Yes then empties the relay.
    host.Answer({kResultNo});
    ASSERT_TRUE(Trigger(FrameCmd::kClearAllRecords));
    EXPECT_EQ(RelayRecords(), 3);
    host.Answer({kResultYes});
    ASSERT_TRUE(Trigger(FrameCmd::kClearAllRecords));
    EXPECT_EQ(RelayRecords(), 0);
    EXPECT_EQ(QuestionCodes(), (std::vector<int>{kMsgClearOldestRecord, kMsgClearAllRecords, kMsgClearAllRecords}));

    // With the relay emptied: trigger, then the automatic loop saves the new record and clears it.
    ASSERT_TRUE(Trigger(FrameCmd::kTrigReadSaveClear));
    // The count is 2 because the transcript still holds the single clear from above, and the loop
    // adds one. Waiting for the flag alone could succeed before the loop has begun.
    ASSERT_TRUE(WaitFor(60000, [this] { return CountCommands("s DrClrOld=#1") == 2 && !shell::Mailbox().AutoReadRecords.load(); }))
        << Log();
    EXPECT_EQ(RelayRecords(), 0);
    // Only the new record was saved; the earlier ones were cleared without being read.
    EXPECT_EQ(SavedPairs().size(), 2);
}

TEST_F(RecordCommandsMenuThreads, AReadThatFailsWithErrorsAsksForADisconnect)
{
    StartRecorderRelay();
    relay->WithDevice([](sim::CSimDevice& d) { d.recorder.fault = sim::RecordFault::SkipSample; });
    // True only says that the command was enabled; the failure shows in the checks that follow.
    ASSERT_TRUE(Trigger(FrameCmd::kReadRecord));
    EXPECT_FALSE(document.Recorder().IsLoaded());
    EXPECT_TRUE(frame.Progress().IsCreated()) << "left open with its errors";
    EXPECT_TRUE(frame.Progress().State()->WindowState().buttonEnabled[CProgressLogState::kCloseButton]);
    EXPECT_EQ(shell::Mailbox().AbortReason.load(), shell::kAbortRecordReadFailed);
    // The disconnect comes from the window's loop, so it needs pumping after the command has
    // returned.
    EXPECT_TRUE(WaitFor(10000, [this] { return !frame.IsConnected(); })) << Log();
}

TEST_F(RecordCommandsMenuThreads, SaveAsNamesThePairByTheFinalExtensionOnly)
{
    StartRecorderRelay();
    ASSERT_TRUE(Trigger(FrameCmd::kReadRecord));
    // A folder whose own name ends in .cfg: a replacement anywhere but at the end of the path
    // would look for five.dat in a.dat.
    ASSERT_TRUE(QDir().mkpath(temp.File("a.cfg")));
    // A known extension is exchanged for its partner in the same case, .cfg for .dat and .zrc for
    // .zrd. An unknown one stays and both extensions are added, so four.txt becomes four.txt.cfg
    // and four.txt.dat.
    struct Case {
        const char* chosen;
        const char* config;
        const char* data;
    } const cases[] = {
        {"one.cfg", "one.cfg", "one.dat"},
        {"two.zrc", "two.zrc", "two.zrd"},
        {"THREE.CFG", "THREE.CFG", "THREE.DAT"},
        {"four.txt", "four.txt.cfg", "four.txt.dat"},
        {"a.cfg/five.cfg", "a.cfg/five.cfg", "a.cfg/five.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        chooser.answers.push_back(temp.File(c.chosen));
        ASSERT_TRUE(Trigger(FrameCmd::kSaveRecordAs));
        QFile config(temp.File(c.config));
        ASSERT_TRUE(config.open(QIODevice::ReadOnly));
        // The first line of a COMTRADE configuration ends with the revision year of the standard.
        const QByteArray head = config.readLine();
        EXPECT_TRUE(head.trimmed().endsWith(",1999")) << head.toStdString();
        EXPECT_GT(QFile(temp.File(c.data)).size(), 0);
        // Each pair reads back as the record.
        CRecorder back;
        // Reading the first line moved the file position, and the loader needs the file from its
        // start.
        config.seek(0);
        ASSERT_TRUE(back.LoadComtrade(config, temp.File(c.data), nullptr));
        EXPECT_EQ(back.Record()->config.sampling.SampleCount(), 400);
    }
    EXPECT_EQ(chooser.requests.front().defaultExtension, "zrc");
    EXPECT_TRUE(document.Recorder().IsSaved());
}

TEST_F(RecordCommandsMenuThreads, OpenRawImportAndTheSaveQuestion)
{
    StartRecorderRelay();
    // The relay's replies of its second record, saved as a raw pair in capitals.
    const auto [info, data] = relay->WithDevice([](sim::CSimDevice& d) {
        std::string i, s;
        // Positions count from 0, so 1 is the second record.
        for (const std::string& line : d.recorder.InfoLines(1))
            i += line + "\r\n";
        for (const std::string& line : d.recorder.DataLines(1))
            s += line + "\r\n";
        return std::pair{i, s};
    });
    // Only the .DRI file is chosen below; its partner must be found with the extension in capitals
    // as well.
    for (const auto& [name, text] : {std::pair{"REC.DRI", info}, std::pair{"REC.DRD", data}}) {
        QFile file(temp.File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    chooser.answers.push_back(temp.File("REC.DRI"));
    ASSERT_TRUE(Trigger(FrameCmd::kOpenRecord));
    ASSERT_TRUE(document.Recorder().IsLoaded()) << Log();
    // 200 samples show that the second record was loaded from the files, not the oldest with its
    // 400.
    EXPECT_EQ(LoadedSamples(), 200);
    // Supplies the file for the import below, and leaves the record saved, so the read that
    // follows asks nothing.
    chooser.answers.push_back(temp.File("second.cfg"));
    ASSERT_TRUE(Trigger(FrameCmd::kSaveRecordAs));

    // A record of 1600 Hz read from the relay; a 1000 Hz record imported into it is refused.
    ASSERT_TRUE(Trigger(FrameCmd::kReadRecord));
    const int channels = document.Recorder().Record()->config.channels.AnalogCount();
    host.Answer({kResultNo});
    chooser.answers.push_back(temp.File("second.cfg"));
    ASSERT_TRUE(Trigger(FrameCmd::kImportRecord));
    EXPECT_EQ(QuestionCodes(), std::vector<int>{kMsgSaveRecord});
    // An import that went through would show in the channels or the samples; both stay as the
    // relay's record had them.
    EXPECT_EQ(document.Recorder().Record()->config.channels.AnalogCount(), channels);
    EXPECT_EQ(LoadedSamples(), 400);

    // No was the answer for this record: opening asks no more. At the user's level nobody asks.
    chooser.answers.clear();
    ASSERT_TRUE(Trigger(FrameCmd::kOpenRecord));
    // Brings in a new unsaved record, to which the earlier No does not apply, so only the user's
    // level keeps the next open from asking.
    ASSERT_TRUE(Trigger(FrameCmd::kReadRecord));
    CAccessState::Current().SetLevel(kAccessUser);
    ASSERT_TRUE(Trigger(FrameCmd::kOpenRecord));
    EXPECT_EQ(QuestionCodes(), std::vector<int>{kMsgSaveRecord});
    CAccessState::Current().SetLevel(kAccessConfigurator);
}

TEST_F(RecordCommandsMenuThreads, OverlaySwitchesFollowTheirChecksAndTheProfile)
{
    // Neither 0 nor 1, to show that such a value reads as on.
    profile->WriteInt("Recorder", "EnableAVG", 5);
    StartRecorderRelay();
    // The last field is the check before the first toggle. The profile is given only EnableAVG, so
    // the other three show their defaults: RMS off, the rest on.
    struct Case {
        uint32_t id;
        const char* value;
        bool fresh;
    } const cases[] = {
        {FrameCmd::kShowAvg, "EnableAVG", true},
        {FrameCmd::kShowRms, "EnableRMS", false},
        {FrameCmd::kShowMinMax, "EnableMinMax", true},
        {FrameCmd::kShowVectors, "EnableVectors", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        window->UpdateCommands();
        EXPECT_EQ(window->Action(c.id)->isChecked(), c.fresh);
        ASSERT_TRUE(Trigger(c.id));
        window->UpdateCommands();
        EXPECT_EQ(window->Action(c.id)->isChecked(), !c.fresh);
    }
    // Destroying the window writes the switches to the profile. Each was toggled once, so those
    // that began on are stored as 0 and RMS as 1; the default of -1 would reveal a value never
    // written.
    frame.DestroyWindow();
    for (const Case& c : cases)
        EXPECT_EQ(profile->GetInt("Recorder", c.value, -1), c.fresh ? 0 : 1) << c.value;
    // Toggled back, a value written as 1 reads as on again.
    for (const Case& c : cases)
        ASSERT_TRUE(Trigger(c.id));
    frame.DestroyWindow();
    // Loads the switches from the profile again, so the checks below test what was stored.
    // EnableAVG is now 1, as the 5 is not restored by toggling twice.
    frame.LoadRecorderOptions();
    EXPECT_EQ(profile->GetInt("Recorder", "EnableAVG", -1), 1);
    EXPECT_TRUE(frame.RecorderOptions().showAverage);
    EXPECT_FALSE(frame.RecorderOptions().showRms);
}

} // namespace
