// The relay's menu as the client reads it: the three forms of "g MenuRoot", a relay that knows no
// folders, the too-old answer and menus that differ from one read to the next.

#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"
#include "device/DeviceFixture.h"

#include <gtest/gtest.h>

namespace {

// The groups cover the cases a menu line can show: Prot has no type and is listed as 0, Ident has
// no folder and comes out as F1, Events has no title so its line ends after the name, and Hidden
// sets "menu" to false and stays out of the lists.
constexpr const char* kMenuRelay = R"({
  "identity": ["ZOLT 815"],
  %MENU%
  "items": [{"name": "A", "range": "RANGE 0 9", "values": ["1"]}],
  "groups": [
    {"name": "Ident", "title": "Identification", "type": 34, "items": ["A"]},
    {"name": "Prot", "title": "Overcurrent protection", "folder": 2, "items": ["A"]},
    {"name": "Hidden", "title": "Named by another", "menu": false, "items": ["A"]},
    {"name": "Events", "type": 6, "folder": 3, "items": ["A"]}
  ]
})";

std::string MenuRelay(const std::string& menu)
{
    std::string json = kMenuRelay;
    // The 6 is the length of "%MENU%". An empty menu takes the placeholder out, leaving a fixture
    // with no "menu" key; otherwise {"folders": false} becomes "menu": {"folders": false}, with
    // the comma that JSON needs before "items".
    json.replace(json.find("%MENU%"), 6, menu.empty() ? "" : "\"menu\": " + menu + ",");
    return json;
}

class SimMenuThreads : public ::testing::Test {
protected:
    // May be called again within one test: each call replaces the simulator and the client, so
    // fault counters and connections start afresh. Port 0 lets the system pick a free port, which
    // the client then asks for.
    void Start(const std::string& menu)
    {
        m_sim = std::make_unique<sim::CSimulator>(TestDevice(MenuRelay(menu).c_str()));
        ASSERT_TRUE(m_sim->StartTcp(0));
        m_client = CTestClient::Tcp(m_sim->TcpPort());
        ASSERT_NE(m_client, nullptr);
    }
    // The reply lines between the echo and the prompt, without the last line's end.
    std::string Reply(const std::string& command)
    {
        const std::string answer = m_client->Ask(command + "\r\n");
        const std::string echo = command + "\r\n";
        const std::string prompt = "\r\n\r\n> ";
        EXPECT_TRUE(answer.starts_with(echo) && answer.ends_with(prompt)) << answer;
        // Guards the unsigned subtraction below from wrapping round. For "g MenuRoot" the echo is
        // 12 characters and the prompt 6, yet the 16-character answer "g MenuRoot\r\n\r\n> "
        // starts with the one and ends with the other, because they share a line end.
        if (answer.size() < echo.size() + prompt.size())
            return answer;
        return answer.substr(echo.size(), answer.size() - echo.size() - prompt.size());
    }

    // Declared before the client, so the client is destroyed first and the simulator outlives its
    // connection.
    std::unique_ptr<sim::CSimulator> m_sim;
    std::unique_ptr<CTestClient> m_client;
};

TEST_F(SimMenuThreads, EachFormListsTheMenuGroupsInOrder)
{
    const std::string typed = "34 Ident Identification\r\n0 Prot Overcurrent protection\r\n6 Events";
    const std::string folders = "34 F1 Ident Identification\r\n0 F2 Prot Overcurrent protection\r\n6 F3 Events";
    const std::string names = "Ident Identification\r\nProt Overcurrent protection\r\nEvents";
    struct Case {
        const char* menu;
        std::string bare, fast, withFolders;
    } const cases[] = {
        {"", typed, typed, folders},
        {R"({"plain": "names"})", names, typed, folders},
        // A relay without folders answers "[3]" as it answers the bare command.
        {R"({"plain": "names", "folders": false})", names, typed, names},
        {R"({"folders": false})", typed, typed, typed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        Start(c.menu);
        EXPECT_EQ(Reply("g MenuRoot"), c.bare);
        EXPECT_EQ(Reply("g MenuRoot[1]"), c.fast);
        EXPECT_EQ(Reply("g MenuRoot[3]"), c.withFolders);
        // Other indexes are no menu form.
        EXPECT_EQ(Reply("g MenuRoot[2]"), "!!  #Error: Illegal parameter");
    }
}

TEST_F(SimMenuThreads, FaultsAnswerTooOldAndThenMenusThatDiffer)
{
    // The two faults run one after the other: replies 1 and 2 are refusals, 3 and 4 are menus
    // numbered (1) and (2), and from the fifth on the plain menu is back for good.
    Start(R"({"tooOld": 2, "differs": 2})");
    EXPECT_EQ(Reply("g MenuRoot[1]"), "TOO OLD SETTING TOOL");
    EXPECT_EQ(Reply("g MenuRoot[1]"), "TOO OLD SETTING TOOL");
    const std::string menu = "34 Ident Identification\r\n0 Prot Overcurrent protection\r\n6 Events";
    EXPECT_EQ(Reply("g MenuRoot[1]"), menu + " (1)");
    EXPECT_EQ(Reply("g MenuRoot[1]"), menu + " (2)");
    EXPECT_EQ(Reply("g MenuRoot[1]"), menu);
    EXPECT_EQ(Reply("g MenuRoot[1]"), menu);
}

TEST(SimMenuFixture, ARelayWithoutMenuGroupsKeepsItsMenuRootItem)
{
    // There are no groups here, so nothing can build a menu and "g MenuRoot" has to read the
    // ordinary item of that name.
    sim::CSimulator relay(TestDevice(R"({"identity": ["x"], "items": [{"name": "MenuRoot", "values": ["Main"]}]})"));
    ASSERT_TRUE(relay.StartTcp(0));
    const auto client = CTestClient::Tcp(relay.TcpPort());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Ask("g MenuRoot\r\n"), "g MenuRoot\r\nMain\r\n\r\n> ");
}

TEST(SimMenuFixture, RefusesAWrongMenuSayingWhere)
{
    struct Case {
        const char* menu;
        const char* message;
    } const cases[] = {
        {R"({"plain": "short"})", "menu: \"plain\" must be one of \"typed\", \"names\""},
        {R"({"folders": 1})", "menu: \"folders\" must be true or false"},
        {R"({"tooOld": -1})", "menu: \"tooOld\" must be a whole number"},
        {R"({"differ": 1})", "menu: unknown key \"differ\""},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so that a message left by an earlier one cannot satisfy
        // the search.
        std::string error;
        EXPECT_FALSE(sim::ParseDeviceFixture(QByteArray::fromStdString(MenuRelay(c.menu)), "relay", error).has_value());
        EXPECT_NE(error.find(c.message), std::string::npos) << c.menu << "\n  gave: " << error;
    }
    std::string error;
    // The folder is checked on the group itself, without any "menu" key; 10 is the first value
    // past the limit.
    const std::string folder = R"({"identity": ["x"], "groups": [{"name": "G", "folder": 10}]})";
    EXPECT_FALSE(sim::ParseDeviceFixture(QByteArray::fromStdString(folder), "relay", error).has_value());
    EXPECT_NE(error.find("\"folder\" must be a whole number from 0 to 9"), std::string::npos) << error;
}

} // namespace
