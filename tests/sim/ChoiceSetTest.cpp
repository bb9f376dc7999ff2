// Setting an item by the number of its choice, as the relay's basic options are written.

#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"

#include <gtest/gtest.h>

namespace {

TEST(SimChoiceSetThreads, AChoiceNumberPicksTheChoiceAndOnlyAnExistingOne)
{
    sim::CSimulator relay(TestDevice(kSmallRelay));
    ASSERT_TRUE(relay.StartTcp(0));
    const auto client = CTestClient::Tcp(relay.TcpPort());
    ASSERT_NE(client, nullptr);
    struct Case {
        const char* line;
        const char* answer;
        const char* mode;  // the value of "Mode" afterwards
    } const cases[] = {
        {"s Mode=#2", "s Mode=#2\r\n\r\n> ", "Test"},
        {"s Mode=\"#0\"", "s Mode=\"#0\"\r\n\r\n> ", "Off"},
        {"s Mode=#3", "s Mode=#3\r\n!!  #Error: Illegal parameter\r\n\r\n> ", "Off"},
        // No number: an ordinary value, which is none of the choices.
        {"s Mode=#-1", "s Mode=#-1\r\n!!  #Error: Cannot write value to parameter\r\n\r\n> ", "Off"},
        {"s Mode=#", "s Mode=#\r\n!!  #Error: Cannot write value to parameter\r\n\r\n> ", "Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(client->Ask(std::string(c.line) + "\r\n"), c.answer);
        EXPECT_EQ(relay.Value("Mode"), c.mode);
    }
    // Not a list of choices: stored as it came; not writable: refused.
    EXPECT_EQ(client->Ask("s Note=#1\r\n"), "s Note=#1\r\n\r\n> ");
    EXPECT_EQ(relay.Value("Note"), "#1");
    EXPECT_EQ(client->Ask("s SerNo=#1\r\n"), "s SerNo=#1\r\n!!  #Error: Cannot write value to parameter\r\n\r\n> ");
}

} // namespace
