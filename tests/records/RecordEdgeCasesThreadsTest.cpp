// The edge cases of a record read, each made by the relay simulator, with what the user is told
// in English and in Finnish, and what is left loaded.

#include "RecordRelayTestSupport.h"

#include <functional>
#include <optional>

namespace {

using sim::RecordFault;

// Gives a change for the device that makes it send one fault. Both values are captured by copy,
// since the returned function runs after this call has ended, and once per language. The default
// sample 3 is what the sync cases count on: with sample 3 as the last one in order, a skip reads
// as "Expected sample 4, got 5" and a repeat as "Expected sample 4, got 3".
std::function<void(sim::CSimDevice&)> Fault(RecordFault fault, int sample = 3)
{
    return [fault, sample](sim::CSimDevice& d) {
        d.recorder.fault = fault;
        d.recorder.faultSample = sample;
    };
}

// The relay holds only this record.
std::function<void(sim::CSimDevice&)> Only(sim::SimRecord record)
{
    // Assigning the braced list replaces whatever the device held, so the record lies at position
    // 0 and no other position is filled.
    return [record](sim::CSimDevice& d) { d.recorder.records = {record}; };
}

// The base of the hand-made records. Its single analog channel takes index 0 in the channel table,
// so the first digital channel of a record built on it is channel 1.
sim::SimRecord Small()
{
    sim::SimRecord r;
    r.samples = 20;
    r.preTrigger = 5;
    r.analog.push_back({.name = "IL1", .unit = "A", .a = 2, .exponent = -3, .decimals = 1, .amplitude = 300});
    return r;
}

// One status word is added to the small record. The normal value 4 sets bit 2 alone, so of the
// bits in mask 5 (bits 0 and 2) only the second has normal state 1.
sim::SimRecord WithStatus(uint32_t mask, std::vector<std::string> labels, bool withLabels = true)
{
    sim::SimRecord r = Small();
    r.status.push_back({.name = "Inputs", .mask = mask, .normal = 4, .labels = std::move(labels), .withLabels = withLabels});
    return r;
}

// 200 analog channels and two status words of 32 and 25 labelled bits: 257 channels.
sim::SimRecord TooManyChannels()
{
    sim::SimRecord r = Small();
    r.analog.assign(200, r.analog.front());
    std::vector<std::string> labels;
    for (int i = 0; i < 32; ++i)
        labels.push_back("B" + std::to_string(i));
    r.status.push_back({.name = "W1", .mask = 0xFFFFFFFFu, .labels = labels});
    // This mask has 25 set bits while 32 labels are passed; the total of 257 (200 + 32 + 25)
    // counts the masked bits, not the labels.
    r.status.push_back({.name = "W2", .mask = 0x01FFFFFFu, .labels = labels});
    return r;
}

struct Told {
    std::string english;
    std::string finnish;
};

// One read and what must follow from it. The empty fields do not all mean the same: an empty `log`
// is not checked, while an empty `box` or `question` demands that none was shown.
struct Case {
    const char* what;
    // May be empty, which leaves the device with its first set of records and no fault.
    std::function<void(sim::CSimDevice&)> relay;
    int position;
    bool read;
    std::optional<Told> log;                  // the progress log's message
    // Held as one text, not a pair: the same wording is expected in both languages.
    std::optional<std::string> box;           // a message box
    std::optional<int> question;              // a catalog message
    // Called only when a record was loaded, so it may use its argument freely.
    std::function<void(const CDistRecord&)> check;
};

class RecordEdgeCasesThreads : public RecordRelayTest {
protected:
    // One relay for every case: each case sets its records and fault on it.
    void Run(const Case& c, int language)
    {
        SCOPED_TRACE(std::string(c.what) + (language == 1 ? " (Finnish)" : " (English)"));
        // Only the first run starts the relay. The records are copied here, before any case has
        // replaced them, so that each later run can begin from the same set.
        if (!relay) {
            Start(RelayLine::Tcp);
            m_records = relay->WithDevice([](sim::CSimDevice& d) { return d.recorder.records; });
        }
        // The records and the fault are put back before the case makes its change; otherwise a
        // case that sets only a fault would run on the record left by the one before it.
        relay->WithDevice([&](sim::CSimDevice& d) {
            d.recorder.records = m_records;
            d.recorder.fault = RecordFault::None;
            if (c.relay)
                c.relay(d);
        });
        // A host of its own for this run, so the boxes and questions compared below come from this
        // read alone.
        FakeHost told;
        IHost::SetCurrent(&told);
        // Several cases expect the same text, such as "No record available!", so a line left from
        // an earlier run could satisfy the log check.
        dlg.ClearLog();
        dlg.SetLanguage(language);
        ASSERT_EQ(Read(c.position), c.read) << ::testing::PrintToString(Log());
        EXPECT_EQ(recorder.IsLoaded(), c.read);
        EXPECT_EQ(recorder.Record() != nullptr, c.read);
        if (c.log.has_value()) {
            const std::string& text = language == 1 ? c.log->finnish : c.log->english;
            EXPECT_TRUE(Contains(Log(), text)) << text << " not in " << ::testing::PrintToString(Log());
        }
        // A failed read must leave some sign for the user. For the value that is no number neither
        // a box nor a question is allowed, so there the sum reaches 1 only through the error
        // count.
        if (!c.read) {
            EXPECT_GE(dlg.GetErrorCount() + static_cast<int>(told.Messages().size() + told.Questions().size()), 1);
        }
        std::vector<std::string> boxes;
        for (const FakeHost::Message& m : told.Messages())
            boxes.push_back(m.text);
        // Whole lists are compared, so a box that is shown twice fails as surely as a missing or
        // unexpected one.
        EXPECT_EQ(boxes, c.box.has_value() ? std::vector<std::string>{*c.box} : std::vector<std::string>{});
        std::vector<int> questions;
        for (const FakeHost::Question& q : told.Questions())
            questions.push_back(q.code);
        EXPECT_EQ(questions, c.question.has_value() ? std::vector<int>{*c.question} : std::vector<int>{});
        if (c.check && recorder.Record() != nullptr)
            c.check(*recorder.Record());
        IHost::SetCurrent(&host);
    }

private:
    // The device's records as they were before the first case.
    std::vector<sim::SimRecord> m_records;
};

TEST_F(RecordEdgeCasesThreads, EachCaseEndsAsTold)
{
    // Builds a check for the trigger index. Both bad PreTrigIndex cases use it with 0: the read
    // succeeds, a box tells of the error and the index falls back to the first sample.
    const auto triggerIndex = [](int index) {
        return [index](const CDistRecord& r) { EXPECT_EQ(r.config.sampling.TriggerIndex(), index); };
    };
    const Case cases[] = {
        {"an A line more than AChnCnt", Fault(RecordFault::ExtraAnalogLine), 0, false,
         Told{"ERROR IN ANALOG CHANNEL INFO", "VIRHE ANALOGIA KANAVAN INFOSSA"}, {}, {}, {}},
        {"a D line more than DChnCnt", Fault(RecordFault::ExtraStatusLine), 0, false,
         Told{"ERROR IN DIGITAL CHANNEL INFO", "VIRHE DIGITAALI KANAVAN INFOSSA"}, {}, {}, {}},
        {"ChnSize 0", Fault(RecordFault::ChnSizeZero), 0, false, {}, "Incorrect sample count!", {}, {}},
        {"ChnSize 256001", Fault(RecordFault::ChnSizeTooLarge), 0, false, {}, "Incorrect sample count!", {}, {}},
        {"Status 0 1", Fault(RecordFault::StatusBelow), 0, false,
         Told{"No record available!", "Ei valmiita tallenteita!"}, {}, {}, {}},
        {"a position the relay does not hold", {}, 3, false, Told{"No record available!", "Ei valmiita tallenteita!"},
         {}, {}, {}},
        {"a trigger time in month 13", Fault(RecordFault::BadTrigTime), 0, false, {}, "Time stamp error!", {}, {}},
        {"257 channels", Only(TooManyChannels()), 0, false,
         Told{"Incorrect channel count!", "Epäkelvollinen määrä kanavia!"}, {}, {}, {}},
        {"no channel at all", Only([] {
             // Mask 7 has three bits but the word comes without labels, so it yields no digital
             // channel; with the analog list cleared as well, the count is zero.
             sim::SimRecord r = WithStatus(7, {}, false);
             r.analog.clear();
             return r;
         }()),
         0, false,
         Told{"Incorrect channel count!", "Epäkelvollinen määrä kanavia!"}, {}, {}, {}},
        {"sample 5 after sample 3", Fault(RecordFault::SkipSample), 0, false,
         Told{"TRANSFER ERROR = SYNC MISSED!", "SIIRTO VIRHE = TAHDISTUS MENETETTY!"}, {}, {}, {}},
        {"sample 5 after sample 3, the numbers", Fault(RecordFault::SkipSample), 0, false,
         Told{"Expected sample 4, got 5", "Odotettiin näytettä 4, saatiin 5"}, {}, {}, {}},
        {"sample 3 twice", Fault(RecordFault::RepeatSample), 0, false,
         Told{"Expected sample 4, got 3", "Odotettiin näytettä 4, saatiin 3"}, {}, {}, {}},
        {"a missing last status word", Fault(RecordFault::MissingStatusWord), 0, false, {}, {}, 10, {}},
        {"a value that is no number", Fault(RecordFault::NonNumericValue), 0, false, {}, {}, {}, {}},
        {"PreTrigIndex 0", Fault(RecordFault::PreTrigIndexZero), 0, true, {}, "Trig index error, using 0!", {},
         triggerIndex(0)},
        {"PreTrigIndex past ChnSize", Fault(RecordFault::PreTrigIndexBeyond), 0, true, {}, "Trig index error, using 0!",
         {}, triggerIndex(0)},
        {"a six-digit fraction", Fault(RecordFault::SixDigitFraction), 0, true, {}, {}, {},
         [](const CDistRecord& r) { EXPECT_EQ(r.config.triggerTime.Microseconds(), 789000u); }},
        {"mask 5, normal 4, labels DI1 DI3", Only(WithStatus(5, {"DI1", "DI3"})), 0, true, {}, {}, {},
         [](const CDistRecord& r) {
             const auto* di1 = dynamic_cast<const CDigitalChannel*>(r.config.channels.Channel(1));
             const auto* di3 = dynamic_cast<const CDigitalChannel*>(r.config.channels.Channel(2));
             ASSERT_TRUE(di1 && di3);
             EXPECT_EQ(r.config.channels.DigitalCount(), 2);
             // Labels go to the set bits of the mask from the lowest up: mask 5 is binary 101, so
             // DI1 takes bit 0 and DI3 takes bit 2, not bit 1. Normal 4 is binary 100, which gives
             // them normal states 0 and 1.
             EXPECT_EQ(std::make_tuple(di1->name, di1->bitIndex, di1->normalState), std::make_tuple("DI1", 0, 0));
             EXPECT_EQ(std::make_tuple(di3->name, di3->bitIndex, di3->normalState), std::make_tuple("DI3", 2, 1));
         }},
        {"mask 7 with two labels", Only(WithStatus(7, {"DI1", "DI2"})), 0, true, {}, "Digital channel labels missing!",
         {}, [](const CDistRecord& r) { EXPECT_EQ(r.config.channels.DigitalCount(), 2); }},
        {"an exponent above 32", Only([] {
             sim::SimRecord r = Small();
             r.analog.front().exponent = 33;
             return r;
         }()),
         0, true, {}, {}, {}, [](const CDistRecord& r) {
             // With exponent 33 the scaled samples must equal the stored ones, so not even the
             // factor `a` of 2 is applied.
             const CRecordChannel* channel = r.config.channels.Channel(0);
             for (int k = 0; k < r.config.sampling.SampleCount(); ++k)
                 ASSERT_EQ(channel->ScaledSamples()[k], channel->StoredSamples()[k]);
         }},
    };
    // Both languages run on the same relay, so a read that follows a failed one must work too.
    for (const Case& c : cases) {
        Run(c, 0);
        Run(c, 1);
    }
}

// Each status channel reads its own bit also where the mask has more bits than labels, and the
// words come whole whatever their top bit.
TEST_F(RecordEdgeCasesThreads, StatusChannelsKeepTheirBits)
{
    sim::SimRecord record = Small();
    // Four bits are set (0, 1, 2 and 31) but there are two labels, so bits 2 and 31 get no
    // channel.
    record.status.push_back({.name = "Inputs", .mask = 0x80000007u, .normal = 0, .labels = {"A", "B"}});
    record.status.push_back({.name = "Outputs", .mask = 0xC0000000u, .normal = 0x80000000u, .labels = {"Trip", "Z"}});
    // A word without labels gives no channel, yet it keeps its place among the status words: "M"
    // below is read from word 3, not word 2.
    record.status.push_back({.name = "Spare", .mask = 0x3u, .normal = 0, .labels = {}, .withLabels = false});
    record.status.push_back({.name = "More", .mask = 0x10u, .labels = {"M"}});
    Start(RelayLine::Pty, Only(record));
    ASSERT_TRUE(Read(0)) << ::testing::PrintToString(Log());
    const CChannelTable& channels = recorder.Record()->config.channels;
    struct Bit {
        const char* name;
        size_t word;
        int bit;
    } const bits[] = {{"A", 0, 0}, {"B", 0, 1}, {"Trip", 1, 30}, {"Z", 1, 31}, {"M", 3, 4}};
    // Two from Inputs, two from Outputs, none from Spare and one from More.
    ASSERT_EQ(channels.DigitalCount(), 5);
    for (size_t i = 0; i < std::size(bits); ++i) {
        // Channel 0 is the analog one, hence the offset of 1. The cast gives null for a channel of
        // another kind, which the next line catches.
        const auto* channel = dynamic_cast<const CDigitalChannel*>(channels.Channel(static_cast<int>(1 + i)));
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->name, bits[i].name);
        // The shift binds tighter than the mask, so the expected value is the word's own bit as 0
        // or 1. The normal state plays no part in it, even for "Z", whose normal state is 1.
        for (int k = 0; k < record.samples; ++k)
            ASSERT_EQ(channel->StoredSamples()[k], static_cast<int32_t>(record.Status(bits[i].word, k) >> bits[i].bit & 1u))
                << bits[i].name << " sample " << k;
    }
}

} // namespace
