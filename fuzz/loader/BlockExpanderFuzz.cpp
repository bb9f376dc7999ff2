// Fuzzes the chunk compression of the loader from both ends. The input, taken as a compressed
// block, goes through the device's expander, which must refuse or expand it within its stated
// length. The input after its first byte, taken as a chunk, is compressed with the delta
// distance named by the first byte and with the chosen one, and must expand back unchanged.

#include "loader/BlockCompressor.h"

#include "device/BlockExpander.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckExpand(std::span<const std::uint8_t> block)
{
    const auto expanded = sim::ExpandBlock(block);
    if (!expanded)
        return;
    Check(block.size() >= 10);
    const std::size_t length = std::size_t{block[0]} << 24 | std::size_t{block[1]} << 16 |
                               std::size_t{block[2]} << 8 | block[3];
    Check(expanded->size() == length);
}

void CheckRoundTrip(CBlockCompressor& compressor, std::span<const std::uint8_t> chunk, int delta)
{
    std::vector<std::uint8_t> out(CBlockCompressor::MaxCompressedSize(chunk.size()));
    const std::size_t size = compressor.CompressBlock(chunk, out, false, delta);
    Check(size <= out.size());
    if (chunk.empty() || chunk.size() > CBlockCompressor::kMaxBlock) {
        Check(size == 0);
        return;
    }
    out.resize(size);
    const auto expanded = sim::ExpandBlock(out);
    Check(expanded && std::equal(expanded->begin(), expanded->end(), chunk.begin(), chunk.end()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    CheckExpand(input);
    if (size == 0)
        return 0;
    CBlockCompressor compressor;
    const std::span<const std::uint8_t> chunk = input.subspan(1);
    CheckRoundTrip(compressor, chunk, data[0]);
    CheckRoundTrip(compressor, chunk, compressor.ChooseDeltaDistance(chunk));
    return 0;
}
