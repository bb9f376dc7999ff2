// What the relay takes and refuses of "s" and "sm": values within an item's range or among its
// choices, the texts older firmware used refused like any other value that is no choice, and a
// multi-set line that changes nothing when one of its values is refused.

#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kSetRelay = R"({
  "identity": ["ZOLT 812"],
  "items": [
    {"name": "Conn", "access": "R OpW", "range": "ENUM 3LN 2LL+Uo 1LL+Uo/LLy", "values": ["3LN"]},
    {"name": "Curve", "access": "R OpW", "range": "ENUM DT \"IEC NI\"", "values": ["DT"]},
    {"name": "Iset", "access": "R OpW", "range": "RANGE 0.05 40.00", "values": ["1.20", "4.00", "10.00"]},
    {"name": "Table", "access": "R W", "range": "RANGE 0 99", "values": ["0", "0", "0", "0", "0", "0"]},
    {"name": "Note", "access": "R W", "range": "STRING", "length": 20, "values": ["x"]},
    {"name": "SerNo", "access": "R", "range": "STRING", "length": 16, "values": ["4711"]},
    {"name": "Clear", "access": "C", "range": "ENUM - Clear", "values": ["-"]}
  ]
})";

const std::string kTaken = "\r\n> ";
const std::string kCannotWrite = "!!  #Error: Cannot write value to parameter\r\n\r\n> ";
const std::string kIllegal = "!!  #Error: Illegal parameter\r\n\r\n> ";

class SimSetThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sim = std::make_unique<sim::CSimulator>(TestDevice(kSetRelay));
        ASSERT_TRUE(m_sim->StartTcp(0));
        m_client = CTestClient::Tcp(m_sim->TcpPort());
        ASSERT_NE(m_client, nullptr);
    }
    std::string Ask(const std::string& line) { return m_client->Ask(line + "\r\n"); }

    std::unique_ptr<sim::CSimulator> m_sim;
    std::unique_ptr<CTestClient> m_client;
};

TEST_F(SimSetThreads, ASetIsTakenOnlyWithinTheItemsRangeOrChoices)
{
    struct Case {
        const char* line;
        const std::string& answer;
        const char* item;
        size_t element;
        const char* value; // what the relay holds afterwards
    };
    const Case cases[] = {
        // Older firmware's text for a connection mode is no choice; today's is.
        {"s Conn=2Line+Uo", kCannotWrite, "Conn", 0, "3LN"},
        {"s Conn[0]=2LL+Uo", kTaken, "Conn", 0, "2LL+Uo"},
        {"s Conn=1LL+Uo/LLy", kTaken, "Conn", 0, "1LL+Uo/LLy"},
        {"s Curve=\"IEC NI\"", kTaken, "Curve", 0, "IEC NI"},
        {"s Curve=IEC", kCannotWrite, "Curve", 0, "IEC NI"},
        {"s Iset[1]=40.01", kCannotWrite, "Iset", 1, "4.00"},
        {"s Iset[1]=0.04", kCannotWrite, "Iset", 1, "4.00"},
        {"s Iset[1]=0.05", kTaken, "Iset", 1, "0.05"},
        {"s Iset[2]=40", kTaken, "Iset", 2, "40"},
        {"s Iset=high", kCannotWrite, "Iset", 0, "1.20"},
        {"s Note=\"any text\"", kTaken, "Note", 0, "any text"},
        {"s SerNo=1", kCannotWrite, "SerNo", 0, "4711"},
        // A command's choice is given by its number.
        {"s Clear=#1", kTaken, "Clear", 0, "Clear"},
        {"s Nothing=1", kIllegal, "Iset", 0, "1.20"},
        {"s Iset[3]=1", kIllegal, "Iset", 0, "1.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Ask(c.line), c.line + std::string("\r\n") + c.answer);
        EXPECT_EQ(m_sim->Value(c.item, c.element), c.value);
    }
}

TEST_F(SimSetThreads, AMultiSetLineIsTakenWholeOrNotAtAll)
{
    EXPECT_EQ(Ask("sm Table[1]=1;2;3"), "sm Table[1]=1;2;3\r\n3\r\n\r\n> ");
    EXPECT_EQ(m_sim->Value("Table", 3), "3");

    // One value out of range: nothing of the line is written.
    EXPECT_EQ(Ask("sm Table[0]=7;100;7"), "sm Table[0]=7;100;7\r\n" + kCannotWrite);
    EXPECT_EQ(m_sim->Value("Table", 0), "0");
    EXPECT_EQ(m_sim->Value("Table", 2), "2");

    EXPECT_EQ(Ask("sm Conn[0]=2Line+Uo"), "sm Conn[0]=2Line+Uo\r\n" + kCannotWrite);
    EXPECT_EQ(Ask("sm SerNo[0]=1"), "sm SerNo[0]=1\r\n" + kCannotWrite);
    EXPECT_EQ(Ask("sm Table[5]=1;2"), "sm Table[5]=1;2\r\n" + kIllegal);
    EXPECT_EQ(Ask("sm Nothing[0]=1"), "sm Nothing[0]=1\r\n" + kIllegal);
}

} // namespace
