/*
 * Packs one block of bytes into a prefix-coded stream in which frequent bytes get short codes and
 * repeats can become run codes. A block passes through delta coding, symbol ranking, the choice of
 * code widths, the header and the codes; an estimate stops once the widths are known. The steps
 * share the member work area and must run in that order, since widths, header and codes all depend
 * on the ranking. Each estimate replaces the ranking left by the call before it.
 */
#include "loader/BlockCompressor.h"

#include <algorithm>

namespace {

constexpr unsigned Bit(int count)
{
    return 1u << count;
}

// Delta distances tried for a block, smallest first.
constexpr std::array<int, 35> kDeltaCandidates = [] {
    std::array<int, 35> candidates{};
    std::size_t next = 0;
    candidates[next++] = 0;
    for (int d = 2; d <= 22; d += 2)
        candidates[next++] = d;
    for (int d = 24; d <= 112; d += 4)
        candidates[next++] = d;
    return candidates;
}();
// Ties the array size to the loops: 1 + 11 + 23 values fill the 35 slots. A slot left over would
// end the array in 0 and fail here.
static_assert(kDeltaCandidates.back() == 112);

} // namespace

std::size_t CBlockCompressor::CompressBlock(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                                            bool estimateOnly, int deltaDistance)
{
    if (source.size() > kMaxBlock || deltaDistance < 0 || deltaDistance > 255)
        return 0;
    const std::span<const std::uint8_t> block = DeltaCoded(source, deltaDistance);
    CountSymbols(block);
    const CodeWidths widths = ChooseCodeWidths();
    // Returns before the destination is looked at, which lets ChooseDeltaDistance pass an empty
    // one.
    if (estimateOnly)
        return widths.totalBits / 8 + static_cast<std::size_t>(m_symbolCount) + 8;

    // WriteHeader and WriteCodes rely on this: the first stores m_symbolCount - 1 and tests no
    // bounds, the second reads block[0].
    if (block.empty() || destination.size() < MaxCompressedSize(block.size()))
        return 0;
    const int t = RunLengthBits(block);
    const std::size_t headerEnd = WriteHeader(destination, block.size(), widths, t, deltaDistance);
    // The codes start after the header's last byte, which counts as full.
    const std::size_t last = WriteCodes(block, destination, headerEnd - 1, widths, t);
    return last + 1;
}

int CBlockCompressor::ChooseDeltaDistance(std::span<const std::uint8_t> source)
{
    int best = 0;
    std::size_t bestSize = 0;
    for (int d : kDeltaCandidates) {
        const std::size_t size = CompressBlock(source, {}, true, d);
        if (d == 0 || size < bestSize) {
            best = d;
            bestSize = size;
        }
    }
    return best;
}

std::size_t CBlockCompressor::CountRun(std::span<const std::uint8_t> bytes, std::uint8_t value, std::size_t limit)
{
    const std::size_t end = std::min(limit, bytes.size());
    std::size_t count = 0;
    while (count < end && bytes[count] == value)
        ++count;
    return count;
}

// Nine equal bytes are eight repeats: the stretches 1, 2, 4 and 8 each beat the sum so far, which
// grows to 1, 3, 7 and 15. The average 15 / 4 = 3 needs two bits, so t is 2.
int CBlockCompressor::RunLengthBits(std::span<const std::uint8_t> bytes)
{
    // The sum only takes a stretch that beats it, so a long run adds about one term per doubling.
    unsigned long stretch = 0;
    unsigned long sum = 0;
    unsigned long stretches = 0;
    for (std::size_t j = 1; j < bytes.size(); ++j) {
        if (bytes[j] == bytes[j - 1]) {
            ++stretch;
            if (stretch > sum) {
                sum += stretch;
                ++stretches;
            }
        } else {
            stretch = 0;
        }
    }
    if (stretches == 0)
        return 1; // no byte repeats: the width is never used
    // The cap keeps t at 8 or less, as Bit(8) = 256 exceeds 255; PutBits refuses wider fields.
    const unsigned long average = std::min(sum / stretches, 255ul);
    if (average < 2)
        return 1;
    int t = 1;
    while (Bit(t) <= average)
        ++t;
    return t;
}

std::size_t CBlockCompressor::PutBits(std::span<std::uint8_t> out, std::size_t position, int& bitState,
                                      unsigned value, int count)
{
    if (count > 8)
        return position;
    // With bitState 6, the value 0b101 in 3 bits sets 0x02 in the current byte, leaves its last
    // bit clear and opens the next byte with 0x80, ending with bitState 1.
    for (int bit = count - 1; bit >= 0; --bit) {
        if (bitState >= 8) {
            if (position + 1 >= out.size())
                return position;
            ++position;
            out[position] = 0;
            bitState = 0;
        }
        if (position >= out.size())
            return position;
        if ((value >> bit) & 1)
            out[position] |= static_cast<std::uint8_t>(0x80 >> bitState);
        ++bitState;
    }
    return position;
}

std::span<const std::uint8_t> CBlockCompressor::DeltaCoded(std::span<const std::uint8_t> source, int deltaDistance)
{
    if (deltaDistance == 0)
        return source;
    const std::size_t d = static_cast<std::size_t>(deltaDistance);
    // Differences are taken from the source, not from earlier results: with d = 2 the bytes 10,
    // 20, 11, 22 become 10, 20, 1, 2.
    for (std::size_t j = 0; j < source.size(); ++j)
        m_delta[j] = j < d ? source[j] : static_cast<std::uint8_t>(source[j] - source[j - d]);
    return std::span<const std::uint8_t>(m_delta.data(), source.size());
}

void CBlockCompressor::CountSymbols(std::span<const std::uint8_t> block)
{
    // m_indexOf still holds entries of the previous block, so known tells whether one is valid.
    // While counting it maps a byte to its order of appearance; after the sort it is rewritten to
    // the byte's rank, which the code writers use.
    std::array<bool, 256> known{};
    m_symbolCount = 0;
    for (std::uint8_t b : block) {
        if (!known[b]) {
            known[b] = true;
            m_indexOf[b] = static_cast<std::uint8_t>(m_symbolCount);
            m_symbols[static_cast<std::size_t>(m_symbolCount)] = {b, 0, m_symbolCount};
            ++m_symbolCount;
        }
        ++m_symbols[m_indexOf[b]].count;
    }
    // Falling count; equal counts keep their first appearance, as a stable exchange sort leaves
    // them (std::stable_sort would allocate).
    const auto end = m_symbols.begin() + m_symbolCount;
    std::sort(m_symbols.begin(), end, [](const Symbol& a, const Symbol& b) {
        return a.count != b.count ? a.count > b.count : a.first < b.first;
    });
    for (int j = 0; j < m_symbolCount; ++j)
        m_indexOf[m_symbols[static_cast<std::size_t>(j)].byte] = static_cast<std::uint8_t>(j);
}

CBlockCompressor::CodeWidths CBlockCompressor::ChooseCodeWidths() const
{
    int i = 1;
    if (m_symbolCount > 2) {
        i = 2;
        while (Bit(i) < static_cast<unsigned>(m_symbolCount))
            ++i;
    }
    CodeWidths best;
    // Tries each k below i, with l midway between k and i but at least k + 1. Counts of 10, 4, 3,
    // 2 and 1 give i = 3 and totals of 52 bits for k = 0, 53 for k = 1 and 62 for k = 2, so k = 0
    // with l = 1 wins.
    for (int k = 0; k < i; ++k) {
        int l = (i + k) / 2;
        if (l == k)
            l = k + 1;
        unsigned long total = 0;
        for (int m = 0; m < m_symbolCount; ++m) {
            const unsigned index = static_cast<unsigned>(m);
            const int cost = index < Bit(k) ? k + 1 : index < Bit(l) ? l + 2 : i + 2;
            total += m_symbols[index].count * static_cast<unsigned long>(cost);
        }
        if (k == 0 || total < best.totalBits)
            best = {k, l, i, total};
    }
    return best;
}

std::size_t CBlockCompressor::WriteHeader(std::span<std::uint8_t> out, std::size_t length, const CodeWidths& widths,
                                          int t, int deltaDistance) const
{
    std::size_t at = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        out[at++] = static_cast<std::uint8_t>(length >> shift);
    for (int field : {widths.k, widths.l, widths.i, t, deltaDistance, m_symbolCount - 1})
        out[at++] = static_cast<std::uint8_t>(field);
    for (int j = 0; j < m_symbolCount; ++j)
        out[at++] = m_symbols[static_cast<std::size_t>(j)].byte;
    return at;
}

std::size_t CBlockCompressor::WriteCodes(std::span<const std::uint8_t> block, std::span<std::uint8_t> out,
                                         std::size_t position, const CodeWidths& widths, int t) const
{
    // The largest number t bits hold. A longer stretch goes on with a further run code, because
    // previous stays unchanged after a run.
    const std::size_t longestRun = Bit(t) - 1;
    int bitState = 8;
    // One above the first byte, so that the block never starts with a run.
    unsigned previous = block[0] + 1u;
    std::size_t j = 0;
    while (j < block.size()) {
        if (block[j] == previous) {
            std::size_t run = CountRun(block.subspan(j), block[j], block.size() - j);
            if (run >= 2) {
                run = std::min(run, longestRun);
                const int byteBits = m_indexOf[block[j]] < Bit(widths.k) ? widths.k + 1 : widths.l + 2;
                // A run code costs 2 + l + t bits. Five class A bytes with k = 2, l = 4 and t = 3
                // take 15 bits against 9, saving 6. A class C byte is priced as class B, which is
                // never more than its real cost.
                const long saving = static_cast<long>(run) * byteBits - widths.l - t - 2;
                if (saving > 0) {
                    position = PutBits(out, position, bitState, 0b10, 2);
                    // Zero is free to mark a run: a class B index is at least 2^k, hence never 0.
                    position = PutBits(out, position, bitState, 0, widths.l);
                    position = PutBits(out, position, bitState, static_cast<unsigned>(run), t);
                    j += run;
                    continue;
                }
            }
        }
        position = WriteByteCode(out, position, bitState, m_indexOf[block[j]], widths);
        previous = block[j];
        ++j;
    }
    return position;
}

std::size_t CBlockCompressor::WriteByteCode(std::span<std::uint8_t> out, std::size_t position, int& bitState,
                                            unsigned index, const CodeWidths& widths) const
{
    // An index below 2^k written in k + 1 bits starts with the 0 that marks class A.
    if (index < Bit(widths.k))
        return PutBits(out, position, bitState, index, widths.k + 1);
    if (index < Bit(widths.l)) {
        position = PutBits(out, position, bitState, 0b10, 2);
        return PutBits(out, position, bitState, index, widths.l);
    }
    position = PutBits(out, position, bitState, 0b11, 2);
    return PutBits(out, position, bitState, index, widths.i);
}
