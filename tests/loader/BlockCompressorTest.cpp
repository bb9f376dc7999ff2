/*
 * Checks the block compressor against hand-built streams, header bytes at fixed offsets, and round
 * trips through sim::ExpandBlock, the simulated device's decoder. The helpers at the top build
 * sources and expected streams, and Compress runs a real, non-estimating CompressBlock into a
 * buffer of the maximum size. RunLengthBits, CountRun and PutBits are also called alone, with
 * numbers small enough to follow by hand. A delta distance is either given by the test or taken
 * from ChooseDeltaDistance and then handed to Compress.
 */
#include "loader/BlockCompressor.h"

#include "device/BlockExpander.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Block = std::vector<std::uint8_t>;

Block Repeat(std::uint8_t value, std::size_t count)
{
    return Block(count, value);
}

Block Join(std::initializer_list<Block> parts)
{
    Block joined;
    for (const Block& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Bits written as text ("0 101 100111"), packed from the most significant bit, zero-padded.
Block PackBits(const std::string& bits)
{
    Block bytes;
    // 8 means no byte is open yet, so a text without bits gives an empty block and exactly eight
    // bits give one byte with no zero byte after it.
    int used = 8;
    for (char c : bits) {
        if (c == ' ')
            continue;
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        if (c == '1')
            bytes.back() |= static_cast<std::uint8_t>(0x80 >> used);
        ++used;
    }
    return bytes;
}

// Ten fixed bytes precede the symbol table, starting with the length, high byte first (16384 is 00
// 00 40 00). The last one holds the symbol count minus one, so that 256 fits as 255; symbols
// therefore needs at least one entry.
Block Header(std::size_t length, int k, int l, int i, int t, int d, const Block& symbols)
{
    Block header = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                    static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                    static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(i),
                    static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(d),
                    static_cast<std::uint8_t>(symbols.size() - 1)};
    return Join({header, symbols});
}

// CompressBlock runs before the resize that takes its result, so it sees the full bound. A refused
// source returns 0 and comes out as an empty block, hence the size checks before tests read header
// bytes.
Block Compress(CBlockCompressor& compressor, const Block& source, int delta)
{
    Block out(CBlockCompressor::MaxCompressedSize(source.size()));
    out.resize(compressor.CompressBlock(source, out, false, delta));
    return out;
}

Block RandomBlock(std::size_t length, unsigned seed, int symbols = 256)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, symbols - 1);
    Block block(length);
    for (std::uint8_t& b : block)
        b = static_cast<std::uint8_t>(value(random));
    return block;
}

// Golden streams, built by hand from the format: the header, then the codes as bit text.
TEST(BlockCompressor, WritesTheStreamBitForBit)
{
    // In the bit texts, 0 plus k bits is class A, 10 plus l bits class B and 11 plus i bits class
    // C; the bits after the prefix are the symbol's index itself. Index 0 fits class A, so class B
    // with value 0 is free to mark a run, followed by a count of t bits. With l = 1 and t = 3, 101
    // is index 1 and 100111 is seven more of the previous byte.
    struct Case {
        const char* name;
        Block source;
        int delta;
        Block expected;
    } const cases[] = {
        {"16384 bytes of 0xFF: one bit, 64 runs of 255, one run of 63", Repeat(0xFF, 16384), 0,
         Join({Header(16384, 0, 1, 1, 8, 0, {0xFF}),
               PackBits("0" + [] {
                   std::string runs;
                   // A run repeats the byte before it, so the first 0xFF needs its own code: 1 +
                   // 64 * 255 + 63 = 16384. Eight count bits hold no more than 255.
                   for (int n = 0; n < 64; ++n)
                       runs += " 10 0 11111111";
                   return runs;
               }() + " 10 0 00111111")})},
        {"two symbols: the frequent one in one bit, the other in three", {0x41, 0x41, 0x42, 0x41}, 0,
         Join({Header(4, 0, 1, 1, 1, 0, {0x41, 0x42}), PackBits("0 0 101 0")})},
        // The delta copy is 10 10 10 10; t = 1 allows runs of one byte only, which never pay.
        {"delta distance 1", {10, 20, 30, 40}, 1, Join({Header(4, 0, 1, 1, 1, 1, {10}), PackBits("0 0 0 0")})},
        // t = 3 (a stretch of 17 equal bytes first). A repeat of the index-0 byte costs 1 bit, so
        // a run (6 bits) pays from 7 repeats; the index-1 byte costs 3 bits, a run pays from 3.
        {"runs only where they save bits",
         Join({Repeat(0, 17), Repeat(1, 3), Repeat(0, 7), Repeat(1, 4), Repeat(0, 8)}), 0,
         Join({Header(39, 0, 1, 1, 3, 0, {0x00, 0x01}),
               PackBits("0 100111 100111 0 0"  // 17 x 0: 1 + 7 + 7 + 1 + 1
                        " 101 101 101"         // 3 x 1: two repeats are not worth a run
                        " 0 0 0 0 0 0 0"       // 7 x 0: six repeats are not worth a run
                        " 101 100011"          // 4 x 1: three repeats are
                        " 0 100111")})},       // 8 x 0: seven repeats are
        // k = 1, l = 2, t = 3: a repeat of index 0 costs 2 bits, a run 7; two repeats lose 3 bits,
        // seven save 7.
        {"runs with two-bit class A codes",
         Join({Repeat(0, 17), [] {
                   // The cycle has no repeats, and its counts make k = 1 the cheapest. The indexes
                   // occur 25, 9, 9, 9 and 1 times: 147 bits for k = 0, 50 + 18 + 36 + 36 + 5 =
                   // 145 for k = 1, 161 for k = 2.
                   Block cycle;
                   for (int n = 0; n < 9; ++n)
                       cycle.insert(cycle.end(), {1, 2, 3});
                   return cycle;
               }(),
               {4}, Repeat(0, 8)}),
         0,
         Join({Header(53, 1, 2, 3, 3, 0, {0, 1, 2, 3, 4}),
               PackBits("00 1000111 1000111 00 00" + [] {
                   std::string cycle;
                   for (int n = 0; n < 9; ++n)
                       cycle += " 01 1010 1011"; // index 1 in class A, 2 and 3 in class B
                   return cycle;
               }() + " 11100"                   // index 4 in class C
                     " 00 1000111")})},
    };
    CBlockCompressor compressor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compress(compressor, c.source, c.delta), c.expected);
        // Expands the hand-built stream, not the compressor's output, so that a slip in the
        // expected bits shows up by itself.
        EXPECT_EQ(sim::ExpandBlock(c.expected), c.source);
    }
}

// In CBAAB, B and A both occur twice and B is seen first, so C, with one, comes last.
TEST(BlockCompressor, SymbolsByFallingCountThenFirstAppearance)
{
    struct Case {
        std::string source;
        std::string symbols;
    } const cases[] = {
        {"CBAAB", "BAC"},
        {"xyz", "xyz"},
        {"abb", "ba"},
        {"dcbaabcdd", "dcba"},
    };
    CBlockCompressor compressor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Block out = Compress(compressor, Block(c.source.begin(), c.source.end()), 0);
        ASSERT_GE(out.size(), 10 + c.symbols.size());
        EXPECT_EQ(out[9] + 1u, c.symbols.size());
        EXPECT_EQ(std::string(out.begin() + 10, out.begin() + 10 + static_cast<long>(c.symbols.size())), c.symbols);
    }
}

// The code widths k, l and i from the symbol counts (the counts are those of bytes 0, 1, 2 ...).
TEST(BlockCompressor, CodeWidthsFromTheParameterSearch)
{
    // A code takes 1 + k bits for indexes below 2^k, 2 + l for the next ones below 2^l and 2 + i
    // for the rest, with l = k + 1 and i wide enough for the last index. Five single bytes cost 1
    // + 3 + 3 * 5 = 19 at k = 0 and 2 + 2 + 4 + 4 + 5 = 17 at k = 1.
    struct Case {
        std::vector<int> counts;
        int k, l, i;
    } const cases[] = {
        {{5}, 0, 1, 1},
        {{3, 1}, 0, 1, 1},
        {{3, 2, 1}, 0, 1, 2},
        {{1, 1, 1, 1}, 0, 1, 2},     // k = 1 only ties with k = 0
        {{100, 1, 1, 1, 1}, 0, 1, 3},
        {{1, 1, 1, 1, 1}, 1, 2, 3},  // k = 0 costs 19 bits, k = 1 and k = 2 cost 17
        {{2, 1, 1, 1, 1}, 1, 2, 3},  // 20, 19, 20
        {{3, 1, 1, 1, 1}, 0, 1, 3},  // 21, 21, 23: the smaller k stays
        {std::vector<int>(9, 1), 2, 3, 4},   // k = 2 and 3 cost 38 bits
        {std::vector<int>(256, 1), 6, 7, 8}, // k = 6 and 7 cost 2304 bits
    };
    CBlockCompressor compressor;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.counts));
        Block source;
        for (std::size_t symbol = 0; symbol < c.counts.size(); ++symbol)
            for (int n = 0; n < c.counts[symbol]; ++n)
                source.push_back(static_cast<std::uint8_t>(symbol));
        const Block out = Compress(compressor, source, 0);
        ASSERT_GE(out.size(), 10u);
        EXPECT_EQ(out[4], c.k);
        EXPECT_EQ(out[5], c.l);
        EXPECT_EQ(out[6], c.i);
        EXPECT_EQ(sim::ExpandBlock(out), source);
    }
}

// The sums in the names fit a total that takes in the repeat count so far whenever that count
// exceeds the total. Eight equal bytes have seven repeats, of which 1, 2 and 4 are added: 7 / 3 is
// 2, two bits. Seventeen give 1 + 2 + 4 + 8 + 16 = 31, and 31 / 5 is 6, three bits.
TEST(BlockCompressor, RunLengthBitsFollowTheAverageStretch)
{
    struct Case {
        const char* name;
        Block bytes;
        int t;
    } const cases[] = {
        {"no repeats", {1, 2, 3, 4}, 1},
        {"empty", {}, 1},
        {"one repeat", {7, 7}, 1},
        {"8 equal: sum 7 over 3 stretches", Repeat(7, 8), 2},
        {"16 equal: sum 15 over 4", Repeat(7, 16), 2},
        {"17 equal: sum 31 over 5", Repeat(7, 17), 3},
        {"16384 equal: average capped at 255", Repeat(0xFF, 16384), 8},
        {"short repeats do not beat the sum", Join({Repeat(1, 17), Repeat(2, 3), Repeat(3, 3)}), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CBlockCompressor::RunLengthBits(c.bytes), c.t);
    }
}

TEST(BlockCompressor, CountRunStopsAtADifferentByteOrTheLimit)
{
    const Block bytes = {5, 5, 5, 6, 5};
    EXPECT_EQ(CBlockCompressor::CountRun(bytes, 5, 10), 3u);
    EXPECT_EQ(CBlockCompressor::CountRun(bytes, 5, 2), 2u);
    EXPECT_EQ(CBlockCompressor::CountRun(bytes, 6, 10), 0u);
    EXPECT_EQ(CBlockCompressor::CountRun(Block{}, 5, 10), 0u);
}

// PutBits returns the index of the byte it ends on, and state counts the bits used in that byte.
// Here 101 opens byte 1 as 0xA0, then eight ones fill its last five bits (0xBF) and put three into
// byte 2 (0xE0). An opened byte loses its old contents.
TEST(BlockCompressor, PutBitsFillsBytesFromTheTop)
{
    Block out = {0xAA, 0x55, 0x55, 0x55};
    int state = 8; // byte 0 is full
    std::size_t at = CBlockCompressor::PutBits(out, 0, state, 0b101, 3);
    EXPECT_EQ(at, 1u);
    EXPECT_EQ(state, 3);
    at = CBlockCompressor::PutBits(out, at, state, 0x1FF, 8); // only the low 8 bits
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(state, 3);
    at = CBlockCompressor::PutBits(out, at, state, 0xFF, 9); // more than 8: nothing
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(out, (Block{0xAA, 0xBF, 0xE0, 0x55}));

    int fullState = 8;
    EXPECT_EQ(CBlockCompressor::PutBits(out, 3, fullState, 1, 1), 3u); // no byte after the last
    EXPECT_EQ(out[3], 0x55);
}

// The estimate leaves runs out, so it lies far above the real size here: 1 + 65 * 11 = 716 bits
// make 90 bytes, after 11 bytes of header and symbol.
TEST(BlockCompressor, EstimateCountsCodesOnlyAndWritesNothing)
{
    CBlockCompressor compressor;
    const Block ones = Repeat(0xFF, 16384);
    Block out(CBlockCompressor::MaxCompressedSize(ones.size()), 0x5A);
    // 16384 one-bit codes / 8 + 1 symbol + 8; the real block is 101 bytes.
    EXPECT_EQ(compressor.CompressBlock(ones, out, true, 0), 2057u);
    EXPECT_EQ(compressor.CompressBlock(ones, {}, true, 0), 2057u);
    EXPECT_EQ(out, Block(out.size(), 0x5A));
}

// Bytes ahead of the distance stay as they are, so a multiple of the true period leaves more raw
// bytes at the front: 100 beats 200 for the record. A block of zeros has the same differences at
// each distance.
TEST(BlockCompressor, DeltaDistanceOfSmallestEstimate)
{
    struct Case {
        const char* name;
        Block source;
        int delta;
    } const cases[] = {
        {"a repeating 4-byte pattern", [] {
             Block block;
             for (int n = 0; n < 4096; ++n)
                 block.insert(block.end(), {0x12, 0x34, 0x56, 0x78});
             return block;
         }(),
         4},
        {"a ramp of 16-bit words", [] {
             Block block;
             for (int n = 0; n < 8192; ++n)
                 block.insert(block.end(), {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
             return block;
         }(),
         2},
        {"a constant block ties everywhere: the smallest distance", Repeat(0, 16384), 0},
        {"a repeating 100-byte record", [] {
             const Block record = RandomBlock(100, 7);
             Block block;
             for (int n = 0; n < 160; ++n)
                 block.insert(block.end(), record.begin(), record.end());
             return block;
         }(),
         100},
    };
    CBlockCompressor compressor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int delta = compressor.ChooseDeltaDistance(c.source);
        EXPECT_EQ(delta, c.delta);
        EXPECT_EQ(sim::ExpandBlock(Compress(compressor, c.source, delta)), c.source);
    }
}

TEST(BlockCompressor, RoundTripsThroughTheDevicesExpander)
{
    struct Case {
        const char* name;
        Block source;
    } const cases[] = {
        {"one byte", {0x00}},
        {"every byte value", [] {
             Block block;
             // 37 is odd, so 256 steps in a row hit each byte value once, and 512 steps give each
             // value twice.
             for (int n = 0; n < 512; ++n)
                 block.push_back(static_cast<std::uint8_t>(n * 37));
             return block;
         }()},
        {"random 16 KB", RandomBlock(16384, 1)},
        {"few symbols with runs, the whole work area", [] {
             Block block;
             std::mt19937 random(2);
             // The last run can pass the limit by up to 39 bytes, which the resize after the loop
             // cuts off.
             while (block.size() < CBlockCompressor::kMaxBlock) {
                 const Block run = Repeat(static_cast<std::uint8_t>(random() % 12), 1 + random() % 40);
                 block.insert(block.end(), run.begin(), run.end());
             }
             block.resize(CBlockCompressor::kMaxBlock);
             return block;
         }()},
        {"shorter than the delta distance", {1, 2, 3}},
    };
    CBlockCompressor compressor;
    for (const Case& c : cases) {
        // 0 is no delta and 255 the largest distance accepted. The header records the distance
        // even where the source is too short for anything to be subtracted.
        for (int delta : {0, 1, 2, 8, 112, 255}) {
            SCOPED_TRACE(std::string(c.name) + ", delta " + std::to_string(delta));
            const Block out = Compress(compressor, c.source, delta);
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(out[8], delta);
            EXPECT_EQ(sim::ExpandBlock(out), c.source);
        }
    }
}

// Random data does not shrink, so the loader sends such a chunk as it is.
TEST(BlockCompressor, RandomDataComesOutLongerYetFitsTheBound)
{
    // With 256 symbols of similar count a code takes about nine bits, so 16384 bytes become about
    // 18432, plus 266 for header and symbols. Differences of random bytes are random too, so a
    // delta does not help.
    CBlockCompressor compressor;
    const Block source = RandomBlock(16384, 3);
    const Block out = Compress(compressor, source, compressor.ChooseDeltaDistance(source));
    EXPECT_GT(out.size(), source.size());
    EXPECT_LE(out.size(), CBlockCompressor::MaxCompressedSize(source.size()));
}

TEST(BlockCompressor, RefusesWhatTheWorkAreaOrDestinationCannotHold)
{
    CBlockCompressor compressor;
    const Block tooLong(CBlockCompressor::kMaxBlock + 1, 0);
    Block out(CBlockCompressor::MaxCompressedSize(tooLong.size()), 0x5A);
    EXPECT_EQ(compressor.CompressBlock(tooLong, out, false, 0), 0u);
    EXPECT_EQ(compressor.CompressBlock(tooLong, out, true, 0), 0u);
    EXPECT_EQ(compressor.CompressBlock(Block{}, out, false, 0), 0u);
    EXPECT_EQ(compressor.CompressBlock(Block{1, 2}, out, false, 256), 0u);
    EXPECT_EQ(compressor.CompressBlock(Block{1, 2}, out, false, -1), 0u);
    const Block source = RandomBlock(100, 4);
    // One byte below the bound is refused before anything is written; the untouched 0x5A filling
    // shows it.
    Block small(CBlockCompressor::MaxCompressedSize(source.size()) - 1, 0x5A);
    EXPECT_EQ(compressor.CompressBlock(source, small, false, 0), 0u);
    EXPECT_EQ(small, Block(small.size(), 0x5A));
    EXPECT_EQ(out, Block(out.size(), 0x5A));
}

} // namespace
