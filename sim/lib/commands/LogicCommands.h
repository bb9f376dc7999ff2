#pragma once
// The relay's programmable logic as its function status item shows it: "g <status item>" gives
// one line "[b][g] C=n T=n D=nms O=n" per gate of the program the relay holds now, block by
// block (both numbers from 0). The program is read from the program item the way the relay runs
// it: 0xFF01 starts a block (a flag word follows), 0xFF0A to 0xFF13 are gates followed by three
// values (four for 0xFF0D), 0xFF02 or the item's end stops. The counter, state, delay and output
// of each gate are what the test has set, 0 otherwise.

#include "commands/CommandTable.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class CSimDevice;

struct LogicGateLive {
    int count = 0;
    int state = 0;
    int delayMs = 0;
    int output = 0;
};

// The live values, set by a test while the relay serves.
class CLogicLive {
public:
    void Set(size_t gate, const LogicGateLive& live);
    LogicGateLive Get(size_t gate) const;

private:
    mutable std::mutex m_mutex;
    std::vector<LogicGateLive> m_gates;
};

struct LogicItems {
    std::string program = "LogicProgram";
    std::string status = "LogicStatus";
};

// Adds the status answer in front of the "g" registered so far.
void RegisterLogicCommands(CCommandTable& table, std::shared_ptr<CLogicLive> live, LogicItems items = {});

// The status lines for the program the device holds now.
std::vector<std::string> LogicStatusLines(const CSimDevice& device, const CLogicLive& live, const LogicItems& items);

} // namespace sim
