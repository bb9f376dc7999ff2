#pragma once
// The compressed form of a RAM-buffer chunk that the Q47 loader expands in place (unpack command).
// The stream must stay exactly as the device's expander reads it:
//
//   0  4  uncompressed length, big-endian     8  1  d, delta distance (0 = none)
//   4  1  k, bits of a class A index          9  1  n - 1, symbols minus one
//   5  1  l, bits of a class B index         10  n  the distinct bytes, most frequent first
//   6  1  i, bits of a class C index       10+n     codes, most significant bit first,
//   7  1  t, bits of a run length                   the last byte padded with zero bits
//
// Codes, x being a byte's position in the symbol table:
//   class A  "0" x in k bits          (x < 2^k)
//   class B  "10" x in l bits         (2^k <= x < 2^l)
//   class C  "11" x in i bits         (x >= 2^l)
//   run      "10" l zero bits, D in t bits: the previous byte D more times
// With d > 0 every byte from the d-th on is stored as its difference (modulo 256) to the byte d
// places before it.
//
// One object holds the work area, so that compressing allocates nothing; it is not shared between
// threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class CBlockCompressor {
public:
    // Largest block the work area takes; the loader sends 16384-byte chunks.
    static constexpr std::size_t kMaxBlock = 30000;
    static constexpr int kHeaderSize = 10;

    // A destination of this size always holds the compressed block: no code is longer than ten
    // bits, and a run is only written when it is shorter than the bytes it replaces.
    static constexpr std::size_t MaxCompressedSize(std::size_t length)
    {
        return kHeaderSize + 256 + (length * 10 + 7) / 8;
    }

    // With estimateOnly, returns the estimated size and writes nothing (runs are not counted).
    // Otherwise writes the block and returns its size, header included. Returns 0 when the block
    // is empty or longer than kMaxBlock, or the destination is smaller than MaxCompressedSize.
    std::size_t CompressBlock(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                              bool estimateOnly, int deltaDistance);

    // The delta distance of the smallest estimate among 0, 2, 4 .. 22, 24, 28 .. 112; the smaller
    // distance wins a tie.
    int ChooseDeltaDistance(std::span<const std::uint8_t> source);

    // Leading bytes equal to value, at most limit.
    static std::size_t CountRun(std::span<const std::uint8_t> bytes, std::uint8_t value, std::size_t limit);

    // The width t of the run-length field, 1 to 8, from the block's average stretch of repeats.
    static int RunLengthBits(std::span<const std::uint8_t> bytes);

    // Appends the low count bits of value (count at most 8; more writes nothing) after the bit
    // state bits already used in out[position] (8: that byte is full). Returns the position of the
    // byte now being filled; a byte is cleared when the first bit goes into it. Never writes
    // past the end of out.
    static std::size_t PutBits(std::span<std::uint8_t> out, std::size_t position, int& bitState,
                               unsigned value, int count);

private:
    struct Symbol {
        std::uint8_t byte = 0;
        unsigned count = 0;
        int first = 0; // order of first appearance
    };
    struct CodeWidths {
        int k = 0;
        int l = 1;
        int i = 1;
        unsigned long totalBits = 0;
    };

    std::span<const std::uint8_t> DeltaCoded(std::span<const std::uint8_t> source, int deltaDistance);
    void CountSymbols(std::span<const std::uint8_t> block);
    CodeWidths ChooseCodeWidths() const;
    std::size_t WriteHeader(std::span<std::uint8_t> out, std::size_t length, const CodeWidths& widths, int t,
                            int deltaDistance) const;
    std::size_t WriteCodes(std::span<const std::uint8_t> block, std::span<std::uint8_t> out, std::size_t position,
                           const CodeWidths& widths, int t) const;
    std::size_t WriteByteCode(std::span<std::uint8_t> out, std::size_t position, int& bitState, unsigned index,
                              const CodeWidths& widths) const;

    std::array<std::uint8_t, kMaxBlock> m_delta{};
    std::array<Symbol, 256> m_symbols{};
    std::array<std::uint8_t, 256> m_indexOf{}; // byte value -> its position in m_symbols
    int m_symbolCount = 0;
};
