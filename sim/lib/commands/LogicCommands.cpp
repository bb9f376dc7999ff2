/*
 * Answers "g" for the logic status item by walking the program held in another item and printing
 * one line per gate. The program is read anew for each request, so a changed program shows at
 * once. The gates' live values come from a store shared with the test and guarded by a mutex;
 * requests for other items go to the "g" handler registered before.
 */
#include "commands/LogicCommands.h"

#include "device/SimDevice.h"

#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

constexpr long kBlockCode = 0xFF01;
constexpr long kFirstGate = 0xFF0A;
constexpr long kLastGate = 0xFF13;
constexpr long kCounterGate = 0xFF0D;

} // namespace

void CLogicLive::Set(size_t gate, const LogicGateLive& live)
{
    std::lock_guard lock(m_mutex);
    // Gates skipped while growing hold zeros, the same as Get returns for a gate never set.
    if (m_gates.size() <= gate)
        m_gates.resize(gate + 1);
    m_gates[gate] = live;
}

LogicGateLive CLogicLive::Get(size_t gate) const
{
    std::lock_guard lock(m_mutex);
    return gate < m_gates.size() ? m_gates[gate] : LogicGateLive{};
}

std::vector<std::string> LogicStatusLines(const CSimDevice& device, const CLogicLive& live, const LogicItems& items)
{
    std::vector<std::string> lines;
    const CSimItem* program = device.FindItem(items.program);
    if (program == nullptr)
        return lines;
    const std::vector<std::string>& code = program->values;
    int block = -1;
    int gate = 0;
    for (size_t i = 0; i < code.size();) {
        // The item holds its codes as decimal text, so a block start reads "65281" there.
        const long element = std::strtol(code[i].c_str(), nullptr, 10);
        if (element == kBlockCode) {
            ++block;
            gate = 0;
            i += 2;
        } else if (element >= kFirstGate && element <= kLastGate && block >= 0) {
            // Live values are numbered through the whole program, not per block: the lines written
            // so far give the number. If block 0 has two gates, gate 0 of block 1 takes live value
            // 2.
            const LogicGateLive values = live.Get(lines.size());
            char line[96];
            std::snprintf(line, sizeof line, "[%d][%d] C=%d T=%d D=%dms O=%d", block, gate, values.count,
                          values.state, values.delayMs, values.output);
            lines.emplace_back(line);
            ++gate;
            i += element == kCounterGate ? 5 : 4;
        } else {
            break;  // the end code, or a program the relay cannot run
        }
    }
    return lines;
}

void RegisterLogicCommands(CCommandTable& table, std::shared_ptr<CLogicLive> live, LogicItems items)
{
    const CommandHandler* get = table.Find("g");
    const CommandHandler before = get != nullptr ? *get : CommandHandler{};
    table.Add("g", [before, live, items](CCommandContext& command) {
        if (command.Arguments() == items.status) {
            const std::vector<std::string> lines = LogicStatusLines(command.Device(), *live, items);
            // Without gates, or without a program item, the answer is one empty line.
            if (lines.empty())
                command.AddLine("");
            for (const std::string& line : lines)
                command.AddLine(line);
            return;
        }
        if (before)
            before(command);
    });
}

} // namespace sim
