#pragma once
// What the Q47 loader does with the unpack command: expands a compressed chunk (the header, the
// symbol table and the bit codes of the client's block compressor) back into its bytes. Written
// from the stream format alone, so that a round trip through the client's compressor shows that
// both read the format the same way.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// The loader's work area: a longer block is refused.
inline constexpr std::size_t kMaxExpandedBlock = 30000;

// The bytes of a compressed block, or nothing when the block is malformed: a header or table cut
// short, a bit count above 8, an index beyond the table, a run before the first byte or past the
// stated length, or codes that end before the stated length is reached.
std::optional<std::vector<uint8_t>> ExpandBlock(std::span<const uint8_t> block);

} // namespace sim
