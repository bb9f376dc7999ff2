// The virtual measurement view's rules by name and number, and one synthesized cycle, against
// values worked out by hand.

#include "records/VirtualMeasRules.h"

#include <gtest/gtest.h>

#include <vector>

// The cases pin where the step changes: 94 stays 94 but 96 becomes 95, a multiple of 5, and 7749
// becomes 7700 rather than 7750, a multiple of 100. A scale of 0 has to return the value
// unchanged.
TEST(VirtualMeasRules, NiceRoundGrowsItsStepWithTheValue)
{
    const struct {
        int64_t a, s, rounded;
    } cases[] = {
        {237, 10, 235},  {9, 10, 9},         {12345, 10, 12500}, {50000, 100, 50000}, {0, 10, 0},
        {85, 10, 85},    {94, 10, 94},       {96, 10, 95},       {996, 10, 1000},    {2475, 10, 2500},    {7749, 10, 7700},
        {30000, 10, 30000}, {74999, 10, 75000}, {100, 0, 100},   {120, 10, 120},      {99999, 10, 100000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NiceRound(c.a, c.s), c.rounded) << c.a << " / " << c.s;
}

// Phase quantities sit at 0, -120 and 120 degrees. A phase-to-phase voltage is the difference of
// two of them, which puts U12 at 30, VBC at -90 and U31 at 150. The range counts in the channel's
// unit, so 500000 for V and 500 for kV are the same voltage.
TEST(VirtualMeasRules, RangesAnglesAndLimitRowsByName)
{
    const struct {
        const char* name;
        const char* unit;
        int range, angle;
        const char* limit;
        bool iopeak;
    } cases[] = {
        {"IL1", "A", 5000, 0, "Imax", false},     {"IL2", "A", 5000, -120, "Imax", false},
        {"I'L3", "A", 5000, 120, "I'max", false}, {"Io", "A", 500, 0, "Iomax", true},
        {"Io2", "A", 500, 0, "Iomax", true},      {"Iopeak", "A", 500, 0, "", false},
        {"UL1", "V", 500000, 0, "Umax", false},   {"U31", "V", 500000, 150, "Umax", false},
        {"U12y", "V", 500000, 30, "Umax", false}, {"VBC", "kV", 500, -90, "Umax", false},
        {"Uo", "V", 500000, 0, "", false},        {"2.harm", "%", 200, 0, "", false},
        {"Load", "%", 100, 0, "", false},         {"f", "Hz", 100, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetSliderRange(c.name, c.unit), c.range);
        EXPECT_EQ(GetPhaseAngle(c.name), c.angle);
        EXPECT_EQ(GetLimitRow(c.name), c.limit);
        EXPECT_EQ(LinkedToIopeak(c.name), c.iopeak);
    }
}

TEST(VirtualMeasRules, AmplitudeTextsAndAngleWrap)
{
    // The scale sets both the divisor and the number of decimals: 12345 at 1000 gives 12.345, and
    // 5 at 100 is padded to 0.05.
    EXPECT_EQ(FormatAmplitude(50000, 100, "A", false), "500.00 A");
    EXPECT_EQ(FormatAmplitude(12345, 1000, "kV", false), "12.345 kV");
    EXPECT_EQ(FormatAmplitude(1234, 10, "V", true), "123.4 V OVF");
    EXPECT_EQ(FormatAmplitude(20, 1, "%", false), "20 %");
    EXPECT_EQ(FormatAmplitude(5, 100, "A", false), "0.05 A");
    // Whole turns are added or taken away until the angle lies within -180 to 180: 200 - 360 =
    // -160 and -181 + 360 = 179. Both ends are kept as they are, so -180 does not turn into 180.
    const struct {
        int in, out;
    } angles[] = {{170 + 30, -160}, {180, 180}, {-180, -180}, {-181, 179}, {-120 - 120, 120}, {540, 180}};
    for (const auto& a : angles)
        EXPECT_EQ(WrapAngle(a.in), a.out) << a.in;
    EXPECT_EQ(VirtualDecimalsFactor(2), 100);
    EXPECT_EQ(VirtualDecimalsFactor(4), std::nullopt);
}

// The cycle has 32 words, so word 8 is the positive peak, 16 the zero crossing and 24 the negative
// peak. The lowest bit tells the ranges apart, clear for fine and set for coarse, which is why
// fine words are even: word 2 is 14142.1 x sin(22.5°) = 5411.9, truncated to 5411 and stored as
// 5410.
TEST(VirtualMeasRules, OneCycleWithHarmonicsAndIopeak)
{
    // a(dev) = -0.01: each word is the sample in hundredths, its sign kept.
    VirtualSignal s;
    s.amplitude = 100;  // 141.42 peak
    s.deviceA = -0.01;
    const struct {
        const char* what;
        int angle;
        // Percent and angle belong to the 2nd, 3rd and 5th harmonic in turn. The signal's angle
        // counts times the order: at 30 degrees, "all harmonics" starts with 7071.1 + 1414.2 x
        // sin(60°) + 2828.4 x sin(180°) + 707.1 x sin(105°) = 8978.8.
        std::array<int, 3> percent, harmonicAngle;
        double iopeak;
        std::vector<int16_t> first;  // the first words of the cycle
        int from;                    // where `first` starts
    } cases[] = {
        {"plain", 0, {}, {}, 0, {0, 2758, 5410, 7856, 9998, 11758, 13064, 13870, 14142}, 0},
        {"negative half", 0, {}, {}, 0, {0, -2758}, 16},
        {"angle", 90, {}, {}, 0, {14142, 13870}, 0},
        // 8, 2, 0.5, 0.125 ... added in the direction of the signal.
        {"Iopeak", 0, {}, {}, 8, {800, 2958, 5460, 7868, 10002}, 0},
        {"Iopeak decayed", 0, {}, {}, 8, {0, -2758, -5412}, 16},
        {"2nd harmonic", 0, {10, 0, 0}, {}, 0, {0, 3300, 6410, 9162, 11414}, 0},
        {"all harmonics", 30, {10, 20, 5}, {0, 90, -45}, 0, {8978, 9382, 9542, 10324}, 0},
    };
    // The same signal serves all cases, so every field that varies is set again here; amplitude
    // and deviceA carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.angle = c.angle;
        s.harmonicPercent = c.percent;
        s.harmonicAngle = c.harmonicAngle;
        s.iopeak = c.iopeak;
        const VirtualSynthesis out = ComputeSamples(s);
        EXPECT_FALSE(out.overflow);
        EXPECT_FALSE(out.coarseUsed);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(static_cast<int16_t>(out.words[static_cast<size_t>(c.from) + i]), c.first[i]) << "word " << c.from + i;
    }
    // Beyond the fine range: coarse with a factor above 1, else clamped and marked.
    s = VirtualSignal{};
    // 141421 is far beyond the 32767 a signed word holds, but an eighth of it fits.
    s.amplitude = 1000;  // 1414.2 peak, 141421 hundredths
    s.deviceA = -0.01;
    s.coarseFactor = 8;
    VirtualSynthesis out = ComputeSamples(s);
    EXPECT_TRUE(out.coarseUsed);
    EXPECT_FALSE(out.overflow);
    EXPECT_EQ(static_cast<int16_t>(out.words[8]), 17677);  // trunc(141421 / 8) with the bit set
    s.coarseFactor = 1;
    out = ComputeSamples(s);
    EXPECT_TRUE(out.overflow);
    // The clamped peaks keep the fine range's clear lowest bit: 32767 becomes 32766, while -32768
    // is even already.
    EXPECT_EQ(static_cast<int16_t>(out.words[8]), 32766);
    EXPECT_EQ(static_cast<int16_t>(out.words[24]), -32768);
}

TEST(VirtualMeasRules, PaneWidthInItsThreeBands)
{
    // An empty width means there is none to set. At 1200 with the switch on, 100 is widened to 250
    // and 700 cut to 500, but 400 is left; with it off, 100 is left too.
    const struct {
        int together, current;
        bool on;
        std::optional<int> width;
    } cases[] = {
        // b = 600
        {1200, 100, false, std::nullopt}, {1200, 10, false, 180}, {1200, 300, false, 180},
        {1200, 100, true, 250}, {1200, 700, true, 500}, {1200, 400, true, std::nullopt},
        // b = 230, 130, 40
        {700, 300, true, 230}, {700, 10, false, 180}, {600, 100, true, 130}, {600, 200, false, 130},
        {400, 100, true, 40}, {400, 10, false, 40}, {400, 30, false, std::nullopt},
        {49, 0, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitPaneWidth(c.together, c.current, c.on), c.width) << c.together << " " << c.current << " " << c.on;
}
