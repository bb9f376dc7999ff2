// The reply parsers line by line, for what the relay simulator does not send: the message table,
// the largest sample count, channel lines the relay gets wrong, and the scaling rule.

#include "FakeHost.h"

#include "common/ProgressLogDlg.h"
#include "common/Utf8Check.h"
#include "records/DistRecord.h"
#include "records/RecordParseState.h"
#include "records/RecordReadMessages.h"
#include "records/ScalingExponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using M = RecordReadMessage;

// Checks the reply parsing without a relay or a port. One part logs each message of the table in
// both languages and looks at its text and at whether it counts as an error. Another feeds info
// and sample lines one by one to a record, with a parse state that carries the section and
// progress from line to line, so the lines must come in the order of a real reply. The last part
// checks the scaling arithmetic alone.
TEST(RecordReadMessages, EveryMessageInBothLanguages)
{
    struct Case {
        M code;
        const char* english;
        const char* finnish;
        bool counted;
    } const cases[] = {
        {M::AnalogInfo, "ERROR IN ANALOG CHANNEL INFO", "VIRHE ANALOGIA KANAVAN INFOSSA", true},
        {M::DigitalInfo, "ERROR IN DIGITAL CHANNEL INFO", "VIRHE DIGITAALI KANAVAN INFOSSA", true},
        {M::NoRecord, "No record available!", "Ei valmiita tallenteita!", true},
        {M::ChannelInit, "Channel init error!", "Kanavan alustus epäonnistui!", false},
        {M::ChannelCount, "Incorrect channel count!", "Epäkelvollinen määrä kanavia!", true},
        {M::TooManySamples, "TRANSFER ERROR = TOO MANY SAMPLES", "SIIRTO VIRHE = LIIKAA NÄYTTEITÄ", true},
        {M::SyncMissed, "TRANSFER ERROR = SYNC MISSED!", "SIIRTO VIRHE = TAHDISTUS MENETETTY!", true},
        {M::ExpectedSample, "Expected sample 4, got 5", "Odotettiin näytettä 4, saatiin 5", false},
        {M::TooManyAnalog, "TRANSFER ERROR = Too many analog channels on data stream!",
         "SIIRTO VIRHE = Ylimääräisiä analogia kanavia!", true},
        {M::TooManyDigital, "TRANSFER ERROR = Too many digital channels on data stream!",
         "SIIRTO VIRHE = Ylimääräisiä digitaali kanavia!", true},
        {M::UnknownSampleType, "Unknown sample type! (type number:10)", "Tuntematon näyte! (tyyppi:10)", true},
    };
    ScopedFakeHost host;
    for (const Case& c : cases) {
        for (int language : {0, 1}) {
            // A new dialog for each pass starts its error count at zero, so the count afterwards
            // is exactly what this one message added.
            CProgressLogDlg dlg;
            dlg.Create();
            dlg.SetLanguage(language);
            // This message takes two numbers, the expected sample and the one that came. The
            // others get a 10, which shows only in the text for an unknown sample type.
            if (c.code == M::ExpectedSample)
                LogRecordReadMessage(&dlg, c.code, {4, 5});
            else
                LogRecordReadMessage(&dlg, c.code, {10});
            const auto lines = dlg.State()->LogLines(0);
            ASSERT_FALSE(lines.empty());
            // Only the end of the line is compared, so anything the log puts in front of the
            // message does not matter.
            EXPECT_TRUE(lines.back().text.endsWith(QString::fromUtf8(language == 1 ? c.finnish : c.english)))
                << lines.back().text.toStdString();
            EXPECT_EQ(dlg.GetErrorCount(), c.counted ? 1 : 0) << c.english;
        }
    }
}

class RecordReplyParser : public ::testing::Test {
protected:
    // Feeds the lines; the result of the last one.
    bool Feed(std::initializer_list<std::string_view> lines)
    {
        bool ok = true;
        for (std::string_view line : lines)
            ok = record.ParseDeviceLine(line, state, nullptr);
        return ok;
    }
    // Builds a whole info reply for one analog channel and no digital ones. Both arguments are
    // complete lines, such as "ChnSize 2". The result only refers to their text, which must
    // outlive it.
    static std::vector<std::string_view> Info(std::string_view size, std::string_view channel)
    {
        return {"[Setting]", "AChnCnt 1", "DChnCnt 0", size, "dt 0.001", "[Channels]", channel, "[Trigger]",
                "PreTrigIndex 1", "TrigTime 2020-12-15 12:34:56.789", "[END]"};
    }
    bool FeedAll(const std::vector<std::string_view>& lines)
    {
        bool ok = true;
        // Once a line is refused, the rest are not parsed, so the state stays as the refused line
        // left it.
        for (std::string_view line : lines)
            ok = ok && record.ParseDeviceLine(line, state, nullptr);
        return ok;
    }

    ScopedFakeHost host;
    CDistRecord record;
    RecordParseState state;
};

TEST_F(RecordReplyParser, TheLargestSampleCountIsTaken)
{
    ASSERT_TRUE(FeedAll(Info("ChnSize 256000", "A1 IL1 0 1 0 0 0")));
    EXPECT_TRUE(state.infoDone);
    EXPECT_EQ(record.config.sampling.SampleCount(), 256000);
    EXPECT_TRUE(host.Messages().empty());
}

// A channel line the relay got wrong gives the channel its raw values, and the read goes on.
TEST_F(RecordReplyParser, ABadAnalogLineScalesByOne)
{
    // The first line ends after the name, the second has numbers in all its places but with a 33
    // among them, and the third has an x for a number. Each must keep the name and drop the
    // scaling.
    for (std::string_view line : {std::string_view("A1 IL1"), std::string_view("A1 IL1 0 1.5 33 0 2 UNIT: A"),
                                  std::string_view("A1 IL1 0 x 0 0 2")}) {
        SCOPED_TRACE(line);
        // Record and state are new for each line, because a state that has passed "[END]" expects
        // samples and no more info.
        CDistRecord fresh;
        RecordParseState parse;
        for (std::string_view info : Info("ChnSize 2", line))
            ASSERT_TRUE(fresh.ParseDeviceLine(info, parse, nullptr));
        // A sample line is the sample number followed by one value per channel: sample 1 is -7 and
        // sample 2 is 12, as many as "ChnSize 2" announces.
        ASSERT_TRUE(fresh.ParseDeviceLine("1 -7", parse, nullptr));
        ASSERT_TRUE(fresh.ParseDeviceLine("2 12", parse, nullptr));
        const CRecordChannel* channel = fresh.config.channels.Channel(0);
        EXPECT_EQ(channel->name, "IL1");
        EXPECT_EQ(channel->ScaledSamples()[0], -7.0);
        EXPECT_EQ(channel->ScaledSamples()[1], 12.0);
    }
}

// The channels keep the numbers of their order, which a written configuration gives each line.
TEST_F(RecordReplyParser, AnalogChannelsAreNumberedInTheirOrder)
{
    const std::vector<std::string_view> info{"[Setting]", "AChnCnt 3", "DChnCnt 0", "ChnSize 1", "dt 0.001",
                                             "[Channels]", "A1 IL1 0 1 0 0 0", "A2 IL2 0 1 0 0 0",
                                             "A3 IL3 0 1 0 0 0", "[END]"};
    ASSERT_TRUE(FeedAll(info));
    for (int c = 0; c < 3; ++c) {
        std::string line;
        ASSERT_TRUE(record.config.channels.Channel(c)->WriteConfigLine(line));
        // Channels are indexed from 0 but written from 1, so channel 0 has to begin with "1,IL1,".
        EXPECT_TRUE(line.starts_with(std::to_string(c + 1) + ",IL" + std::to_string(c + 1) + ",")) << line;
    }
}

TEST_F(RecordReplyParser, NamesAndUnitsAreUnescaped)
{
    // A dollar sign and two hex digits stand for one character: $20 is a space and $41 is "A". A
    // space in a name has to be written this way, because plain spaces separate the fields.
    ASSERT_TRUE(FeedAll(Info("ChnSize 1", "A1 I$20L1 0 1 0 0 0 UNIT: k$41")));
    EXPECT_EQ(record.config.channels.Channel(0)->name, "I L1");
    EXPECT_EQ(record.config.channels.Channel(0)->unit, "kA");
}

// A label that ends inside a UTF-8 sequence is still a UTF-8 text.
TEST_F(RecordReplyParser, ALabelCutInsideACharacterIsRepaired)
{
    // E0 opens a three-byte UTF-8 sequence and A7 is its second byte, so the label lacks the
    // third. The test asks for valid text that still begins with "Trip" and leaves open what takes
    // the place of the cut character.
    const std::vector<std::string_view> info{"[Setting]", "AChnCnt 0", "DChnCnt 1", "ChnSize 1", "dt 0.001",
                                             "[Channels]", "D1 In 3 0 LAB: A Trip\xE0\xA7", "[END]"};
    ASSERT_TRUE(FeedAll(info));
    // The digital channel is found at index 1 although the info announces no analog channels;
    // index 0 is not given to it.
    const CRecordChannel* trip = record.config.channels.Channel(1);
    ASSERT_NE(trip, nullptr);
    EXPECT_TRUE(IsValidUtf8(trip->name)) << trip->name;
    EXPECT_TRUE(trip->name.starts_with("Trip"));
}

TEST(ApplyScalingExponent, PowersOfTwoAndDecimals)
{
    // The result is a times two to the power n, divided by ten for each decimal: 5000 with n 4 and
    // 1 decimal is 5000 * 16 / 10 = 8000. The power 32 gives 4294967296, which no longer fits 32
    // bits. With 9 decimals the expected value is 1 / 134217728, the power of two alone, so that
    // count is not applied.
    struct Case {
        double a;
        long n;
        int decimals;
        double expected;
    } const cases[] = {
        {1.5, -10, 2, 1.5 / 1024 * 0.01}, {25, 2, 1, 25 * 4 * 0.1}, {3, 0, 3, 0.003},  {7, 0, 0, 7},
        {1, 32, 0, 4294967296.0},         {1, -27, 9, 1.0 / 134217728}, {5000, 4, 1, 8000},
    };
    // The comparison allows for rounding in the last digits, since factors such as 0.1 and 0.01
    // have no exact binary form.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ApplyScalingExponent(c.a, c.n, c.decimals), c.expected) << c.a << " " << c.n;
}

} // namespace
