// The relay's dynamic datasets and subscription source file: kept only when complete and checked.

#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"

#include "commands/SclCommands.h"

#include <gtest/gtest.h>

namespace {

// Uploads a file and a dataset to a simulated relay line by line over TCP, and checks both the
// exact reply to each command and what the device then holds. Replies are read through the client,
// while stored state is read directly from the device through WithDevice. The steps within a test
// share one relay and build on each other, so reordering them changes which ones are accepted.
constexpr const char* kRefused = "!!  #Error: Cannot write value to parameter\r\n\r\n> ";

// The small relay, taking lines as long as the file's.
sim::CSimDevice SclRelay()
{
    // The file lines below are 46 characters long and would not fit the small relay's 20. The
    // limit's text must occur in the JSON exactly as written here, since replace throws when find
    // returns npos.
    std::string json = kSmallRelay;
    const std::string limit = "\"maxCommandLength\": 20";
    json.replace(json.find(limit), limit.size(), "\"maxCommandLength\": 255");
    return TestDevice(json.c_str());
}

std::string Ok(const std::string& line)
{
    return line + "\r\n\r\n> ";
}

std::string Refused(const std::string& line)
{
    return line + "\r\n" + kRefused;
}

// 20 bytes of the file in two lines, the second with filler.
const std::string kLine0 = "s extrefiid=00000102030405060708090a0b0c0d0e0f";
const std::string kLine1 = "s extrefiid=0110111213" + std::string(24, '0');

TEST(SimSclStoreThreads, TheFileIsKeptOnlyWithItsSizeAndChecksum)
{
    sim::CSimulator relay(SclRelay());
    ASSERT_TRUE(relay.StartTcp(0));
    const auto client = CTestClient::Tcp(relay.TcpPort());
    ASSERT_NE(client, nullptr);
    std::vector<uint8_t> file;
    for (uint8_t b = 0; b < 20; ++b)
        file.push_back(b);
    // The top bit is dropped, so the decimal number sent lies between 0 and 2147483647.
    const uint32_t crc = sim::SimCrc32(file.data(), file.size()) & 0x7FFFFFFF;
    const auto kept = [&] { return relay.WithDevice([](sim::CSimDevice& d) { return d.scl.extRefFile; }); };

    struct Step {
        std::string line;
        bool accepted;
    };
    const Step steps[] = {
        {"s extrefiid=0z000102030405060708090a0b0c0d0e0f", false},  // not hexadecimal
        {"s extrefiid=00010203", false},                             // no whole line
        {kLine0, true},
        {"s extrefsize=20", false},  // the second line has not come
        {kLine1, true},
        {"s extrefcrc=" + std::to_string(crc), false},  // no size yet
        {"s extrefsize=20", true},
        {"s extrefcrc=" + std::to_string(crc ^ 1), false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        EXPECT_EQ(client->Ask(s.line + "\r\n"), s.accepted ? Ok(s.line) : Refused(s.line));
        // Accepted lines and an accepted size still keep nothing; only a matching checksum does.
        EXPECT_FALSE(kept().has_value());
    }
    const std::string check = "s extrefcrc=" + std::to_string(crc);
    // The size is not sent again, so the wrong checksum before must have left the lines and size
    // in place.
    EXPECT_EQ(client->Ask(check + "\r\n"), Ok(check));
    EXPECT_EQ(kept(), file);
    // What it keeps is what it gives back: its size, its bytes in hexadecimal, its checksum.
    EXPECT_EQ(client->Ask("g ExtRefIID\r\n"), "g ExtRefIID\r\n[20]\r\n**  Sending ExtRefIID\r\n"
                                                "000102030405060708090A0B0C0D0E0F10111213\r\n[" +
                                                    std::to_string(crc) + "]\r\n\r\n> ");
    // Size 0 needs no checksum and drops the kept file at once.
    EXPECT_EQ(client->Ask("s extrefsize=0\r\n"), Ok("s extrefsize=0"));
    EXPECT_FALSE(kept().has_value());
    EXPECT_EQ(client->Ask("g ExtRefIID\r\n"), "g ExtRefIID\r\n[0]\r\n**  Sending ExtRefIID\r\n[0]\r\n\r\n> ");
}

TEST(SimSclStoreThreads, DatasetMembersComeInOrderAndTheCountNamesOnlyThoseThatCame)
{
    sim::CSimulator relay(SclRelay());
    ASSERT_TRUE(relay.StartTcp(0));
    const auto client = CTestClient::Tcp(relay.TcpPort());
    ASSERT_NE(client, nullptr);
    struct Step {
        std::string line;
        const char* error;  // none: accepted
    };
    // Index 0 holds the member count and members start at 1, so Nodes[3] is refused while 2 is
    // absent, and a count of 2 while one member is there.
    const Step steps[] = {
        {"s I61850_DeleteDatasets=#1", nullptr},
        {"s S61850_DS01_Nodes[1]=GGIO1.ST.Ind1", nullptr},
        {"s S61850_DS01_Nodes[3]=GGIO1.ST.Ind3", "Cannot write value to parameter"},  // a gap
        {"s S61850_DS01_Nodes[0]=2", "Cannot write value to parameter"},              // one came
        {"s S61850_DS01_Nodes[0]=1", nullptr},
        {"s S61850_DS01_Name=LLN0.ds", nullptr},
        {"s S61850_DS12_Nodes[1]=GGIO1.ST.Ind1", "Illegal parameter"},
        {"s S61850_DS01_Nodes[x]=1", "Illegal parameter"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        const std::string answer = s.error == nullptr ? Ok(s.line) : s.line + "\r\n!!  #Error: " + s.error + "\r\n\r\n> ";
        EXPECT_EQ(client->Ask(s.line + "\r\n"), answer);
    }
    const sim::CSimSclStore scl = relay.WithDevice([](sim::CSimDevice& d) { return d.scl; });
    EXPECT_EQ(scl.deletes, 1);
    // One entry shows that the refused DS12 line created no dataset.
    ASSERT_EQ(scl.dataSets.size(), 1u);
    EXPECT_EQ(scl.dataSets.at(1).members, (std::map<size_t, std::string>{{1, "GGIO1.ST.Ind1"}}));
    EXPECT_EQ(scl.dataSets.at(1).count, 1);
    EXPECT_EQ(scl.dataSets.at(1).name, "LLN0.ds");
    // An ordinary item is still set as before.
    EXPECT_EQ(client->Ask("s Mode=Test\r\n"), Ok("s Mode=Test"));
    EXPECT_EQ(relay.Value("Mode"), "Test");
}

} // namespace
