#pragma once
// The relay's queue of events as a group of type 6 shows it: "g <countItem>" answers how many
// events wait, "g <textItem>" takes the oldest one off the queue and answers its line
// "YYYY-MM-DD hh:mm:ss.f CODE text", or "No events" when none waits. "? E<code>" describes an
// event code: its description, or only a label, or nothing known (an illegal parameter).
//
// A generator may add events as clock time passes, so that a client polling the queue finds new
// ones. Faults: the count may claim more events than the queue holds, and chosen fetches may go
// unanswered (the relay says nothing after the echo and keeps the event).

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace sim {

struct SimEventCode {
    std::string description;
    std::string label;
};

struct SimEventGenerator {
    uint32_t everyMs = 1000;        // one event per this many clock milliseconds
    std::string code = "E1";
    std::string text = "Generated event";
};

class CSimEventBuffer {
public:
    static constexpr const char* kNoEvents = "No events";

    std::string countItem = "EvCount";
    std::string textItem = "EvText";
    std::deque<std::string> pending;            // oldest first
    std::map<std::string, SimEventCode> codes;  // by the code as the lines give it
    int extraCount = 0;                         // fault: the count claims this many more
    std::set<int> silentFetches;                // fault: these fetches (from 1) are not answered
    std::optional<SimEventGenerator> generator;

    // The answer to "g <countItem>".
    int Count(uint32_t now);
    // The answer to "g <textItem>"; none for a fetch that stays unanswered.
    std::optional<std::string> Fetch(uint32_t now);
    int Fetches() const { return m_fetches; }
    int Generated() const { return m_generated; }

    // Adds a line as the relay would log a new event now.
    void Add(std::string line) { pending.push_back(std::move(line)); }
    // Starts the generator's clock (else the queue's first command starts it).
    void StartGenerator(uint32_t now);

private:
    void Generate(uint32_t now);

    int m_fetches = 0;
    int m_generated = 0;
    std::optional<uint32_t> m_generatorStart;
};

} // namespace sim
