#pragma once
// The logic group in tests: a text of the model (per gate its kind, delays, mask, count,
// inverted output, the names of its signals, the slots of its sources, its outputs and logic
// output number) to compare models with each other and with expectations, and the program a
// simulated relay holds.

#include "groups/LogicGroup.h"

#include "model/Parameter.h"

#include <optional>
#include <string>

inline std::string DescribeGate(const CLogicGate& gate)
{
    std::string text = std::string(FindLogicKind(gate.Kind())->name) + " " + std::to_string(gate.tof) + "/" +
                       std::to_string(gate.ton) + " m" + std::to_string(gate.outputMask);
    if (gate.Kind() == kLogicCt)
        text += " n" + std::to_string(gate.countSetting);
    if (gate.invertedOutput)
        text += " inv";
    for (int g = 0; g < gate.InputGroupCount(); ++g) {
        text += " (";
        for (const CParameter* row : gate.Input(g).signals)
            text += row->GetName() + ",";
        for (const CLogicGate* source : gate.Input(g).sources)
            text += "#" + std::to_string(source->Slot()) + ",";
        text += ")";
    }
    if (!gate.Outputs().empty()) {
        text += " ->";
        for (const CParameter* output : gate.Outputs())
            text += " " + output->GetName();
    }
    if (gate.logicOutput != 0)
        text += " lo" + std::to_string(gate.logicOutput);
    return text;
}

// Blocks separated by " | ", gates by "; ".
inline std::string DescribeModel(const CLogicGroup& group)
{
    std::string text;
    for (int b = 0; b < group.BlockCount(); ++b) {
        if (b > 0)
            text += " | ";
        const CLogicBlock& block = *group.Block(b);
        for (int i = 0; i < block.GateCount(); ++i)
            text += (i > 0 ? "; " : "") + DescribeGate(*block.Gate(i));
    }
    return text;
}

// The program elements up to and with the end code (or all of them).
inline std::vector<int32_t> ProgramCode(const CParameter& program)
{
    std::vector<int32_t> code;
    for (int i = 0; i < program.GetElementCount(); ++i) {
        code.push_back(program.GetValueInt(i));
        if (code.back() == kLogicProgramEnd)
            break;
    }
    return code;
}

// The program elements a simulated relay holds, up to and with its end code.
template <class Relay>
std::vector<int32_t> RelayProgramCode(const Relay& relay)
{
    std::vector<int32_t> code;
    for (size_t i = 0;; ++i) {
        const std::optional<std::string> value = relay.Value("LogicProgram", i);
        if (!value)
            break;
        code.push_back(std::stoi(*value));
        if (code.back() == kLogicProgramEnd)
            break;
    }
    return code;
}
