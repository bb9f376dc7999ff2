#pragma once
// Where the time of a run over the simulator's paced line goes. The relay's transcript places every
// chunk on the line: a received chunk crosses it from when the relay heard it (the paced line then
// holds it for its wire time), a sent chunk has crossed it when it went out. Each moment of the run
// is then one of: a pause of the program (a fixed wait it asked for, told by the pump's observer),
// bytes on the wire, the relay's time (a quiet line before the relay's next bytes: programming,
// erasing, restarting, building an answer), or the program's own time (a quiet line before the
// program's next bytes, and before the first and after the last). Pauses come first: what the wire
// or the relay does during a pause is counted as pause.

#include "Simulator.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

using BenchClock = std::chrono::steady_clock;

struct PauseSpan {
    uint32_t askedMs;
    BenchClock::time_point began, ended;
};

// Records the fixed pauses of the calling thread from now until `TakePauses`.
void StartPauseLog();
std::vector<PauseSpan> TakePauses();

struct LineSplit {
    double totalS = 0;
    double pausesS = 0;
    double wireS = 0;      // outside the pauses, both ways
    double sentWireS = 0;  // of that, the program's bytes
    double relayS = 0;     // outside the pauses
    double programS = 0;   // the rest: the program's turnarounds and work
    struct Asked {
        int count = 0;
        double seconds = 0; // as the run's time line counts them (overlaps merged)
    };
    std::map<uint32_t, Asked> pausesByAskedMs;
    // The program's longest stretches of its own time, outside pauses: where they start (seconds
    // into the run), how long they last, and the first bytes the program sent after them.
    struct Stretch {
        double atS, seconds;
        std::string next;
    };
    std::vector<Stretch> longestProgram;

    // total without the pauses, and without `apartS` of other waits listed with them,
    // / (wire + relay): what the program adds.
    double Ratio(double apartS = 0) const
    {
        return wireS + relayS > 0 ? (totalS - pausesS - apartS) / (wireS + relayS) : 0;
    }
};

// The run from `began` to `ended`; chunks of an unpaced line count at `defaultBitRate`.
LineSplit SplitLine(const std::vector<sim::CTranscript::Chunk>& chunks, const std::vector<PauseSpan>& pauses,
                    BenchClock::time_point began, BenchClock::time_point ended, uint32_t defaultBitRate);

} // namespace bench
