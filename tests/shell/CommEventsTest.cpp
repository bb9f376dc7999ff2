// The worker's request events: the lowest signalled is taken first, a request signalled twice
// before it is taken is served once, and a wait with nothing signalled times out.

#include "shell/CommEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CommEvents, TheLowestSignalledIsTakenFirstAndEachOnce)
{
    shell::CCommEvents events;
    for (CommEvent event : {EVT_POLL_VIEW, EVT_WRITE_CHANGED, EVT_WRITE_CHANGED_SILENT, EVT_POLL_VIEW, EVT_REFRESH_AFTER_WRITE})
        events.Signal(event);
    std::vector<int> taken;
    for (int event = events.Wait(0); event >= 0; event = events.Wait(0))
        taken.push_back(event);
    EXPECT_EQ(taken, (std::vector<int>{EVT_WRITE_CHANGED, EVT_WRITE_CHANGED_SILENT, EVT_POLL_VIEW, EVT_REFRESH_AFTER_WRITE}));
    EXPECT_EQ(events.Wait(20), -1);

    // The stop comes before anything else; a reset request is not served.
    events.Signal(EVT_RELOGIN);
    events.Signal(EVT_RECORDER_STATUS);
    events.Signal(EVT_STOP);
    events.Reset(EVT_RELOGIN);
    EXPECT_EQ(events.Wait(0), EVT_STOP);
    EXPECT_EQ(events.Wait(0), EVT_RECORDER_STATUS);
    EXPECT_EQ(events.Wait(0), -1);
}

} // namespace
