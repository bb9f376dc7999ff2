// The records road through the main window against the simulated feeder relay's recorder and
// signal player, with the real worker: a recording triggered from the menu and read, the oldest
// record read and looked at in the record row (a cursor dragged, a rubber band and the wheel
// zooming, the overlays switched), saved as COMTRADE, opened again, sent into the player's slot 0
// and played, then every record read, saved in "Records" and cleared by the automatic loop. The
// tests' own outside reader reads every pair saved and must find the relay's samples in it. The
// same road again with seeded faults on the line: each run ends with the relay's records or an
// error the user was shown, and no record is cleared on the relay that is not on disk.

#include "SanitizerSlowdown.h"
#include "MenuWindowFixture.h"
#include "ModalWindowScript.h"
#include "RoadShownErrors.h"

#include "../../records/OutsideReader.h"
#include "../../records/RelayRecordOracle.h"

#include "common/MessageCatalog.h"
#include "records/Recorder.h"
#include "records/VirtualMeas.h"
#include "records/ui/RecorderView.h"
#include "records/ui/SelectRecordDlg.h"
#include "records/ui/VirtualMeasForm.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <iterator>

namespace {

// The record chart's toolbar commands the road uses.
constexpr uint32_t kAddCursorCommand = 32840;
constexpr uint32_t kShowAllCommand = 32843;

// A pair's scaling factors have six significant digits ("%G").
constexpr double kSavedPrecision = 1e-5;

const uint32_t kOverlays[] = {FrameCmd::kShowAvg, FrameCmd::kShowRms, FrameCmd::kShowMinMax, FrameCmd::kShowVectors};

// What the automatic loop's step says when it ended with records left on the relay.
constexpr const char* kLoopStoppedEarly = "stopped early";

// How a run ended: every step done, or the step it stopped at and what the user was shown there.
struct RoadOutcome {
    bool completed = false;
    std::string step;
    std::string shown;
};

// The outside reader's channels against the relay's own record: names, every analog value to a
// step and a half of the pair's scaling and the scaling's own precision, and every status bit. A
// channel rescaled into the file's range (or a reciprocal one linearised) has its samples rounded
// by adding a half and truncating, which takes a negative sample up to a step and a half off.
void ExpectOutsideReadsRelay(const QJsonObject& outside, const sim::SimRecord& stored)
{
    EXPECT_EQ(outside["problems"].toArray().size(), 0) << QJsonDocument(outside["problems"].toArray()).toJson().toStdString();
    const QJsonArray analog = outside["analog"].toArray();
    const QJsonArray digital = outside["digital"].toArray();
    const std::vector<ExpectedDigital> digitals = ExpectedDigitals(stored);
    ASSERT_EQ(analog.size(), static_cast<qsizetype>(stored.analog.size()));
    ASSERT_EQ(digital.size(), static_cast<qsizetype>(digitals.size()));
    for (size_t c = 0; c < stored.analog.size(); ++c) {
        const sim::SimAnalogChannel& s = stored.analog[c];
        const QJsonObject theirs = analog[static_cast<qsizetype>(c)].toObject();
        SCOPED_TRACE(s.name);
        EXPECT_EQ(theirs["id"].toString().toStdString(), s.name);
        const QJsonArray values = theirs["values"].toArray();
        ASSERT_EQ(values.size(), stored.samples);
        const double factor = ExpectedFactor(s);
        const double step = std::fabs(theirs["a"].toDouble());
        for (int k = 0; k < stored.samples; ++k) {
            const int32_t raw = stored.Analog(c, k);
            const double expected = s.kind == 1 ? factor / raw : factor * raw;
            const double allowed = 1.5 * step + std::fabs(expected) * kSavedPrecision + 1e-12;
            ASSERT_LE(std::fabs(values[k].toDouble() - expected), allowed) << "sample " << k;
        }
    }
    for (size_t d = 0; d < digitals.size(); ++d) {
        const ExpectedDigital& e = digitals[d];
        const QJsonObject theirs = digital[static_cast<qsizetype>(d)].toObject();
        SCOPED_TRACE(e.name);
        EXPECT_EQ(theirs["id"].toString().toStdString(), e.name);
        const QJsonArray values = theirs["values"].toArray();
        ASSERT_EQ(values.size(), stored.samples);
        for (int k = 0; k < stored.samples; ++k)
            ASSERT_EQ(values[k].toInt(), static_cast<int>(stored.Status(e.word, k) >> e.bit & 1u)) << "sample " << k;
    }
}

class EndToEndRecordsThreads : public MenuWindowTest {
protected:
    void SetUp() override
    {
        MenuWindowTest::SetUp();
        onPump = [this] { TakeProgressErrors(); };
    }

    std::vector<sim::SimRecord> RelayRecords()
    {
        return relay->WithDevice([](sim::CSimDevice& d) { return d.recorder.records; });
    }
    int RelayRecordCount()
    {
        return relay->WithDevice([](sim::CSimDevice& d) { return static_cast<int>(d.recorder.records.size()); });
    }
    QString RecordsFolder() const { return platform::CProgramFiles::UserDataFolder() + "/Records"; }
    QStringList Saved(const char* pattern) const { return QDir(RecordsFolder()).entryList({pattern}, QDir::Files, QDir::Name); }

    // A progress window that reports errors stays open for the user: what it said is kept and it
    // is closed as the user would; what the user was shown of a failure.
    void TakeProgressErrors() { ::TakeProgressErrors(frame.Progress(), progressErrors); }
    std::string ShownErrors() const { return ::ShownErrors(host, frame.Progress(), progressErrors); }

    // Whether the program shows a record, and then that it is the relay's record at `position`,
    // every channel and sample (to the file's precision when it was opened from a pair).
    bool ShowsRelayRecord(int position, double savedPrecision = 0)
    {
        if (!document.Recorder().IsLoaded())
            return false;
        const std::vector<sim::SimRecord> held = RelayRecords();
        if (position < 0 || static_cast<size_t>(position) >= held.size())
            return false;
        ExpectSameRecord(*document.Recorder().Record(), held[static_cast<size_t>(position)], savedPrecision);
        return !::testing::Test::HasFailure();
    }

    // The window shown and the relay connected by the Connect command; false when the connect or
    // the record list did not come.
    bool ConnectWindow()
    {
        window = std::make_unique<CMainFrameWindow>(frame, nullptr, nullptr);
        window->resize(1200, 800);
        frame.SetFileChooser(&chooser);
        shell::IFrameServices::SetCurrent(&frame);
        window->show();
        ExpectAccessLevelDialog();
        if (!Trigger(FrameCmd::kConnect) || !frame.IsConnected())
            return false;
        dialogs.ClearScripts();
        return WaitFor(stepMs, [this] { return document.Device().GetRecordCount() == 3 || !frame.IsConnected(); }) &&
               frame.IsConnected();
    }

    // A read through the menu, the newest record chosen in the list when `newest`; true when the
    // record shown is the relay's and no error was shown.
    bool ReadThroughMenu(bool newest, int position)
    {
        if (newest) {
            WhenShown<CSelectRecordDlg>([](CSelectRecordDlg& d) {
                d.List()->setCurrentRow(d.List()->count() - 1);
                d.Button(CSelectRecordDlg::kOkId)->click();
            });
        }
        if (!Trigger(newest ? FrameCmd::kReadAnyRecord : FrameCmd::kReadRecord))
            return false;
        WaitFor(200, nullptr);
        return ShownErrors().empty() && ShowsRelayRecord(position);
    }

    // Save As through the scripted file chooser; true when the pair is on disk and the outside
    // reader finds the relay's record `stored` in it.
    bool SaveAs(const QString& name, const sim::SimRecord& stored)
    {
        chooser.answers.push_back(temp.File(name + ".cfg"));
        if (!Trigger(FrameCmd::kSaveRecordAs) || !document.Recorder().IsSaved())
            return false;
        ExpectPairHolds(temp.File(name + ".cfg"), temp.File(name + ".dat"), stored);
        return !::testing::Test::HasFailure();
    }
    void ExpectPairHolds(const QString& cfg, const QString& dat, const sim::SimRecord& stored)
    {
        SCOPED_TRACE(cfg.toStdString());
        bool skipped = false;
        const QJsonObject outside = ReadWithOutsideReader(cfg, dat, skipped);
        if (skipped)
            return;
        ASSERT_FALSE(outside.isEmpty());
        ExpectOutsideReadsRelay(outside, stored);
    }

    // The record row as the user works it: a cursor added and dragged with the mouse, a rubber
    // band and the wheel zooming, Show all, and each overlay switched by its command.
    std::string ViewTheRecord()
    {
        if (frame.ViewMode() != CMainFrame::kViewRecord)
            return "no record row";
        CRecorderView& chart = *window->RecorderView();
        WaitFor(100, nullptr);
        if (!chart.isVisible() || !chart.IsAttached() || chart.UpperStack().GetPanelCount() != 8)
            return "the chart shows no record";
        chart.grab();
        const double whole = chart.TimeAxis().GetSpan();

        if (!Trigger(kAddCursorCommand) || chart.Cursors()[0] == nullptr)
            return "no cursor";
        chart.grab();
        const CRecordViewLayout& layout = chart.Layout();
        const int y = (layout.Inner().top + layout.SplitY()) / 2;
        const int from = chart.TimeAxis().TimeToPixel(chart.Cursors()[0]->GetTime());
        QTest::mousePress(&chart, Qt::LeftButton, {}, {from, y});
        QTest::mouseMove(&chart, {from + 60, y});
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, {from + 60, y});
        if (std::fabs(chart.Cursors()[0]->GetTime() - chart.TimeAxis().PixelToTime(from + 60)) >
            chart.TimeAxis().GetMsPerPixel())
            return "the cursor did not follow the mouse";

        // The band inside the first panel and well left of the cursor, which the press would take.
        const platform::Rect panel = chart.UpperStack().Panel(0)->GetScreenRect();
        if (panel.Height() < 16)
            return "the first panel is too low for a band";
        const QPoint band(layout.Inner().left + 60, panel.top + panel.Height() / 4);
        const QPoint end = band + QPoint(100, panel.Height() / 2);
        QTest::mousePress(&chart, Qt::LeftButton, {}, band);
        QTest::mouseMove(&chart, end);
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, end);
        const double zoomed = chart.TimeAxis().GetSpan();
        if (!(zoomed < whole / 2))
            return "the rubber band did not zoom";
        if (!Trigger(kShowAllCommand) || chart.TimeAxis().GetSpan() != whole)
            return "Show all did not show the whole record";
        chart.grab();

        const QPoint at(layout.Inner().left + 300, y);
        // Moved without a button, sent to the chart itself: an offscreen window may pass over a
        // synthesised move that no press went before.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), chart.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
        const double under = chart.TimeAxis().PixelToTime(at.x());
        QWheelEvent wheel(QPointF(at), chart.mapToGlobal(QPointF(at)), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&chart, &wheel);
        if (!(chart.TimeAxis().GetSpan() < whole) ||
            std::fabs(chart.TimeAxis().PixelToTime(at.x()) - under) > 2 * chart.TimeAxis().GetMsPerPixel())
            return "the wheel did not zoom about the mouse: a span of " + std::to_string(chart.TimeAxis().GetSpan()) +
                   " ms of " + std::to_string(whole) + ", " + std::to_string(under) + " ms under the mouse moved to " +
                   std::to_string(chart.TimeAxis().PixelToTime(at.x()));

        for (const uint32_t id : kOverlays) {
            window->UpdateCommands();
            const bool was = window->Action(id)->isChecked();
            if (!Trigger(id))
                return "overlay " + std::to_string(id) + " disabled";
            window->UpdateCommands();
            if (window->Action(id)->isChecked() == was)
                return "overlay " + std::to_string(id) + " not switched";
        }
        return {};
    }

    template <typename Control>
    Control* FormControl(int id)
    {
        for (Control* c : window->VirtualMeasForm()->findChildren<Control*>()) {
            if (c->property("controlId").toInt() == id)
                return c;
        }
        return nullptr;
    }
    bool PlayerGot(const std::string& entry)
    {
        return relay->WithDevice([&](sim::CSimDevice& d) {
            return std::find(d.player.log.begin(), d.player.log.end(), entry) != d.player.log.end();
        });
    }
    // The words of slot 0 the relay's player holds for `channel`.
    std::vector<uint16_t> SlotWords(size_t channel, int count)
    {
        return relay->WithDevice([&](sim::CSimDevice& d) {
            const sim::SimPlayerChannel& c = d.player.channels.at(channel);
            std::vector<uint16_t> words;
            for (int k = 0; k < count; ++k) {
                const uint32_t at = d.player.BufferAddress(c, 0) + 2 * static_cast<uint32_t>(k);
                words.push_back(static_cast<uint16_t>(d.memory.Read(c.prefix, at) << 8 | d.memory.Read(c.prefix, at + 1)));
            }
            return words;
        });
    }

    // The virtual measurement switched on by its check box, the record sent by its command, and
    // the view playing slot 0 by its Go! button; what went otherwise, empty when all went well.
    std::string SendToPlayer(const sim::SimRecord& stored)
    {
        QCheckBox* enable = FormControl<QCheckBox>(CVirtualMeasForm::kEnableId);
        if (enable == nullptr || !WaitFor(stepMs, [enable] { return enable->isEnabled(); }))
            return "no virtual measurement";
        enable->click();
        if (!WaitFor(stepMs, [this] { return PlayerGot("AllocateADCPlayerBuffers[0]=32") || !ShownErrors().empty(); }) ||
            !ShownErrors().empty())
            return "the player's channels not read";
        if (!WaitFor(stepMs, [this] { return Enabled(FrameCmd::kSendRecordToDevice) || !frame.IsConnected(); }))
            return "Send record data to device stays disabled";
        relay->WithDevice([](sim::CSimDevice& d) { d.player.log.clear(); });
        if (!Trigger(FrameCmd::kSendRecordToDevice))
            return "Send record data to device disabled";
        WaitFor(200, nullptr);
        if (!ShownErrors().empty())
            return "the send failed";
        if (!PlayerGot("AllocateADCPlayerBuffers[0]=" + std::to_string(stored.samples))) {
            // A line lost under the command: the user is told once the worker finds it so.
            WaitFor(stepMs, [this] { return !ShownErrors().empty(); });
            return "slot 0 not allocated for the record";
        }
        // Each input's buffer holds the record's raw samples, since the player's scaling is the
        // record's: fine words (the lowest bit, the coding bit, clear), inverted as the player's
        // inputs are, each the sample but for that bit and the truncation of the rescaling.
        for (size_t c = 0; c < stored.analog.size(); ++c) {
            const std::vector<uint16_t> words = SlotWords(c, stored.samples);
            for (int k = 0; k < stored.samples; ++k) {
                const int word = static_cast<int16_t>(words[static_cast<size_t>(k)]);
                if ((word & 1) != 0 || std::abs(word + stored.Analog(c, k)) > 2)
                    return stored.analog[c].name + " sample " + std::to_string(k) + " is " + std::to_string(word) +
                           " in the slot";
            }
        }
        const CVirtualMeas::Snapshot playback = frame.VirtualMeasView().Take();
        if (playback.slot != 0 || !playback.sourceText.has_value())
            return "the view does not play the record";
        if (!WaitFor(stepMs, [this] { return PlayerGot("ClearADCPlayerSequence=1") || !ShownErrors().empty(); }))
            return "no sequence for the slot";
        QPushButton* go = FormControl<QPushButton>(CVirtualMeasForm::kGoId);
        if (go == nullptr || !WaitFor(stepMs, [go] { return go->isEnabled(); }))
            return "Go! disabled";
        go->click();
        if (!WaitFor(stepMs, [this] { return PlayerGot("StartADCPlayer[0]=50") || !ShownErrors().empty(); }))
            return "the player did not start";
        // Switched off again, the worker leaves the player alone during the loop.
        enable->click();
        WaitFor(300, nullptr);
        return {};
    }

    // The automatic loop from the record toolbar's command, run by the window's timers until the
    // frame gives up reading automatically; every record cleared on the relay meanwhile must have
    // its pair on disk at that moment.
    std::string ReadSaveClearAll(const std::vector<sim::SimRecord>& before)
    {
        const size_t held = before.size();
        onPump = [this, held] {
            TakeProgressErrors();
            const size_t saved = static_cast<size_t>(Saved("*.dat").size());
            const size_t onRelay = static_cast<size_t>(RelayRecordCount());
            clearedUnsaved = clearedUnsaved || onRelay + saved < held;
        };
        if (!Trigger(FrameCmd::kReadSaveClearAll))
            return "Read, save and clear all disabled";
        const bool ended = WaitFor(stepMs * 2, [] { return !shell::Mailbox().AutoReadRecords.load(); });
        WaitFor(300, nullptr);
        onPump = [this] { TakeProgressErrors(); };
        if (!ended)
            return "the loop did not end";
        if (!ShownErrors().empty())
            return "an error shown";
        // The loop asks nothing and tells nothing: a read or a clear that fails on a damaged answer
        // ends it with the rest of the records left on the relay, which is sound when every record
        // cleared is on disk (checked at the run's end).
        if (RelayRecordCount() != 0)
            return kLoopStoppedEarly;
        return {};
    }

    // Every pair in "Records" holds the relay's record of its place, oldest first; and each record
    // gone from the relay is among them.
    void ExpectRecordsFolderHoldsTheRelays(const std::vector<sim::SimRecord>& before)
    {
        const QStringList configs = Saved("*.cfg");
        const size_t cleared = before.size() - static_cast<size_t>(RelayRecordCount());
        EXPECT_FALSE(clearedUnsaved) << "a record was cleared on the relay before its pair was on disk";
        ASSERT_GE(static_cast<size_t>(configs.size()), cleared);
        // The loop clears the oldest record only once it is on disk: the first pairs saved are the
        // records cleared, in their order.
        for (size_t i = 0; i < static_cast<size_t>(configs.size()) && i < before.size(); ++i) {
            const QString cfg = RecordsFolder() + "/" + configs[static_cast<qsizetype>(i)];
            QString dat = cfg;
            dat.replace(dat.size() - 3, 3, "dat");
            ExpectPairHolds(cfg, dat, before[i]);
        }
    }

    // One run of the road; the first step that fails ends it.
    RoadOutcome RunRoad()
    {
        RoadOutcome outcome;
        const auto stop = [&](const std::string& step) {
            outcome.step = step;
            outcome.shown = ShownErrors();
            return outcome;
        };
        if (!ConnectWindow())
            return stop("connect");

        if (!Trigger(FrameCmd::kTrigRecording))
            return stop("trigger disabled");
        if (!WaitFor(stepMs, [this] { return RelayRecordCount() == 4 || !ShownErrors().empty(); }) ||
            RelayRecordCount() != 4)
            return stop("trigger");
        if (!ReadThroughMenu(true, 3))
            return stop("read the new record");
        held = RelayRecords();
        if (!SaveAs("triggered", held[3]))
            return stop("save the new record");

        if (!ReadThroughMenu(false, 0))
            return stop("read the oldest record");
        if (std::string why = ViewTheRecord(); !why.empty())
            return stop("view, " + why);
        if (!SaveAs("oldest", held[0]))
            return stop("save as");
        chooser.answers.push_back(temp.File("oldest.cfg"));
        if (!Trigger(FrameCmd::kOpenRecord))
            return stop("open disabled");
        if (!ShowsRelayRecord(0, kSavedPrecision) || !host.Questions().empty())
            return stop("reopen");

        if (std::string why = SendToPlayer(held[0]); !why.empty())
            return stop("send to the player, " + why);
        if (std::string why = ReadSaveClearAll(held); !why.empty())
            return stop("read, save and clear all, " + why);
        outcome.completed = true;
        return outcome;
    }

    // The run's end as the user sees it and as the relay and the disk hold it.
    void ExpectSoundEnd(const RoadOutcome& outcome, qint64 elapsedMs)
    {
        EXPECT_LT(elapsedMs, boundMs) << "the run took longer than its bound";
        if (!outcome.completed && !LoopStoppedEarly(outcome)) {
            EXPECT_FALSE(outcome.shown.empty()) << "stopped at " << outcome.step << " without telling the user";
        }
        if (!held.empty())
            ExpectRecordsFolderHoldsTheRelays(held);
    }

    static bool LoopStoppedEarly(const RoadOutcome& outcome) { return outcome.step.ends_with(kLoopStoppedEarly); }

    void ExpectAccessLevelDialog()
    {
        dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
            dlg.UserClick(CAccessLevelDlg::kIdConfigurator);
            dlg.UserType(CAccessLevelDlg::kIdPassword, u"2222");
            dlg.UserClick(CAccessLevelDlg::kIdApply);
        });
    }

    uint32_t stepMs = 15000 * kSlowdown;
    uint32_t boundMs = 60000 * kSlowdown;
    std::vector<std::string> progressErrors;
    bool clearedUnsaved = false;
    // The relay's records once the recording was triggered, oldest first.
    std::vector<sim::SimRecord> held;
};

TEST_F(EndToEndRecordsThreads, TriggerReadViewSaveReopenPlayAndReadAll)
{
    StartRelay("feeder-recorder.json");
    UseProgramTimeouts();
    QElapsedTimer clock;
    clock.start();
    const RoadOutcome outcome = RunRoad();
    const qint64 elapsed = clock.elapsed();
    std::printf("[ road     ] records: %s in %lld ms (%d commands)\n",
                outcome.completed ? "completed" : ("stopped at " + outcome.step).c_str(), static_cast<long long>(elapsed),
                static_cast<int>(relay->Transcript().Commands().size()));
    EXPECT_TRUE(outcome.completed) << "stopped at " << outcome.step << ": " << outcome.shown << "\n" << Log();
    EXPECT_EQ(ShownErrors(), "");
    ExpectSoundEnd(outcome, elapsed);
    // Four records, the triggered one's pair beside the newest one's under the same time.
    const QStringList expected{"ZOLT 815_sn815-000077_15-12-2020_12-34-56.cfg", "ZOLT 815_sn815-000077_16-12-2020_08-00-01.cfg",
                               "ZOLT 815_sn815-000077_17-12-2020_23-59-59.cfg", "ZOLT 815_sn815-000077_17-12-2020_23-59-59_2.cfg"};
    EXPECT_EQ(Saved("*.cfg").join(", ").toStdString(), expected.join(", ").toStdString());
}

// The seeded faults of one run each over TCP: a garbled and a dropped byte in 1 % of the answers,
// late answers (1 % inside the response time-out, 0.5 % past it) and one cut connection at the
// seed's place in the road: in the connect, the reads, the player's transfer (most of the road's
// commands), the automatic loop, or past the road's end. The relay ends its answers with the
// checksum prompt, by which the program can tell a damaged answer.
class EndToEndRecordsFaultsThreads : public EndToEndRecordsThreads, public ::testing::WithParamInterface<uint32_t> {
protected:
    void StartFaultyRelay(uint32_t seed)
    {
        StartRelay("feeder-recorder.json", {}, [](sim::CSimDevice& device) { device.prompt = sim::PromptChecksum::Sum; });
        sim::CFaultPlan& faults = relay->Faults();
        faults.ByChance(0.01, seed, {.kind = sim::FaultKind::GarbleByte});
        faults.ByChance(0.01, seed * 7 + 1, {.kind = sim::FaultKind::DropByte});
        faults.ByChance(0.01, seed * 7 + 2, {.kind = sim::FaultKind::DelayFirstByte, .ms = 1500});
        faults.ByChance(0.005, seed * 7 + 3, {.kind = sim::FaultKind::DelayFirstByte, .ms = 4000});
        faults.OnCommand(kCutAt[(seed - 1) % std::size(kCutAt)], {.kind = sim::FaultKind::CutConnection});
    }

    // Where the clean road's commands fall: the connect to about 45, the trigger and the reads to
    // about 57, the player's transfer to about 355 and the automatic loop to about 406.
    static constexpr int kCutAt[] = {20, 52, 200, 365, 395, 2000, 56, 380};
};

TEST_P(EndToEndRecordsFaultsThreads, EndsWithTheRelaysRecordsOrAClearError)
{
    const uint32_t seed = GetParam();
    // The relay's late answers and the program's time-outs pass twice as fast.
    const platform::ScopedClockSpeed fast(2.0);
    StartFaultyRelay(seed);
    QElapsedTimer clock;
    clock.start();
    const RoadOutcome outcome = RunRoad();
    const qint64 elapsed = clock.elapsed();
    ExpectSoundEnd(outcome, elapsed);
    const std::string ending = outcome.completed            ? "correct"
                               : !outcome.shown.empty()      ? "clear error at " + outcome.step
                               : LoopStoppedEarly(outcome) ? "automatic loop stopped early, nothing lost"
                                                             : "stopped without a message at " + outcome.step;
    std::printf("[ faults   ] records seed %u: %s in %lld ms%s%s (%d commands)\n", seed, ending.c_str(),
                static_cast<long long>(elapsed), outcome.completed ? "" : ": ", outcome.shown.c_str(),
                static_cast<int>(relay->Transcript().Commands().size()));
    std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EndToEndRecordsFaultsThreads, ::testing::Range(1u, 9u));

} // namespace
