// Reading records from the relay simulator over TCP, a pseudo-terminal and SPA-bus.

#include "RecordRelayTestSupport.h"

#include "model/Device.h"
#include "platform/Semaphore.h"
#include "shell/FrameServices.h"

#include <thread>

namespace {

// Reads records from a simulated relay and compares them with the ones it stores, then checks the
// names taken from the active device and the ways a read can end early. The tests of this fixture
// run once for each kind of line, with Start opening the port that Read then uses. The later
// fixtures pick one line each. Where the port lock matters, the test takes it before Read and
// checks afterwards that it is still held.
class RecordReadThreads : public RecordRelayTest, public ::testing::WithParamInterface<RelayLine> {};

TEST_P(RecordReadThreads, EachRecordArrivesSampleBySample)
{
    Start(GetParam());
    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE("position " + std::to_string(position));
        ASSERT_TRUE(Read(position)) << ::testing::PrintToString(Log());
        ASSERT_NE(recorder.Record(), nullptr);
        EXPECT_TRUE(recorder.IsLoaded());
        EXPECT_FALSE(recorder.IsSaved());
        ExpectSameRecord(*recorder.Record(), Stored(position));
        // The reply ends at its prompt (or SPA-bus "[END]"): no read waited out a time-out.
        EXPECT_FALSE(active->HasError());
        EXPECT_FALSE(active->IsTimeoutAborted());
        ExpectLineInStep();
    }
    EXPECT_EQ(host.Messages().size(), 0u);
    EXPECT_EQ(dlg.GetErrorCount(), 0);
}

TEST_P(RecordReadThreads, TheTriggerTimeTakesItsFractionByItsDigits)
{
    Start(GetParam());
    // The digits after the point count as a decimal fraction: .789 is 789000 microseconds, and .5
    // is 500000, not 5.
    struct Case {
        int position;
        int second;
        uint32_t microseconds;
    } const cases[] = {{0, 56, 789000}, {2, 59, 500000}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Read(c.position)) << ::testing::PrintToString(Log());
        const CComtradeTime& t = recorder.Record()->config.triggerTime;
        EXPECT_EQ(t.Seconds() % 60, c.second);
        EXPECT_EQ(t.Microseconds(), c.microseconds);
        // The first sample lies the trigger index of sample intervals before the trigger.
        const CRecordConfig& config = recorder.Record()->config;
        // The microsecond difference may be negative, which the whole seconds make up for: from
        // 55.900000 to 56.100000 is 1000000 - 800000 = 200000.
        const int64_t before = (config.triggerTime.Seconds() - config.startTime.Seconds()) * 1000000
            + config.triggerTime.Microseconds() - config.startTime.Microseconds();
        EXPECT_EQ(before, static_cast<int64_t>(config.sampling.TriggerIndex() * config.sampling.GetInterval(0)));
    }
}

// Test names may not contain a hyphen, so "SPA-bus" is given as "Spa"; the other two names serve
// as they are.
INSTANTIATE_TEST_SUITE_P(Lines, RecordReadThreads, ::testing::Values(RelayLine::Tcp, RelayLine::Pty, RelayLine::Spa),
                         [](const auto& info) { return LineName(info.param) == "SPA-bus" ? std::string("Spa")
                                                                                          : LineName(info.param); });

class RecordHeaderThreads : public RecordRelayTest {};

// The active document's device names the record: its type is the recording device, its custom
// name the station; the device holds the recorder.
class CDocumentFrame : public shell::CNoFrame {
public:
    CDevice* ActiveDevice() override { return device; }
    CDevice* device = nullptr;
};

TEST_F(RecordHeaderThreads, TheActiveDeviceNamesTheRecord)
{
    Start(RelayLine::Tcp);
    CDevice device;
    device.SetDeviceType(u"ZOLT 812");
    device.GetCustomName().SetText(u"Feeder J03");
    CDocumentFrame frame;
    frame.device = &device;
    shell::IFrameServices::SetCurrent(&frame);
    CRecorder& held = CRecorder::ForDevice(device);
    // A second call must hand back the recorder the device already holds, not a new one.
    EXPECT_EQ(&CRecorder::ForDevice(device), &held);
    EXPECT_EQ(device.GetRecorder(), &held);
    const bool read = held.ReadFromDevice(tcp, &dlg, "DrInfo", "DrData", 0);
    // The frame is a local object, so it is withdrawn before the ASSERT below, which would leave
    // the test on failure with the global pointer still set to it.
    shell::IFrameServices::SetCurrent(nullptr);
    ASSERT_TRUE(read) << ::testing::PrintToString(Log());
    EXPECT_TRUE(device.GetRecorder()->IsLoaded());
    const CComtradeHeader& header = held.Record()->config.header;
    EXPECT_EQ(header.deviceId, "ZOLT 812");
    EXPECT_EQ(header.stationName, "Feeder J03");
    EXPECT_EQ(header.FileTypeText(), "ASCII");
}

class RecordStopThreads : public RecordRelayTest {};

// The caller holds the port lock through the read; a read that ends early leaves no record and
// the lock still the caller's, free once released.
TEST_F(RecordStopThreads, StopDuringTheSamplesLeavesNoRecord)
{
    Start(RelayLine::Pty);
    // The reply halts after 3000 bytes, in the middle of the samples, which leaves time for the
    // stop to arrive.
    relay->Faults().OnCommandText("g DrData[0]", {.kind = sim::FaultKind::Gap, .ms = 60000, .at = 3000});
    // Checked before the thread starts, because leaving the test with an unjoined thread would end
    // the program.
    ASSERT_TRUE(port.PortLock().Lock(0));
    std::thread stopper([&] {
        // Thirty log lines show that the read is under way. The loop has no other exit, so the
        // read must log at least that many.
        while (dlg.State()->LogLines(0).size() < 30)
            platform::SleepMs(1);
        dlg.State()->PressStop();
    });
    EXPECT_FALSE(Read(0));
    stopper.join();
    EXPECT_EQ(recorder.Record(), nullptr);
    EXPECT_FALSE(recorder.IsLoaded());
    // A second Lock is refused while the first is held, even for its holder, so the failure here
    // proves that Read did not release it.
    EXPECT_FALSE(port.PortLock().Lock(0));
    EXPECT_TRUE(port.PortLock().Unlock());
    EXPECT_TRUE(port.PortLock().Lock(0));
    port.PortLock().Unlock();
}

TEST_F(RecordStopThreads, ARelayThatStopsSendingEndsTheReadAfterFifteenSeconds)
{
    Start(RelayLine::Tcp);
    // The pause falls between two sample lines: the echo, then twenty lines.
    int at = static_cast<int>(std::string("g DrData[2]\r\n").size());
    const std::vector<std::string> lines = relay->WithDevice([](sim::CSimDevice& d) { return d.recorder.DataLines(2); });
    // Each line counts with its CR LF. The echo takes 13 bytes, so twenty lines of 10 characters
    // would put the pause at 13 + 20 * 12 = 253.
    for (int i = 0; i < 20; ++i)
        at += static_cast<int>(lines[static_cast<size_t>(i)].size() + 2);
    // The two pauses lie on either side of the fifteen-second limit: 16 s ends the read, 12 s does
    // not.
    struct Case {
        const char* what;
        sim::Fault fault;
        bool read;
    } const cases[] = {
        {"silent relay", {.kind = sim::FaultKind::Silence}, false},
        {"stall of 16 s", {.kind = sim::FaultKind::Gap, .ms = 16000, .at = at}, false},
        {"pause of 12 s", {.kind = sim::FaultKind::Gap, .ms = 12000, .at = at}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        relay->Faults().OnCommandText("g DrData[2]", c.fault);
        ASSERT_TRUE(tcp.PortLock().Lock(0));
        EXPECT_EQ(Read(2), c.read) << ::testing::PrintToString(Log());
        EXPECT_EQ(recorder.IsLoaded(), c.read);
        // The failing cases come first, while the recorder is still empty, so a null record does
        // not depend on what a failed read does to an earlier one.
        EXPECT_EQ(recorder.Record() != nullptr, c.read);
        EXPECT_TRUE(tcp.PortLock().Unlock());
        relay->Faults().Clear();
        // A new connection keeps late bytes of an abandoned reply, and the flags it set, out of
        // the next case.
        tcp.Close();
        tcp.ResetErrorFlags();
        ASSERT_TRUE(tcp.Open(u"Network", 0, nullptr));
    }
}

} // namespace
