// The signal player's sample words, channel descriptors and the resampling of a record to the
// player's 32 samples per cycle, against values worked out by hand.

#include "records/ChannelTable.h"
#include "records/PlayerChannelInfo.h"
#include "records/PlayerWord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Bit 0 of a word tells fine from coarse: fine coding clears it, coarse coding divides by the
// factor, truncates and sets it. Clearing rounds down, so 1001 becomes 1000 and -1001 becomes
// -1002. Record turns coarse beyond 32300 even at a factor of 1, while Synthetic without a factor
// stays fine and clamps what does not fit.
TEST(PlayerWord, FineCoarseAndOverflowByCoding)
{
    using enum PlayerCoding;
    const struct {
        int64_t raw;
        double coarse;
        PlayerCoding coding;
        int16_t word;
        bool coarseUsed, overflow;
    } cases[] = {
        {1001, 1.0, Record, 1000, false, false},  // the lowest bit is the coding bit
        {-1001, 1.0, Record, -1002, false, false},
        {32300, 4.0, Record, 32300, false, false},
        {32301, 4.0, Record, 8075, true, false},  // trunc(32301 / 4) with the bit set
        {-32301, 4.0, Record, -8075, true, false},
        {32302, 1.0, Record, 32303, true, false},  // a factor of 1 only sets the bit
        {40000, 1.0, Record, 0, true, true},
        {9000000, 255.0, Record, 0, true, true},
        {32302, 1.0, Synthetic, 32302, false, false},  // no coarse coding without a factor above 1
        {40000, 1.0, Synthetic, 32766, false, true},
        {-40000, 1.0, Synthetic, -32768, false, true},
        {40000, 2.0, Synthetic, 20001, true, false},
        {9000000, 255.0, Synthetic, 32767, true, true},  // 35295 clamped, keeping the bit
        {-9000000, 255.0, Synthetic, -32767, true, true},
    };
    for (const auto& c : cases) {
        const PlayerWord w = CodePlayerWord(c.raw, c.coarse, c.coding);
        SCOPED_TRACE(std::to_string(c.raw) + (c.coding == Record ? " record" : " synthetic"));
        EXPECT_EQ(w.overflow, c.overflow);
        // After an overflow the word of a Record coding is left open, and the 0 in the table is
        // not compared; Synthetic still delivers the clamped word, with its coding bit intact.
        if (!c.overflow || c.coding == Synthetic) {
            EXPECT_EQ(w.word, c.word);
        }
        EXPECT_EQ(w.coarse, c.coarseUsed);
    }
}

TEST(PlayerWord, DeviceRawInvertsShiftsAndHoldsInfinity)
{
    // The result is trunc(-value / a x 2^shift): 10 / 0.5 = 20 becomes -20, and a shift of 2 makes
    // it -80.
    EXPECT_EQ(PlayerDeviceRaw(10.0, 0.5, 0), -20);
    EXPECT_EQ(PlayerDeviceRaw(10.0, 0.5, 2), -80);
    EXPECT_EQ(PlayerDeviceRaw(-0.74, 0.5, 0), 1);  // trunc(1.48)
    // 1e300 / 1e-300 overflows to infinity, which has no integer value. The raw value must still
    // be large enough to overflow in the coding and keep its sign, so Synthetic ends at -32768.
    EXPECT_TRUE(CodePlayerWord(PlayerDeviceRaw(1e300, 1e-300, 0), 1.0, PlayerCoding::Record).overflow);
    EXPECT_EQ(CodePlayerWord(PlayerDeviceRaw(1e300, 1e-300, 0), 1.0, PlayerCoding::Synthetic).word, -32768);
}

TEST(PlayerChannelInfo, DescriptorLines)
{
    PlayerChannelInfo c;
    // Fields in order: hexadecimal address, name, shift, coarse exponent, kind, a, binary
    // exponent, b, decimals, then the optional unit. The coarse exponent 2 gives the factor 2^2 =
    // 4, and without a prefix the memory is 1.
    ASSERT_EQ(ParsePlayerChannelLine("12A0 IL1 0 2 0 1.5 -10 7 2 UNIT: A", c), PlayerDescriptorError::None);
    EXPECT_EQ(c.address, 0x12A0u);
    EXPECT_EQ(c.name, "IL1");
    EXPECT_EQ(c.memoryPrefix, 1);
    EXPECT_DOUBLE_EQ(c.coarseFactor, 4.0);
    EXPECT_EQ(c.unit, "A");
    EXPECT_DOUBLE_EQ(c.deviceB, 7.0);
    c.ApplyScaling();
    // 1.5 x 2^-10 x 10^-2; this descriptor of kind 0 also loses its b of 7.
    EXPECT_DOUBLE_EQ(c.deviceA, 1.5 / 1024 * 0.01);
    EXPECT_EQ(c.deviceB, 0.0);

    // The same object is parsed into again, so nothing of the previous line may remain: the unit
    // goes back to empty. The trailing carriage return must not end up in a field.
    ASSERT_EQ(ParsePlayerChannelLine("2:20000 Io 1 0 0 1 0 0 0\r", c), PlayerDescriptorError::None);
    EXPECT_EQ(c.memoryPrefix, 2);
    EXPECT_EQ(c.address, 0x20000u);
    EXPECT_EQ(c.shift, 1);
    EXPECT_DOUBLE_EQ(c.coarseFactor, 1.0);
    EXPECT_EQ(c.unit, "");

    // A kind other than 0 and 1 keeps its a and b.
    ASSERT_EQ(ParsePlayerChannelLine("100 UL1 0 -1 5 3.5 4 2.5 1", c), PlayerDescriptorError::None);
    c.ApplyScaling();
    EXPECT_DOUBLE_EQ(c.deviceA, 3.5);
    EXPECT_DOUBLE_EQ(c.deviceB, 2.5);
    EXPECT_DOUBLE_EQ(c.coarseFactor, 1.0);

    // 7.99 is still accepted as a coarse exponent, 8 is not. The 40-character name is cut to 31.
    ASSERT_EQ(ParsePlayerChannelLine("100 " + std::string(40, 'N') + " 0 7.99 0 1 0 0 0", c), PlayerDescriptorError::None);
    EXPECT_EQ(c.name, std::string(31, 'N'));

    // 2^-2000 lies below the smallest double, so the scale underflows to 0 and is refused just
    // like a written 0, which also fails for a kind that skips scaling.
    const struct {
        const char* line;
        PlayerDescriptorError error;
    } bad[] = {
        {"100 U 0 8 0 1 0 0 0", PlayerDescriptorError::CoarseFactor},  // 256
        {"100 U 0 0 0 0 0 0 0", PlayerDescriptorError::ZeroScale},
        {"100 U 0 0 7 0 0 0 0", PlayerDescriptorError::ZeroScale},
        {"100 U 0 0 0 1 -2000 0 0", PlayerDescriptorError::ZeroScale},  // a x 2^-2000
        {"100 IL1 0 0 0 1 0", PlayerDescriptorError::Fields},
        {"xyz IL1 0 0 0 1 0 0 0", PlayerDescriptorError::Fields},
    };
    for (const auto& b : bad)
        EXPECT_EQ(ParsePlayerChannelLine(b.line, c), b.error) << b.line;
}

TEST(PlayerChannelInfo, ListCountsItsLines)
{
    std::vector<PlayerChannelInfo> list;
    EXPECT_EQ(ParsePlayerChannelList("", list), PlayerDescriptorError::NoChannels);
    std::string reply;
    // 19 lines are the most a list may have; the same reply with one more is refused.
    for (int i = 0; i < 19; ++i)
        reply += std::to_string(1000 + i) + " C" + std::to_string(i) + " 0 0 0 1 0 0 0\r\n";
    ASSERT_EQ(ParsePlayerChannelList(reply, list), PlayerDescriptorError::None);
    ASSERT_EQ(list.size(), 19u);
    EXPECT_EQ(list[18].name, "C18");
    EXPECT_EQ(ParsePlayerChannelList(reply + "2000 C19 0 0 0 1 0 0 0\r\n", list), PlayerDescriptorError::TooManyChannels);
    EXPECT_EQ(ParsePlayerChannelList("1000 A 0 0 0 1 0 0 0\r\nbad\r\n", list), PlayerDescriptorError::Fields);
}

TEST(PlayerChannelInfo, FindByNameWithTheIoFallbacks)
{
    // Io and its numbered forms Io1, Io2 and Io3 stand for one another; other names must match
    // exactly. An entry already used is passed over, so two channels of one name are handed out in
    // turn.
    const struct {
        std::vector<const char*> player;
        int used;  // an entry already taken, or -1
        const char* record;
        int found;
    } cases[] = {
        {{"IL1", "Io1"}, -1, "Io", 1},
        {{"Io"}, -1, "Io1", 0},
        {{"IL1", "Io2"}, -1, "Io", 1},
        {{"Io2"}, -1, "Io3", 0},
        {{"Io1", "Io"}, -1, "Io", 0},  // the first that matches, exactly or not
        {{"IL1"}, -1, "IL2", -1},
        {{"IL1", "IL1"}, 0, "IL1", 1},
        {{"IL1"}, 0, "IL1", -1},
        {{"Uo"}, -1, "Io", -1},
    };
    for (const auto& c : cases) {
        std::vector<PlayerChannelInfo> list;
        for (const char* name : c.player) {
            list.emplace_back();
            list.back().name = name;
        }
        if (c.used >= 0)
            list[static_cast<size_t>(c.used)].used = true;
        const PlayerChannelInfo* found = FindPlayerChannelWithFallbacks(list, c.record);
        EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - list.data()), c.found) << c.record;
    }
}

TEST(PlayerResample, SampleCountsByRate)
{
    // 32 / perCycle must be whole for interpolation, or perCycle / 32 for averaging, where 100 / 3
    // leaves 33 whole groups. 20 per cycle passes one to one, and the other rates give 0 words.
    const struct {
        int perCycle, count, words;
    } cases[] = {{32, 3200, 3200}, {16, 3200, 6400}, {64, 3200, 1600}, {8, 100, 400}, {20, 100, 100},
                 {96, 100, 33},    {25, 100, 0},     {48, 100, 0},     {24, 100, 0},  {33, 100, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CChannelTable::PlayerSampleCount(c.perCycle, c.count), c.words) << c.perCycle;
}

TEST(PlayerResample, InterpolatesAveragesAndCodes)
{
    // a(dev) = -1 with the record's own scaling: each word is the (interpolated) raw value.
    PlayerChannelInfo channel;
    channel.deviceA = -1.0;
    // The results pass through the coding, which clears bit 0: the mean of 12, 15 and 18 is 15 and
    // becomes 14, and the lone 21 after it is dropped.
    const struct {
        int perCycle;
        std::vector<int32_t> raw;
        std::vector<int16_t> words;
    } cases[] = {
        {32, {1001, -1001, 32301}, {1000, -1002, 32301}},
        {20, {1001, 7}, {1000, 6}},
        // Inside the ramp the interpolated value is its midpoint; at both ends the neighbour
        // before the first sample is 0 and the one after the last repeats it.
        {16, {0, 40, 80, 120, 160}, {0, 22, 40, 60, 80, 100, 120, 146, 160, 156}},
        {8, {0, 64, 128, 192}, {0, 24, 36, 48, 64, 80, 96, 112, 128, 158, 172, 182, 192, 182, 188, 190}},
        // The mean of each whole group; the part group at the end is left out.
        {64, {10, 20, 31, 41, 50}, {14, 36}},
        {96, {3, 6, 9, 12, 15, 18, 21}, {6, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perCycle);
        std::vector<uint16_t> words;
        ASSERT_TRUE(CChannelTable::ResampleForPlayer(channel, c.raw.data(), words, static_cast<int>(c.raw.size()),
                                                     c.perCycle));
        ASSERT_EQ(static_cast<int>(words.size()), CChannelTable::PlayerSampleCount(c.perCycle, static_cast<int>(c.raw.size())));
        for (size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(static_cast<int16_t>(words[i]), c.words[i]) << "word " << i;
    }
    std::vector<uint16_t> words;
    const std::vector<int32_t> tooLarge = {0, 40000};
    EXPECT_FALSE(CChannelTable::ResampleForPlayer(channel, tooLarge.data(), words, 2, 32));
    // Only the first sample, 0, is passed, so it is the rate of 25 that fails here and not the
    // value 40000.
    EXPECT_FALSE(CChannelTable::ResampleForPlayer(channel, tooLarge.data(), words, 1, 25));
    // The file's offset against the device's: r = trunc(-(raw x a + (b(file) - b(dev))) / a(dev)).
    PlayerChannelInfo offset;
    offset.deviceA = 0.5;
    offset.deviceB = 3.0;
    offset.recordA = 2.0;
    offset.recordB = 10.0;
    const std::vector<int32_t> raw = {5, -5};
    ASSERT_TRUE(CChannelTable::ResampleForPlayer(offset, raw.data(), words, 2, 32));
    EXPECT_EQ(static_cast<int16_t>(words[0]), -34);  // -(10 + 7) / 0.5
    EXPECT_EQ(static_cast<int16_t>(words[1]), 6);    // -(-10 + 7) / 0.5
}
