// The frame's commands on the relay outside its settings, run from the command table against the
// relay simulator with the real worker: releasing the latches, the external IO search and reading
// the menu again (also when a write asks for it), each sending what it must and nothing more;
// the device search dialog over the document's serial port and the frame's settings.

#include "DeviceFrameFixture.h"

#include "app/service/LatchRelease.h"
#include "comm/DeviceSearch.h"
#include "common/Host.h"
#include "model/Device.h"
#include "platform/PortNameMap.h"


namespace {

// Judges the frame's commands by the lines they leave in the simulated relay's transcript, or by
// the settings they change. PrepareRelay gives the simulated device the items the commands address
// and wraps its "g" handler, so that an IO search finishes without real waiting. The command tests
// begin with ConnectQuietly, because they compare whole command lists and an earlier read would
// spoil them. The device search tests work without that connection: they put a simulator on a COM
// number and give the frame a view that runs the search itself. Mailbox, access level and port
// name map are shared state outside the fixtures.
sim::CSimItem Item(const char* name, const char* access, const char* range, std::vector<std::string> values)
{
    sim::CSimItem item;
    item.name = name;
    item.access = access;
    item.range = range;
    // The length follows from the values: {"-"} gives 1. The range text plays no part in it.
    item.length = static_cast<int>(values.size());
    item.values = std::move(values);
    return item;
}

class FrameServiceCommandsThreads : public DeviceFrameTest {
protected:
    void PrepareRelay(sim::CSimulator& r) override
    {
        r.WithDevice([](sim::CSimDevice& d) {
            d.AddItem(Item("OM_ResetLatches", "R OpC", "ENUM - Reset", {"-"}));
            d.AddItem(Item("ArcResetLatchAll", "R OpC", "ENUM - Reset", {"-"}));
            d.AddItem(Item("ExtIODetectionRun", "R W", "RANGE 0 1", {"0"}));
            d.AddItem(Item("ExtIODetectionProgress", "R", "RANGE 0 6265", {"0"}));
            d.AddItem(Item("ExtIODetectionDevs", "R", "RANGE 0 8", {"0"}));
            d.AddItem(Item("ExtIODevAddr", "R", "RANGE 0 247", {"5"}));
            d.AddItem(Item("ExtIODevSpeed", "R", "RANGE 0 115200", {"19200"}));
            d.AddItem(Item("ExtIODevParity", "R", "ENUM None Even Odd", {"Even"}));
            d.AddItem(Item("ExtIODevProt", "R", "ENUM ModbusRTU Spa", {"ModbusRTU"}));
        });
        // The search ends at its first progress poll with one device found.
        const sim::CommandHandler get = *r.Commands().Find("g");
        // The copy of the old handler, taken before this replaces it, still does the answering.
        // The wrapper only changes the items first, so the very reply to the progress poll already
        // carries the final value.
        r.Commands().Add("g", [get](sim::CCommandContext& c) {
            if (c.Arguments() == "ExtIODetectionProgress") {
                // 6265 is the upper end of the range that PrepareRelay gave this item, so the
                // first poll reads as a completed search.
                c.Device().FindItem("ExtIODetectionProgress")->values = {"6265"};
                c.Device().FindItem("ExtIODetectionDevs")->values = {"1"};
                // The search had set this item to 1; back at 0 it tells the closing read of
                // ExtIODetectionRun that the search is over.
                c.Device().FindItem("ExtIODetectionRun")->values = {"0"};
            }
            get(c);
        });
    }
    // Connected, with the worker's first reads over, so that the transcript holds the command's alone.
    void ConnectQuietly()
    {
        Connect();
        RunWindow(1500, nullptr, false);
        relay->Transcript().Clear();
    }
    std::vector<std::string> Sent() const { return relay->Transcript().Commands(); }
    // Compares only the end of each line, so whatever the log puts in front of the text does not
    // matter.
    bool LogHas(const std::string& text) const
    {
        for (const auto& entry : frame.Progress().State()->LogLines(0)) {
            if (entry.text.toStdString().ends_with(text))
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(FrameServiceCommandsThreads, ReleaseAllLatchesSendsBothReleasesOnlyAfterYes)
{
    ConnectQuietly();
    EXPECT_TRUE(frame.IsCommandEnabled(FrameCmd::kReleaseLatches));
    struct Case {
        int answer;
        std::vector<std::string> sent;
    };
    // "No" must leave the transcript empty; "Yes" must give the two writes in just this order, as
    // the vectors are compared element by element.
    const Case cases[] = {
        {kResultNo, {}},
        {kResultYes, {"s OM_ResetLatches=#1", "s ArcResetLatchAll=#1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        relay->Transcript().Clear();
        host.Answer({c.answer});
        // The command counts as handled for both answers: declining the question still returns
        // true.
        ASSERT_TRUE(frame.OnCommand(FrameCmd::kReleaseLatches));
        EXPECT_EQ(Sent(), c.sent) << Log();
    }
    // The host has gathered the questions of both rounds, so this one check covers the whole loop.
    const auto questions = host.Questions();
    EXPECT_TRUE(std::none_of(questions.begin(), questions.end(),
                             [](const FakeHost::Question& q) { return q.code == CLatchRelease::kFailedMessage; }))
        << Log();

    // Not offered on a SPA-bus line.
    document.ActivePort()->SetSpaBusMode(true);
    EXPECT_FALSE(frame.IsCommandEnabled(FrameCmd::kReleaseLatches));
    document.ActivePort()->SetSpaBusMode(false);
}

TEST_F(FrameServiceCommandsThreads, DetectExternalIoListsTheDevicesFoundOnlyForTheConfigurator)
{
    ConnectQuietly();
    // 1002 and 1003 lie on either side of the limit: the first leaves the command disabled, the
    // second lets it run.
    CAccessState::Current().SetLevel(1002);
    EXPECT_FALSE(frame.IsCommandEnabled(FrameCmd::kDetectExternalIo));
    CAccessState::Current().SetLevel(1003);
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kDetectExternalIo));
    // The run flag is read as 0, so the search is started with 1. One progress poll suffices
    // because the wrapped handler answers 6265 at once, and a device count of 1 leads to a single
    // round of four reads with index 0. The last read sees the flag back at 0.
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          "g ExtIODetectionRun",
                          "s ExtIODetectionRun=1",
                          "g ExtIODetectionProgress",
                          "g ExtIODetectionDevs",
                          "g ExtIODevAddr[0]",
                          "g ExtIODevSpeed[0]",
                          "g ExtIODevParity[0]",
                          "g ExtIODevProt[0]",
                          "g ExtIODetectionRun",
                      }))
        << Log();
    // The log counts from one while the relay's index starts at zero: index 0 becomes "Device no
    // 1". Its values are those given in PrepareRelay: ModbusRTU, 5, 19200 and Even.
    EXPECT_TRUE(LogHas("Device no 1: protocol:ModbusRTU address:5 bps:19200 parity:Even")) << Log();
    EXPECT_TRUE(LogHas("DETECTION OF EXTERNAL IO DEVICES STOPPED")) << Log();
    // The window stays for the user to read, with Close.
    EXPECT_TRUE(frame.Progress().IsCreated());
    EXPECT_FALSE(shell::Mailbox().DisconnectRequest.load());
    EXPECT_TRUE(frame.IsConnected());
}

TEST_F(FrameServiceCommandsThreads, RefreshMenuKeepsTheGroupsAndFindsTheCurrentOneAgain)
{
    ConnectQuietly();
    CDevice& device = document.Device();
    CParamGroup* prot = device.FindGroup("Prot");
    ASSERT_NE(prot, nullptr);
    const int protIndex = prot->GetIndex();
    document.SetCurrentGroup(protIndex);
    // Edited but not written, so the value exists only in the document and would be lost if the
    // refresh built the group anew.
    Edit("Prot", "Stage1Pickup", u"2.50");
    // Changed only in the simulated device, so the document can learn of the group only by reading
    // the menu again.
    relay->WithDevice([](sim::CSimDevice& d) {
        sim::CSimGroup added;
        added.name = "Added";
        added.title = "Added group";
        added.entries = {"DeviceName"};
        added.info = {"DeviceName"};
        d.groups.push_back(added);
    });
    // Both recorders are brought to a known state just before the command: the fill count is
    // remembered and the selections are emptied, so what is checked later comes from the refresh.
    const int fills = view.groupListFills;
    view.selected.clear();
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kRefreshMenu));
    ASSERT_NE(device.FindGroup("Added"), nullptr) << Log();
    // The same object, not just a group of the same name: a CParamGroup pointer held across a
    // refresh stays usable when the group is still in the menu.
    EXPECT_EQ(device.FindGroup("Prot"), prot);
    EXPECT_TRUE(IsChanged("Prot", "Stage1Pickup")) << "an unwritten edit survives the new menu";
    EXPECT_EQ(view.groupListFills, fills + 1);
    // The index is asked of the group again, since protIndex was taken from the old list and a new
    // menu may number the groups differently.
    EXPECT_EQ(document.CurrentGroup(), prot->GetIndex());
    EXPECT_EQ(view.selected, std::vector<int>{prot->GetIndex()});
    EXPECT_FALSE(frame.Progress().IsCreated());
    // Reading the menu must not send the pending edit to the relay.
    EXPECT_TRUE(SetCommands().empty());
    // The worker goes on with the new list.
    EXPECT_TRUE(RunWindow(3000, [&] { return !Sent().empty(); })) << Log();
}

TEST_F(FrameServiceCommandsThreads, AWriteThatChangesTheMenuHasItReadAgainUnlessABootIsPending)
{
    ConnectQuietly();
    struct Case {
        bool bootPending;
        bool read;
    };
    // The first round holds the request back, the second lets it through with the boot no longer
    // pending.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.bootPending);
        relay->Transcript().Clear();
        shell::Mailbox().BootPending.store(c.bootPending);
        shell::Mailbox().MenuRefreshNeeded.store(true);
        frame.OnMailboxTick();
        const std::vector<std::string> sent = Sent();
        const bool menuRead =
            std::any_of(sent.begin(), sent.end(), [](const std::string& s) { return s.starts_with("g MenuRoot"); });
        EXPECT_EQ(menuRead, c.read) << Log();
        // A request held back stays set for a later tick; it is cleared only when the menu was
        // read. With a boot pending, read is false and the flag must still be true.
        EXPECT_EQ(shell::Mailbox().MenuRefreshNeeded.load(), !c.read);
        EXPECT_FALSE(frame.IsInTimerDialog());
    }
    shell::Mailbox().BootPending.store(false);
}

namespace {

// The device search dialog: searches, then takes the first line found.
class SearchingView : public CommandsView {
public:
    // Runs the search in place of the user. The results are copied into the view so that the test
    // can look at them after the command, and with no line found no choice is taken.
    void RunSelectDevice(CDeviceSearch& search) override
    {
        searched = search.Search();
        lines = search.Lines();
        if (!lines.empty())
            search.TakeChoice(lines.front());
    }
    bool searched = false;
    std::vector<QString> lines;
};

class SearchDevicesThreads : public DeviceFrameTest {
protected:
    // The simulator goes first, then the port names it was reached by, then the base fixture. The
    // name map is shared by the whole process, so overrides left in it would reach later tests.
    void TearDown() override
    {
        serialRelay.reset();
        platform::CPortNameMap::Current().ClearOverrides();
        DeviceFrameTest::TearDown();
    }
    std::unique_ptr<sim::CSimulator> serialRelay;
};

} // namespace

TEST_F(SearchDevicesThreads, TheChosenRelayBecomesTheConnectionSetting)
{
    // The expected result is made from this description: the bit rate 38400 and the values of the
    // four items end up in the line found.
    std::optional<sim::CSimDevice> device = RelayDevice(QByteArray(R"({"identity": ["ZOLT 812 Feeder protection relay"],
        "line": {"bitRate": 38400, "framing": "8N1", "onMismatch": "silence"},
        "items": [
          {"name": "DeviceType", "access": "R", "range": "STRING", "length": 20, "values": ["ZOLT 812"]},
          {"name": "SerNo", "access": "R", "range": "STRING", "length": 16, "values": ["812-0003"]},
          {"name": "MainLocation", "access": "R", "range": "STRING", "length": 32, "values": ["North"]},
          {"name": "SubLocation", "access": "R", "range": "STRING", "length": 32, "values": ["Bay 7"]}]})"));
    ASSERT_TRUE(device.has_value());
    // No real serial port of the machine takes part.
    for (int n = 1; n <= CDeviceSearch::kLastComNumber; ++n)
        platform::CPortNameMap::Current().SetOverride(n, temp.File("absent").toStdString());
    // Comes after the loop, which points each number, 3 included, at an absent path; the other way
    // round it would overwrite what COM3 was given.
    serialRelay = StartRelayOnCom(std::move(*device), 3);
    ASSERT_NE(serialRelay, nullptr);

    SearchingView searching;
    frame.SetView(&searching);
    ASSERT_TRUE(frame.IsCommandEnabled(FrameCmd::kSearchDevices));
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kSearchDevices));
    // The frame keeps a pointer to its view, and this one is a local of the test, so the fixture's
    // view is put back.
    frame.SetView(&view);
    EXPECT_TRUE(searching.searched);
    ASSERT_EQ(searching.lines.size(), 1u);
    // Port and speed come first, then DeviceType, SerNo in brackets, MainLocation and SubLocation.
    EXPECT_EQ(searching.lines.front().toStdString(), "COM3 38400 ZOLT 812 (812-0003) North Bay 7");
    EXPECT_EQ(frame.CommSettings().GetPortName().toStdString(), "COM3");
    EXPECT_EQ(frame.CommSettings().GetSpeed(), 38400);
    // The search goes through the document's own serial port and must leave it closed; the choice
    // changes settings only and does not connect.
    EXPECT_FALSE(document.SerialPort().IsOpen());
}
