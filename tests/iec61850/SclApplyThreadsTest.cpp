// Configuring the simulator's relay from an SCL file: what is sent to the relay directly, what the
// device model takes and writes afterwards, and how a refusing or silent relay ends the run.
#include "iec61850/SclConfigurator.h"

#include "Gunzip.h"
#include "SclRelay.h"
#include "common/FormatText.h"
#include "model/GroupTestSupport.h"

#include "commands/ItemCommands.h"
#include "commands/SclCommands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Reads in binary, so the text is compared as it lies on disk. A file that cannot be opened gives
// an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ScdPath()
{
    return TestDataPath("iec61850/configure.scd").toStdString();
}

// The subscription file of the fixture: PUB1's three points, the last on an ANI row.
constexpr std::string_view kFixtureExtRefs =
    "<?xml version=\"1.0\"?>\n<I>"
    "<ExtRef iedName=\"PUB1\" lnClass=\"XCBR\" lnInst=\"1\" ldInst=\"LD0\" doName=\"Pos\" daName=\"stVal\" intAddr=\"NI1\"/>"
    "<ExtRef iedName=\"PUB1\" lnClass=\"XSWI\" lnInst=\"2\" prefix=\"Q\" ldInst=\"LD0\" doName=\"Pos\" daName=\"stVal\" intAddr=\"NI2\"/>"
    "<ExtRef iedName=\"PUB1\" lnClass=\"MMXU\" lnInst=\"1\" ldInst=\"LD0\" doName=\"TotW\" daName=\"mag\" intAddr=\"ANI1\"/>"
    "</I>\n";

// Starts a relay, reads it into a device model and lets the configurator work on both. A test then
// looks at three things: the commands sent by the run, the model's change marks, and the relay's
// own state before and after WriteChanged.
class SclApplyThreads : public GroupTest {
protected:
    void Start(const scltest::RelayShape& shape = {}, const std::function<void(sim::CCommandTable&)>& commands = {})
    {
        StartRelay(scltest::RelayJson(shape), commands);
        device = std::make_unique<CDevice>();
        // A new device model starts at the user level; the items are the operator's.
        CAccessState::Current().SetLevel(kAccessOperator);
        // Takes a copy of the simulated device, because the original belongs to the running relay
        // and is to be touched inside WithDevice only.
        const sim::CSimDevice fixture = relay->WithDevice([](sim::CSimDevice& d) { return d; });
        ReadMenuGroups(port, dlg, fixture, *device);
        device->LinkDeviceModel();
        ASSERT_NE(device->FindParam("GOOSE_SUB_Enable"), nullptr);
        // The model's read has sent commands of its own. Their number is kept here, after the read
        // and before the run, so that Sent and CommandNumber can count from the run's first
        // command.
        m_readCommands = static_cast<size_t>(relay->Transcript().CommandCount());
        configurator = std::make_unique<CSclConfigurator>(device.get());
        configurator->SetPort(&port, &dlg, 0);
        // Both callbacks look at the fixture's members when the run calls them, so a test can
        // still change `file` or `chosen` after Start. An empty `file` plays the cancelled file
        // dialog.
        configurator->SetFileBrowser([this](std::string& path) {
            if (file.empty())
                return -1;
            path = file;
            return 0;
        });
        configurator->SetIedChooser([this](const std::vector<std::u16string>& names) -> std::optional<std::u16string> {
            // Keeps the names the run offers, so that a test can check which IEDs of the file were
            // put up for choice.
            offered = names;
            return chosen;
        });
    }

    bool Run()
    {
        // Reset first, so that a run which returns early without touching the flag cannot show the
        // result of an earlier one.
        datasetsWritten = false;
        return configurator->Run(datasetsWritten);
    }

    // The commands of the configuration, after the model's read.
    std::vector<std::string> Sent() const
    {
        const std::vector<std::string> all = Commands();
        // The minimum keeps the start within the list if the transcript is shorter than the count
        // taken in Start.
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_readCommands, all.size())),
                                        all.end());
    }
    std::vector<std::string> SentStarting(std::string_view head) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Sent()) {
            if (line.rfind(head, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }
    // `afterRead` counts from 0 and the relay's faults count from 1, so callers add 1: with 20
    // commands in the read, the run's first command is CommandNumber(0) + 1 = 21.
    int CommandNumber(size_t afterRead) const { return static_cast<int>(m_readCommands + afterRead); }

    // Writes what the configuration marked changed, as the frame's write-changed does.
    void WriteChanged()
    {
        // A failed ASSERT in a helper leaves the helper and not the test, so the checks after the
        // call still run and report against a partly written relay.
        for (int i = 0; i < device->GetGroupCount(); ++i)
            ASSERT_TRUE(device->WriteGroup(&port, i, kWriteModeChanged, nullptr, &dlg));
    }
    std::string RelayValue(const std::string& name, size_t element = 0)
    {
        return relay->WithDevice([&](sim::CSimDevice& d) {
            const sim::CSimItem* item = d.FindItem(name);
            // An unknown name or an element past the end gives "?", so a wrong name in a table
            // shows up as a plain mismatch.
            return item != nullptr && element < item->values.size() ? item->values[element] : std::string("?");
        });
    }
    sim::CSimSclStore RelayScl()
    {
        return relay->WithDevice([](sim::CSimDevice& d) { return d.scl; });
    }
    std::u16string ModelValue(const std::string& name, int element = 0) const
    {
        const CParameter* item = device->FindParam(name);
        return item != nullptr ? item->GetValue(element) : u"?";
    }
    // The mark is what WriteChanged goes by: it tells whether the run has touched the item in the
    // model, before anything was written.
    bool Changed(const std::string& name) const
    {
        const CParameter* item = device->FindParam(name);
        return item != nullptr && (item->GetWriteAccess() & kWriteChanged) != 0;
    }
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& message : host.Messages())
            texts.push_back(message.text);
        return texts;
    }

    // A relay file of one IED "R" with `ln0` in its LN0 and `inputs` in an LN's Inputs, and the
    // communication section `comm`.
    std::string WriteScl(const std::string& comm, const std::string& ln0, const std::string& inputs,
                         const std::string& publishers = {})
    {
        // `comm` lands inside the same SubNetwork as the relay's own address, and `publishers`
        // after the relay's IED, so that both become part of one file.
        const std::string text =
            "<SCL><Communication><SubNetwork name=\"N\"><ConnectedAP iedName=\"R\" apName=\"A\"><Address>"
            "<P type=\"IP\">10.1.1.1</P></Address></ConnectedAP>" + comm +
            "</SubNetwork></Communication><IED name=\"R\" manufacturer=\"Korvalis Electric\"><AccessPoint name=\"A\">"
            "<Server><LDevice inst=\"LD0\"><LN0 lnClass=\"LLN0\" inst=\"\">" + ln0 +
            "</LN0><LN lnClass=\"GGIO\" inst=\"1\"><Inputs>" + inputs +
            "</Inputs></LN></LDevice></Server></AccessPoint></IED>" + publishers + "</SCL>";
        const QString path = temp.File("relay.scd");
        std::ofstream(path.toStdString(), std::ios::binary) << text;
        // Sets the choice to this file's IED as well, since the default "RELAY1" belongs to the
        // fixture file. The path is returned only, and the caller has to assign it to `file`.
        chosen = u"R";
        return path.toStdString();
    }

    // The configurator is built on the device's raw pointer. Declared after it, it is destroyed
    // first and does not outlive the model.
    std::unique_ptr<CDevice> device;
    std::unique_ptr<CSclConfigurator> configurator;
    std::string file = ScdPath();
    std::optional<std::u16string> chosen = u"RELAY1";
    std::vector<std::u16string> offered;
    bool datasetsWritten = false;

private:
    size_t m_readCommands = 0;
};

} // namespace

TEST_F(SclApplyThreads, ConfiguresTheRelayFromTheFile)
{
    Start();
    ASSERT_TRUE(Run());
    EXPECT_TRUE(datasetsWritten);
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"RELAY1"}));

    // Sent directly: the datasets of the file that the relay does not hold itself, then the
    // subscription file.
    const std::vector<std::string> sent = Sent();
    // The minimum keeps a run that sent fewer commands a failed comparison and not a read past the
    // end.
    const std::vector<std::string> datasets(sent.begin(), sent.begin() + std::min<size_t>(8, sent.size()));
    // Within a dataset the order is members, then their count in Nodes[0], then the name. The old
    // datasets are deleted before the first member is set, or they would mix with the new ones.
    EXPECT_EQ(datasets, (std::vector<std::string>{"s I61850_DeleteDatasets=#1",
                                                  "s S61850_DS01_Nodes[1]=MMXU1.MX.TotW.mag",
                                                  "s S61850_DS01_Nodes[2]=MMXU1.MX.Hz",
                                                  "s S61850_DS01_Nodes[0]=2",
                                                  "s S61850_DS01_Name=LLN0.dsMeas",
                                                  "s S61850_DS02_Nodes[1]=GGIO1.ST.Ind1.stVal",
                                                  "s S61850_DS02_Nodes[0]=1",
                                                  "s S61850_DS02_Name=GGIO1.dsStatus"}));
    const sim::CSimSclStore scl = RelayScl();
    EXPECT_EQ(scl.deletes, 1);
    ASSERT_EQ(scl.dataSets.size(), 2u);
    EXPECT_EQ(scl.dataSets.at(1).name, "LLN0.dsMeas");
    EXPECT_EQ(scl.dataSets.at(1).count, 2);
    EXPECT_EQ(scl.dataSets.at(2).members.at(1), "GGIO1.ST.Ind1.stVal");
    ASSERT_TRUE(scl.extRefFile.has_value());
    EXPECT_EQ(scltest::Gunzip(*scl.extRefFile), kFixtureExtRefs);

    const std::vector<std::string> lines = SentStarting("s extref");
    const size_t size = scl.extRefFile->size();
    // The file takes size / 16 + 1 data lines, the last one ending in filler, and then one line
    // for the size and one for the checksum. A file of 300 bytes would make 18 + 1 + 2 = 21 lines.
    ASSERT_EQ(lines.size(), size / 16 + 3);
    EXPECT_EQ(lines[lines.size() - 2], "s extrefsize=" + std::to_string(size));
    // The checksum goes out without its top bit, so it fits a signed 32-bit number.
    EXPECT_EQ(lines.back(), "s extrefcrc=" + std::to_string(sim::SimCrc32(scl.extRefFile->data(), size) & 0x7FFFFFFF));
    EXPECT_EQ(sent.size(), 8 + lines.size()) << "nothing else goes to the relay before the write";

    // The items, once the frame writes the changes.
    WriteChanged();
    const std::vector<std::pair<std::string, std::string>> written = {
        {"I61850_AP_ID", "1.3.9999.33"}, {"I61850_AE_Qualifier", "33"}, {"I61850_P_Selector", "00000001"},
        {"I61850_S_Selector", "0001"}, {"I61850_T_Selector", "0001"}, {"I61850_IEDName", "RELAY1"},
        {"Ip", "10.0.0.21"}, {"NMask", "255.255.255.0"}, {"GW", "10.0.0.254"}, {"NTPS", "10.0.0.1"},
        {"GOOSE_GCB1_AddrMAC", "01-0C-CD-01-00-21"}, {"GOOSE_GCB1_AddrVID", "005"}, {"GOOSE_GCB1_AddrPrio", "4"},
        {"GOOSE_GCB1_AppID", "0021"}, {"GOOSE_GCB1_GOID", "RELAY1_G1"}, {"GOOSE_GCB1_ConfRev", "3"},
        // No gcb2 in the file: the relay's own values stay.
        {"GOOSE_GCB2_AddrMAC", "-"}, {"GOOSE_GCB2_ConfRev", "1"},
        // urcbEV101 is the block of urcbEV1; its dataset is the first dynamic one.
        {"S61850_URCB1_Dataset", "DSD1"}, {"S61850_URCB1_RptId", "RELAY1/LLN0$RP$urcbEV1"},
        {"S61850_URCB1_IntgPd", "5000"}, {"S61850_URCB1_BufTm", "100"},
        {"S61850_URCB1_TrgOp_DC", "Yes"}, {"S61850_URCB1_TrgOp_QC", "No"}, {"S61850_URCB1_TrgOp_INT", "Yes"},
        {"S61850_URCB1_TrgOp_GI", "Yes"}, {"S61850_URCB1_OptFlds_SN", "Yes"}, {"S61850_URCB1_OptFlds_TS", "Yes"},
        {"S61850_URCB1_OptFlds_DS", "Yes"}, {"S61850_URCB1_OptFlds_DR", "No"},
        // A dataset the LDevice does not have.
        {"S61850_URCB2_Dataset", "None"}, {"S61850_URCB2_RptId", "urcb2"}, {"S61850_URCB2_IntgPd", "0"},
        {"S61850_BRCB1_Dataset", "DS1"}, {"S61850_BRCB1_TrgOp_DU", "Yes"}, {"S61850_BRCB1_TrgOp_GI", "No"},
        {"S61850_BRCB1_OptFlds_RFI", "Yes"}, {"S61850_BRCB1_OptFlds_CR", "Yes"}, {"S61850_BRCB1_OptFlds_BO", "No"},
        {"S61850_BRCB1_OptFlds_EID", "Yes"}, {"S61850_BRCB1_BufTm", "50"},
        // A dataset of another LN, by its full reference.
        {"S61850_BRCB2_Dataset", "DSD2"},
        {"GOOSE_SUB_AddrMAC", "01-0C-CD-01-00-31"}, {"GOOSE_SUB_Enable", "On"}};
    // The value's name is added to the message because the loop would otherwise not tell which
    // entry differs.
    for (const auto& [name, value] : written)
        EXPECT_EQ(RelayValue(name), value) << name;

    // Rows by position: two NI rows, the third input on ANI row 0; ANI rows 1 and 2 keep theirs.
    struct Row {
        std::string family;
        size_t row;
        std::string appId, confRev, index, bit, iu, check;
    };
    // The third input is an analogue one and starts over at row 0 of its own family. The last two
    // rows have no input and must still show the values they had before the run, both checks at
    // Yes included.
    const Row rows[] = {{"GOOSE_SUB_", 0, "0031", "2", "1", "0", "Yes", "No"},
                        {"GOOSE_SUB_", 1, "0031", "2", "2", "5", "Yes", "No"},
                        {"GOOSE_ASUB_", 0, "0031", "2", "0", "", "Yes", "No"},
                        {"GOOSE_ASUB_", 1, "FFFF", "9", "9", "", "Yes", "Yes"},
                        {"GOOSE_ASUB_", 2, "FFFF", "9", "9", "", "Yes", "Yes"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.family + std::to_string(r.row));
        EXPECT_EQ(RelayValue(r.family + "APPID_COL", r.row), r.appId);
        EXPECT_EQ(RelayValue(r.family + "CREV_COL", r.row), r.confRev);
        EXPECT_EQ(RelayValue(r.family + "IDX_COL", r.row), r.index);
        if (!r.bit.empty()) {
            EXPECT_EQ(RelayValue(r.family + "BITIDX_COL", r.row), r.bit);
        }
        EXPECT_EQ(RelayValue(r.family + "IU_COL", r.row), r.iu);
        EXPECT_EQ(RelayValue(r.family + "GOIDCHK_COL", r.row), r.check);
        EXPECT_EQ(RelayValue(r.family + "GCBREFCHK_COL", r.row), r.check);
    }
    // A file that fits the relay in full gives the user nothing to confirm or read.
    EXPECT_TRUE(MessageTexts().empty());
}

// One cancelled dialog for each case: false in `browse` cancels the choice of the file, false in
// `choose` that of the IED.
struct CancelCase {
    const char* what;
    bool browse;
    bool choose;
};

class SclApplyCancelThreads : public SclApplyThreads, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(SclApplyCancelThreads, WritesNothing)
{
    Start();
    // Changed after Start, which is in time because the callbacks read these members during the
    // run.
    if (!GetParam().browse)
        file.clear();
    if (!GetParam().choose)
        chosen.reset();
    EXPECT_FALSE(Run());
    EXPECT_FALSE(datasetsWritten);
    EXPECT_TRUE(Sent().empty());
    // Not only must nothing be sent: a mark left in the model would go to the relay with the
    // user's next write. The value "0" is the one read from the relay.
    EXPECT_FALSE(Changed("Ip"));
    EXPECT_EQ(ModelValue("Ip"), u"0");
}

INSTANTIATE_TEST_SUITE_P(Choices, SclApplyCancelThreads,
                         ::testing::Values(CancelCase{"file", false, true}, CancelCase{"ied", true, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(SclApplyThreads, ARefusedMemberEndsOnlyItsDataset)
{
    Start();
    // The limit is set on the running relay after the model's read. The first dataset of the file
    // has two members and exceeds it, the second has one and fits.
    relay->WithDevice([](sim::CSimDevice& d) { d.scl.maxMembers = 1; });
    ASSERT_TRUE(Run());
    EXPECT_TRUE(datasetsWritten);
    const sim::CSimSclStore scl = RelayScl();
    // The first dataset's second member is refused: the relay is told of no members and no name.
    EXPECT_EQ(scl.dataSets.at(1).count, 0);
    EXPECT_EQ(scl.dataSets.at(1).name, "");
    EXPECT_EQ(scl.dataSets.at(2).count, 1);
    EXPECT_EQ(scl.dataSets.at(2).name, "GGIO1.dsStatus");
    // A name would make the relay offer a dataset whose members are incomplete, so the run leaves
    // it out and goes on with the second dataset. The run as a whole still succeeds, but the
    // refusal is counted as an error.
    EXPECT_EQ(SentStarting("s S61850_DS01_Name"), std::vector<std::string>{});
    EXPECT_GE(dlg.GetErrorCount(), 1);
    EXPECT_TRUE(scl.extRefFile.has_value());
}

TEST_F(SclApplyThreads, AMemberAcceptedAfterARetryCounts)
{
    Start();
    // Shortens the waits, since the client has to notice the absent prompt by itself before it
    // repeats the command.
    QuickTimeouts();
    // The run's third command is the first dataset's second member.
    relay->Faults().OnCommand(CommandNumber(2) + 1, {.kind = sim::FaultKind::NoPrompt});
    ASSERT_TRUE(Run());
    const sim::CSimSclStore scl = RelayScl();
    EXPECT_EQ(scl.dataSets.at(1).count, 2);
    EXPECT_EQ(scl.dataSets.at(1).name, "LLN0.dsMeas");
    // The member was sent twice and is still counted once: the relay has two members and its name,
    // and no error remains in the log.
    EXPECT_EQ(SentStarting("s S61850_DS01_Nodes[2]").size(), 2u);
    EXPECT_EQ(dlg.GetErrorCount(), 0);
}

// A case uses one of the two ways to fail: silence from a certain command on, or an error answer
// to one name while the relay stays responsive.
struct FailureCase {
    const char* what;
    int silentFrom;       // the relay stops answering at this command of the run (from 0); -1: never
    std::string refused;  // the relay refuses the set of this name
};

class SclApplyFailureThreads : public SclApplyThreads, public ::testing::WithParamInterface<FailureCase> {};

// The run's commands against the fixture: 0 delete, 1-4 the first dataset, 5-7 the second, 8 on
// the subscription file.
TEST_P(SclApplyFailureThreads, EndsTheRunWithoutSuccess)
{
    const FailureCase& c = GetParam();
    Start({}, [&](sim::CCommandTable& table) {
        if (c.refused.empty())
            return;
        // The handler is copied out before "s" is registered again. The new one passes other names
        // on to the copy; a reference to the table's entry could end up calling itself.
        const sim::CommandHandler set = *table.Find("s");
        // The equals sign is part of the compared head, so the whole name has to match and not
        // just its beginning.
        table.Add("s", [set, head = c.refused + "="](sim::CCommandContext& command) {
            if (command.Arguments().rfind(head, 0) == 0)
                command.AddError(sim::kCannotWrite);
            else
                set(command);
        });
    });
    if (c.silentFrom >= 0) {
        QuickTimeouts();
        // The position is one past the number of commands before it. The fault can be placed after
        // Start because that part of the traffic is already over.
        relay->Faults().OnCommand(CommandNumber(static_cast<size_t>(c.silentFrom)) + 1, {.kind = sim::FaultKind::Silence}, 0);
    }
    EXPECT_FALSE(Run());
    EXPECT_FALSE(RelayScl().extRefFile.has_value());
    // The size line follows the data lines, so it is sent once if the checksum is what the relay
    // refuses, and not at all if the run ends earlier. In each of these cases the relay must not
    // have taken over the subscription file.
    EXPECT_EQ(SentStarting("s extrefsize").size(), c.refused == "extrefcrc" ? 1u : 0u);
    if (!c.refused.empty()) {
        EXPECT_GE(dlg.GetErrorCount(), 1);
    }
}

// Command 5 is the first member of the second dataset. Command 9 is the second data line of the
// file, so the silence begins in the middle of the transfer.
INSTANTIATE_TEST_SUITE_P(Relay, SclApplyFailureThreads,
                         ::testing::Values(FailureCase{"silentAtADataset", 5, ""},
                                           FailureCase{"silentAtTheFile", 9, ""},
                                           FailureCase{"refusesAFileLine", -1, "extrefiid"},
                                           FailureCase{"refusesTheChecksum", -1, "extrefcrc"}),
                         [](const auto& info) { return std::string(info.param.what); });

namespace {

// A publisher "P" with GOOSE controls named after their MACs, each sending the points given.
struct Publication {
    // The last two hex digits of the MAC. They also make the names and the APPID: "0A" gives the
    // MAC 01-0C-CD-01-00-0A, the APPID 000A, the control g0A and the dataset d0A.
    std::string mac;
    std::vector<std::string> points;  // doName of GGIO1 points, daName stVal
};

// Returns the publisher's IED and fills `comm` with the addresses for it. The two belong together:
// a control finds its MAC through the GSE entry of the same name, so both have to go into the same
// WriteScl call.
std::string Publishers(const std::vector<Publication>& publications, std::string& comm)
{
    comm = "<ConnectedAP iedName=\"P\" apName=\"A\"><Address><P type=\"IP\">10.1.1.2</P></Address>";
    std::string ln0;
    for (const Publication& p : publications) {
        comm += "<GSE ldInst=\"LD0\" cbName=\"g" + p.mac + "\"><Address><P type=\"MAC-Address\">01-0C-CD-01-00-" +
                p.mac + "</P><P type=\"APPID\">00" + p.mac + "</P></Address></GSE>";
        ln0 += "<DataSet name=\"d" + p.mac + "\">";
        for (const std::string& point : p.points)
            ln0 += "<FCDA ldInst=\"LD0\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"" + point + "\" daName=\"stVal\" fc=\"ST\"/>";
        ln0 += "</DataSet><GSEControl name=\"g" + p.mac + "\" datSet=\"d" + p.mac + "\" confRev=\"1\" type=\"GOOSE\"/>";
    }
    comm += "</ConnectedAP>";
    return "<IED name=\"P\" manufacturer=\"Other\"><AccessPoint name=\"A\"><Server><LDevice inst=\"LD0\">"
           "<LN0 lnClass=\"LLN0\" inst=\"\">" + ln0 + "</LN0></LDevice></Server></AccessPoint></IED>";
}

// One input for each point, in the order given. The order decides the rows: the first two take the
// NI rows and the third goes to ANI row 0.
std::string Inputs(const std::vector<std::string>& points)
{
    std::string inputs;
    for (const std::string& point : points)
        inputs += "<ExtRef iedName=\"P\" ldInst=\"LD0\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"" + point +
                  "\" daName=\"stVal\" intAddr=\"NI\"/>";
    return inputs;
}

} // namespace

TEST_F(SclApplyThreads, InputsFromTwoMacsOnOneMacColumnAreRemoved)
{
    Start();
    std::string comm;
    // The relay of the default shape has a single MAC column, while the two inputs can be had from
    // two different MACs only. No choice of one address serves both.
    const std::string publishers = Publishers({{"0A", {"Ind1"}}, {"0B", {"Ind2"}}}, comm);
    file = WriteScl(comm, "", Inputs({"Ind1", "Ind2"}), publishers);
    ASSERT_TRUE(Run());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{std::string(CSclConfigurator::kMultipleMacs)});
    // A size of 0 with no data lines and no checksum is how the run tells the relay that there are
    // no subscriptions.
    EXPECT_EQ(SentStarting("s extref"), std::vector<std::string>{"s extrefsize=0"});
    WriteChanged();
    EXPECT_EQ(RelayValue("GOOSE_SUB_Enable"), "Off");
    // Every row is cleared, not only those of the file's inputs.
    for (size_t row = 0; row < 2; ++row)
        EXPECT_EQ(RelayValue("GOOSE_SUB_IU_COL", row), "No");
    for (size_t row = 0; row < 3; ++row)
        EXPECT_EQ(RelayValue("GOOSE_ASUB_IU_COL", row), "No");
}

// The publications are what the file offers and the inputs what the relay wants. The expected
// values are those on the relay after the write, with "-" for a column that has no address.
struct MacCase {
    const char* what;
    std::vector<Publication> publications;
    std::vector<std::string> inputs;
    std::vector<std::string> columns;     // GOOSE_SUB_AddrMAC, GOOSE_SUB_AddrMAC2 on the relay
    std::vector<std::string> rowColumns;  // MAC_COL of NI rows 0, 1 and ANI row 0
    bool tooMany;
};

class SclApplyMacThreads : public SclApplyThreads, public ::testing::WithParamInterface<MacCase> {};

TEST_P(SclApplyMacThreads, InputsShareTheColumnsThatCoverThem)
{
    const MacCase& c = GetParam();
    Start({.macColumns = 2});
    std::string comm;
    const std::string publishers = Publishers(c.publications, comm);
    file = WriteScl(comm, "", Inputs(c.inputs), publishers);
    // Too many MACs do not fail the run: it still returns true, shows a message and switches the
    // subscription off.
    ASSERT_TRUE(Run());
    WriteChanged();
    EXPECT_EQ(RelayValue("GOOSE_SUB_AddrMAC"), c.columns[0]);
    EXPECT_EQ(RelayValue("GOOSE_SUB_AddrMAC2"), c.columns[1]);
    EXPECT_EQ(RelayValue("GOOSE_SUB_MAC_COL", 0), c.rowColumns[0]);
    EXPECT_EQ(RelayValue("GOOSE_SUB_MAC_COL", 1), c.rowColumns[1]);
    EXPECT_EQ(RelayValue("GOOSE_ASUB_MAC_COL", 0), c.rowColumns[2]);
    EXPECT_EQ(RelayValue("GOOSE_SUB_Enable"), c.tooMany ? "Off" : "On");
    const std::vector<std::string> message = {FormatText(CSclConfigurator::kTooManyMacs.data(), 2)};
    EXPECT_EQ(MessageTexts(), c.tooMany ? message : std::vector<std::string>{});
    // With too many MACs the relay gets no subscription file, as its inputs would have no valid
    // rows to go with.
    EXPECT_EQ(RelayScl().extRefFile.has_value(), !c.tooMany);
}

// In the search case 0A with 0C misses input 1 and 0A with 0B misses input 2. With 0C in column 1
// and 0B in column 2, the inputs 0 and 2 use MAC1 and input 1 uses MAC2. In the second case the
// inputs are listed in reverse, which puts 0B first; there is no third input, so ANI row 0 shows
// the MAC1 it had.
INSTANTIATE_TEST_SUITE_P(
    Covers, SclApplyMacThreads,
    ::testing::Values(
        // Input 0 comes from 0A or 0C, input 1 from 0B, input 2 from 0C; listed 0A, 0C, 0B: only 0C
        // with 0B covers all three.
        MacCase{"search", {{"0A", {"Ind1"}}, {"0C", {"Ind1", "Ind3"}}, {"0B", {"Ind2"}}}, {"Ind1", "Ind2", "Ind3"},
                {"01-0C-CD-01-00-0C", "01-0C-CD-01-00-0B"}, {"MAC1", "MAC2", "MAC1"}, false},
        // As many MACs as columns: taken in list order, without a search.
        MacCase{"asManyAsColumns", {{"0A", {"Ind1"}}, {"0B", {"Ind2"}}}, {"Ind2", "Ind1"},
                {"01-0C-CD-01-00-0B", "01-0C-CD-01-00-0A"}, {"MAC1", "MAC2", "MAC1"}, false},
        MacCase{"tooMany", {{"0A", {"Ind1"}}, {"0B", {"Ind2"}}, {"0C", {"Ind3"}}}, {"Ind1", "Ind2", "Ind3"},
                {"-", "-"}, {"MAC1", "MAC1", "MAC1"}, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SclApplyThreads, TwelveDynamicDatasetsSendTheFirstEleven)
{
    Start();
    std::string ln0;
    // Every dataset has one member, so each that is sent takes three commands: the member, the
    // count and the name.
    for (int i = 1; i <= 12; ++i)
        ln0 += "<DataSet name=\"ds" + std::to_string(i) +
               "\"><FCDA lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind\" fc=\"ST\"/></DataSet>";
    // The fixed datasets are the relay's own and take no number.
    ln0 = "<DataSet name=\"DSG1\"/>" + ln0 + "<ReportControl name=\"urcbEV1\" datSet=\"ds11\"/>"
          "<ReportControl name=\"urcbEV2\" datSet=\"ds12\"/>";
    file = WriteScl("", ln0, "");
    ASSERT_TRUE(Run());
    EXPECT_TRUE(datasetsWritten);
    const std::vector<std::string> names = SentStarting("s S61850_DS");
    // Eleven datasets of three commands make 33. A twelfth would make 36.
    ASSERT_EQ(names.size(), 33u);
    EXPECT_EQ(names.front(), "s S61850_DS01_Nodes[1]=GGIO1.ST.Ind");
    EXPECT_EQ(names.back(), "s S61850_DS11_Name=LLN0.ds11");
    WriteChanged();
    // The block's reference follows the number its dataset got on the relay: ds11 is the eleventh
    // dynamic dataset and becomes DSD11.
    EXPECT_EQ(RelayValue("S61850_URCB1_Dataset"), "DSD11");
    // The twelfth has no name on the relay: its block keeps the relay's dataset.
    EXPECT_EQ(RelayValue("S61850_URCB2_Dataset"), "DS1");
}

TEST_F(SclApplyThreads, GoIdVRelaysTakeTheVNames)
{
    // The same fixture file is used as in the full run. What differs is the relay, whose items for
    // the two identifiers have names ending in V, and the run has to find out from the model which
    // ones to fill.
    Start({.goIdV = true});
    ASSERT_TRUE(Run());
    WriteChanged();
    EXPECT_EQ(RelayValue("GOOSE_GCB1_GOIDV"), "RELAY1_G1");
    EXPECT_EQ(RelayValue("S61850_URCB1_RptIdV"), "RELAY1/LLN0$RP$urcbEV1");
}

TEST_F(SclApplyThreads, FileTextsThatWouldChangeTheCommandAreNotSent)
{
    Start();
    // A member reference holding a line end would start a command of its own on the relay.
    const std::string ln0 = "<DataSet name=\"dsX\"><FCDA lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind&#13;&#10;s Ip=1.2.3.4\" "
                            "fc=\"ST\"/></DataSet><DataSet name=\"ds$0D\"><FCDA lnClass=\"GGIO\" lnInst=\"1\" "
                            "doName=\"Ind\" fc=\"ST\"/></DataSet>";
    file = WriteScl("", ln0, "");
    const std::string text = ReadAll(file);
    // Makes sure that the file on disk has the line end as a character reference. It turns into a
    // real CR LF only when the file is parsed, which is the case this test is about.
    ASSERT_NE(text.find("&#13;"), std::string::npos);
    ASSERT_TRUE(Run());
    // Looks at the whole command and not just its start, so the text would be found even inside a
    // member line.
    for (const std::string& line : Sent())
        EXPECT_EQ(line.find("Ip="), std::string::npos) << line;
    // Each dataset is closed with a count of 0 and gets no name. In the second one the name is the
    // unsuitable text and the member is ordinary, yet the member is not sent either, so the name
    // is checked before the members go out.
    EXPECT_EQ(SentStarting("s S61850_DS"), (std::vector<std::string>{"s S61850_DS01_Nodes[0]=0", "s S61850_DS02_Nodes[0]=0"}));
    EXPECT_EQ(RelayValue("Ip"), "0");
}
