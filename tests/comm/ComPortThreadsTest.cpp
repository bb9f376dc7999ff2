/*
 * Proves that a blocking wait on the port ends early when a second thread stops it, and that two
 * threads can share the line without mixing their output. Waits() returns the blocking calls as a
 * table, and StoppedAfter() runs one of them on the test thread while a helper thread triggers the
 * stop. One test stops through the port, the other through the progress window, and both undo the
 * stop before the next row uses the same open port. The last test compares what the peer received
 * from two threads writing under the port lock.
 */
#include "PortTestSupport.h"

#include "platform/SingleLock.h"

#include <algorithm>
#include <functional>

namespace {

// Waits with the real clock and the long time-outs of a slow relay; another thread ends them.
class ComPortThreads : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        SetTimeouts(10000, 10000, 30000);
        ASSERT_TRUE(OpenPort());
        dlg.Create();
    }

    // Runs `wait` while another thread calls `stop` after 100 ms; the milliseconds it took.
    uint32_t StoppedAfter(const std::function<bool()>& wait, const std::function<void()>& stop, bool& result)
    {
        // The lambda holds references to this function's locals, so the thread must be joined
        // before returning. Its delay of 100 ms lets the wait start blocking before the stop
        // arrives.
        std::thread stopper([&] {
            platform::SleepMs(100);
            stop();
        });
        const uint32_t start = platform::TickCount();
        result = wait();
        const uint32_t elapsed = platform::TicksSince(start);
        stopper.join();
        return elapsed;
    }

    CProgressLogDlg dlg;
};

struct WaitCase {
    const char* name;
    std::function<bool(CComPort&, CProgressLogDlg*)> wait;  // true when it failed as a stopped wait does
};

std::vector<WaitCase> Waits()
{
    // Static storage lets the lambdas use the buffer without capturing it, and keeps it alive when
    // the table is run after this function has returned.
    static char buffer[64];
    return {
        {"ReadBytes", [](CComPort& p, CProgressLogDlg* d) { return p.ReadBytes(buffer, 10, 10000, d) == 0; }},
        {"ReadLineRaw", [](CComPort& p, CProgressLogDlg* d) { return p.ReadLineRaw(buffer, sizeof buffer, d) == 0; }},
        {"WaitForData", [](CComPort& p, CProgressLogDlg* d) { return !p.WaitForData(10000, d); }},
        {"WaitForQuiet", [](CComPort& p, CProgressLogDlg* d) { return !p.WaitForQuiet(10, 5, d); }},
        {"ModemCommand", [](CComPort& p, CProgressLogDlg* d) {
             std::string answer;
             return p.ModemCommand("AT", answer, 254, d) == 0;
         }},
    };
}

} // namespace

TEST_F(ComPortThreads, AbortFromAnotherThreadEndsEveryWaitAtOnce)
{
    std::vector<WaitCase> waits = Waits();
    waits.push_back({"ReadUntilQuiet", [](CComPort& p, CProgressLogDlg*) {
                         char buffer[64];
                         return !p.ReadUntilQuiet(buffer, sizeof buffer, 10000, 10000);
                     }});
    for (const WaitCase& w : waits) {
        SCOPED_TRACE(w.name);
        bool stoppedResult = false;
        const uint32_t elapsed = StoppedAfter([&] { return w.wait(port, nullptr); }, [&] { port.Abort(); }, stoppedResult);
        EXPECT_TRUE(stoppedResult);
        // The waits were given time-outs of about 10000 ms, so an end below 1000 ms, with the 100
        // ms delay included, can only come from the stop.
        EXPECT_LT(elapsed, 1000u);
        EXPECT_TRUE(port.IsCancelled());
        // While aborted, the port reports a silence time-out of 0; ResumeAfterAbort() must bring
        // back the 10000 from SetUp().
        EXPECT_EQ(port.SilenceTimeout(), 0u);
        EXPECT_TRUE(port.IsOpen());
        port.ResumeAfterAbort();
        EXPECT_EQ(port.SilenceTimeout(), 10000u);
        EXPECT_FALSE(port.IsCancelled());
    }
}

TEST_F(ComPortThreads, CancelInTheProgressWindowEndsEveryWaitAtOnce)
{
    for (const WaitCase& w : Waits()) {
        SCOPED_TRACE(w.name);
        bool stoppedResult = false;
        const uint32_t elapsed =
            StoppedAfter([&] { return w.wait(port, &dlg); }, [&] { dlg.State()->PressStop(); }, stoppedResult);
        EXPECT_TRUE(stoppedResult);
        EXPECT_LT(elapsed, 1000u);
        EXPECT_TRUE(port.IsCancelled());
        EXPECT_EQ(port.SilenceTimeout(), 10000u);
        // Window and port are both reset, so that the next row's result comes from its own stop
        // and not from this one.
        dlg.ClearCancel();
        port.ResetErrorFlags();
    }
}

TEST_F(ComPortThreads, TheWorkerAndTheWindowTakeTheLineInTurn)
{
    // Each side sends its lines under the port lock; the relay sees whole, unmixed series.
    ScriptedPeer relay(pty);
    relay.Run({});
    auto series = [&](char who) {
        // Held over all 20 lines, not taken per line: that is what keeps the two series apart.
        platform::CSingleLock lock(&port.PortLock());
        ASSERT_TRUE(lock.Lock(5000));
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(port.WriteCommand(std::string(1, who) + std::to_string(i)));
    };
    std::thread worker([&] { series('w'); });
    series('u');
    worker.join();
    std::string got;
    const uint32_t start = platform::TickCount();
    for (;;) {
        got = relay.Received();
        if (std::count(got.begin(), got.end(), '\n') >= 40 || platform::TicksElapsed(start, 2000))
            break;
        platform::SleepMs(5);
    }
    std::string expectU, expectW;
    for (int i = 0; i < 20; ++i) {
        expectU += "u" + std::to_string(i) + "\r\n";
        expectW += "w" + std::to_string(i) + "\r\n";
    }
    // Either thread may get the lock first, so both orders are right.
    EXPECT_TRUE(got == expectU + expectW || got == expectW + expectU) << got;
}
