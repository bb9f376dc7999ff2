// Detect External IO against the relay simulator: a relay whose search advances with every poll
// of its progress, the devices listed as they appear, Stop, and a relay that cannot search.

#include "../model/GroupTestSupport.h"

#include "app/service/ExternalIoDetection.h"
#include "shell/ComThreadMailbox.h"

#include <algorithm>

namespace {

// The four ExtIODev arrays run in parallel: element i of each describes device i + 1, so device 3
// is address 7, 9600, None, Spa. ExtIODetectionRun starts at 1, so the relay looks as if a search
// were already under way, which the detection has to end first.
constexpr const char* kRelay = R"({
  "identity": ["ZOLT 815 Feeder protection relay"],
  "prompt": "plain",
  "items": [
    {"name": "ExtIODetectionRun", "access": "R W", "range": "RANGE 0 1", "values": ["1"]},
    {"name": "ExtIODetectionProgress", "access": "R", "range": "RANGE 0 6265", "values": ["0"]},
    {"name": "ExtIODetectionDevs", "access": "R", "range": "RANGE 0 8", "values": ["0"]},
    {"name": "ExtIODevAddr", "access": "R", "range": "RANGE 0 247", "values": ["1", "2", "7"]},
    {"name": "ExtIODevSpeed", "access": "R", "range": "RANGE 0 115200", "values": ["9600", "19200", "9600"]},
    {"name": "ExtIODevParity", "access": "R", "range": "ENUM None Even Odd", "values": ["None", "Even", "None"]},
    {"name": "ExtIODevProt", "access": "R", "range": "ENUM ModbusRTU Spa", "values": ["ModbusRTU", "ModbusRTU", "Spa"]}
  ]
})";

// One state of the relay's search, held as text because the items' values are text: the progress,
// the number of devices found so far and whether the search still runs.
struct Poll {
    const char* progress;
    const char* devices;
    const char* running;
};

class ExternalIoDetectionThreads : public GroupTest {
protected:
    void TearDown() override
    {
        // The mailbox is shared by the whole process, and the failing search below leaves a
        // disconnect request in it. Without the reset the next test would start with that request
        // set.
        shell::Mailbox().Reset();
        GroupTest::TearDown();
    }
    // Each poll of the progress moves the relay's search to the next row; `stopAt` presses Stop
    // in the window at that poll (1-based).
    void StartSearchingRelay(std::vector<Poll> polls, int stopAt = 0)
    {
        // The handler is copied out of the table before "g" is replaced, so the wrapper can still
        // hand every read to it.
        StartRelay(kRelay, [this, polls, stopAt](sim::CCommandTable& table) {
            const sim::CommandHandler get = *table.Find("g");
            table.Add("g", [this, get, polls, stopAt](sim::CCommandContext& c) {
                if (c.Arguments() == "ExtIODetectionProgress" && m_polls < polls.size()) {
                    // The row goes into the items before the wrapped handler answers, so the reply
                    // to this very poll already carries it. Once the rows are used up, the last
                    // one stays in force.
                    const Poll& p = polls[m_polls++];
                    c.Device().FindItem("ExtIODetectionProgress")->values = {p.progress};
                    c.Device().FindItem("ExtIODetectionDevs")->values = {p.devices};
                    c.Device().FindItem("ExtIODetectionRun")->values = {p.running};
                    // The counter has already moved on, so the first poll compares as 1, and the
                    // default stopAt of 0 matches no poll.
                    if (static_cast<int>(m_polls) == stopAt)
                        dlg.State()->PressStop();
                }
                get(c);
            });
        });
        // What was exchanged while the relay started is dropped, so the first command a test looks
        // at is the detection's own.
        relay->Transcript().Clear();
    }
    std::vector<std::string> DetectionLog() const
    {
        std::vector<std::string> lines = Log();
        std::erase_if(lines, [](const std::string& l) { return !l.starts_with("DETECTION") && !l.starts_with("Device no"); });
        return lines;
    }

    std::size_t m_polls = 0;
};

const char* const kStarted = "DETECTION OF EXTERNAL IO DEVICES STARTED";
const char* const kStopped = "DETECTION OF EXTERNAL IO DEVICES STOPPED";

} // namespace

TEST(ExternalIoDetection, ProgressBars)
{
    // The first number is the whole percent of 6265, cut off, and the second the tenths digit. For
    // 3132 that is 49.99 percent, giving 49 and 9; 7 gives 0.11 percent and so 0 and 1, while 6
    // stays below a tenth.
    const std::pair<int, std::pair<int, int>> cases[] = {
        {0, {0, 0}}, {6265, {100, 0}}, {3132, {49, 9}}, {7, {0, 1}}, {6, {0, 0}}};
    for (const auto& [reply, bars] : cases)
        EXPECT_EQ(CExternalIoDetection::ProgressBars(reply), bars) << reply;
    EXPECT_TRUE(CExternalIoDetection::IsEnabled(true, 1003));
    EXPECT_FALSE(CExternalIoDetection::IsEnabled(true, 1004));
    EXPECT_FALSE(CExternalIoDetection::IsEnabled(false, 1003));
}

TEST_F(ExternalIoDetectionThreads, DevicesListedAsTheyAppear)
{
    // The first poll reports two devices with the search running, the second a third device and
    // the end, so the list has to grow between polls.
    StartSearchingRelay({{"1000", "2", "1"}, {"6265", "3", "0"}});
    CExternalIoDetection detection(port, dlg, 0);
    EXPECT_EQ(detection.Run(), CExternalIoDetection::Outcome::Finished);
    // A search still running from before is ended first.
    const std::vector<std::string> commands = Commands();
    // The range of three taken next would run past the end of a shorter list.
    ASSERT_GE(commands.size(), 3U);
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 3),
              (std::vector<std::string>{"g ExtIODetectionRun", "s ExtIODetectionRun=0", "s ExtIODetectionRun=1"}));
    EXPECT_EQ(DetectionLog(), (std::vector<std::string>{
                                  kStarted,
                                  "Device no 1: protocol:ModbusRTU address:1 bps:9600 parity:None",
                                  "Device no 2: protocol:ModbusRTU address:2 bps:19200 parity:Even",
                                  "Device no 3: protocol:Spa address:7 bps:9600 parity:None",
                                  kStopped,
                              }));
    // Each device asked for once.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "g ExtIODevProt[2]"), 1);
    EXPECT_FALSE(shell::Mailbox().DisconnectRequest.load());
    EXPECT_EQ(dlg.State()->WindowState().upper.pos, 0);
}

TEST_F(ExternalIoDetectionThreads, StopEndsTheSearchOnTheDevice)
{
    // Stop falls in the second poll, whose row already reports a device. Its count is not fetched
    // any more, so the log names no device; the third row would keep the search going if Stop were
    // ignored.
    StartSearchingRelay({{"100", "0", "1"}, {"200", "1", "1"}, {"300", "1", "1"}}, 2);
    CExternalIoDetection detection(port, dlg, 0);
    EXPECT_EQ(detection.Run(), CExternalIoDetection::Outcome::Stopped);
    const std::vector<std::string> commands = Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "s ExtIODetectionRun=0");
    // Nothing more was asked once Stop was pressed.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "g ExtIODetectionDevs"), 1);
    EXPECT_EQ(DetectionLog(), (std::vector<std::string>{kStarted, kStopped}));
    // Stop ends only the search; the dialog itself does not count as cancelled.
    EXPECT_FALSE(dlg.IsCancelled());
}

TEST_F(ExternalIoDetectionThreads, ARelayThatCannotSearchAsksForADisconnection)
{
    // This relay has the run item but no progress or device items, and it answers with the
    // ordinary "g" handler. The search is logged as started but not as stopped.
    StartRelay(R"({"identity": ["ZOLT 815"], "prompt": "plain",
                   "items": [{"name": "ExtIODetectionRun", "access": "R W", "range": "RANGE 0 1", "values": ["0"]}]})");
    CExternalIoDetection detection(port, dlg, 0);
    EXPECT_EQ(detection.Run(), CExternalIoDetection::Outcome::Failed);
    EXPECT_TRUE(shell::Mailbox().DisconnectRequest.load());
    EXPECT_EQ(DetectionLog(), std::vector<std::string>{kStarted});
}
