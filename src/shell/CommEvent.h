#pragma once
// The requests that the communication worker thread serves, by the index of the event that asks
// for each. When several are signalled at once the lowest index is served first.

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
};

inline constexpr int kCommEventCount = 14;
