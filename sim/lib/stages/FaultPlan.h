#pragma once
// Which faults the relay makes on which command: on given command numbers, on every command line of
// a given text, or by a seeded chance so that a run can be repeated exactly. Commands are numbered
// from 1 as the transcript counts them.

#include "stages/Fault.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class CFaultPlan {
public:
    // The fault on commands first .. first + count - 1; a count of 0 means every command from first on.
    void OnCommand(int first, Fault fault, int count = 1);
    // The fault on each command with the given probability (0 to 1), drawn from its own generator.
    void ByChance(double probability, uint32_t seed, Fault fault);
    // Line noise on every answer: each byte garbled with the chance `garbleRate` and lost with the
    // chance `dropRate`, the draws of each answer seeded from `seed` in command order.
    void LineNoise(double garbleRate, double dropRate, uint32_t seed);
    // The fault on every command whose line (without its terminator) is `line`.
    void OnCommandText(std::string line, Fault fault);
    void Clear();

    // The faults for command `number`, whose line was `line`, in the order they were asked for.
    std::vector<Fault> For(int number, std::string_view line = {});

private:
    struct Rule {
        Fault fault;
        int first = 0;
        int count = 0;
        bool byChance = false;
        double probability = 0.0;
        std::mt19937 generator;
        std::optional<std::string> line;
    };

    void Add(Rule rule);

    std::mutex m_mutex;
    std::vector<Rule> m_rules;
};

} // namespace sim
