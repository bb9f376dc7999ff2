// Signal analysis of a record channel, checked against closed-form signals: the cycle estimate
// and its bands, rising zero crossings, cycle means, one-cycle phasors with harmonics, range
// extremes and interpolation.

#include "records/AnalogChannel.h"
#include "records/Recorder.h"

#include "FakeHost.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kResolution = 1e-4;  // the scaling factor a of the test channels

// A prepared analog channel of the given scaled values (quantised to kResolution).
struct TestChannel {
    CAnalogChannel channel;

    TestChannel(const std::vector<double>& values, double intervalMs = 0.625, int triggerOffset = 0)
    {
        channel.a = kResolution;
        channel.SetTiming(intervalMs, triggerOffset, nullptr);
        EXPECT_TRUE(channel.AllocSamples(static_cast<int>(values.size())));
        EXPECT_TRUE(channel.LockSamples());
        for (std::size_t i = 0; i < values.size(); ++i)
            channel.RawSamples()[i] = static_cast<int32_t>(std::lround(values[i] / kResolution));
        EXPECT_TRUE(channel.Prepare());
    }
    CAnalogChannel* operator->() { return &channel; }
};

std::vector<double> Samples(int count, const std::function<double(int)>& f)
{
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(f(i));
    return v;
}

// peak x sin(2 pi (i - ref) / period + phase) + dc
std::vector<double> Sine(int count, double period, double peak = 100, double phaseDeg = 0, int ref = 0, double dc = 0)
{
    return Samples(count, [=](int i) { return dc + peak * std::sin(kTwoPi * (i - ref) / period + phaseDeg * std::numbers::pi / 180); });
}

// Whole cycles of sines of the given periods one after another, each starting at a rising zero.
std::vector<double> Segments(std::initializer_list<std::pair<int, double>> cyclesAndPeriods)
{
    std::vector<double> v;
    for (const auto& [cycles, period] : cyclesAndPeriods) {
        const int count = static_cast<int>(std::lround(cycles * period));
        for (int i = 0; i < count; ++i)
            v.push_back(100 * std::sin(kTwoPi * i / period));
    }
    v.push_back(0);
    return v;
}

int AngleUnits(double degrees)
{
    return static_cast<int>(std::lround(degrees * 65536 / 360));
}

TEST(ChannelAnalysis, SamplesPerCycleByBand)
{
    const struct {
        const char* what;
        std::vector<double> values;
        double interval;
        double expected;
        double tolerance;
    } cases[] = {
        {"50 Hz at 32 per cycle", Sine(320, 32, 100, -30), 0.625, 32, 0.01},
        {"20 per cycle", Sine(200, 20, 100, 10), 1.0, 20, 0.01},
        {"16 per cycle", Sine(160, 16, 100, 45), 1.0, 16, 0.01},
        {"62 per cycle", Sine(400, 62, 100, 5), 0.3, 62, 0.01},
        {"64 per cycle falls in the wide band", Sine(640, 64, 100, 5), 0.3, 64, 0.01},
        {"51 Hz at 400 Hz", Sine(160, 400.0 / 51), 2.5, 400.0 / 51, 0.02},
        // The bands end at 100 and leave 10 per cycle out.
        {"128 per cycle", Sine(1280, 128, 100, 5), 0.1, 0, 0},
        {"10 per cycle", Sine(100, 10, 100, 5), 1.0, 0, 0},
        {"8.5 per cycle", Sine(170, 8.5, 100, 5), 1.0, 0, 0},
        {"one period of 62 is not enough", Sine(150, 62, 100, 5), 0.3, 0, 0},
        {"interval above 9 ms", Sine(160, 16, 100, 45), 10.0, 0, 0},
        {"constant", std::vector<double>(100, 5.0), 1.0, 0, 0},
        // Counts below 4 compare the 32 and 16 bands, then the winner against the 7-to-8 band.
        {"3 of 32 beat 2 of 16", Segments({{4, 32}, {3, 16}}), 1.0, 32, 0.05},
        {"2 of 32 lose to 3 of 16", Segments({{3, 32}, {4, 16}}), 1.0, 16, 0.05},
        {"2 of 16 lose to 3 near 7.5", Segments({{3, 16}, {4, 7.5}}), 1.0, 7.5, 0.1},
    };
    for (const auto& c : cases) {
        TestChannel ch(c.values, c.interval);
        EXPECT_NEAR(ch->EstimateSamplesPerCycle(), c.expected, c.tolerance) << c.what;
        EXPECT_EQ(ch->samplesPerCycle, -1.0) << c.what << ": the estimate alone does not fill the cache";
    }
}

TEST(ChannelAnalysis, RisingZeroCrossingIsSmoothedAndInterpolated)
{
    TestChannel ch({-1, -1, 1, 1});
    // y: -1, -1, then (-1 + 7) / 8 = 0.75 at index 2: the zero at 2 - 0.75 / 1.75.
    EXPECT_NEAR(ch->FindRisingZeroCrossing(0), 2 - 0.75 / 1.75, 1e-12);
    EXPECT_NEAR(ch->FindRisingZeroCrossing(1), 2 - 0.75 / 1.75, 1e-12);
    for (int start : {2, 3, 4, -1})
        EXPECT_EQ(ch->FindRisingZeroCrossing(start), -1.0) << start;

    // Only a finished estimate centres the walk on the cycle mean (here 5 over the 4 samples).
    TestChannel offset({4, 4, 6, 6});
    EXPECT_EQ(offset->FindRisingZeroCrossing(0), -1.0);
    offset->samplesPerCycle = 4;
    EXPECT_NEAR(offset->FindRisingZeroCrossing(0), 2 - 0.75 / 1.75, 1e-12);

    // A sine with an offset of 30 crosses zero where the sine part is -0.3, 1.55 samples before
    // its own zero at 48; once the estimate is there it crosses the cycle mean at 48. Both lag by
    // about 0.14 samples through the smoothing.
    TestChannel sine(Sine(320, 32, 100, 0, 16, 30));
    const double beforeEstimate = sine->FindRisingZeroCrossing(20);
    EXPECT_NEAR(beforeEstimate, 48 - 32 * std::asin(0.3) / kTwoPi + 0.14, 0.1);
    EXPECT_NEAR(sine->GetCycleMean(100, 1), 30, 1e-3);
    EXPECT_NEAR(sine->FindRisingZeroCrossing(20), 48 + 0.14, 0.1);
}

TEST(ChannelAnalysis, CycleMeanAndWindowClamp)
{
    TestChannel ch(Sine(320, 32, 100, 20, 0, 3));
    EXPECT_NEAR(ch->GetCycleMean(160, 1), 3, 1e-3);
    EXPECT_NEAR(ch->samplesPerCycle, 32, 0.01);  // stored by the first request
    EXPECT_NEAR(ch->GetCycleMean(161, 2), 3, 1e-3);
    EXPECT_NEAR(ch->GetCycleMean(0, 1), 3, 1e-3);    // moved inside at the start
    EXPECT_NEAR(ch->GetCycleMean(319, 3), 3, 1e-3);  // and at the end
    EXPECT_NEAR(ch->GetCycleMean(100, 20), ch->GetAverage(0, 319), 1e-9);  // longer than the record

    // No estimate: 0 even though the samples have a mean, and the 0 is kept.
    TestChannel flat(std::vector<double>(64, 5.0));
    EXPECT_EQ(flat->GetCycleMean(10, 1), 0);
    EXPECT_EQ(flat->samplesPerCycle, 0);

    const struct {
        int start, length, clampedStart, clampedLength;
    } windows[] = {{-3, 4, 0, 4}, {8, 4, 6, 4}, {5, 20, 0, 10}, {2, 3, 2, 3}, {-5, 12, 0, 10}, {6, 4, 6, 4}};
    TestChannel ten(std::vector<double>(10, 1.0));
    for (const auto& w : windows) {
        int start = w.start;
        int length = w.length;
        ten->ClampWindow(start, length);
        EXPECT_EQ(start, w.clampedStart) << w.start << "," << w.length;
        EXPECT_EQ(length, w.clampedLength) << w.start << "," << w.length;
    }
}

TEST(ChannelAnalysis, PhasorOfTheFundamentalAtTheCursorSample)
{
    // 100 peak: 70.71 RMS, but the factor is 1.4142, not the square root of 2.
    const double rms = 100 * 1.4142 / 2;
    const struct {
        const char* what;
        double phaseDeg;
        int k;
    } cases[] = {
        {"sine rising at the cursor", 0, 160},
        {"cosine", 90, 160},
        {"-120 degrees", -120, 161},
        {"+150 degrees", 150, 170},
        {"-90 degrees", -90, 160},
        {"180 degrees", 180, 160},
        {"near the start", 30, 3},
        {"at the last sample", -60, 319},
    };
    for (const auto& c : cases) {
        // Sample k is sample index k; the trigger is at index 100.
        TestChannel ch(Sine(320, 32, 100, c.phaseDeg, c.k), 0.625, 100);
        double amplitude = 0;
        int16_t angle = 0;
        ASSERT_TRUE(ch->GetPhasor((c.k - 100) * 0.625, amplitude, angle, 1)) << c.what;
        EXPECT_NEAR(amplitude, rms, 0.01) << c.what;
        // 10430 units per radian instead of 10430.38 and the truncation cost a few units.
        EXPECT_NEAR(static_cast<int16_t>(angle - AngleUnits(c.phaseDeg)), 0, 4) << c.what;
    }
}

TEST(ChannelAnalysis, PhasorOfDcAndHarmonics)
{
    // 7 + 100 sin + 20 sin 2x + 5 cos 3x, referenced at sample 160 of a 32-per-cycle record.
    const auto values = Samples(320, [](int i) {
        const double x = kTwoPi * (i - 160) / 32;
        return 7 + 100 * std::sin(x) + 20 * std::sin(2 * x) + 5 * std::cos(3 * x);
    });
    TestChannel ch(values, 0.625, 160);
    double amplitude = 0;
    int16_t angle = 0;
    const struct {
        int harmonic;
        double amplitude;
    } cases[] = {{0, 7}, {1, 100 * 0.7071}, {2, 20 * 0.7071}, {3, 5 * 0.7071}, {4, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(ch->GetPhasor(0, amplitude, angle, c.harmonic)) << c.harmonic;
        EXPECT_NEAR(amplitude, c.amplitude, 0.01) << c.harmonic;
    }
    // DC: +90 degrees, plus the half cycle from the window start to the cursor, wrapped.
    ASSERT_TRUE(ch->GetPhasor(0, amplitude, angle, 0));
    EXPECT_EQ(angle, 16384 - 32768);
}

TEST(ChannelAnalysis, PhasorRefusals)
{
    double amplitude = -1;
    int16_t angle = -1;
    TestChannel flat(std::vector<double>(100, 5.0), 1.0);
    EXPECT_FALSE(flat->GetPhasor(10, amplitude, angle, 1));
    EXPECT_EQ(flat->samplesPerCycle, 0);  // a channel without an estimate never shows phasors
    EXPECT_FALSE(flat->GetPhasor(10, amplitude, angle, 1));

    TestChannel slow(Sine(160, 16), 10.0);
    EXPECT_FALSE(slow->GetPhasor(100, amplitude, angle, 1));

    TestChannel ch(Sine(320, 32), 0.625, 0);
    EXPECT_FALSE(ch->GetPhasor(-1, amplitude, angle, 1));     // before the first sample
    EXPECT_FALSE(ch->GetPhasor(320 * 0.625, amplitude, angle, 1));  // after the last
    for (double corrupt : {256.5, -32.0, 0.4}) {
        ch->samplesPerCycle = corrupt;
        EXPECT_FALSE(ch->GetPhasor(100, amplitude, angle, 1)) << corrupt;
    }
    EXPECT_EQ(amplitude, -1);
    EXPECT_EQ(angle, -1);
}

TEST(ChannelAnalysis, RecordShorterThanACycleUsesTheWholeRecord)
{
    TestChannel ch(std::vector<double>(20, 5.0), 1.0);
    ch->samplesPerCycle = 32;
    double amplitude = 0;
    int16_t angle = 0;
    ASSERT_TRUE(ch->GetPhasor(10, amplitude, angle, 0));
    EXPECT_NEAR(amplitude, 5, 1e-9);
    // The window of 20 samples puts sample 10 at 10 x 65536 / 20 = 32768, which wraps to -32768.
    EXPECT_EQ(angle, static_cast<int16_t>(16384 - 32768));
    ASSERT_TRUE(ch->GetPhasor(5, amplitude, angle, 0));
    EXPECT_EQ(angle, 16384 + 16384 - 65536);
}

TEST(ChannelAnalysis, RangeExtremesAndMeans)
{
    TestChannel ch({3, -1, 4, 1, -5, 9, 2});
    const struct {
        int first, last;
        double min, max, mean;
    } cases[] = {
        {0, 6, -5, 9, 13.0 / 7},
        {5, 4, 9, 9, 0},  // no sample between: x[first] for the extremes, no mean
        {-3, 2, -1, 4, 2},
        {4, 100, -5, 9, 2},
        {6, 6, 2, 2, 2},
        {-9, -2, 3, 3, 3},  // both clamped to 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ch->GetMin(c.first, c.last), c.min) << c.first << ".." << c.last;
        EXPECT_EQ(ch->GetMax(c.first, c.last), c.max) << c.first << ".." << c.last;
        EXPECT_NEAR(ch->GetAverage(c.first, c.last), c.mean, 1e-9) << c.first << ".." << c.last;
        EXPECT_EQ(ch->scaledMin, c.min);
        EXPECT_EQ(ch->scaledMax, c.max);
        EXPECT_NEAR(ch->mean, c.mean, 1e-9);
    }
    EXPECT_NEAR(ch->GetRms(0, 1), std::sqrt(5.0), 1e-9);
    ch->UpdateMinMax();
    EXPECT_EQ(ch->scaledMin, -5);
    EXPECT_EQ(ch->scaledMax, 9);

    CAnalogChannel empty;
    empty.scaledMin = empty.scaledMax = 7;
    EXPECT_EQ(empty.GetMin(0, 3), 0);
    EXPECT_EQ(empty.GetMax(0, 3), 0);
    EXPECT_EQ(empty.scaledMin, 0);
    EXPECT_EQ(empty.scaledMax, 0);
    int first = 2, last = 5;
    EXPECT_FALSE(empty.ClampRange(first, last));
}

TEST(ChannelAnalysis, InterpolationBetweenSamples)
{
    // Samples at -2, -1, 0, 1, 2 ms.
    TestChannel ch({0, 10, 20, 40, 80}, 1.0, 2);
    const struct {
        double t;
        bool ok;
        double value;
    } cases[] = {
        {0, true, 20},       {0.25, true, 25},  {-0.25, true, 17.5}, {0.75, true, 35}, {1.5, true, 60},
        {-1.5, true, 5},     {2, true, 80},     {-2, true, 0},
        {2.5, false, 0},     // the last sample plus half an interval has no neighbour
        {-2.5, false, 0},    {2.2, false, 0},   {3, false, 0},
    };
    for (const auto& c : cases) {
        double value = -1;
        EXPECT_EQ(ch->InterpolateAt(c.t, value), c.ok) << c.t;
        if (c.ok) {
            EXPECT_NEAR(value, c.value, 1e-9) << c.t;
        }
    }
    CAnalogChannel empty;
    double value = 0;
    EXPECT_FALSE(empty.InterpolateAt(0, value));
}

// A COMTRADE pair written by the test: the trigger time puts the trigger at sample 16.
TEST(ChannelAnalysis, PhasorAtTheTriggerOfALoadedFile)
{
    ScopedFakeHost host;
    TempFolder folder;
    QByteArray cfg = "St,Dev,1999\r\n1,1A,0D\r\n1,Ia,,,A,0.01,0,0,-99999,99999,1,1,P\r\n50\r\n1\r\n1600,320\r\n"
                     "01/01/2020,00:00:00.000000\r\n01/01/2020,00:00:00.010000\r\nASCII\r\n1\r\n";
    QByteArray dat;
    for (int j = 0; j < 320; ++j) {
        const long raw = std::lround(100 * std::sin(kTwoPi * (j - 16) / 32 - std::numbers::pi / 3) / 0.01);
        dat += QByteArray::number(j + 1) + "," + QByteArray::number(j * 625) + "," + QByteArray::number(static_cast<qlonglong>(raw)) + "\r\n";
    }
    for (const auto& [name, bytes] : {std::pair{"r.cfg", cfg}, std::pair{"r.dat", dat}}) {
        QFile file(folder.File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QFile cfgFile(folder.File("r.cfg"));
    ASSERT_TRUE(cfgFile.open(QIODevice::ReadOnly));
    CRecorder recorder;
    ASSERT_TRUE(recorder.LoadComtrade(cfgFile, folder.File("r.dat"), nullptr));
    CRecordChannel& ia = *recorder.Record()->config.channels.Channel(0);
    ASSERT_EQ(ia.triggerOffset, 16);

    double amplitude = 0;
    int16_t angle = 0;
    ASSERT_TRUE(ia.GetPhasor(0, amplitude, angle, 1));
    EXPECT_NEAR(amplitude, 70.71, 0.01);
    EXPECT_NEAR(angle, AngleUnits(-60), 4);
    // One cycle later, the same phase.
    ASSERT_TRUE(ia.GetPhasor(20, amplitude, angle, 1));
    EXPECT_NEAR(angle, AngleUnits(-60), 4);
    EXPECT_NEAR(ia.samplesPerCycle, 32, 0.01);
}

// A public record at 128 samples per cycle lies outside every band: no estimate, no phasors.
TEST(ChannelAnalysis, PublicRecordBeyondTheBandsHasNoPhasors)
{
    REQUIRE_SHARED_TESTDATA("comtrade-jl");
    const QString cfgPath = SharedTestDataPath("comtrade-jl/1999-ascii-pq.cfg");
    ScopedFakeHost host;
    QFile cfg(cfgPath);
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    CRecorder recorder;
    ASSERT_TRUE(recorder.LoadComtrade(cfg, SharedTestDataPath("comtrade-jl/1999-ascii-pq.dat"), nullptr));
    // The voltage Va, 7678.48 Hz at 60 Hz: about 128 samples between rising crossings.
    CRecordChannel& va = *recorder.Record()->config.channels.Channel(3);
    ASSERT_EQ(va.name, "Va");
    const double first = va.FindRisingZeroCrossing(0);
    ASSERT_GE(first, 0);
    const double next = va.FindRisingZeroCrossing(static_cast<int>(first + 1));
    EXPECT_NEAR(next - first, 7678.4833984375 / 60, 1);
    double amplitude = 0;
    int16_t angle = 0;
    EXPECT_FALSE(va.GetPhasor(10, amplitude, angle, 1));
    EXPECT_EQ(va.samplesPerCycle, 0);
}

} // namespace
