// Data files: the sample-number rule, status words past the first sixteen channels, which times a
// file's samples get, and the bytes an ASCII data file may hold.

#include "ComtradeTestFiles.h"

#include "records/ComtradeParseState.h"

#include <gtest/gtest.h>

namespace {

// A BINARY record: sample number, stamp, the analog values and the status words.
QByteArray Record(uint32_t number, uint32_t stamp, std::vector<int16_t> analog, std::vector<uint16_t> words)
{
    // Fields are appended low byte first with no padding: Record(2, 625, {7}, {0}) gives 02 00 00
    // 00 71 02 00 00 07 00 00 00, 12 bytes in all.
    QByteArray bytes;
    const auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    put(number, 4);
    put(stamp, 4);
    // The cast keeps the two's complement bits, so -7 is stored as F9 FF.
    for (int16_t v : analog)
        put(static_cast<uint16_t>(v), 2);
    for (uint16_t w : words)
        put(w, 2);
    return bytes;
}

QByteArray Binary(const QByteArray& cfg)
{
    // Works on a copy because replace edits its object in place. Each ASCII in the text is
    // changed, so a configuration passed here must hold that word in its file type line alone.
    return QByteArray(cfg).replace("ASCII", "BINARY");
}

// The time of every sample in microseconds.
std::vector<int64_t> Times(const CComtradeSampling& sampling)
{
    std::vector<int64_t> times;
    for (int k = 0; k < sampling.SampleCount(); ++k) {
        int64_t s = 0, us = 0;
        sampling.GetSampleTime(k, s, us);
        times.push_back(s * 1000000 + us);
    }
    return times;
}

TEST(ComtradeData, SampleNumbersMustFollowOneAnother)
{
    // Three records, as many as the configuration announces, so the length is right and the 4 in
    // third place must cause the refusal.
    QByteArray skipped;
    for (uint32_t n : {1u, 2u, 4u})
        skipped += Record(n, 0, {5}, {1});
    // One bad number is expected to leave two messages in this order: the mismatch itself, then
    // the count error.
    const auto sync = [](const char* numbers) {
        return std::vector<std::string>{std::string("Record data sync missed!\n") + numbers, "Sample count error!"};
    };
    const struct {
        const char* what;
        QByteArray cfg;
        QByteArray dat;
        std::vector<std::string> messages;
    } cases[] = {
        {"BINARY numbered from 0", Binary(Cfg1999("1\r\n1600,3\r\n")),
         Record(0, 0, {5}, {1}) + Record(1, 625, {6}, {0}) + Record(2, 1250, {7}, {1}),
         sync("Expected sample:1\nReceived sample:0")},
        {"BINARY number skipped", Binary(Cfg1999("1\r\n1600,3\r\n")), skipped,
         sync("Expected sample:3\nReceived sample:4")},
        // An ASCII line must begin with its own line number before any sample is read.
        {"ASCII numbered from 0", Cfg1999("1\r\n1600,3\r\n"), "0,0,5,1\r\n1,625,6,0\r\n2,1250,7,1\r\n",
         {"Data file error!"}},
        {"ASCII number repeated", Cfg1999("1\r\n1600,3\r\n"), "1,0,5,1\r\n2,625,6,0\r\n2,1250,7,1\r\n",
         {"Data file error!"}},
    };
    for (const auto& c : cases) {
        ScopedFakeHost host;
        Pair pair(c.cfg, c.dat);
        CRecorder recorder;
        EXPECT_FALSE(Load(recorder, pair.cfg, pair.dat)) << c.what;
        EXPECT_EQ(recorder.Record(), nullptr) << c.what;
        EXPECT_EQ(Texts(host), c.messages) << c.what;
    }
    // Line by line, the sample number alone decides.
    ScopedFakeHost host;
    CDistRecord record;
    ComtradeParseState state;
    // The split leaves a carriage return on each line, which trimmed removes, and an empty piece
    // after the last line break. The configDone test keeps that piece from the parser, which takes
    // lines as samples once the configuration is complete.
    for (const QByteArray& line : Cfg1999("1\r\n1600,3\r\n").split('\n')) {
        if (!state.configDone) {
            ASSERT_TRUE(record.ParseFileLine(line.trimmed().toStdString(), state));
        }
    }
    // A whole ASCII file that starts with this line gives "Data file error!" above. Handed
    // straight to the parser, the line reaches the number check and gives the same two messages as
    // a binary file.
    EXPECT_FALSE(record.ParseFileLine("0,0,5,1", state));
    EXPECT_EQ(Texts(host), sync("Expected sample:1\nReceived sample:0"));
}

TEST(ComtradeData, StatusChannelsPastSixteenComeFromTheNextWord)
{
    ScopedFakeHost host;
    QByteArray digital;
    for (int d = 1; d <= 20; ++d)
        digital += QByteArray::number(d) + ",S" + QByteArray::number(d) + ",,,0\r\n";
    // The count line has to agree with the channel lines: one analog and twenty digital make 21.
    const QByteArray cfg = Binary(Cfg1999("1\r\n1600,2\r\n", digital).replace("2,1A,1D", "21,1A,20D"));
    // Channels 1 and 16 in the first word; 17 and 20, then 18, in the second.
    Pair pair(cfg, Record(1, 0, {-7}, {0x8001, 0x0009}) + Record(2, 625, {7}, {0x0000, 0x0002}));
    CRecorder recorder;
    ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat));
    const CChannelTable& channels = recorder.Record()->config.channels;
    ASSERT_EQ(channels.DigitalCount(), 20);
    EXPECT_EQ(channels.Channel(0)->StoredSamples()[0], -7);
    // Channel 0 is the analog one, so digital channel d has index d. Status bits count from the
    // lowest: 0x8001 sets bits 0 and 15 for channels 1 and 16, 0x0009 bits 0 and 3 of the second
    // word for 17 and 20, and 0x0002 its bit 1 for 18.
    for (int d = 1; d <= 20; ++d) {
        const CRecordChannel& channel = *channels.Channel(d);
        EXPECT_EQ(channel.name, "S" + std::to_string(d));
        const int first = d == 1 || d == 16 || d == 17 || d == 20;
        const int second = d == 18;
        EXPECT_EQ(channel.StoredSamples()[0], first) << d;
        EXPECT_EQ(channel.StoredSamples()[1], second) << d;
    }
    // The last two arguments are the counts of analog values and digital channels. With 20
    // channels, the upper 12 bits of the second word are not printed.
    EXPECT_EQ(CRecorder::BinarySampleToText(Record(1, 0, {-7}, {0x8001, 0x0009}).toStdString(), 1, 20),
              "1,0,-7,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,0,0,1");
    EXPECT_TRUE(host.Messages().empty());
}

TEST(ComtradeData, ARateTimesTheSamplesAndOnlyAFileWithoutOneIsTimedByItsStamps)
{
    const auto lines = [](std::vector<long> stamps) {
        QByteArray dat;
        for (std::size_t k = 0; k < stamps.size(); ++k)
            dat += QByteArray::number(static_cast<int>(k) + 1) + "," + QByteArray::number(stamps[k]) + ",5,1\r\n";
        return dat;
    };
    const std::string forced = "Sample timestamps not supported.\nForcing to fixed samplerate:1600Hz";
    // Stamps of 0, 250 up to 1000 times the factor 2.5 give 0, 625 up to 2500 us.
    QByteArray scaledStamps;
    for (uint32_t n = 1; n <= 5; ++n)
        scaledStamps += Record(n, (n - 1) * 250, {5}, {1});
    // Without a rate, times count from the first stamp and the whole span gives the rate: stamps
    // 100 to 2600 become 0 to 2500, and 2500 / 4 = 625 us is 1600 Hz, although the single steps
    // are 600 and 700. The uneven times themselves are kept. With a rate, the times are multiples
    // of 625 whatever the stamps say.
    const struct {
        const char* what;
        QByteArray cfg;
        QByteArray dat;
        std::vector<int64_t> times;
        std::vector<std::string> messages;
    } cases[] = {
        {"stamps relative to the trigger", Cfg1999("1\r\n1600,5\r\n"), lines({-1250, -625, 0, 625, 1250}),
         {0, 625, 1250, 1875, 2500}, {}},
        {"stamps of the time of day", Cfg1999("1\r\n1600,5\r\n"),
         lines({15000000, 15000625, 15001250, 15001875, 15002500}), {0, 625, 1250, 1875, 2500}, {}},
        {"stamps that do not match the rate", Cfg1999("1\r\n1600,5\r\n"), lines({0, 0, 7, 3, 9}),
         {0, 625, 1250, 1875, 2500}, {}},
        {"no rate, stamps across the trigger", Cfg1999("1\r\n0,5\r\n"), lines({-1250, -625, 0, 625, 1250}),
         {0, 625, 1250, 1875, 2500}, {forced}},
        {"no rate, uneven stamps", Cfg1999("1\r\n0,5\r\n"), lines({100, 700, 1400, 2000, 2600}),
         {0, 600, 1300, 1900, 2500}, {forced}},
        {"no rate, BINARY stamps in units of 2.5 us", Binary(Cfg1999("1\r\n0,5\r\n")).replace("BINARY\r\n1\r\n",
                                                                                           "BINARY\r\n2.5\r\n"),
         scaledStamps, {0, 625, 1250, 1875, 2500}, {forced}},
    };
    for (const auto& c : cases) {
        ScopedFakeHost host;
        Pair pair(c.cfg, c.dat);
        CRecorder recorder;
        ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat)) << c.what;
        const CComtradeSampling& sampling = recorder.Record()->config.sampling;
        EXPECT_EQ(Times(sampling), c.times) << c.what;
        EXPECT_DOUBLE_EQ(sampling.GetInterval(0), 625) << c.what;
        // The configuration puts the trigger 1250 us after the start, and 1250 / 625 = 2. The
        // uneven stamps, whose third time is 1300, must give the same index.
        EXPECT_EQ(sampling.TriggerIndex(), 2) << c.what;
        EXPECT_EQ(recorder.GetDuration(), 2500) << c.what;
        EXPECT_EQ(Texts(host), c.messages) << c.what;
    }
}

TEST(ComtradeData, TheRateOfAStampedFileComesFromWholeLinesOnly)
{
    // Lines whose 9994th byte falls inside a time stamp, after four of its digits: that line, cut,
    // would give a stamp far too small for its sample number.
    QByteArray dat;
    // The width of the analog field moves all later lines, so it grows by one until the cut falls
    // where it is wanted.
    int width = 1;
    for (;; ++width) {
        dat.clear();
        for (int n = 1; n <= 400; ++n)
            dat += QByteArray::number(n) + "," + QByteArray::number((n - 1) * 625) + "," + QByteArray(width, '7')
                + ",1\r\n";
        const qsizetype lineStart = dat.lastIndexOf('\n', 9993) + 1;
        const qsizetype stampStart = dat.indexOf(',', lineStart) + 1;
        // At least four digits of the stamp lie before offset 9994 and at least one from there on;
        // a stamp of 186875 cut after four would read 1868. While the text is shorter than that
        // offset, no comma lies beyond it and the loop goes on.
        if (stampStart + 4 <= 9994 && 9994 < dat.indexOf(',', stampStart))
            break;
    }
    ScopedFakeHost host;
    Pair pair(Cfg1999("1\r\n0,400\r\n"), dat);
    CRecorder recorder;
    ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat)) << width;
    EXPECT_DOUBLE_EQ(recorder.Record()->config.sampling.GetInterval(0), 625);
    EXPECT_EQ(Texts(host), std::vector<std::string>{"Sample timestamps not supported.\nForcing to fixed samplerate:1600Hz"});
}

TEST(ComtradeData, WhatAnAsciiDataFileMayHold)
{
    const QByteArray cfg = Cfg1999("1\r\n1600,3\r\n");
    const struct {
        const char* what;
        // The mark inside the data is written as two joined literals, because the hex escape would
        // otherwise take the 2 after it as a further digit. The NUL is appended from a counted
        // array, since conversion from a plain literal stops at the first NUL.
        QByteArray dat;
        bool loads;
        int32_t first;
    } cases[] = {
        {"plus signs", "1,+0,+000025,+1\r\n2,625,-000004,0\r\n3,1250,000003,1\r\n", true, 25},
        {"end-of-file marks", "1,0,5,1\r\n2,625,6,0\r\n3,1250,7,1\r\n\x1A\x1A\x1A", true, 5},
        {"an end-of-file mark right after the last value", "1,0,5,1\r\n2,625,6,0\r\n3,1250,7,1\x1A", true, 5},
        {"an end-of-file mark inside", "1,0,5,1\r\n\x1A" "2,625,6,0\r\n3,1250,7,1\r\n", false, 0},
        {"end-of-file marks before the last sample", "1,0,5,1\r\n2,625,6,0\r\n\x1A", false, 0},
        {"a letter", "1,0,5,1\r\n2,625,6e1,0\r\n3,1250,7,1\r\n", false, 0},
        {"a semicolon", "1;0;5;1\r\n2,625,6,0\r\n3,1250,7,1\r\n", false, 0},
        {"a NUL", QByteArray("1,0,5,1\r\n2,625,6,0\r\n3,1250,7,1\r\n") + QByteArray(1, '\0'), false, 0},
    };
    for (const auto& c : cases) {
        ScopedFakeHost host;
        Pair pair(cfg, c.dat);
        CRecorder recorder;
        ASSERT_EQ(Load(recorder, pair.cfg, pair.dat), c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(recorder.Record()->config.channels.Channel(0)->StoredSamples()[0], c.first) << c.what;
            EXPECT_TRUE(host.Messages().empty()) << c.what;
        } else {
            EXPECT_EQ(Texts(host), std::vector<std::string>{"Data file error!"}) << c.what;
        }
    }
}

} // namespace
