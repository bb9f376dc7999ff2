#pragma once
// One item of the simulated relay's database: what "?" describes and "g" and "s" read and write.

#include <optional>
#include <string>
#include <vector>

namespace sim {

class CSimItem {
public:
    std::string name;
    std::string description;
    std::string unit;
    std::string label;
    std::string access = "R";         // the ACCESS words, such as "R OpW"
    std::optional<std::string> range; // the format text; none: the relay sends no RANGE line
    int length = 1;                   // LENGTH
    std::vector<std::string> values;  // one text per element
    // Debug lines that some firmware sends after the value of a describe; empty: not sent.
    std::string valuePointer;
    std::string dbItemPointer;

    // The first word of the format text, upper case ("STRING", "ENUM", ...).
    std::string TypeKeyword() const;
    bool IsString() const;
    // The number of elements the item must hold: one for a text, LENGTH for anything else.
    int ElementCount() const;
    // Some access word grants writing at some level.
    bool IsWritable() const;
    // A command item: some access word is a command word (C, OpC, CoC).
    bool IsCommand() const;
    // The choices of an ENUM format text: the words after the keyword, a quoted one kept whole.
    std::vector<std::string> Choices() const;
    // Whether the relay takes `value` for an element: a RANGE item a number within its limits, an
    // ENUM item one of its choices; anything for other items and for commands.
    bool Accepts(const std::string& value) const;
};

} // namespace sim
