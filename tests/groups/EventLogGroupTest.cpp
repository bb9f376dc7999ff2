// The event log group against the relay simulator's event queue: the direct read after the items
// are described, the code rules and repeats, the events log file against its golden file, the
// keep rule, a clear while a read runs, and the worker's poll with its gap and its budget.

#include "groups/EventLogGroup.h"

#include "../model/GroupTestSupport.h"

#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// UTF-8 copies let the lists be compared with plain string literals and printed readably when a
// check fails.
std::vector<std::string> Utf8Lines(const std::vector<std::u16string>& lines)
{
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(Utf16ToUtf8(line));
    return out;
}

// One event per tenth of a second: n = 5000 gives 08:08:20.0. The number also ends the text, so
// two events are equal only for the same n, which lets a test queue a repeat on purpose by using n
// twice.
std::string RelayEvent(int n)
{
    char line[64];
    std::snprintf(line, sizeof line, "2026-03-02 08:%02d:%02d.%d 12 Event %d", n / 600 % 60, n / 10 % 60, n % 10, n);
    return line;
}

// Each test gets its own options and device. A test has to set its options before ReadParamInfos,
// because that call may already fetch events and write the log file.
class EventLogGroupThreads : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        // The pointer refers to a member of this fixture, so TearDown takes it back before the
        // fixture is destroyed.
        shell::IModelOptions::SetCurrent(&options);
        RegisterEventLogGroup();
    }
    void TearDown() override
    {
        shell::IModelOptions::SetCurrent(nullptr);
        GroupTest::TearDown();
    }

    // The group as the device makes it for the menu line, its info read; its items are described
    // (and, by the options, its events fetched) by ReadParamInfos.
    CEventLogGroup& MakeGroup(CComPort& line)
    {
        device.SetDeviceType(u"ZOLT 812");
        device.GetSerialNumber().SetText(u"812-000007");
        // Type 6 is found only because SetUp has registered the group.
        auto made = CGroupTypeRegistry::Instance().MakeForType(6);
        made->SetName("Events");
        // The device takes ownership; the returned reference stays usable for as long as the
        // fixture's device keeps the group.
        auto* group = dynamic_cast<CEventLogGroup*>(device.AddGroup(std::move(made)));
        EXPECT_NE(group, nullptr);
        EXPECT_EQ(group->ReadInfo(&line, &dlg, true), 1);
        return *group;
    }
    void QueueEvents(int first, int count)
    {
        relay->WithDevice([&](sim::CSimDevice& d) {
            for (int n = first; n < first + count; ++n)
                d.events->Add(RelayEvent(n));
        });
    }
    bool HasCommand(const std::string& text) const
    {
        // A local list keeps begin and end on the same container while the relay may still be
        // receiving commands.
        const auto commands = Commands();
        return std::find(commands.begin(), commands.end(), text) != commands.end();
    }
    // Counts the requests for event code descriptions. Those for the items EvCount and EvText also
    // start with "? E", so the prefix "? Ev" is left out.
    int Describes() const
    {
        const auto commands = Commands();
        return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                              [](const std::string& c) { return c.rfind("? E", 0) == 0 && c.rfind("? Ev", 0) != 0; }));
    }

    shell::CModelOptionValues options;
    CDevice device;
};

// The list expected after the first fetch of the fixture file: the relay's line, then the
// description where one was asked for and found. Code 12 adds "Overcurrent trip", while 12E4, 12V3
// and 123E keep the relay's text alone.
const std::vector<std::string> kFixtureEvents = {
    "2026-03-01 10:00:00.5 12 Trip L1 Overcurrent trip",
    "2026-03-01 10:00:01.25 AR-105 Reclose shot 1 AR shot",
    "2026-03-01 10:00:02.125 12E4 Setting changed",
    "2026-03-01 10:00:03.4 12V3 Voltage low",
    "2026-03-01 10:00:03.75 123E Self test",
    "2026-03-01 10:00:04 77 Undescribed event",
};

TEST_F(EventLogGroupThreads, TheDirectReadAfterDescribingFetchesAndDescribesOverTcp)
{
    StartRelayFile("feeder-events.json");
    ASSERT_TRUE(OpenTcp());
    CEventLogGroup& group = MakeGroup(tcp);
    ASSERT_TRUE(group.ReadParamInfos(&tcp, &dlg));
    // The repeated event is dropped; codes with E or V in the third or fourth place are not
    // described; the undescribed code leaves no trailing blank.
    EXPECT_EQ(Utf8Lines(group.GetEventLines()), kFixtureEvents);
    EXPECT_EQ(group.GetEventCount(), 6);
    EXPECT_FALSE(group.IsEmpty());
    const auto commands = Commands();
    // The prefix AR- is not part of the request: the code of AR-105 is asked for as 105.
    for (const char* asked : {"? E12", "? E105", "? E77"})
        EXPECT_NE(std::find(commands.begin(), commands.end(), asked), commands.end()) << asked;
    EXPECT_EQ(Describes(), 3);
    const std::vector<std::string> log = Log();
    // The message gives the number the relay reported, 7, which includes the repeat that the list
    // of 6 leaves out.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("7 new events found") != std::string::npos; }));
    EXPECT_EQ(group.GetDeviceTypeCopy(), u"ZOLT 812");
}

TEST_F(EventLogGroupThreads, WithoutInitialReadingOnlyTheItemsAreDescribed)
{
    options.initReadEvents = false;
    StartRelayFile("feeder-events.json");
    CEventLogGroup& group = MakeGroup(port);
    ASSERT_TRUE(group.ReadParamInfos(&port, &dlg));
    const auto commands = Commands();
    // A fetch starts by reading EvCount, so without that command no fetch was begun.
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "g EvCount"), commands.end());
    EXPECT_TRUE(group.IsEmpty());
}

TEST_F(EventLogGroupThreads, TheEventsLogFileAsItsGoldenFile)
{
    TempFolder folder;
    const QString path = folder.File("events.log");
    {
        // The file is only appended to.
        QFile existing(path);
        // The file object goes out of scope at the end of this block, which closes the file before
        // the group appends to it.
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("kept line\r\n");
    }
    // Both options are set before ReadParamInfos, whose fetch already writes the first lines to
    // the log.
    options.eventsLogEnabled = true;
    options.eventsLogPath = path.toStdU16String();
    StartRelayFile("feeder-events.json");
    CEventLogGroup& group = MakeGroup(port);
    ASSERT_TRUE(group.ReadParamInfos(&port, &dlg));
    // A second read finds the repeat again: still not logged twice.
    relay->WithDevice([](sim::CSimDevice& d) { d.events->Add("2026-03-01 10:00:04 77 Undescribed event"); });
    ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile golden(TestDataPath("groups/events-log.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The whole content is compared, including the line that was there before and the line ends.
    EXPECT_EQ(written.readAll().toStdString(), golden.readAll().toStdString());

    // A missing file is made; a file that cannot be opened leaves the fetch going.
    options.eventsLogPath = folder.File("new.log").toStdU16String();
    QueueEvents(1, 1);
    ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
    EXPECT_TRUE(QFile::exists(folder.File("new.log")));
    options.eventsLogPath = folder.File("no/such/folder.log").toStdU16String();
    QueueEvents(2, 1);
    ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
    // The 6 fixture events plus events 1 and 2: the second is listed although its log file could
    // not be opened.
    EXPECT_EQ(group.GetEventCount(), 8);
}

// The awkward cases that the relay takes part in, one block each.
TEST_F(EventLogGroupThreads, EdgeCases)
{
    // The blocks below share one group and build on each other, so their order matters. The list
    // starts with 6 events and grows to 7, 9, 10, 11 and 12; each block that sets a fault or a
    // count offset removes it again for the next one.
    StartRelayFile("feeder-events.json");
    CEventLogGroup& group = MakeGroup(port);
    ASSERT_TRUE(group.ReadParamInfos(&port, &dlg));

    {
        SCOPED_TRACE("a count of 0: only the count is read, the read time still moves");
        const size_t before = Commands().size();
        const uint32_t last = group.GetLastReadTime();
        // Lets the tick count move on, so that an updated read time must differ from the old one.
        platform::SleepMs(20);
        ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
        const std::vector<std::string> commands = Commands();
        EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<long>(before), commands.end()),
                  std::vector<std::string>{"g EvCount"});
        EXPECT_NE(group.GetLastReadTime(), last);
    }
    {
        SCOPED_TRACE("a count larger than the queue: the short answers are dropped");
        relay->WithDevice([](sim::CSimDevice& d) { d.events->extraCount = 3; });
        QueueEvents(1, 1);
        ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
        // Only the one real event is added to the 6; the fetches beyond the end of the queue leave
        // no empty or partial lines.
        EXPECT_EQ(group.GetEventCount(), 7);
        relay->WithDevice([](sim::CSimDevice& d) { d.events->extraCount = 0; });
    }
    {
        SCOPED_TRACE("one fetch unanswered by a relay that still answers: dropped, the read goes on");
        QueueEvents(10, 3);
        const int fetches = relay->WithDevice([](sim::CSimDevice& d) { return d.events->Fetches(); });
        // The second fetch of the coming read gets no answer, and its event stays in the queue. Of
        // events 10, 11 and 12 the three fetches therefore bring 10, nothing and 11, which makes 7
        // + 2 = 9; event 12 is left for the next read.
        relay->WithDevice([&](sim::CSimDevice& d) { d.events->silentFetches.insert(fetches + 2); });
        QuickTimeouts();
        EXPECT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
        EXPECT_EQ(group.GetEventCount(), 9);
        // The unanswered fetch has left its mark on the port; the flags are reset so that the next
        // read is judged on its own.
        port.ResetErrorFlags();
        ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
        EXPECT_EQ(group.GetEventCount(), 10);
        EXPECT_EQ(Utf16ToUtf8(group.GetEventLines().back()), RelayEvent(12) + " Overcurrent trip");
    }
    {
        SCOPED_TRACE("a description not found the first time: no blank, and the event is not new when it comes again");
        QueueEvents(15, 1);
        // Earlier reads had the description of code 12, yet it is asked for again here, so
        // silencing this one request leaves the event undescribed.
        relay->Faults().OnCommandText("? E12", {.kind = sim::FaultKind::Silence});
        ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
        relay->Faults().Clear();
        port.ResetErrorFlags();
        EXPECT_EQ(Utf16ToUtf8(group.GetEventLines().back()), RelayEvent(15));
        // The same event comes again, now with its description available. The full line would
        // differ from the stored one, so the repeat is recognised by the relay's own text; the
        // stored line is not completed afterwards.
        QueueEvents(15, 1);
        ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
        EXPECT_EQ(group.GetEventCount(), 11);
        EXPECT_EQ(Utf16ToUtf8(group.GetEventLines().back()), RelayEvent(15));
        relay->Faults().Clear();
    }
    {
        SCOPED_TRACE("the relay stops answering in the middle of a fetch: the loop ends, nothing lost");
        QueueEvents(20, 4);
        // The read sends EvCount, EvText for event 20, the request for code 12, then EvText for
        // event 21. The fourth command is the first one left unanswered, so just event 20 is
        // added, complete with its description.
        relay->Faults().OnCommand(relay->Transcript().CommandCount() + 4,
                                  {.kind = sim::FaultKind::Silence}, 100);
        // A read that got its count returns 1 even when the line fails later; compare the next
        // block, where the count itself fails and the result is 0.
        EXPECT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
        EXPECT_TRUE(port.IsNotResponding());
        const auto lines = group.GetEventLines();
        EXPECT_EQ(lines.size(), 12u);
        EXPECT_EQ(Utf16ToUtf8(lines.back()), RelayEvent(20) + " Overcurrent trip");
        relay->Faults().Clear();
        port.ResetErrorFlags();
    }
    {
        SCOPED_TRACE("no answer to the count: 0, the list and the read time unchanged");
        // A chance of 1.0 silences every command, so the read fails at its first one.
        relay->Faults().ByChance(1.0, 1, {.kind = sim::FaultKind::Silence});
        const uint32_t last = group.GetLastReadTime();
        EXPECT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 0);
        EXPECT_EQ(group.GetEventCount(), 12);
        EXPECT_EQ(group.GetLastReadTime(), last);
        relay->Faults().Clear();
        port.ResetErrorFlags();
    }
}

// The limit after a read is the largest of 200, the count the relay reported and the number of
// lines held before. For 190 held and 20 new that is 200, so 10 of the 210 go; for 250 held and 10
// new it is 250; 10 and 20 stay below the limit and all 30 are kept.
TEST_F(EventLogGroupThreads, TheListKeepsTheLargestOf200TheReportedCountAndWhatItHeld)
{
    StartRelayFile("feeder-events.json");
    options.initReadEvents = false;
    CEventLogGroup& group = MakeGroup(port);
    ASSERT_TRUE(group.ReadParamInfos(&port, &dlg));
    // Initial reading is off, so the fixture's own events are still queued and would add to the
    // counts of the first case.
    relay->WithDevice([](sim::CSimDevice& d) { d.events->pending.clear(); });
    // Replaces the list without asking the relay, which makes the cases independent of each other.
    // Numbers from 5000 on cannot match the events queued below, which would otherwise be dropped
    // as repeats.
    const auto hold = [&](int count) {
        std::string text;
        for (int n = 0; n < count; ++n)
            text += (n == 0 ? "" : "\r\n") + RelayEvent(5000 + n);
        group.GetParam(CEventLogGroup::kTextItem)->GetValueList().SetText(Utf8ToUtf16(text));
    };
    struct Case {
        int held, added, kept;
    } const cases[] = {{150, 300, 300}, {250, 10, 250}, {10, 20, 30}, {190, 20, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " held, " + std::to_string(c.added) + " new");
        hold(c.held);
        QueueEvents(0, c.added);
        ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
        const auto lines = group.GetEventLines();
        ASSERT_EQ(static_cast<int>(lines.size()), c.kept);
        // The oldest went; the newest is the last event fetched.
        EXPECT_EQ(Utf16ToUtf8(lines.back()), RelayEvent(c.added - 1) + " Overcurrent trip");
        EXPECT_EQ(group.GetEventCount(), c.kept);
    }
}

TEST_F(EventLogGroupThreads, AClearWhileAReadRunsStopsItAndEmptiesTheList)
{
    StartRelayFile("feeder-events.json");
    options.initReadEvents = false;
    CEventLogGroup& group = MakeGroup(port);
    ASSERT_TRUE(group.ReadParamInfos(&port, &dlg));
    // The slow replies stretch the fetch of the 40 events, so the clear reaches it while it is
    // running.
    relay->WithDevice([](sim::CSimDevice& d) { d.replyDelayMs = 100; });
    QueueEvents(100, 40);
    // The reader thread writes this value, so it is looked at only after the join.
    int result = -1;
    std::thread reader([&] { result = group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode); });
    const uint32_t waitStart = platform::TickCount();
    // The clear has to come after the first event fetch has been sent; waiting for that command
    // makes sure the read is under way, with a limit of 20 seconds so that a failure cannot hang
    // the test.
    while (!HasCommand("g EvText") && !platform::TicksElapsed(waitStart, 20000))
        platform::SleepMs(10);
    EXPECT_TRUE(HasCommand("g EvText"));
    // ClearEvents returns while the read still goes on. It leaves a pending mark for the reader,
    // and the count is already 0 from here on.
    group.ClearEvents();
    EXPECT_TRUE(group.IsClearPending());
    EXPECT_EQ(group.GetEventCount(), 0);
    reader.join();
    // A read stopped by a clear still counts as successful. By the time it returns it has emptied
    // the list and taken back the pending mark.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(group.IsClearPending());
    EXPECT_TRUE(group.IsEmpty());
    EXPECT_TRUE(group.GetEventLines().empty());
    // It stopped at its next event: the queue still holds most of them, and the relay's own
    // queue was never cleared.
    const size_t left = relay->WithDevice([](sim::CSimDevice& d) { return d.events->pending.size(); });
    EXPECT_GT(left, 40u - 5u);

    // A clear with the group free empties the list at once; the relay is not told.
    const size_t commands = Commands().size();
    ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CEventLogGroup::kDirectReadCode), 1);
    EXPECT_FALSE(group.IsEmpty());
    const size_t afterRead = Commands().size();
    group.ClearEvents();
    EXPECT_TRUE(group.IsEmpty());
    EXPECT_EQ(Commands().size(), afterRead);
    // Shows that the read above did send commands, so the unchanged count after the clear means
    // something.
    EXPECT_GT(afterRead, commands);
}

TEST_F(EventLogGroupThreads, ThePollKeepsItsGapAndItsBudget)
{
    StartRelayFile("feeder-events.json");
    options.initReadEvents = false;
    CEventLogGroup& group = MakeGroup(port);
    ASSERT_TRUE(group.ReadParamInfos(&port, &dlg));
    // Each fetch takes about 400 clock ms: a poll of 2500 ms fetches some 7 of 30.
    relay->WithDevice([](sim::CSimDevice& d) { d.replyDelayMs = 200; });
    QueueEvents(0, 30);
    const uint32_t start = platform::TickCount();
    // The poll mask selects the worker's kind of read, with its time budget and gap; the direct
    // read code used elsewhere is not held back by either.
    ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CParamGroup::kPollMask), 1);
    const uint32_t took = platform::TicksSince(start);
    const int first = group.GetEventCount();
    // The limits are wide because the number fetched depends on the clock: more than one event
    // shows that the poll went on, fewer than 20 that it stopped before the queue was empty.
    EXPECT_GT(first, 1);
    EXPECT_LT(first, 20);
    EXPECT_LT(took, CEventLogGroup::kPollBudgetMs + 2000);
    // Within 5000 ms of its end a poll sends nothing.
    const size_t before = Commands().size();
    // A poll inside the gap returns 1 without sending anything, unlike one that finds the group or
    // the port busy, which returns 0.
    EXPECT_EQ(group.ReadEvents(&port, nullptr, false, CParamGroup::kPollMask), 1);
    EXPECT_EQ(Commands().size(), before);
    // The sleep begins after the first poll has ended, so the gap is over by the time of the next
    // poll, which carries on with the events left in the queue.
    platform::SleepMs(CEventLogGroup::kPollGapMs);
    ASSERT_EQ(group.ReadEvents(&port, nullptr, false, CParamGroup::kPollMask), 1);
    EXPECT_GT(group.GetEventCount(), first);
}

TEST_F(EventLogGroupThreads, APollSkipsWhenTheGroupOrThePortIsBusyAndEndsOnAStop)
{
    StartRelayFile("feeder-events.json");
    CEventLogGroup& group = MakeGroup(port);
    {
        // The lock is held by the same thread that calls the poll, and the group must still count
        // as busy. It is released at the end of the block, so the polls below get as far as the
        // port.
        platform::CSingleLock held(&group.GetLock(), true);
        EXPECT_EQ(group.ReadEvents(&port, nullptr, false, CParamGroup::kPollMask), 0);
    }
    const size_t before = Commands().size();
    platform::CSingleLock portHeld(&port.PortLock(), true);
    // The port stays busy: the poll gives up after its wait.
    uint32_t start = platform::TickCount();
    // Giving up returns 0 and does not start the gap; otherwise the next poll would return 1 at
    // once instead of waiting for the port.
    EXPECT_EQ(group.ReadEvents(&port, nullptr, false, CParamGroup::kPollMask), 0);
    EXPECT_GE(platform::TicksSince(start), CEventLogGroup::kPollPortWaitMs);
    // A disconnect while it waits ends the wait at once.
    std::thread stopper([&] {
        // The delay lets the poll on the main thread begin its wait before the port is aborted.
        platform::SleepMs(200);
        port.Abort();
    });
    start = platform::TickCount();
    EXPECT_EQ(group.ReadEvents(&port, nullptr, false, CParamGroup::kPollMask), 0);
    EXPECT_LT(platform::TicksSince(start), 1000u);
    stopper.join();
    // None of the three polls has sent a command.
    EXPECT_EQ(Commands().size(), before);
    // Takes back the abort, so that the port is usable again when the fixture is torn down.
    port.ResumeAfterAbort();
}

} // namespace
