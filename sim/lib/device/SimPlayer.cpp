/*
 * Answers slot allocations with descriptor lines and judges memory writes against those
 * allocations. Allocate stores the sample count in `allocated`; CheckWrite derives each buffer's
 * end from it, so a slot must be allocated before its buffers take data. Neither one adds to `log`
 * or `refusedWrites`.
 */
#include "device/SimPlayer.h"

#include <cstdio>

namespace sim {
namespace {

std::string DescriptorLine(const SimPlayerChannel& c, uint32_t address)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s%X %s %d %g %d %.17g %d %.17g %d", c.prefix == 2 ? "2:" : "", address,
                  c.name.c_str(), c.shift, c.coarseExponent, c.kind, c.a, c.exponent, c.b, c.decimals);
    std::string line = text;
    if (!c.unit.empty())
        line += " UNIT: " + c.unit;
    return line;
}

} // namespace

bool CSimPlayer::Allocate(int slot, int samples, std::vector<std::string>& lines)
{
    lines.clear();
    // A refusal comes before the store, so the slot keeps its earlier count.
    if (reply == PlayerReply::Refused || slot < 0 || slot >= kSlots || samples <= 0 || samples > maxSamples)
        return false;
    allocated[static_cast<size_t>(slot)] = samples;
    if (reply == PlayerReply::NoLines)
        return true;
    for (const SimPlayerChannel& c : channels)
        lines.push_back(DescriptorLine(c, BufferAddress(c, slot)));
    // Copies cycle in channel order: with 3 channels, the fourth line repeats the first.
    while (reply == PlayerReply::TwentyLines && lines.size() < 20)
        lines.push_back(lines[lines.size() % channels.size()]);
    return true;
}

std::string CSimPlayer::CheckWrite(int space, uint32_t address, size_t length, bool& touches) const
{
    touches = false;
    // Widened to 64 bits so that the sum cannot wrap at the top of the 32-bit range.
    const uint64_t end = uint64_t{address} + length;
    for (const SimPlayerChannel& c : channels) {
        if (c.prefix != space)
            continue;
        for (int slot = 0; slot < kSlots; ++slot) {
            const uint64_t base = BufferAddress(c, slot);
            // Tested against the full capacity, not the allocation, so that a write into an
            // unallocated slot is noticed too.
            if (end <= base || address >= base + 2 * uint64_t(maxSamples))
                continue;
            touches = true;
            const uint64_t limit = base + 2 * uint64_t(allocated[static_cast<size_t>(slot)]);
            char text[160];
            if (address < base || end > limit) {
                std::snprintf(text, sizeof text, "%d:%06X+%zu outside %s slot %d (%d words)", space,
                              static_cast<unsigned>(address), length, c.name.c_str(), slot,
                              allocated[static_cast<size_t>(slot)]);
                return text;
            }
            return {};
        }
    }
    return {};
}

} // namespace sim
