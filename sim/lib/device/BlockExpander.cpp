/*
 * Expands a compressed block in three stages: the header is read and checked, the bit codes are
 * turned into bytes through the block's own symbol table, and, if the header asks for it,
 * differences are summed back into values. A failure in the first two stages gives no result at
 * all, never a partial one. The header only views the caller's bytes, which must outlive the call.
 */
#include "device/BlockExpander.h"

#include <cstddef>

namespace sim {
namespace {

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    // The next `count` bits, first bit most significant; nothing when the codes run out.
    std::optional<unsigned> Read(int count)
    {
        // Reading 3 bits from 0xA0 (1010 0000) gives 5. A count of 0 gives 0 and uses no bits,
        // which matters because header widths may be 0.
        unsigned value = 0;
        for (int n = 0; n < count; ++n) {
            const std::size_t byte = m_bit / 8;
            if (byte >= m_bytes.size())
                return std::nullopt;
            value = value << 1 | ((m_bytes[byte] >> (7 - m_bit % 8)) & 1u);
            ++m_bit;
        }
        return value;
    }

private:
    std::span<const uint8_t> m_bytes;
    std::size_t m_bit = 0;
};

struct Header {
    std::size_t length = 0;
    int k = 0, l = 0, i = 0, t = 0, d = 0;
    std::span<const uint8_t> symbols;
    std::span<const uint8_t> codes;
};

std::optional<Header> ReadHeader(std::span<const uint8_t> block)
{
    if (block.size() < 10)
        return std::nullopt;
    Header h;
    h.length = std::size_t{block[0]} << 24 | std::size_t{block[1]} << 16 | std::size_t{block[2]} << 8 | block[3];
    h.k = block[4];
    h.l = block[5];
    h.i = block[6];
    h.t = block[7];
    h.d = block[8];
    // The byte holds the number of symbols less one, so there are 1 to 256 of them, as many as an
    // index of 8 bits can reach.
    const std::size_t symbols = std::size_t{block[9]} + 1;
    // The length is limited here because ExpandBlock reserves that much memory before it decodes
    // anything.
    if (h.length > kMaxExpandedBlock || h.k > 8 || h.l > 8 || h.i > 8 || h.t > 8 || block.size() < 10 + symbols)
        return std::nullopt;
    h.symbols = block.subspan(10, symbols);
    h.codes = block.subspan(10 + symbols);
    return h;
}

bool DecodeCodes(const Header& h, std::vector<uint8_t>& out)
{
    BitReader bits(h.codes);
    // A code starts with 0, 10 or 11, followed by an index of k, l or i bits. With k 2, l 3 and t
    // 4, the bits 0 01 give symbol 1, and 10 000 0011 repeat it three times. Each turn uses at
    // least one bit, so the loop ends even if runs have length 0.
    while (out.size() < h.length) {
        const auto first = bits.Read(1);
        if (!first)
            return false;
        std::optional<unsigned> index;
        if (*first == 0) {
            index = bits.Read(h.k);
        } else {
            const auto second = bits.Read(1);
            if (!second)
                return false;
            if (*second == 0) {
                index = bits.Read(h.l);
                if (index && *index == 0) { // a run of the previous byte
                    const auto times = bits.Read(h.t);
                    // A run needs a byte to repeat and must not pass the stated length.
                    if (!times || out.empty() || out.size() + *times > h.length)
                        return false;
                    out.insert(out.end(), *times, out.back());
                    continue;
                }
            } else {
                index = bits.Read(h.i);
            }
        }
        if (!index || *index >= h.symbols.size())
            return false;
        out.push_back(h.symbols[*index]);
    }
    return true;
}

} // namespace

std::optional<std::vector<uint8_t>> ExpandBlock(std::span<const uint8_t> block)
{
    const std::optional<Header> header = ReadHeader(block);
    if (!header)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(header->length);
    if (!DecodeCodes(*header, out))
        return std::nullopt;
    if (header->d > 0) {
        const std::size_t d = static_cast<std::size_t>(header->d);
        // Each byte from position d on is a difference to the one d places earlier, modulo 256.
        // With d 2, the bytes 10 20 1 2 255 become 10 20 11 22 10. Going forward matters, as out[j
        // - d] must already be restored.
        for (std::size_t j = d; j < out.size(); ++j)
            out[j] = static_cast<uint8_t>(out[j] + out[j - d]);
    }
    return out;
}

} // namespace sim
