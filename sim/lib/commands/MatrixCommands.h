#pragma once
// The relay's output matrix in one answer: "g OutputMatrix[1]" gives a line per entry of the
// group "OutputMatrix", in list order. A connection row ("OMC_...") is "name TAB description TAB
// values", the values in hexadecimal and tab-separated; any of the three fields may instead refer
// to the same field of a row at most nine entries earlier: "@k" when it is the same, "@k" "n"
// digits when it differs only in its digits. Every other entry is its name alone. "g <list>[1]"
// of the output list and the column list (entries 2 and 3) is the item table of the items their
// values name.
//
// Faults for the client's checks, each at a row (its position among the entries): a row line
// with only one tab, a name the relay has no item for, a reference that names no earlier row, a
// reply cut to nine lines, and a reply padded past a size.

#include "commands/CommandTable.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class CSimDevice;

inline constexpr std::string_view kMatrixGroupName = "OutputMatrix";

struct MatrixFaults {
    std::optional<size_t> oneTabAt;       // the row at this entry loses its values field
    std::optional<size_t> unknownNameAt;  // the row at this entry is sent under a name not held
    std::optional<size_t> badReferenceAt; // its values refer to an entry before the first
    bool nineLines = false;               // only the first nine lines are sent
    size_t padTo = 0;                     // further name lines until the reply is this long
    bool references = true;               // false: every field in full
};

// Adds the answer in front of the "g" registered so far.
void RegisterMatrixCommands(CCommandTable& table, MatrixFaults faults = {});

// The reply's lines, as the relay sends them; none when the device has no such group.
std::optional<std::vector<std::string>> MatrixReply(const CSimDevice& device, const MatrixFaults& faults);

} // namespace sim
