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

} // namespace
