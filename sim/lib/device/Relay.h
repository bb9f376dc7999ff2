#pragma once
// What all sessions of one simulated relay share: its state under one lock, its commands, the
// faults it is told to make and the transcript of its lines.

#include "commands/CommandTable.h"
#include "stages/FaultPlan.h"
#include "device/SimDevice.h"
#include "stages/Transcript.h"

#include <atomic>
#include <mutex>

namespace sim {

class CRelay {
public:
    explicit CRelay(CSimDevice device) : device(std::move(device)) {}

    // The rate the line is paced at now, which the transcript keeps with each chunk; 0 unpaced.
    uint32_t PacedBitRate()
    {
        std::lock_guard lock(mutex);
        return device.pace ? device.line.bitRate : 0;
    }

    std::mutex mutex;     // guards device
    CSimDevice device;
    CCommandTable commands; // filled before serving starts, read-only afterwards
    CFaultPlan faults;
    CFaultPlan spaFaults;            // numbered by the SPA-bus requests the relay takes
    std::atomic<int> spaRequests{0}; // those taken so far, by every session
    CTranscript transcript;
    // The relay's restarts (a reset, a hand-over to its loader, a boot), by every session: a
    // client whose relay restarted comes back to the same relay.
    std::atomic<int> restarts{0};
    // Set by the loader as it boots the firmware: the command line then starts as after a reset,
    // silent for a while and then printing its start-up lines.
    std::atomic<bool> firmwareBooted{false};
};

} // namespace sim
