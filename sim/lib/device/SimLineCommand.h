#pragma once
// A command item through which the relay takes one line of a list item at a time: each line set
// to the command item ("n: ...", n the line's number) replaces the list's line of that number.
// A mapping appends a line it does not hold yet and drops every line from n on for "n: CLEAR";
// a unit list rewrites the known unit's line up to " SF=", keeping the rest. A line holding one
// of the refused texts is refused ("Cannot write value to parameter") and changes nothing.

#include <string>
#include <vector>

namespace sim {

enum class LineCommandKind { Mapping, Units };

struct SimLineCommand {
    std::string command;                // the command item
    std::string target;                 // the list item it changes
    LineCommandKind kind = LineCommandKind::Mapping;
    std::vector<std::string> refused;   // fault: lines holding one of these are refused
};

} // namespace sim
