#pragma once
// The communication worker's request events, in the order in which a wait for several reports
// them (the lowest signalled index is served first). All are auto-reset: a request signalled again
// before the worker took it is served once. Lower layers signal some of them (the page drawing asks
// for groups not yet read, the keypad and the plugins for a silent write, the records for the
// virtual measurement and a triggered recording), so they live below the application.

#include "platform/Event.h"

#include <array>

namespace shell {

enum CommEvent : int {
    EVT_STOP = 0,
    EVT_VIRTUAL_MEAS = 1,
    EVT_WRITE_ALL = 2,
    EVT_WRITE_CHANGED = 3,
    EVT_WRITE_VIEW = 4,
    EVT_REFRESH_GROUP = 5,
    EVT_SYNC_TIME = 6,
    EVT_WRITE_CHANGED_SILENT = 7,
    EVT_RELOGIN = 8,
    EVT_RECORDER_STATUS = 9,
    EVT_TRIG_RECORDING = 10,
    EVT_POLL_VIEW = 11,
    EVT_READ_FLAGGED_GROUPS = 12,
    EVT_REFRESH_AFTER_WRITE = 13,
    kCommEventCount = 14,
};

// The program's fourteen events, made at the first use and living until the program ends.
std::array<platform::CEvent, kCommEventCount>& CommEvents();

// Signals one request.
void SignalCommEvent(CommEvent event);

} // namespace shell
