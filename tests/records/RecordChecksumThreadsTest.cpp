// A record's data reply on a relay whose prompt carries the reply's checksum: a reply the line
// damaged is a failed read, told to the user, and leaves no record; the next read takes the
// relay's record as it is.

#include "RecordRelayTestSupport.h"

#include <algorithm>

namespace {

constexpr const char* kDataCommand = "g DrData[0]";
constexpr const char* kChecksumError = "CRC ERROR";

class RecordChecksumThreads : public RecordRelayTest {
protected:
    void StartFeeder(sim::PromptChecksum prompt)
    {
        Start(RelayLine::Tcp, [prompt](sim::CSimDevice& device) { device.prompt = prompt; }, "feeder-recorder.json");
    }

    // Where in the data reply of the oldest record (echo included) the last digit of sample 10's
    // first analog value lies: a digit with its lowest bit flipped is still a digit, which only a
    // checksum tells from the relay's.
    int DigitInsideASample()
    {
        const std::vector<std::string> lines =
            relay->WithDevice([](sim::CSimDevice& d) { return d.recorder.DataLines(0); });
        size_t at = std::string(kDataCommand).size() + 2;
        for (size_t i = 0; i < 9; ++i)
            at += lines[i].size() + 2;
        const std::string& line = lines[9];
        const size_t firstValue = line.find(' ') + 1;
        return static_cast<int>(at + line.find(' ', firstValue) - 1);
    }

    bool LogHas(const char* text) const
    {
        const std::vector<std::string> log = Log();
        return std::find(log.begin(), log.end(), text) != log.end();
    }
};

TEST_F(RecordChecksumThreads, ADamagedDataReplyIsAFailedReadAndTheNextReadTakesTheRelaysRecord)
{
    struct Case {
        const char* name;
        sim::PromptChecksum prompt;
        std::optional<sim::FaultKind> fault;
        bool read;
    } const cases[] = {
        {"checksum prompt, intact", sim::PromptChecksum::Sum, std::nullopt, true},
        {"checksum prompt, a sample's digit garbled", sim::PromptChecksum::Sum, sim::FaultKind::GarbleByte, false},
        {"checksum prompt, a wrong sum", sim::PromptChecksum::Sum, sim::FaultKind::WrongChecksum, false},
        {"checksum prompt, no prompt", sim::PromptChecksum::Sum, sim::FaultKind::NoPrompt, false},
        {"unverified prompt, intact", sim::PromptChecksum::Unverified, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFeeder(c.prompt);
        if (c.fault.has_value())
            relay->Faults().OnCommandText(kDataCommand, {.kind = *c.fault, .at = DigitInsideASample()});
        dlg.ClearLog();
        const int errorsBefore = dlg.GetErrorCount();
        EXPECT_EQ(Read(0), c.read) << ::testing::PrintToString(Log());
        if (c.read) {
            ASSERT_NE(recorder.Record(), nullptr);
            ExpectSameRecord(*recorder.Record(), Stored(0));
            EXPECT_EQ(dlg.GetErrorCount(), errorsBefore);
        } else {
            EXPECT_FALSE(recorder.IsLoaded());
            EXPECT_EQ(recorder.Record(), nullptr);
            EXPECT_TRUE(LogHas(kChecksumError)) << ::testing::PrintToString(Log());
            EXPECT_GT(dlg.GetErrorCount(), errorsBefore);
            // The line answers in step, and the same read again takes the relay's record.
            relay->Faults().Clear();
            std::string type;
            EXPECT_EQ(active->Transact("g DeviceType", &type, kStandardPrompt, true, nullptr), kTransactDone);
            EXPECT_EQ(type, "ZOLT 815");
            ASSERT_TRUE(Read(0)) << ::testing::PrintToString(Log());
            ExpectSameRecord(*recorder.Record(), Stored(0));
        }
        EXPECT_EQ(host.Messages().size(), 0u);
        tcp.Close();
        relay.reset();
    }
}

} // namespace
