#pragma once
// What the model benchmarks share: the large fixture relay served by the simulator on a paced line,
// the program's port to it with the communication settings' defaults, and the line's figures read
// from the relay's transcript (bytes each way, commands, the program's turnarounds) printed beside
// the time a run took.

#include "comm/ComPort.h"

#include "Simulator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

struct LineOptions {
    std::vector<uint32_t> rates{9600, 38400, 115200};
    bool tcp = true;
    uint32_t delayMs = 5;
    std::string fixture = std::string(ZOLT_SIM_DEVICES_DIR) + "/station-large.json";
};

struct LineFigures {
    std::size_t sent = 0;     // bytes the program sent
    std::size_t received = 0; // bytes the relay sent
    std::size_t commands = 0;
    // The program's turnarounds: from the last byte of an answer on the line to the first byte
    // of the next command.
    double turnaroundS = 0;
    double longestTurnaroundMs = 0;
    std::size_t turnarounds = 0;
};

// The relay and the program's open port to it; the relay's line paced at a rate or not at all.
class CBenchLine {
public:
    // None, with the reason on stderr, when the fixture does not load or the port does not open.
    static std::unique_ptr<CBenchLine> Open(const LineOptions& options, uint32_t rate, bool paced);
    ~CBenchLine();
    CBenchLine(const CBenchLine&) = delete;
    CBenchLine& operator=(const CBenchLine&) = delete;

    sim::CSimulator& Relay() { return m_relay; }
    CComPort& Port() { return *m_port; }
    // From now on the line is paced at `rate` with the options' reply delay, and the transcript
    // starts anew, so that what was done before (reading the model) is not counted.
    void StartPacing(uint32_t rate, uint32_t delayMs);
    // Closes the port and stops the relay; the figures of what went over the line.
    LineFigures Finish();

private:
    explicit CBenchLine(sim::CSimDevice device);

    sim::CSimulator m_relay;
    std::unique_ptr<CComPort> m_port;
};

// The columns every run prints after its first ones, and their header.
void PrintLineHeader(const char* what, const LineOptions& options);
void PrintLineRow(uint32_t rate, double totalS, const LineFigures& figures, uint32_t delayMs, const std::string& tail);

// Parses the line options from argv[first] on, a bare rate first for a single run; false, with
// `usage` on stderr, on anything else.
bool ParseLineOptions(int argc, char** argv, int first, LineOptions& options, const char* usage);

} // namespace bench
