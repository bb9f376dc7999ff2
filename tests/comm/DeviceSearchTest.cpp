// The device search against simulated relays on pseudo-terminals named as COM ports.

#include "DeviceSearchFixture.h"

#include "stages/SpaStage.h"

namespace {

class DeviceSearchThreads : public DeviceSearchFixture {
protected:
    static std::string Selected(const CDeviceSearch& search)
    {
        return search.Selected() ? search.Lines()[*search.Selected()].toStdString() : std::string();
    }
    // The relay saw the probes up to `last` and none after it.
    static bool ProbedUpTo(sim::CSimulator& relay, int last)
    {
        const std::string probe = ">" + std::to_string(last) + "RF:XX\r\n";
        const uint32_t start = platform::TickCount();
        while (relay.Transcript().Received().find(probe) == std::string::npos && !platform::TicksElapsed(start, 5000))
            platform::SleepMs(10);
        const std::string received = relay.Transcript().Received();
        return received.find(probe) != std::string::npos &&
               received.find(">" + std::to_string(last + 1) + "RF:XX") == std::string::npos;
    }
    static std::vector<std::string> Lines(const CDeviceSearch& search)
    {
        std::vector<std::string> lines;
        for (const QString& line : search.Lines())
            lines.push_back(line.toStdString());
        return lines;
    }
};

} // namespace

TEST_F(DeviceSearchThreads, TextProtocolSearchFindsEachRelayAtItsRateAndSelectsTheConfiguredPort)
{
    AddRelay(2, RelayAt(19200, "812-0002"));
    AddRelay(4, RelayAt(9600, "812-0004"));
    profile->WriteString("Communication", "Port", "COM4");
    auto search = Search();
    EXPECT_TRUE(search->Search());

    EXPECT_EQ(Lines(*search), (std::vector<std::string>{"COM2 19200 ZOLT 812 (812-0002) North Bay 7",
                                                         "COM4 9600 ZOLT 812 (812-0004) North Bay 7"}));
    EXPECT_EQ(Selected(*search), "COM4 9600 ZOLT 812 (812-0004) North Bay 7");
    // COM1 and COM2 go no higher than 38400; a port that cannot be opened is left at once.
    EXPECT_EQ(port.RatesOpened("COM2"), (std::vector<int32_t>{38400, 19200}));
    EXPECT_EQ(port.RatesOpened("COM4"), (std::vector<int32_t>{38400, 187500, 250000, 19200, 9600}));
    EXPECT_EQ(port.RatesOpened("COM3"), (std::vector<int32_t>{38400}));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(search->IsSearching());
    EXPECT_EQ(search->PortLabel(), "COM20");
    EXPECT_EQ(search->Bar().maximum, 7);
    EXPECT_EQ(search->Bar().value, 3);

    search->TakeChoice(search->Lines()[1]);
    EXPECT_EQ(settings().GetPortName(), "COM4");
    EXPECT_EQ(settings().GetSpeed(), 9600);
    EXPECT_EQ(settings().Settings().spaBusMode, 0);
}

TEST_F(DeviceSearchThreads, SpaBusSearchGoesOnAfterAFailedReadAndSelectsTheConfiguredAddress)
{
    // The relay answers at 3, 12 and 112; 112 follows a run of 99 silent addresses. The first
    // relay's third command (its main location) gets no answer.
    sim::CSimulator& relay = AddRelay(6, RelayAt(9600, "812-0006"), {sim::MakeSpaFrontEnd({.addresses = {3, 12, 112}})});
    relay.Faults().OnCommand(3, {.kind = sim::FaultKind::Silence});
    port.others = SearchPort::Others::Instant;
    port.served = {3, 12, 112};
    profile->WriteInt("Communication", "SpaBusMode", 1);
    profile->WriteString("Communication", "SpaAddr", "12");
    profile->WriteString("Communication", "Port", "COM6");
    auto search = Search();
    search->Search();

    EXPECT_EQ(Lines(*search), (std::vector<std::string>{"COM6 9600 SPA=3 ZOLT 812 (812-0006)  Bay 7",
                                                         "COM6 9600 SPA=12 ZOLT 812 (812-0006) North Bay 7",
                                                         "COM6 9600 SPA=112 ZOLT 812 (812-0006) North Bay 7"}));
    EXPECT_EQ(Selected(*search), "COM6 9600 SPA=12 ZOLT 812 (812-0006) North Bay 7");
    EXPECT_EQ(search->PortLabel(), "COM20/SPA");
    // Relays found at 9600: 19200 is not tried.
    EXPECT_EQ(port.RatesOpened("COM6"), (std::vector<int32_t>{9600}));
    // After the last relay, a hundred silent addresses more and the rate ends.
    EXPECT_TRUE(ProbedUpTo(relay, 212));
    EXPECT_FALSE(port.IsOpen());
}

// More than 100 silent addresses in a row end a rate, the count starting at 1 after a relay:
// relays at 5 and 105 are both found, of 5 and 106 only the first. With none (the relay at 500
// lies beyond the first run) the addresses 1 to 101 are probed at each rate. Silent addresses
// get the search's own 50 ms here.
TEST_F(DeviceSearchThreads, MoreThanAHundredSilentSpaAddressesInARowEndTheRate)
{
    struct Case {
        std::set<int> relays;
        std::vector<int> found;
        int lastProbed;
        std::vector<int32_t> rates;
    };
    const Case cases[] = {
        {{5, 105}, {5, 105}, 205, {9600}},
        {{5, 106}, {5}, 105, {9600}},
        {{500}, {}, 101, {9600, 19200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.relays));
        sim::CSimulator& relay =
            AddRelay(6, RelayAt(9600, "812-0006"), {sim::MakeSpaFrontEnd({.addresses = {c.relays.begin(), c.relays.end()}})});
        port.served = c.relays;
        port.others = SearchPort::Others::OwnTiming;
        auto search = Search();
        const int32_t rate = search->ScanSpaBus("COM6", CDeviceSearch::kFirstSpaAddress, CDeviceSearch::kLastSpaAddress);

        EXPECT_EQ(rate, c.found.empty() ? 0 : 9600);
        std::vector<int> found;
        for (const QString& line : search->Lines())
            found.push_back(line.section(u' ', 2, 2).mid(4).toInt());
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(port.RatesOpened("COM6"), c.rates);
        EXPECT_TRUE(ProbedUpTo(relay, c.lastProbed));
        EXPECT_FALSE(port.IsOpen());
        port.opens.clear();
        relays.clear();
    }
}

TEST_F(DeviceSearchThreads, ChoosingALineWritesPortRateAndAddress)
{
    struct Case {
        const char* line;
        const char* port;
        int speed;
        int spaMode;
        const char* spaAddress;
    };
    const Case cases[] = {
        {"COM3 19200 SPA=12 ZOLT 812 (1) a b", "COM3", 19200, 1, "12"},
        {"COM2 38400 ZOLT 812 (1) a b", "COM2", 38400, 0, "5"},
        {"COM1", "COM9", 4800, 1, "5"},
        {"Network 0 x", "COM9", 4800, 1, "5"},
        {"COM1234", "COM9", 4800, 1, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CCommSettings holder(presence);
        holder.SetPortName("COM9");
        holder.SetSpeed("4800");
        holder.SetSpaAddress(5);
        CDeviceSearch search;
        search.SetSettings(&holder);
        search.TakeChoice(c.line);
        EXPECT_EQ(holder.GetPortName().toStdString(), c.port);
        EXPECT_EQ(holder.GetSpeed(), c.speed);
        EXPECT_EQ(holder.Settings().spaBusMode, c.spaMode);
        EXPECT_EQ(holder.GetSpaAddress().toStdString(), c.spaAddress);
    }
}

// The probe's answer on a line played by the test: foreign traffic ends the port's search at
// once and leaves the port open; the probe's own echo and the answer's leading line feed are
// passed over.
TEST_F(DeviceSearchThreads, ForeignTrafficAbandonsThePortsSearch)
{
    struct Case {
        const char* name;
        std::string answer;
        bool foreign;
    };
    const Case cases[] = {
        {"short line", "OK\r\n", true},
        {"no checksum field", "\nhello world\r\n", true},
        {"bytes without a line end", "login: ", true},
        {"echo, then a five-character line", ">1RF:XX\r\n\nab:cd\r\n", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CPseudoTerminal pty;
        ASSERT_TRUE(pty.Open());
        platform::CPortNameMap::Current().SetOverride(8, pty.SlavePath());
        ScriptedPeer peer{pty};
        if (!c.answer.empty())
            peer.Run({{">1RF:XX\r\n", c.answer}});
        else
            peer.Run({});
        auto search = Search();
        EXPECT_EQ(search->ScanSpaBus("COM8", 1, 3), 0);
        if (c.foreign) {
            EXPECT_EQ(peer.Received(), ">1RF:XX\r\n");
            EXPECT_TRUE(port.IsOpen());
        } else {
            // Every address at both rates.
            EXPECT_NE(peer.Received().find(">3RF:XX\r\n"), std::string::npos);
            EXPECT_EQ(port.RatesOpened("COM8").size(), 2u);
            EXPECT_FALSE(port.IsOpen());
        }
        EXPECT_TRUE(search->Lines().empty());
        port.Close();
        port.opens.clear();
    }
}

TEST_F(DeviceSearchThreads, StopEndsTheSearchAtItsNextWait)
{
    // A relay that answers only at 2400, the last rate: the stop comes with the first open of COM3.
    AddRelay(3, RelayAt(2400, "812-0003"));
    auto search = Search();
    port.onOpen = [&] {
        if (port.opens.back().first == "COM3")
            search->Stop();
    };
    search->Search();

    EXPECT_TRUE(search->StopRequested());
    EXPECT_TRUE(search->Lines().empty());
    EXPECT_EQ(port.RatesOpened("COM3"), (std::vector<int32_t>{38400}));
    EXPECT_TRUE(port.RatesOpened("COM4").empty());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(search->IsSearching());
}

TEST_F(DeviceSearchThreads, NothingHappensWithoutBothPorts)
{
    CDeviceSearch search;
    search.SetSettings(&settings());
    search.SetPorts(nullptr, &port);
    EXPECT_FALSE(search.Search());
    EXPECT_TRUE(port.opens.empty());
}
