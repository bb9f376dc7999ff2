// The description files fetched from the relay simulator over its serial line and its network
// port: public ICD and EDS files arrive byte for byte.

#include "../model/GroupTestSupport.h"

#include "iec61850/EdsFileBuffer.h"
#include "iec61850/SclModel.h"

#include "FakeDialogHost.h"
#include "stages/SpaStage.h"

#include <QFile>

namespace {

// Opens without text mode so that no line end is converted on reading: the tests compare what
// arrives byte for byte. A file that is missing gives an empty string, which the fixture turns
// into a skip.
std::string PublicFile(const char* name)
{
    QFile file(QString(ZOLT_SHARED_TESTDATA_DIR) + '/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The client keeps each line of an EDS file with CR LF.
std::string WithCrLf(std::string text)
{
    // Any CR is dropped and a new one is put before each LF, so "a\nb\r\n" and "a\r\nb\n" both
    // become "a\r\nb\r\n". A last line without LF gets no line end.
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        if (c != '\r')
            out += c;
    }
    return out;
}

const char* const kRelay = R"({"identity": ["ZOLT 815 Feeder protection relay"], "prompt": "plain", "items": []})";

// Serves one simulated relay to two clients: the serial `port` and the network `tcp`. Both read
// the same description files, so a test can repeat a transfer over either line and expect the same
// bytes.
class DescriptionFilesThreads : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        icd = PublicFile("scl-openscd/template.icd");
        eds = PublicFile("eds/opener_sample_app.eds");
        // An empty string means the file could not be read. The test is skipped then, because
        // comparing against an empty expectation would say nothing about the transfer.
        if (icd.empty() || eds.empty())
            GTEST_SKIP() << "the public test files are not there";
        std::optional<sim::CSimDevice> device = RelayDevice(kRelay);
        ASSERT_TRUE(device.has_value());
        // The files have to be in the device before Serve takes it over by move. The last one is
        // short and holds a blank line, so its expected text can be written out in the test.
        device->descriptionFiles = {{"ICDMasterFile", icd},
                                    {"ExtRefIID", extRef},
                                    {"EDSFileDNET", eds},
                                    {"EDSFileETHIP", "$ short\n\n[File]\n"}};
        Serve(std::move(*device));
        ASSERT_TRUE(OpenTcp());
    }

    std::string icd;
    std::string eds;
    const std::string extRef = "<ExtRefs><ExtRef iedName=\"B1\" intAddr=\"GI1:x\"/></ExtRefs>\n";
    ScopedFakeDialogHost dialogs;
};

TEST_F(DescriptionFilesThreads, IcdFileArrivesByteForByte)
{
    // The casts give both elements one pointer type, without which the list's type could not be
    // deduced.
    for (CComPort* line : {static_cast<CComPort*>(&port), static_cast<CComPort*>(&tcp)}) {
        CSclModel model(nullptr);
        ASSERT_TRUE(model.ReadIcdFromDevice(*line, &dlg)) << ::testing::PrintToString(Log());
        EXPECT_EQ(Text(model.MasterFile()), icd);
        // The relay does hold an ExtRefIID file. It stays unread here because this model was not
        // switched to IID mode, unlike the one in the next test.
        EXPECT_TRUE(model.ExtRefFile().empty());
    }
}

TEST_F(DescriptionFilesThreads, IidModeBringsTheExternalReferences)
{
    CSclModel model(nullptr);
    model.RunOptionsDialog(true);
    ASSERT_TRUE(model.ReadIcdFromDevice(tcp, &dlg)) << ::testing::PrintToString(Log());
    EXPECT_EQ(Text(model.MasterFile()), icd);
    EXPECT_EQ(Text(model.ExtRefFile()), extRef);
    // The exact list also shows the order, master file first, and that no other command was
    // needed.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"g ICDMasterFile", "g ExtRefIID"}));
}

TEST_F(DescriptionFilesThreads, EdsFilesArriveLineForLine)
{
    // `deviceNet` picks between EDSFileDNET and EDSFileETHIP. The long file goes over both lines;
    // the short one has a blank line that must come back as a bare CR LF.
    struct Case {
        CComPort* line;
        bool deviceNet;
        std::string expected;
    } const cases[] = {
        {&tcp, true, WithCrLf(eds)},
        {&port, true, WithCrLf(eds)},
        {&tcp, false, "$ short\r\n\r\n[File]\r\n"},
    };
    for (const Case& c : cases) {
        CEdsFileBuffer buffer;
        ASSERT_TRUE(buffer.ReadEdsFile(*c.line, &dlg, c.deviceNet)) << ::testing::PrintToString(Log());
        EXPECT_EQ(Text(buffer.Data()), c.expected);
    }
}

TEST_F(DescriptionFilesThreads, GarbledByteFailsTheChecksum)
{
    // The fault hits the first command, which is the request for the master file. The read must
    // then report failure and leave no partly received file in the model.
    relay->Faults().OnCommand(1, {.kind = sim::FaultKind::GarbleByte});
    CSclModel model(nullptr);
    EXPECT_FALSE(model.ReadIcdFromDevice(tcp, &dlg));
    EXPECT_TRUE(model.MasterFile().empty());
}

// A SPA-bus slave sends the answer through its text channel and ends it with "[END]", which the
// receivers take off after the checksum: the next command finds the channel in step. (Its text
// reads skip empty lines, so an EDS file with blank lines cannot travel this way.)
class DescriptionFilesSpaThreads : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        relay = StartRelayOnCom(R"({"identity": ["ZOLT 812"],
            "items": [{"name": "Mode", "access": "R OpW", "range": "ENUM Off On", "values": ["On"]}],
            "descriptionFiles": {"ICDMasterFile": "<SCL/>", "ExtRefIID": "<ExtRefs/>", "EDSFileETHIP": "$ EDS\n[File]\n"}})",
                                kRelayComNumber, FrontEnds({sim::MakeSpaFrontEnd({.addresses = {5}})}));
        ASSERT_NE(relay, nullptr);
        // The bus mode and the address are set before the port opens. Address 5 is the one the
        // simulator's front end answers to.
        port.SetSpaBusMode(true);
        port.SetSpaAddress(5);
        SetTimeouts(8000, kRelaySilenceMs, 5000);
        ASSERT_TRUE(port.Open(u"COM7", 38400));
        dlg.Create();
    }
    // Reads an item whose value is known. If a line of the previous transfer were still waiting in
    // the channel, it would be taken for this answer and the reply would not be "On".
    void ExpectChannelInStep()
    {
        std::string reply;
        EXPECT_EQ(port.Transact("g Mode", &reply, kStandardPrompt, true, nullptr), kTransactDone);
        EXPECT_EQ(reply, "On");
    }

    // Declared first and so destroyed last among these members: the clock speed stays in force
    // until the simulator is gone.
    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    CProgressLogDlg dlg;
    ScopedFakeDialogHost dialogs;
};

TEST_F(DescriptionFilesSpaThreads, FilesArriveAndTheEndLineIsTakenOff)
{
    CSclModel model(nullptr);
    // IID mode makes the read fetch two files one after the other, so the second one already
    // depends on the first one's end line having been consumed.
    model.RunOptionsDialog(true);
    ASSERT_TRUE(model.ReadIcdFromDevice(port, &dlg)) << ::testing::PrintToString(LogTexts(dlg));
    EXPECT_EQ(Text(model.MasterFile()), "<SCL/>");
    EXPECT_EQ(Text(model.ExtRefFile()), "<ExtRefs/>");
    ExpectChannelInStep();

    CEdsFileBuffer eds;
    ASSERT_TRUE(eds.ReadEdsFile(port, &dlg, false)) << ::testing::PrintToString(LogTexts(dlg));
    EXPECT_EQ(Text(eds.Data()), "$ EDS\r\n[File]\r\n");
    ExpectChannelInStep();
}

} // namespace
