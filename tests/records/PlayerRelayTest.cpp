// Records played into the simulated relay's signal player: the allocation for each sample rate,
// the words the relay holds afterwards (decoded here from the player's coding rule and compared
// with the record's values), and the failures that must not pass for a record sent.

#include "PlayerRelayTestSupport.h"

#include "common/MessageCatalog.h"
#include "records/Recorder.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A recorded value is a x raw + b, so a = 0.05 with an amplitude of 2000 gives a peak of 100.
struct SineChannel {
    std::string name;
    double a = 1.0;
    double b = 0;
    double amplitude = 1000;  // raw
    double phaseDeg = 0;
};

// A test starts the relay, builds a record with MakeRecord, sends it with SendToDevice and then
// reads the words back from the simulated player. A second Start in the same test needs the port
// closed and the dialog destroyed first, as the tests do between their cases.
class PlayerRelayTest : public PlayerRelayBase {
protected:
    void Start(const std::function<void(sim::CSimDevice&)>& change = {})
    {
        StartRelay(change);
        dlg.Create();
    }

    // A record of sines at `rateHz` on a `lineHz` line (-1: guessed from the rate).
    void MakeRecord(double rateHz, double lineHz, int count, const std::vector<SineChannel>& sines)
    {
        recorder.NewRecord();
        CRecordConfig& config = recorder.Record()->config;
        config.sampling.SetRateCount(1);
        config.sampling.SetRateEntry(0, rateHz, count - 1);
        config.sampling.lineFrequency = lineHz;
        for (const SineChannel& s : sines) {
            CAnalogChannel* channel = config.channels.AddAnalogChannel();
            channel->name = s.name;
            channel->a = s.a;
            channel->b = s.b;
        }
        // Takes the sampling and the channels added above, so both must be complete by now; the
        // samples are written after it, under the lock.
        ASSERT_TRUE(config.channels.InitChannels(config.sampling, -1, -1));
        // With lineHz -1 the sine is built for 50 Hz, while the record itself keeps -1 and leaves
        // the frequency to be guessed.
        const double perCycle = rateHz / (lineHz > 0 ? lineHz : 50);
        for (size_t c = 0; c < sines.size(); ++c) {
            CRecordChannel& channel = *config.channels.Channel(static_cast<int>(c));
            ASSERT_TRUE(channel.LockSamples());
            for (int k = 0; k < count; ++k)
                channel.RawSamples()[k] = Raw(sines[c], k, perCycle);
            channel.UnlockSamples();
        }
    }

    // In the round-trip test the same rounded value fills the record and serves as the
    // expectation, so rounding to whole counts adds no error to that comparison.
    static int32_t Raw(const SineChannel& s, double k, double perCycle)
    {
        const double phase = s.phaseDeg * std::numbers::pi / 180;
        return static_cast<int32_t>(std::lround(s.amplitude * std::sin(2 * std::numbers::pi * k / perCycle + phase)));
    }

    sim::CSimPlayer Player()
    {
        // Returns a copy taken inside WithDevice, a snapshot to compare after the send.
        return relay->WithDevice([](sim::CSimDevice& d) { return d.player; });
    }

    // A word as the relay plays it: odd words are coarse (times the factor), the shift undone,
    // the sign inverted, times the channel's scale.
    static double Decode(uint16_t word, const sim::SimPlayerChannel& c, double& tolerance)
    {
        const int16_t w = static_cast<int16_t>(word);
        const double coarse = c.coarseExponent > 0 ? std::pow(2.0, c.coarseExponent) : 1.0;
        const double decimals = c.decimals >= 1 && c.decimals <= 3 ? std::pow(10.0, -c.decimals) : 1.0;
        // a x 2^exponent x 10^-decimals is the value of one count, and the channel's shift divides
        // it again. Decimals outside 1 to 3 leave the scale alone.
        const double scale = std::ldexp(c.a, c.exponent) * decimals / std::ldexp(1.0, c.shift);
        const bool odd = (w & 1) != 0;
        // Truncation and the coding bit can each cost up to one count, so two counts are allowed,
        // taken times the factor for a coarse word: at 0.01 per count and a factor of 4, 0.02 and
        // 0.08. The 1e-9 covers rounding in double.
        tolerance = (odd ? 2 * coarse : 2.0) * scale * (1 + 1e-9);
        return -(odd ? w * coarse : w) * scale;
    }

    // The result refers into `player`, so that has to be a named object that outlives it; a
    // temporary from Player() would leave it dangling. An unknown name throws, which fails the
    // test.
    static const sim::SimPlayerChannel& Described(const sim::CSimPlayer& player, const std::string& name)
    {
        for (const sim::SimPlayerChannel& c : player.channels) {
            if (c.name == name)
                return c;
        }
        throw std::runtime_error("no player channel " + name);
    }

    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : LogTexts(dlg))
            text += line + "\n";
        return text;
    }

    CProgressLogDlg dlg;
    CRecorder recorder;
};

} // namespace

TEST_F(PlayerRelayTest, RecordDecodedBackFromTheRelayEqualsItsValues)
{
    Start();
    const std::vector<SineChannel> sines = {
        {"IL1", 0.05, 0, 2000, 0},   // 100 A peak: fine coding
        {"IL2", 0.05, 0, 8000, -120},  // 400 A peak: coarse beyond 323 A
        {"Io", 0.001, 0, 1000, 30},  // into "Io1", memory 2, shifted one bit
        {"UL1", 10, 5, 3000, 0},     // 30 kV with an offset of the file's own
        {"X9", 1, 0, 100, 0},        // no player channel: skipped
    };
    MakeRecord(1600, 50, 64, sines);
    // 1600 / 50 = 32 samples per cycle, the player's own rate, so 64 samples need 64 words. The
    // return value is the line frequency; the failing sends below return 0.
    EXPECT_EQ(recorder.SendToDevice(port, &dlg, 0), 50.0);
    const sim::CSimPlayer player = Player();
    // GoogleTest evaluates the message only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(player.refusedWrites.empty()) << player.refusedWrites.front();
    // Allocation comes before clearing, once each, and the index in brackets is the slot given to
    // SendToDevice.
    EXPECT_EQ(player.log, (std::vector<std::string>{"AllocateADCPlayerBuffers[0]=64", "ClearADCPlayerBuffers[0]=1"}));
    EXPECT_EQ(player.allocated[0], 64);

    const std::vector<std::string> targets = {"IL1", "IL2", "Io1", "UL1"};
    int coarseWords = 0;
    for (size_t c = 0; c < targets.size(); ++c) {
        SCOPED_TRACE(targets[c]);
        const sim::SimPlayerChannel& described = Described(player, targets[c]);
        // One word more than the record has: the last must still hold 0xFFFF, the content of a
        // word nobody wrote.
        const std::vector<uint16_t> words = Words(targets[c], 0, 65);
        ASSERT_EQ(words.size(), 65u);
        for (int k = 0; k < 64; ++k) {
            double tolerance = 0;
            const double played = Decode(words[static_cast<size_t>(k)], described, tolerance);
            const double value = sines[c].a * Raw(sines[c], k, 32) + sines[c].b;
            ASSERT_NEAR(played, value, tolerance) << "sample " << k;
            coarseWords += words[static_cast<size_t>(k)] & 1;
        }
        EXPECT_EQ(words[64], 0xFFFF) << "written past the record";
    }
    // Shows that the odd-word branch of Decode was really used, by the samples of IL2 beyond 323
    // A.
    EXPECT_GT(coarseWords, 0);
    EXPECT_EQ(Words("IL3", 0, 1), (std::vector<uint16_t>{0xFFFF}));  // no record channel: kept
    const std::string log = LogText();
    EXPECT_NE(log.find("2:130000 Io"), std::string::npos) << log;
    EXPECT_EQ(log.find("70826"), std::string::npos) << "the calibration password is logged";
}

TEST_F(PlayerRelayTest, InterpolatedRecordPlaysTheSineBetweenItsSamples)
{
    Start();
    const std::vector<SineChannel> sines = {{"IL1", 0.05, 0, 4000, 10}};
    MakeRecord(800, 50, 48, sines);  // 16 per cycle: twice the words
    EXPECT_EQ(recorder.SendToDevice(port, &dlg, 2), 50.0);
    const sim::CSimPlayer player = Player();
    // Two words for each of the 48 samples.
    EXPECT_EQ(player.allocated[2], 96);
    EXPECT_TRUE(player.refusedWrites.empty());
    const std::vector<uint16_t> words = Words("IL1", 2, 97);
    const sim::SimPlayerChannel& described = Described(player, "IL1");
    // Inside the record each word is the sine at its time on the 32-per-cycle grid, to within
    // the interpolation's error (a small part of the amplitude).
    for (int i = 4; i < 92; ++i) {
        double tolerance = 0;
        const double played = Decode(words[static_cast<size_t>(i)], described, tolerance);
        const double value = sines[0].a * sines[0].amplitude * std::sin(2 * std::numbers::pi * i / 32 + 10 * std::numbers::pi / 180);
        // Even words are the record's own samples, and one raw count more covers their rounding.
        // Odd words are interpolated and may be off by 2% of the 200 A peak, 4 A.
        EXPECT_NEAR(played, value, i % 2 == 0 ? tolerance + sines[0].a : 0.02 * sines[0].a * sines[0].amplitude) << i;
    }
    EXPECT_EQ(words[96], 0xFFFF);
}

TEST_F(PlayerRelayTest, AllocationFollowsTheSampleRate)
{
    // The relay lists no channel, so only the allocation is seen (and the send fails).
    Start([](sim::CSimDevice& d) { d.player.reply = sim::PlayerReply::NoLines; });
    // Samples per cycle are rate / line: 3200 / 50 = 64 halves the 3200 samples to 1600 words, 400
    // / 50 = 8 makes 400 words of 100. 25 per cycle ends without question or message, and 48 is
    // named in a question.
    const struct {
        double rate, line;
        int count;
        int allocated;   // 0: no allocation
        bool rateMessage; // catalog message 32
        bool noRate;      // "Cannot read sample rate!"
    } cases[] = {
        {1600, 50, 3200, 3200, false, false}, {800, 50, 3200, 6400, false, false}, {3200, 50, 3200, 1600, false, false},
        {400, 50, 100, 400, false, false},    {1000, 50, 100, 100, false, false},  {1250, 50, 100, 0, false, false},
        {2400, 50, 100, 0, true, false},      {700, -1, 100, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        relay->WithDevice([](sim::CSimDevice& d) { d.player.log.clear(); });
        // The host keeps its questions and messages over all cases, so each case compares with the
        // counts from before.
        const size_t questions = host.Questions().size();
        const size_t messages = host.Messages().size();
        MakeRecord(c.rate, c.line, c.count, {{"IL1", 0.05, 0, 100, 0}});
        EXPECT_EQ(recorder.SendToDevice(port, &dlg, 1), 0.0);
        const std::vector<std::string> log = Player().log;
        if (c.allocated > 0) {
            EXPECT_EQ(log, std::vector<std::string>{"AllocateADCPlayerBuffers[1]=" + std::to_string(c.allocated)});
        } else {
            EXPECT_TRUE(log.empty());
        }
        const std::vector<FakeHost::Question> asked = host.Questions();
        // ASSERT because back() below needs the new question to exist.
        ASSERT_EQ(asked.size(), questions + (c.rateMessage ? 1 : 0));
        if (c.rateMessage) {
            EXPECT_EQ(asked.back().code, kMsgSampleRateError);
            EXPECT_EQ(asked.back().args, (std::vector<MessageArg>{std::u16string(u"48")}));
        }
        ASSERT_EQ(host.Messages().size(), messages + (c.noRate ? 1 : 0));
        if (c.noRate) {
            EXPECT_EQ(host.Messages().back().text, "Cannot read sample rate!");
        }
    }
}

TEST_F(PlayerRelayTest, FailedAllocationIsNoRecordSent)
{
    const struct {
        sim::PlayerReply reply;
        const char* reason;
    } cases[] = {
        {sim::PlayerReply::Refused, "The device did not allocate the player slot."},
        {sim::PlayerReply::NoLines, "The device allocated no player channels"},
        {sim::PlayerReply::TwentyLines, "The device listed too many player channels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Start([&](sim::CSimDevice& d) { d.player.reply = c.reply; });
        MakeRecord(1600, 50, 64, {{"IL1", 0.05, 0, 100, 0}});
        EXPECT_EQ(recorder.SendToDevice(port, &dlg, 0), 0.0);
        const std::vector<std::string> log = Player().log;
        ASSERT_EQ(log.size(), 1u);  // no buffers cleared, nothing written
        EXPECT_EQ(Words("IL1", 0, 1), (std::vector<uint16_t>{0xFFFF}));
        EXPECT_NE(LogText().find(c.reason), std::string::npos) << LogText();
        port.Close();
        dlg.DestroyWindow();
    }
}

TEST_F(PlayerRelayTest, TwentyPerCycleWritesOneWordPerSampleIntoItsSlot)
{
    Start();
    // 1000 / 50 = 20 per cycle is taken without resampling, so 100 samples become 100 words,
    // numbered 0 to 99.
    MakeRecord(1000, 50, 100, {{"IL1", 0.05, 0, 2000, 0}, {"UL1", 10, 0, 2000, 0}});
    EXPECT_EQ(recorder.SendToDevice(port, &dlg, 3), 50.0);
    const sim::CSimPlayer player = Player();
    EXPECT_EQ(player.allocated[3], 100);
    EXPECT_TRUE(player.refusedWrites.empty()) << player.refusedWrites.front();
    for (const char* name : {"IL1", "UL1"}) {
        const std::vector<uint16_t> words = Words(name, 3, 101);
        // Words coded fine have bit 0 clear, so a written one cannot be mistaken for the untouched
        // 0xFFFF.
        EXPECT_NE(words[99], 0xFFFF) << name;
        EXPECT_EQ(words[100], 0xFFFF) << name;
    }
}

TEST_F(PlayerRelayTest, RefusedChannelsAndWritesEndTheSend)
{
    // A value beyond 16 bits even coarse: message 31 with the channel's name, nothing written.
    Start();
    MakeRecord(1600, 50, 32, {{"IL1", 0.05, 0, 40000, 0}});  // 2000 A: 200000 / 4 > 32767
    EXPECT_EQ(recorder.SendToDevice(port, &dlg, 0), 0.0);
    const std::vector<FakeHost::Question> asked = host.Questions();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().code, kMsgScalingError);
    EXPECT_EQ(asked.back().args, (std::vector<MessageArg>{std::u16string(u"IL1")}));
    EXPECT_NE(LogText().find("Scaling error! Please change the scaling setting of device!"), std::string::npos);
    // The send fails while the channel is being coded, before its first write, so the relay's word
    // is untouched.
    EXPECT_EQ(Words("IL1", 0, 1), (std::vector<uint16_t>{0xFFFF}));
    port.Close();
    dlg.DestroyWindow();

    // A channel of scale 0 could code nothing: the descriptor is refused.
    Start([](sim::CSimDevice& d) { d.player.channels[0].a = 0; });
    MakeRecord(1600, 50, 32, {{"IL1", 0.05, 0, 100, 0}});
    EXPECT_EQ(recorder.SendToDevice(port, &dlg, 0), 0.0);
    EXPECT_NE(LogText().find("Player channel scaling factor is 0"), std::string::npos);
    port.Close();
    dlg.DestroyWindow();

    // A relay that does not take the calibration password refuses the writes.
    Start([](sim::CSimDevice& d) { d.passwords["70826"] = 0; });
    MakeRecord(1600, 50, 32, {{"IL1", 0.05, 0, 100, 0}});
    EXPECT_EQ(recorder.SendToDevice(port, &dlg, 0), 0.0);
    EXPECT_NE(LogText().find("ERROR SENDING CHANNEL DATA!"), std::string::npos);
    // Refused writes on the relay's side show that the send got as far as writing, instead of
    // failing earlier for some other reason.
    EXPECT_FALSE(Player().refusedWrites.empty());
}
