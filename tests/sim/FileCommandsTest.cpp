// The relay's description files as the client reads them: the reply shapes of the hexadecimal
// and the EDS transfers, their checksums against catalogued check values, and the fixture field.

#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"
#include "device/DeviceFixture.h"
#include "commands/FileCommands.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kFileRelay = R"({
  "identity": ["ZOLT 815"],
  "items": [],
  "descriptionFiles": {"ICDMasterFile": "<?xml", "ExtRefIID": "<ExtRef/>", "EDSFileDNET": "$ EDS\n\r\n[Device]"}
})";

TEST(SimFileChecksums, MatchTheCheckValuesOfTheirCatalogues)
{
    EXPECT_EQ(sim::FileCrc32("123456789"), 0xCBF43926u);
    // CRC-16/DNP checks 0xEA82 after a final inversion this transfer leaves out.
    EXPECT_EQ(sim::EdsFileCrc16("123456789"), 0xEA82 ^ 0xFFFF);
    EXPECT_EQ(sim::EdsFileCrc16(""), 0);
}

TEST(SimFileCommandsThreads, RepliesCarrySizeInformationDataAndChecksum)
{
    sim::CSimulator relay(TestDevice(kFileRelay));
    ASSERT_TRUE(relay.StartTcp(0));
    auto client = CTestClient::Tcp(relay.TcpPort());
    ASSERT_NE(client, nullptr);
    struct Case {
        const char* command;
        std::string reply;
    } const cases[] = {
        // CRC-32 of "<?xml" 0xC40E4B1C.
        {"g ICDMasterFile", "[5]\r\n**  Sending ICDMasterFile\r\n3C3F786D6C\r\n[3289271068]"},
        // 0xD14933B4 with its top bit cleared.
        {"g ExtRefIID", "[9]\r\n**  Sending ExtRefIID\r\n3C4578745265662F3E\r\n[1363751860]"},
        // Stored as "$ EDS\r\n\r\n[Device]\r\n": 19 bytes.
        {"g EDSFileDNET", "[19]\r\n**  Sending EDS file\r\n$ EDS\r\n\r\n[Device]\r\n[53217]"},
    };
    for (const Case& c : cases) {
        const std::string answer = client->Ask(std::string(c.command) + "\r\n");
        EXPECT_EQ(answer, std::string(c.command) + "\r\n" + c.reply + "\r\n\r\n> ");
    }
    // A relay without the file knows no such item.
    EXPECT_NE(client->Ask("g EDSFileETHIP\r\n").find("!!"), std::string::npos);
}

TEST(SimFileCommands, FixtureNamesOnlyTheFilesTheRelayHas)
{
    std::string error;
    const char* json = R"({"identity": ["ZOLT 815"], "descriptionFiles": {"Firmware": "x"}})";
    EXPECT_FALSE(sim::ParseDeviceFixture(QByteArray(json), "relay", error).has_value());
    EXPECT_NE(error.find("Firmware"), std::string::npos) << error;
}

} // namespace
