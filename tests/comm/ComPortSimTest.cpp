// The port against the relay simulator behind its Hayes modem front end.

#include "PortTestSupport.h"

#include "RelayOnLine.h"
#include "stages/ModemStage.h"

namespace {

constexpr const char* kRelay = R"({
  "identity": ["ZOLT 812"],
  "line": {"bitRate": 38400, "framing": "8N1"},
  "items": [{"name": "Note", "access": "R W", "values": ["x"]}]
})";

class ComPortSimThreads : public PortTest {
protected:
    // A relay behind a modem, reached as COM7.
    std::unique_ptr<sim::CSimulator> ModemRelay(sim::ModemConfig modem)
    {
        // The modem goes in front of the relay through the set-up callback, so it is in place by
        // the time the caller opens the port.
        auto relay = StartRelayOnCom(QByteArray(kRelay), kRelayComNumber, [&](sim::CSimulator& r) {
            r.AddFrontEnd(sim::MakeModemFrontEnd(std::move(modem)));
        });
        // ASSERT_NE cannot be used here, because it returns without a value and this function
        // returns a pointer.
        EXPECT_NE(relay, nullptr);
        return relay;
    }

    platform::ScopedClockSpeed fast{10};
};

} // namespace

TEST_F(ComPortSimThreads, DialsReachesTheRelayAndHangsUp)
{
    auto relay = ModemRelay({});
    port.SetModem(true, "AT&F", "ATDT", "0401234567");
    CProgressLogDlg dlg;
    dlg.Create();
    ASSERT_TRUE(port.Open(u"COM7", 38400, &dlg));
    EXPECT_TRUE(Contains(LogTexts(dlg), "<CONNECT 9600>"));

    ASSERT_TRUE(port.WriteCommand("v"));
    char reply[256];
    ASSERT_TRUE(port.ReadUntilQuiet(reply, sizeof reply, 3000, 500));
    EXPECT_STREQ(reply, "v\r\nZOLT 812\r\n\r\n> ");
    // Only "v" counts as a command: the init string and the dialling ended at the modem.
    EXPECT_EQ(relay->Transcript().CommandCount(), 1);

    // After the hang-up the modem is back in command mode and the relay hears nothing more.
    port.Close();
    // Without modem mode the second Open does not dial, and the modem itself can be asked. Were
    // the call still up, "AT" would go to the relay and raise its count to 2.
    port.SetModem(false, "", "", "");
    ASSERT_TRUE(port.Open(u"COM7", 38400));
    std::string answer;
    EXPECT_EQ(port.ModemCommand("AT", answer, 254, nullptr), 2u);
    EXPECT_EQ(answer, "OK");
    EXPECT_EQ(relay->Transcript().CommandCount(), 1);
}

TEST_F(ComPortSimThreads, AFailedCallLeavesThePortClosed)
{
    for (const char* result : {"NO CARRIER", "BUSY", "NO DIALTONE"}) {
        SCOPED_TRACE(result);
        // The relay lives for one pass of the loop, so COM7 is given up before the next one claims
        // it.
        auto relay = ModemRelay({.echo = false, .dialResult = result, .dialDelayMs = 200, .guardMs = 1000, .refused = {}});
        port.SetModem(true, "", "ATDT", "5");
        CProgressLogDlg dlg;
        dlg.Create();
        EXPECT_FALSE(port.Open(u"COM7", 38400, &dlg));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_TRUE(Contains(LogTexts(dlg), "<" + std::string(result) + ">"));
        // A refused call must not let any of the dialogue through to the relay.
        EXPECT_EQ(relay->Transcript().CommandCount(), 0);
    }
}
