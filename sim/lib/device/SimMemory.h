#pragma once
// The simulated relay's memory, as "dump bytes" reads it and "mem" writes it: numbered memory
// spaces of 24-bit addresses. A byte never written reads as 0xFF, like erased flash.

#include <cstdint>
#include <map>
#include <utility>

namespace sim {

class CSimMemory {
public:
    static constexpr uint32_t kAddressLimit = 0x1000000;
    static constexpr int kDefaultSpace = 1;

    uint8_t Read(int space, uint32_t address) const
    {
        const auto it = m_bytes.find({space, address});
        return it == m_bytes.end() ? 0xFF : it->second;
    }
    void Write(int space, uint32_t address, uint8_t value) { m_bytes[{space, address}] = value; }
    // Bytes written so far, over all spaces.
    size_t WrittenCount() const { return m_bytes.size(); }

private:
    std::map<std::pair<int, uint32_t>, uint8_t> m_bytes;
};

} // namespace sim
