#pragma once
// What an IEC 61850 relay keeps of a configuration tool's work beyond its items: the dynamic
// datasets set member by member, and the subscription source file that arrives in numbered
// hexadecimal lines, then its size, then its checksum.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct CSimDataSet {
    std::map<size_t, std::string> members;  // by member number from 1
    std::optional<int> count;               // as "[0]" set it
    std::string name;
};

struct CSimSclStore {
    int deletes = 0;                           // "I61850_DeleteDatasets" taken so far
    std::map<int, CSimDataSet> dataSets;       // by dataset number, 1 to kDataSets
    size_t maxMembers = std::numeric_limits<size_t>::max();  // members beyond are refused

    std::map<size_t, std::vector<uint8_t>> lines;  // the file's lines since the last one kept
    std::optional<size_t> size;                    // announced by "extrefsize"
    std::optional<std::vector<uint8_t>> extRefFile;  // the file the relay keeps

    static constexpr int kDataSets = 11;
    static constexpr size_t kMaxMembers = 100;
    static constexpr size_t kLineBytes = 16;
    static constexpr size_t kMaxFileBytes = 64 * 1024;
};

} // namespace sim
