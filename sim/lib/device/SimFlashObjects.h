#pragma once
// The objects a relay's firmware finds in its external flash, read from the simulated memory by
// their header shapes: a language packet (its 256-byte header with name and table offsets, mark
// and date in their ranges), a font ("RIVIZIVI") or a file ("ZOLTFILE"), each at a 64 KB
// boundary, and fonts that begin right behind a file or a font. A test lists them to see what the
// relay holds after the program has placed or removed objects.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class CSimLoader;

struct SimFlashObject {
    uint32_t address = 0;
    std::string kind;   // "language", "font" or "file"
    std::string name;
    uint32_t size = 0;
    bool operator==(const SimFlashObject&) const = default;
};

// What the 64 KB sector at `address` holds: "erased" (0xFF at its start and at every 4 KB step),
// "language", "font", "file" or "used".
std::string SectorKind(const CSimLoader& loader, uint32_t address);
// The objects from `from` up to `to` (exclusive), in address order.
std::vector<SimFlashObject> ListFlashObjects(const CSimLoader& loader, uint32_t from, uint32_t to);

} // namespace sim
