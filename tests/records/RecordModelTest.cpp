// The record model: scaling, value texts, time and index rules, the time table, the channel
// table's slot order, linearising, range fitting and merging two records.

#include "records/ChannelTable.h"
#include "records/Recorder.h"

#include "FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A record of `count` samples at `rate` Hz with the given channels, prepared like a load.
struct TestRecord {
    CRecorder recorder;
    // Points into the record that the recorder holds, so it is good only as long as the recorder
    // keeps that record.
    CRecordConfig* config = nullptr;

    // The rates must be in place before InitChannels, which refuses a sampling that has neither
    // rates nor a time table.
    TestRecord(double rate, int count, int analog, int digital)
    {
        recorder.NewRecord();
        config = &recorder.Record()->config;
        config->sampling.SetRateCount(1);
        // The entry takes the index of the last sample, not the number of samples: 4 samples are
        // entered as 3.
        config->sampling.SetRateEntry(0, rate, count - 1);
        config->sampling.BuildTimeTable(true);
        for (int i = 0; i < analog; ++i)
            config->channels.AddAnalogChannel()->name = "A" + std::to_string(i);
        for (int i = 0; i < digital; ++i)
            config->channels.AddDigitalChannel()->name = "D" + std::to_string(i);
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(config->channels.InitChannels(config->sampling, -1, -1));
    }
    CRecordChannel& Channel(int slot) { return *config->channels.Channel(slot); }
    // Writes raw counts, before a and b are applied. The list must not be longer than the record's
    // sample count, since nothing here checks it. A failed lock ends only this helper, not the
    // test that called it.
    void Fill(int slot, std::initializer_list<int32_t> values)
    {
        CRecordChannel& channel = Channel(slot);
        ASSERT_TRUE(channel.LockSamples());
        int i = 0;
        for (int32_t v : values)
            channel.RawSamples()[i++] = v;
    }
};

TEST(RecordChannel, FormatValueFollowsTheMagnitude)
{
    // The decimals shrink as the magnitude grows, whatever the sign: five for 0.5, four for 1.5,
    // three for 10.5, two for 123.456, one for 1234.56 and none for 10001. Exactly 100 still has
    // the three decimals of the step below it, and 0 is written bare.
    CAnalogChannel channel;
    channel.unit = "kV";
    const struct {
        double value;
        const char* text;
    } cases[] = {{123.456, "123.46"}, {-0.5, "-0.50000"}, {0, "0"},       {100, "100.000"},
                 {10001, "10001"},    {-1234.56, "-1234.6"}, {10.5, "10.500"}, {1.5, "1.5000"}};
    for (const auto& c : cases)
        EXPECT_EQ(channel.FormatValue(c.value, false), c.text) << c.value;
    EXPECT_EQ(channel.FormatValue(0, true), "0 kV");
}

TEST(RecordChannel, TimeToIndexRoundsHalfUpAndSnapTimeTiesTowardZero)
{
    CAnalogChannel channel;
    // Samples 1 ms apart with the trigger at index 10, so time t lies at t + 10: -0.5 is at 9.5
    // and goes up to 10, while -0.51 goes down to 9.
    channel.SetTiming(1.0, 10, nullptr);
    const struct {
        double t;
        int index;
    } indices[] = {{0, 10}, {0.49, 10}, {0.5, 11}, {-0.5, 10}, {-0.51, 9}, {-10, 0}, {-10.6, 0}, {-11.1, -1}};
    // Just before the record the index is still 0, as -10.6 shows; from -11.1 it turns negative,
    // so a caller has to check the index before using it.
    for (const auto& c : indices)
        EXPECT_EQ(channel.TimeToIndex(c.t), c.index) << c.t;

    const struct {
        double t, snapped;
    } snaps[] = {{2.0, 2.0}, {2.4, 2.0}, {2.5, 2.0}, {2.6, 3.0}, {-2.5, -2.0}, {-2.6, -3.0}};
    // Ties differ from TimeToIndex: there 0.5 goes up to the sample at 1 ms, here 2.5 goes back to
    // 2. Do not swap one for the other where a time can fall halfway.
    for (const auto& c : snaps)
        EXPECT_DOUBLE_EQ(channel.SnapTime(c.t), c.snapped) << c.t;
    // The first sample lies ten intervals before the trigger.
    EXPECT_DOUBLE_EQ(channel.GetStartTime(), -10.0);

    // Without a timing there is no interval to divide by: the index is 0 and a time comes back
    // unchanged.
    CAnalogChannel unset;
    EXPECT_EQ(unset.TimeToIndex(5), 0);
    EXPECT_DOUBLE_EQ(unset.SnapTime(5.3), 5.3);
}

TEST(RecordChannel, PrepareScalesAndAnEmptyRangeHasNoMean)
{
    ScopedFakeHost host;
    TestRecord r(1000, 4, 1, 0);
    // Scaled values are raw * a + b, so the raw counts 2, -4, 6 and 0 below read as 2, -1, 4 and
    // 1, with a mean of 1.5.
    r.Channel(0).a = 0.5;
    r.Channel(0).b = 1;
    r.Fill(0, {2, -4, 6, 0});
    ASSERT_TRUE(r.Channel(0).Prepare());
    EXPECT_EQ(r.Channel(0).rawMin, -4);
    EXPECT_EQ(r.Channel(0).rawMax, 6);
    EXPECT_DOUBLE_EQ(r.Channel(0).scaledMax, 4.0);
    EXPECT_DOUBLE_EQ(r.Channel(0).scaledMin, -1.0);
    EXPECT_DOUBLE_EQ(r.Channel(0).mean, (2.0 - 1.0 + 4.0 + 1.0) / 4);
    // Both cursors on one side of each other cover no sample: 0, never NaN.
    EXPECT_EQ(r.Channel(0).GetAverage(3, 2), 0.0);
    EXPECT_EQ(r.Channel(0).GetRms(3, 2), 0.0);
    double value = 0;
    // The record has no trigger offset, so 1.0 ms is sample 1, raw -4. The last sample is at 3 ms,
    // which is why 4.0 is refused.
    EXPECT_TRUE(r.Channel(0).GetValueAt(1.0, value));
    EXPECT_DOUBLE_EQ(value, -1.0);
    EXPECT_FALSE(r.Channel(0).GetValueAt(4.0, value));
    EXPECT_TRUE(host.Messages().empty());
}

// Analog channels stay ahead of digital ones by an exchange, not a shift: A0 D0 D1 becomes A0 A1
// D1 D0. The digital order is not kept, so a digital channel's slot number must not be held across
// an AddAnalogChannel.
TEST(ChannelTable, ANewAnalogChannelTakesTheFirstDigitalSlot)
{
    CChannelTable table;
    table.AddAnalogChannel()->name = "A0";
    table.AddDigitalChannel()->name = "D0";
    table.AddDigitalChannel()->name = "D1";
    CAnalogChannel* added = table.AddAnalogChannel();
    added->name = "A1";
    // The number counts analog channels from 0, so the second one is 1.
    EXPECT_EQ(added->number, 1);
    EXPECT_EQ(table.Total(), 4);
    EXPECT_EQ(table.FindFirstDigital(), 2);
    const char* order[] = {"A0", "A1", "D1", "D0"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.Channel(i)->name, order[i]);
}

TEST(ChannelTable, InitialisationErrors)
{
    ScopedFakeHost host;
    CComtradeSampling noTimes;
    CChannelTable table;
    EXPECT_FALSE(table.InitChannels(noTimes, 1, 0));
    CComtradeSampling sampling;
    sampling.SetRateCount(1);
    // Rates alone, without BuildTimeTable, are enough to get past the time check, so the second
    // call fails on the channels instead.
    sampling.SetRateEntry(0, 1000, 9);
    table.AddAnalogChannel();
    EXPECT_FALSE(table.InitChannels(sampling, 1, 1));
    const auto messages = host.Messages();
    // One message for each failed call: an initialisation stops at its first error.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Time stamp buffer not allocated!");
    EXPECT_EQ(messages[1].text, "Empty channel!");
    EXPECT_EQ(messages[1].caption, "Record init error");
}

TEST(ComtradeSampling, TimeTableAndLineFrequency)
{
    // Long intervals over a span past 32 bits switch the multiplier: whole standard steps to
    // seconds, others to milliseconds.
    const struct {
        double rate, multiplier;
        uint32_t second;
    } spans[] = {{1.0 / 60, 1000000.0, 60}, {0.5, 1000.0, 2000}, {1000, 1.0, 1000}};
    // An entry times the multiplier is a time in microseconds. At 1/60 Hz the last of 40000
    // samples is 39999 * 60 s, about 2.4e12 us, far beyond 32 bits, so entry 1 is 60 with a
    // multiplier of 1000000. At 0.5 Hz it is 2000 with 1000, and at 1000 Hz the span fits and
    // microseconds stay.
    for (const auto& c : spans) {
        CComtradeSampling s;
        s.SetRateCount(1);
        s.SetRateEntry(0, c.rate, 39999);
        ASSERT_TRUE(s.BuildTimeTable(true));
        EXPECT_DOUBLE_EQ(s.timeMultiplier, c.multiplier) << c.rate;
        EXPECT_EQ(s.TimeTable()[1], c.second) << c.rate;
    }

    const struct {
        double rate, frequency;
    } guesses[] = {{1000, 60}, {1600, 50}, {960, 60}, {800, 50}, {3200, -1}};
    // The guess rests on the sampling rate alone: 1600 Hz is taken as 32 samples of a 50 Hz cycle,
    // 960 Hz as 16 of a 60 Hz one. A rate without a match gives -1, which must not be used as a
    // divisor.
    for (const auto& c : guesses) {
        CComtradeSampling s;
        s.SetRateCount(1);
        s.SetRate(0, c.rate);
        EXPECT_DOUBLE_EQ(s.GetLineFrequency(), c.frequency) << c.rate;
    }
}

TEST(ComtradeSampling, SampleTimesStayInsideTheTable)
{
    CComtradeSampling s;
    s.SetRateCount(1);
    s.SetRateEntry(0, 1000, 2999);
    s.BuildTimeTable(true);
    int64_t seconds = 0, us = 0;
    // The valid indices are 0 to 2999. The last sample is at 2999 * 1000 us, split into 2 s and
    // 999000 us.
    ASSERT_TRUE(s.GetSampleTime(2999, seconds, us));
    EXPECT_EQ(seconds, 2);
    EXPECT_EQ(us, 999000);
    EXPECT_FALSE(s.GetSampleTime(3000, seconds, us));
    // The duration runs from the first sample to the last, so 3000 samples make 2999 intervals.
    EXPECT_EQ(s.GetDuration(), 2999000);
    // An index one past the last sample is not corrected when set; it shows up as -1 from
    // GetPreTriggerTime, which callers have to tell from a real time.
    s.SetTriggerIndex(3000);
    EXPECT_EQ(s.GetPreTriggerTime(), -1);

    ScopedFakeHost host;
    // A negative index is handled at once instead: it becomes 0 and the user gets a warning. The
    // fake host is set up just before, to catch it.
    s.SetTriggerIndex(-3);
    EXPECT_EQ(s.TriggerIndex(), 0);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Trig index error, using 0!");
    EXPECT_EQ(host.Messages()[0].icon, SystemIcon::Warning);
}

TEST(ComtradeHeader, FileTypes)
{
    CComtradeHeader header;
    const struct {
        const char* text;
        bool accepted;
        int type;
    } cases[] = {{"ASCII", true, kComtradeAscii}, {"BINARY \t ", true, kComtradeBinary},
                 {"ascii", false, kComtradeAscii}, {"BINARYX", false, kComtradeAscii}};
    // The match is case-sensitive. Blanks and tabs after the word are accepted, further letters
    // are not, and a refused text leaves a new header at ASCII.
    for (const auto& c : cases) {
        CComtradeHeader h;
        EXPECT_EQ(h.SetFileType(c.text), c.accepted) << c.text;
        EXPECT_EQ(h.GetFileType(), c.type) << c.text;
    }
    EXPECT_TRUE(header.SetFileType("BINARY  "));
    EXPECT_EQ(header.FileTypeText(), "BINARY");
    // 63 characters is the longest name kept. One more empties the name rather than cutting it, so
    // the earlier name is lost as well.
    header.SetStationName(std::u16string(63, u'x'));
    EXPECT_EQ(header.stationName.size(), 63u);
    header.SetStationName(std::u16string(64, u'x'));
    EXPECT_TRUE(header.stationName.empty());
}

TEST(ChannelTable, LinearisingAReciprocalChannel)
{
    ScopedFakeHost host;
    TestRecord r(1000, 4, 1, 0);
    CRecordChannel& channel = r.Channel(0);
    // A reciprocal channel reads as b + a / raw. Linearising rewrites its raw values so that the
    // usual raw * a + b gives the same result.
    channel.reciprocal = true;
    channel.a = 100;
    channel.b = 5;
    r.Fill(0, {0, 4, 10, 50});
    ASSERT_TRUE(r.config->channels.PrepareChannels());
    ASSERT_TRUE(r.config->channels.LinearizeReciprocalChannels());
    EXPECT_FALSE(channel.reciprocal);
    // The raw minimum 0 counts as 1; a raw 0 stays 0 and reads as b.
    EXPECT_DOUBLE_EQ(channel.a, 100 / 2147483647.0);
    // Raw 4 becomes about 2147483647 / 4, which times the new a gives 25, and with b reads 30.
    const double expected[] = {5, 5 + 100.0 / 4, 5 + 100.0 / 10, 5 + 100.0 / 50};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(channel.ScaledSamples()[i], expected[i], 1e-6) << i;
}

TEST(ChannelTable, LinearisingSmallRawValuesDoesNotOverflow)
{
    // Raw values far from the minimum, of both signs and nearer 0 than the minimum, keep the
    // value b + a / x they had.
    const struct {
        std::vector<int32_t> raw;
        double a, b;
    } cases[] = {
        {{-1000, 1, 2, 0, 7}, 1, 0},
        {{-5, -2, -1000, -1}, 3, 0.5},
        {{-2147483647, 1, 2147483647, -3}, 100, -1},
        {{4, 40000, 2147483647}, 0.25, 0},
    };
    // The largest reciprocal belongs to the raw value nearest 0, not to the minimum. In the first
    // case the minimum is -1000, but raw 1 has a reciprocal a thousand times larger, so scaling by
    // the minimum would push it far past 32 bits.
    for (const auto& c : cases) {
        ScopedFakeHost host;
        const int count = static_cast<int>(c.raw.size());
        TestRecord r(1000, count, 1, 0);
        CRecordChannel& channel = r.Channel(0);
        channel.reciprocal = true;
        channel.a = c.a;
        channel.b = c.b;
        ASSERT_TRUE(channel.LockSamples());
        std::copy(c.raw.begin(), c.raw.end(), channel.RawSamples());
        ASSERT_TRUE(r.config->channels.PrepareChannels());
        ASSERT_TRUE(r.config->channels.LinearizeReciprocalChannels());
        EXPECT_FALSE(channel.reciprocal);
        for (int i = 0; i < count; ++i) {
            // Held as a double so that a / x is worked out without integer limits, also for
            // -2147483647.
            const double x = c.raw[static_cast<std::size_t>(i)];
            const double expected = x == 0 ? c.b : c.b + c.a / x;
            // The linear form rounds the raw value: within one part in 2^31 of the largest value.
            EXPECT_NEAR(channel.ScaledSamples()[i], expected, std::fabs(c.a) / 2147483647.0 * 2 + 1e-12 * std::fabs(expected))
                << "raw " << x;
        }
    }
}

TEST(ComtradeSampling, SamplesPerCycleAreNeverNegative)
{
    const struct {
        double rate;
        double lineFrequency;
        int samples;
    } cases[] = {{1600, 50, 32}, {1000, -1, 16}, {3200, -1, 0}, {4000, 0, 0}, {960, 60, 16}};
    // Rate over line frequency, cut to a whole number. With -1 the frequency is guessed: 1000 Hz
    // gives 60, and 16.67 becomes 16. Where the guess fails too, or the frequency is 0, the answer
    // is 0.
    for (const auto& c : cases) {
        CComtradeSampling s;
        s.SetRateCount(1);
        s.SetRate(0, c.rate);
        s.lineFrequency = c.lineFrequency;
        EXPECT_EQ(s.GetSamplesPerCycle(), c.samples) << c.rate;
    }
    // A sampling with no rates at all must give 0 as well.
    EXPECT_EQ(CComtradeSampling().GetSamplesPerCycle(), 0);
}

TEST(ChannelTable, FittingTheComtradeRange)
{
    ScopedFakeHost host;
    TestRecord r(1000, 3, 2, 0);
    r.Channel(0).a = 2.0;
    r.Fill(0, {199996, -100000, 0});
    r.Fill(1, {5, -5, 0});
    ASSERT_TRUE(r.config->channels.PrepareChannels());
    // The buffers are released first, so fitting has to reach the stored samples by itself.
    r.config->channels.UnlockAll();
    ASSERT_TRUE(r.config->channels.FitComtradeRange());
    auto& fitted = static_cast<CAnalogChannel&>(r.Channel(0));
    // The peak 199996 is halved to 99998 and the factor doubled from 2 to 4, so the scaled peak
    // stays 399992. The two must change together, or the channel would read differently after
    // fitting.
    EXPECT_DOUBLE_EQ(fitted.a, 2.0 * 199996 / 99998);
    EXPECT_EQ(fitted.rawMax, 99998);
    EXPECT_EQ(fitted.maxValue, 99998);
    EXPECT_EQ(fitted.minValue, -99999);
    auto& kept = static_cast<CAnalogChannel&>(r.Channel(1));
    // Raw values of 5 and -5 already fit, so factor and samples stay untouched.
    EXPECT_DOUBLE_EQ(kept.a, 1.0);
    EXPECT_EQ(kept.rawMax, 5);
}

TEST(Recorder, MergePlacesTheOtherRecordByItsStartTime)
{
    ScopedFakeHost host;
    TestRecord mine(1000, 5, 1, 0);
    TestRecord other(1000, 5, 1, 1);
    mine.config->startTime.Set(2020, 1, 1, 12, 0, 0, 0);
    // Two samples later; the millisecond rounding of a negative difference stays exact.
    other.config->startTime.Set(2020, 1, 1, 12, 0, 0, 2000);
    other.config->header.stationName = "Bay$2C2";
    other.Fill(0, {10, 11, 12, 13, 14});
    other.config->channels.UnlockAll();

    // The start times differ by 2000 us, two samples at 1000 Hz, so the other record's sample 0
    // lands on index 2. The two places before it are filled with 0, and 13 and 14 fall beyond the
    // end and are dropped: merging never lengthens the receiving record.
    ASSERT_TRUE(mine.recorder.Merge(other.recorder));
    CChannelTable& table = mine.config->channels;
    ASSERT_EQ(table.Total(), 3);
    CRecordChannel& merged = *table.Channel(1);
    // The station name goes in front of the channel name, with its $2C turned into a comma, which
    // keeps the two channels called A0 apart.
    EXPECT_EQ(merged.name, "Bay,2 : A0");
    EXPECT_EQ(table.Channel(2)->name, "Bay,2 : D0");
    const int32_t* samples = merged.StoredSamples();
    const int32_t expected[] = {0, 0, 10, 11, 12};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(samples[i], expected[i]) << i;

    // A refused merge must leave the table as it was, hence the count at the end. The first
    // candidate has another sampling rate; the second starts a full second later, while this
    // record lasts only 4 ms.
    TestRecord slower(500, 5, 1, 0);
    EXPECT_FALSE(mine.recorder.Merge(slower.recorder));
    TestRecord later(1000, 5, 1, 0);
    later.config->startTime.Set(2020, 1, 1, 12, 0, 1, 0);
    EXPECT_FALSE(mine.recorder.Merge(later.recorder));
    EXPECT_EQ(table.Total(), 3);
}

TEST(Recorder, HolderStatesAndMessages)
{
    ScopedFakeHost host;
    CRecorder recorder;
    // A recorder without a record answers with false or 0 instead of failing. ShowRecord and
    // GetDuration also report an error, while GetSourceText stays silent, so three calls leave two
    // messages.
    EXPECT_FALSE(recorder.ShowRecord());
    EXPECT_EQ(recorder.GetDuration(), 0);
    std::u16string source;
    EXPECT_FALSE(recorder.GetSourceText(source));
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Memory error!");
    EXPECT_EQ(messages[1].text, "Internal error!\n(Illegal record duration)");
    EXPECT_EQ(messages[1].caption, "Record init error");

    TestRecord r(1000, 3, 1, 0);
    r.config->header.stationName = "S";
    r.config->header.deviceId = "D";
    ASSERT_TRUE(r.recorder.GetSourceText(source));
    EXPECT_EQ(source, u"S D");
    // In microseconds: three samples at 1000 Hz span two intervals.
    EXPECT_EQ(r.recorder.GetDuration(), 2000);
    // Showing and hiding go by the display name. The channel's plain name is still A0, yet hiding
    // A0 below changes nothing.
    r.Channel(0).displayName = "A0 (L1)";
    r.recorder.ShowChannel("A0 (L1)");
    EXPECT_TRUE(r.Channel(0).shown);
    r.recorder.HideChannel("A0");
    EXPECT_TRUE(r.Channel(0).shown);
    r.recorder.HideChannel("A0 (L1)");
    EXPECT_FALSE(r.Channel(0).shown);
}

} // namespace
