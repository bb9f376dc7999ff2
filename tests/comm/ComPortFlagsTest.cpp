// The flags that the subsystems built on the port read after an operation ended early: the
// user's Stop, the abort of the whole port, and a device that the liveness check found silent.

#include "PortTestSupport.h"

namespace {

class ComPortFlags : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        SetTimeouts(300, 300, 1000);
        ASSERT_TRUE(OpenPort());
    }

    platform::ScopedClockSpeed fast{10};
};

struct FlagCase {
    const char* name;
    bool stopPressed;  // in the operation's progress window
    bool aborted;      // the port as a whole
    bool userAbort;
    bool generalAbort;
};

} // namespace

TEST_F(ComPortFlags, TheUsersStopAndTheAbortOfThePortAreToldApart)
{
    const FlagCase cases[] = {
        {"Stop in the progress window", true, false, true, false},
        {"port aborted", false, true, false, true},
        {"both", true, true, false, true},  // the abort is looked at first
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        CProgressLogDlg window;
        window.Create();
        if (c.stopPressed)
            window.State()->PressStop();
        if (c.aborted)
            port.Abort();
        char byte = '\0';
        EXPECT_EQ(port.ReadBytes(&byte, 1, 0, &window), 0);
        EXPECT_TRUE(port.IsCancelled());
        EXPECT_EQ(port.IsUserAborted(), c.userAbort);
        EXPECT_EQ(port.IsAborted(), c.generalAbort);
        EXPECT_FALSE(port.IsDeviceLost());
        port.ResumeAfterAbort();
        port.ResetErrorFlags();
        EXPECT_FALSE(port.IsUserAborted());
        EXPECT_FALSE(port.IsAborted());
    }
    // Closing aborts the port as a whole.
    port.Close();
    EXPECT_TRUE(port.IsAborted());
    EXPECT_FALSE(port.IsUserAborted());
}

TEST_F(ComPortFlags, ADeviceIsLostUntilItAnswersAgain)
{
    EXPECT_FALSE(port.CheckAlive(false, nullptr));
    EXPECT_TRUE(port.IsDeviceLost());
    EXPECT_FALSE(port.IsUserAborted());

    ScriptedPeer peer{pty};
    peer.Run({{"\r\n", "\r\n> "}});
    EXPECT_TRUE(port.CheckAlive(false, nullptr));
    EXPECT_FALSE(port.IsDeviceLost());

    EXPECT_FALSE(port.CheckAlive(false, nullptr));
    EXPECT_TRUE(port.IsDeviceLost());
    port.ResetErrorFlags();
    EXPECT_FALSE(port.IsDeviceLost());
}
