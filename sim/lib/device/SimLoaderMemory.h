#pragma once
// The loader's memory: the bytes written into its 24-bit address space, kept in pages so that a
// frame's bytes, a CRC over a sector or a burn of a buffer cost the relay's thread little beside
// the programming times it simulates. A byte never written (or erased) is absent.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace sim {

class CSimLoaderMemory {
public:
    std::optional<uint8_t> Find(uint32_t address) const
    {
        const auto it = m_pages.find(address / kPageSize);
        if (it == m_pages.end() || !it->second->present.test(address % kPageSize))
            return std::nullopt;
        return it->second->bytes[address % kPageSize];
    }

    bool Has(uint32_t address) const { return Find(address).has_value(); }

    void Set(uint32_t address, uint8_t value)
    {
        std::unique_ptr<Page>& page = m_pages[address / kPageSize];
        if (!page)
            page = std::make_unique<Page>();
        page->bytes[address % kPageSize] = value;
        page->present.set(address % kPageSize);
    }

    // Forgets the bytes of [first, end).
    void Erase(uint32_t first, uint64_t end)
    {
        for (uint64_t a = first; a < end;) {
            const auto number = static_cast<uint32_t>(a / kPageSize);
            const uint64_t pageEnd = (uint64_t{number} + 1) * kPageSize;
            const auto it = m_pages.find(number);
            if (it != m_pages.end()) {
                if (a % kPageSize == 0 && end >= pageEnd) {
                    m_pages.erase(it);
                } else {
                    for (uint64_t b = a; b < std::min(end, pageEnd); ++b)
                        it->second->present.reset(b % kPageSize);
                }
            }
            a = pageEnd;
        }
    }

private:
    static constexpr uint32_t kPageSize = 4096;
    struct Page {
        std::array<uint8_t, kPageSize> bytes{};
        std::bitset<kPageSize> present;
    };
    std::unordered_map<uint32_t, std::unique_ptr<Page>> m_pages;
};

} // namespace sim
