// The relay's groups as the client expects them: the describe of a group, its item table and its
// values, byte for byte over a raw TCP connection, and the groups of a fixture.

#include "Simulator.h"
#include "TestClient.h"
#include "TestDevice.h"
#include "device/DeviceFixture.h"

#include <gtest/gtest.h>

namespace {

// Describes a relay with seven items and three groups, and the tests compare its replies to "?"
// and "g" lines with the expected text. The description of a group lists its info, index 1 gives
// its item table and index 2 its values. Prot exercises the shortened table with references,
// broken ranges and storage types; Lines has its own info and irregular numbering; Moving only
// changes its title. The fixture tests at the end parse the same text without a connection, then
// check the messages for malformed groups. A change to an item here shifts the expected tables
// below.
constexpr const char* kGroupRelay = R"({
  "identity": ["ZOLT 815"],
  "items": [
    {"name": "Stage1Pickup", "description": "Pick-up of stage 1", "unit": "xIn", "label": "I>",
     "access": "R OpW", "range": "RANGE 0.05 40.00", "values": ["1.20"]},
    {"name": "Stage2Pickup", "description": "Pick-up of stage 2", "unit": "xIn",
     "access": "R OpW", "range": "RANGE 0.05 40.00", "values": ["4.00"]},
    {"name": "Count", "description": "Trips", "access": "R CoW", "range": "RANGE 0 64000", "values": ["17"]},
    {"name": "Curve", "description": "Curve", "access": "R OpW", "range": "ENUM DT NI VI EI", "values": ["NI"]},
    {"name": "Harm", "description": "Harmonics", "access": "R", "range": "RANGE 0 100", "values": ["1", "2", "3"]},
    {"name": "Text", "description": "Last trip", "access": "R", "range": "STRING", "length": 20, "values": ["a\tb c"]},
    {"name": "Cmd", "description": "Reset", "access": "C", "range": "", "values": ["-"]}
  ],
  "groups": [
    {"name": "Prot", "title": "Protection", "label": "P", "length": 3,
     "items": ["Stage1Pickup", "Stage2Pickup", "9", "Count", "Curve", "Harm", "Text", "Cmd"],
     "table": {"references": true, "rangeLineWidth": 10, "valuesPerLine": 2, "storage": {"Count": "u16"}}},
    {"name": "Lines", "title": "Lines", "info": ["Harm", "777", "x"], "items": ["Harm", "Curve"],
     "table": {"valuesPerLine": 1, "elementLines": true, "jumpAfter": 1}},
    {"name": "Moving", "title": "Moving", "items": [], "infoDiffers": 2}
  ]
})";

class SimGroupThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Built anew for each test, which matters for Moving: its describes use up a counter in
        // the relay.
        m_sim = std::make_unique<sim::CSimulator>(TestDevice(kGroupRelay));
        ASSERT_TRUE(m_sim->StartTcp(0));
        m_client = CTestClient::Tcp(m_sim->TcpPort());
        ASSERT_NE(m_client, nullptr);
    }
    // The reply lines between the echo and the prompt.
    std::string Ask(const std::string& command) { return m_client->Ask(command + "\r\n"); }
    // Puts the echo before the lines and the blank line with the prompt after them. The lines must
    // bring their own final \r\n, or the blank line is lost from the expectation.
    static std::string Answer(const std::string& command, const std::string& lines)
    {
        return command + "\r\n" + lines + "\r\n> ";
    }

    std::unique_ptr<sim::CSimulator> m_sim;
    // Declared last and so destroyed first, before the simulator it is connected to.
    std::unique_ptr<CTestClient> m_client;
};

TEST_F(SimGroupThreads, AGroupIsDescribedWithItsInfoAsTheValue)
{
    // Prot gives no info of its own, so its item list stands in for it, with the marker 9 among
    // the names. Only the first entry shares the line with VALUE.
    EXPECT_EQ(Ask("? Prot"), Answer("? Prot", "DESCRIPTION: Protection\r\nUNIT:\r\nLABEL: P\r\nLENGTH: 3\r\n"
                                              "ACCESS: R\r\nRANGE: GROUP\r\nVALUE: Stage1Pickup\r\nStage2Pickup\r\n9\r\n"
                                              "Count\r\nCurve\r\nHarm\r\nText\r\nCmd\r\n"));
    // Info of its own goes out unchecked: 777 and x are no items here. Without a label or length
    // in the fixture the label stays empty and the length is 1.
    EXPECT_EQ(Ask("? Lines"), Answer("? Lines", "DESCRIPTION: Lines\r\nUNIT:\r\nLABEL:\r\nLENGTH: 1\r\n"
                                                "ACCESS: R\r\nRANGE: GROUP\r\nVALUE: Harm\r\n777\r\nx\r\n"));
    // Items are still described as items.
    EXPECT_NE(Ask("? Count").find("RANGE: RANGE 0 64000"), std::string::npos);
}

TEST_F(SimGroupThreads, TheFaultMakesDescribesDifferUntilItIsUsedUp)
{
    // Each call sends a describe and uses up one of the two differing answers, so the order and
    // number of the calls below matter. The text is cut before UNIT, which leaves the echo and the
    // title.
    const auto title = [this] {
        const std::string answer = Ask("? Moving");
        return answer.substr(0, answer.find("\r\nUNIT"));
    };
    EXPECT_EQ(title(), "? Moving\r\nDESCRIPTION: Moving (1)");
    EXPECT_EQ(title(), "? Moving\r\nDESCRIPTION: Moving (2)");
    EXPECT_EQ(title(), "? Moving\r\nDESCRIPTION: Moving");
    EXPECT_EQ(title(), "? Moving\r\nDESCRIPTION: Moving");
}

TEST_F(SimGroupThreads, TheItemTableShortensWhatRepeats)
{
    // "@n" counts entries back, markers included: Curve is entry 5 and its "@3" means entry 2,
    // which has the same access. "@1n2" means the text one entry back with its number replaced by
    // 2, so "Stage1Pickup" gives "Stage2Pickup". Ranges break at blanks to stay within 10
    // characters: "RANGE 0.05" just fits, while "RANGE 0 100" has 11 and goes on in RA1. Count
    // shows its storage type u16 instead of its range, and the tab in Text becomes $09.
    EXPECT_EQ(Ask("g Prot[1]"), Answer("g Prot[1]",
                                       "ITEMS\t8\r\n"
                                       "1\tStage1Pickup\tPick-up of stage 1\t1\tR OpW\txIn\r\n"
                                       "RA\tRANGE 0.05\r\nRA1\t40.00\r\n"
                                       "LA\tI>\r\n"
                                       "VA\t1.20\r\n"
                                       "2\t@1n2\t@1n2\t1\t@1\t@1\r\n"
                                       "RA\t@1\r\n"
                                       "VA\t4.00\r\n"
                                       "3\t9\r\n"
                                       "4\tCount\tTrips\t1\tR CoW\r\n"
                                       "RA\tu16\r\n"
                                       "VA\t17\r\n"
                                       "5\tCurve\tCurve\t1\t@3\r\n"
                                       "RA\tENUM DT NI\r\nRA1\tVI EI\r\n"
                                       "VA\tNI\r\n"
                                       "6\tHarm\tHarmonics\t3\tR\r\n"
                                       "RA\tRANGE 0\r\nRA1\t100\r\n"
                                       "VA\t1\t2\r\nVA1\t3\r\n"
                                       "7\tText\tLast trip\t20\tR\r\n"
                                       "RA\tSTRING\r\n"
                                       "VA\t\"a$09b c\"\r\n"
                                       "8\tCmd\tReset\t1\tC\r\n"
                                       "RA\t\r\n"
                                       "VA\t-\r\n"));
}

TEST_F(SimGroupThreads, TheValuesLeaveOutMarkersAndWhatCannotBeRead)
{
    // Entry 3 is a marker and entry 8 has only the access C, so both are left out, yet the others
    // keep their numbers and the head still says 8. With two values to a line, the third value of
    // Harm follows on a line that starts with a tab.
    EXPECT_EQ(Ask("g Prot[2]"), Answer("g Prot[2]", "ITEMS\t8\r\n1\t1.20\r\n2\t4.00\r\n4\t17\r\n5\tNI\r\n"
                                                    "6\t1\t2\r\n\t3\r\n7\t\"a$09b c\"\r\n"));
    // Further values on lines of their own; the table numbers the entries after the first one too high.
    EXPECT_EQ(Ask("g Lines[2]"), Answer("g Lines[2]", "ITEMS\t2\r\n1\t1\r\n2\r\n3\r\n2\tNI\r\n"));
    // With elementLines the values after the first stand bare, without VA1. jumpAfter 1 makes the
    // second entry 3 in this table, while the value list above still calls it 2. Without
    // references or a line width, access and range are written in full.
    EXPECT_EQ(Ask("g Lines[1]"), Answer("g Lines[1]", "ITEMS\t2\r\n1\tHarm\tHarmonics\t3\tR\r\nRA\tRANGE 0 100\r\n"
                                                      "VA\t1\r\n2\r\n3\r\n3\tCurve\tCurve\t1\tR OpW\r\n"
                                                      "RA\tENUM DT NI VI EI\r\nVA\tNI\r\n"));
}

TEST_F(SimGroupThreads, OtherIndexesAreItemsAsBefore)
{
    // Only the indexes 1 and 2 of a known group reach the group replies. The rest is looked up as
    // an item, and as none has such a name, the item error comes back.
    for (const char* command : {"g Prot", "g Prot[3]", "g Prot[0]", "g Nowhere[1]"})
        EXPECT_EQ(Ask(command), Answer(command, "!!  #Error: Illegal parameter\r\n")) << command;
}

TEST(SimGroupFixture, GroupsAreReadAfterTheItems)
{
    const sim::CSimDevice device = TestDevice(kGroupRelay);
    ASSERT_EQ(device.groups.size(), 3u);
    const sim::CSimGroup& prot = device.groups[0];
    EXPECT_EQ(prot.name, "Prot");
    EXPECT_EQ(prot.title, "Protection");
    EXPECT_EQ(prot.label, "P");
    EXPECT_EQ(prot.length, 3);
    // The fixture text sets neither type nor menu, so this line and the next check the defaults.
    EXPECT_EQ(prot.type, 0);
    EXPECT_TRUE(prot.inMenu);
    // Info left out in the fixture is filled with the entries, which is what the describe of Prot
    // relies on.
    EXPECT_EQ(prot.info, prot.entries);
    EXPECT_TRUE(prot.table.references);
    EXPECT_EQ(prot.table.rangeLineWidth, 10u);
    EXPECT_EQ(prot.table.storage.at("Count"), "u16");
    EXPECT_EQ(device.groups[1].info, (std::vector<std::string>{"Harm", "777", "x"}));
    EXPECT_EQ(device.groups[1].table.jumpAfter, 1u);
    EXPECT_EQ(device.groups[2].infoDiffers, 2);

    std::string error;
    // Loads a fixture from the devices directory, so it fails if that file no longer parses or
    // loses its groups.
    const auto shipped = sim::LoadDeviceFixture(QString(ZOLT_SIM_DEVICES_DIR) + "/feeder-815.json", error);
    ASSERT_TRUE(shipped.has_value()) << error;
    EXPECT_FALSE(shipped->groups.empty());
}

TEST(SimGroupFixture, RefusesAWrongGroupSayingWhere)
{
    // Groups are counted from 1 in the messages, so the second G is reported as group 2. The text
    // "012" is refused as a marker for its leading zero, whereas "9" passes in the fixture above.
    struct Case {
        const char* groups;
        const char* message;
    } const cases[] = {
        {R"({})", "relay: \"groups\" must be a list"},
        {R"([1])", "relay: group 1: is not an object"},
        {R"([{"title": "x"}])", "group 1: \"name\" must be a name without blanks"},
        {R"([{"name": "A B"}])", "group 1: \"name\" must be a name without blanks"},
        {R"([{"name": "G", "itmes": []}])", "group 1: unknown key \"itmes\""},
        {R"([{"name": "G", "items": ["Nowhere"]}])", "group 1: \"Nowhere\" is neither a marker number nor an item"},
        {R"([{"name": "G", "items": ["012"]}])", "group 1: \"012\" is neither a marker number nor an item"},
        {R"([{"name": "G", "length": 901}])", "group 1: \"length\" must be a whole number from 0 to 900"},
        {R"([{"name": "G"}, {"name": "G"}])", "group 2: the name \"G\" is used twice"},
        {R"([{"name": "G", "table": {"storage": {"A": "u64"}}}])", "group 1: table: \"u64\" is no storage type"},
        {R"([{"name": "G", "table": {"storage": {"A": "u8"}}}])",
         "group 1: table: item \"A\" must have the range \"RANGE 0 255\" of u8"},
        {R"([{"name": "G", "table": {"valuesPerLine": 0}}])", "group 1: table: \"valuesPerLine\" must be a whole number"},
        {R"([{"name": "G", "menu": "no"}])", "group 1: \"menu\" must be true or false"},
    };
    for (const Case& c : cases) {
        // Supplies a valid relay around the groups, so that only they can be the cause of the
        // refusal. Item A has the range 0 to 9, which is why the storage type u8, bound to 0 to
        // 255, does not fit it. The line break inside the raw string falls between two JSON
        // members and does no harm.
        const std::string json = std::string(R"({"identity": ["x"], "items": [{"name": "A", "range": "RANGE 0 9",
                                                 "values": ["1"]}], "groups": )") +
                                 c.groups + "}";
        std::string error;
        EXPECT_FALSE(sim::ParseDeviceFixture(QByteArray::fromStdString(json), "relay", error).has_value()) << c.groups;
        // Looks for a part of the message, so a case may leave out the leading "relay: " or the
        // tail.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.groups << "\n  gave: " << error;
    }
}

} // namespace
