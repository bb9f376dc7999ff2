/*
 * Keeps a list of rules and gathers, for each command, the faults of those that match by number,
 * by chance or by exact text. Several can match at once; their faults come back in the order the
 * rules were added. One mutex guards the rules and their generators, which For advances, so a
 * second call for the same command can give another result.
 */
#include "stages/FaultPlan.h"

namespace sim {

void CFaultPlan::OnCommand(int first, Fault fault, int count)
{
    Add(Rule{fault, first, count, false, 0.0, {}, std::nullopt});
}

void CFaultPlan::ByChance(double probability, uint32_t seed, Fault fault)
{
    Add(Rule{fault, 0, 0, true, probability, std::mt19937(seed), std::nullopt});
}

void CFaultPlan::LineNoise(double garbleRate, double dropRate, uint32_t seed)
{
    const Fault noise{.kind = FaultKind::LineNoise, .garbleRate = garbleRate, .dropRate = dropRate};
    // Probability 1.0 makes the rule match every command.
    Add(Rule{noise, 0, 0, true, 1.0, std::mt19937(seed), std::nullopt});
}

void CFaultPlan::OnCommandText(std::string line, Fault fault)
{
    Rule rule{fault, 0, 0, false, 0.0, {}, std::nullopt};
    rule.line = std::move(line);
    Add(std::move(rule));
}

void CFaultPlan::Add(Rule rule)
{
    std::lock_guard lock(m_mutex);
    m_rules.push_back(std::move(rule));
}

void CFaultPlan::Clear()
{
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

std::vector<Fault> CFaultPlan::For(int number, std::string_view line)
{
    std::lock_guard lock(m_mutex);
    std::vector<Fault> faults;
    for (Rule& rule : m_rules) {
        bool applies = false;
        if (rule.line.has_value()) {
            applies = *rule.line == line;
        } else if (rule.byChance) {
            // Every rule draws once per command, so a seed gives the same faults on the same commands.
            // The raw 32-bit draw is the same with every standard library; distributions are not.
            applies = static_cast<double>(rule.generator()) < rule.probability * 4294967296.0;
        } else {
            // First 3 with count 2 matches commands 3 and 4; count 0 matches every command from
            // `first` on.
            applies = number >= rule.first && (rule.count == 0 || number < rule.first + rule.count);
        }
        if (!applies)
            continue;
        faults.push_back(rule.fault);
        // A fresh seed from the rule's generator gives each command its own noise, yet the same
        // sequence on every run.
        if (rule.fault.kind == FaultKind::LineNoise)
            faults.back().seed = static_cast<uint32_t>(rule.generator());
    }
    return faults;
}

} // namespace sim
