// The table of serial ports present, as the port scans keep it.

#include "common/PortPresenceTable.h"

#include <gtest/gtest.h>

namespace {

TEST(PortPresenceTable, ScanKeepsNewPortsAndForgetsVanishedOnes)
{
    std::optional<std::vector<int>> now = std::vector<int>{2, 5};
    CPortPresenceTable table([&] { return now; });
    EXPECT_EQ(table.ScanSerialPorts(0), 5);
    EXPECT_TRUE(table.IsPresent(2));
    EXPECT_EQ(table.ScanSerialPorts(0), 0);
    now = std::vector<int>{2, 5, 9, 1024, 0};
    EXPECT_EQ(table.ScanSerialPorts(1), 0);  // mode 1 only forgets
    EXPECT_FALSE(table.IsPresent(9));
    std::string name;
    EXPECT_TRUE(table.GetNewSerialPort(name));
    EXPECT_EQ(name, "COM9");
    now = std::vector<int>{9};
    EXPECT_EQ(table.ScanSerialPorts(0), 0);
    EXPECT_EQ(table.PresentPorts(), std::vector<int>{9});
    // A list that cannot be read changes nothing.
    now = std::nullopt;
    EXPECT_FALSE(table.GetNewSerialPort(name));
    EXPECT_EQ(table.PresentPorts(), std::vector<int>{9});
}


TEST(PortPresenceTable, PortNamesAskedAndMarked)
{
    CPortPresenceTable table([] { return std::optional<std::vector<int>>(std::vector<int>{4}); });
    table.ScanSerialPorts(0);
    struct Case {
        const char* name;
        bool present;
    };
    const Case asked[] = {
        {nullptr, false}, {"COM4", true}, {"COM5", false}, {"COM0", false}, {"COM1024", false},
        // Names that are no serial port count as present: the connected network port never vanishes.
        {"Network", true}, {"com4x", true}, {"", true},
    };
    for (const Case& c : asked)
        EXPECT_EQ(table.IsPortPresent(c.name), c.present) << (c.name ? c.name : "null");

    struct Mark {
        const char* name;
        bool result;
        int number;  // the entry set, 0 for none
    };
    const Mark marks[] = {{"COM9", true, 9}, {"COM1023", true, 1023}, {"COM1024", false, 0}, {"COM0", false, 0},
                          {"Network", true, 0}, {nullptr, true, 0}};
    for (const Mark& m : marks) {
        EXPECT_EQ(table.MarkPortPresent(m.name), m.result) << (m.name ? m.name : "null");
        if (m.number != 0) {
            EXPECT_TRUE(table.IsPresent(m.number));
        }
    }
    EXPECT_EQ(table.PresentPorts(), (std::vector<int>{4, 9, 1023}));
}

} // namespace
