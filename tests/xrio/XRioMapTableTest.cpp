// The converter's mapping table against the rows that tests/xrio/make_map_rows.py wrote from the
// text that lists them, and the table's insert-or-update.

#include "XRioTestSupport.h"

#include "xrio/XRioConverter.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>

#include <algorithm>
#include <sstream>

namespace {

using Row = std::vector<std::string>;

// Returns one row per data line of the file. A file that can't be opened gives an empty list, not
// an error, so the caller has to check the size before it compares anything.
std::vector<Row> ExpectedRows()
{
    std::vector<Row> rows;
    QFile file(TestDataPath("xrio/map-rows.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    std::istringstream lines(file.readAll().toStdString());
    for (std::string line; std::getline(lines, line);) {
        // The empty test has to come first, because front() on an empty string is undefined.
        if (line.empty() || line.front() == '#')
            continue;
        Row row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            row.push_back(cell);
        // getline yields no cell after a trailing tab, so "a", tab, "b", tab gives two cells.
        // Padding to nine restores the empty cells at the end; without it such a row could never
        // equal the nine columns RowOf builds.
        row.resize(9);
        rows.push_back(row);
    }
    return rows;
}

// Puts an entry into the text form of the file's rows, so that whole rows compare with ==. The
// column order here must stay that of the file.
Row RowOf(const std::string& id, const XRioMapEntry& entry)
{
    // ChangeDate holds the day of the run, so a fixed marker stands in for it. The conversion is
    // compared by its enum number, so renumbering XRioValueConversion changes the last column.
    return {id,
            std::to_string(entry.zone),
            entry.isParameter ? "1" : "0",
            id == "ChangeDate" ? "<date>" : entry.value,
            entry.importXPath,
            entry.exportParam,
            entry.importParam,
            entry.selector,
            std::to_string(static_cast<int>(entry.conversion))};
}

} // namespace

TEST(XRioMapTable, HoldsTheListedRowsInIdOrderAndAddedOrderWithinAnId)
{
    std::vector<Row> expected = ExpectedRows();
    ASSERT_EQ(expected.size(), 140u);
    // The table is ordered by id; rows of one id (the zones) stay in the order they are listed.
    std::stable_sort(expected.begin(), expected.end(), [](const Row& a, const Row& b) { return a[0] < b[0]; });

    const CXRioConverter converter;
    std::vector<Row> actual;
    for (const auto& [id, entry] : converter.GetTable().GetRows())
        actual.push_back(RowOf(id, entry));
    // Has to stop the test on a mismatch: the loop indexes expected by the size of actual.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "row " << i;
}

TEST(XRioMapTable, ConstantsAndZoneLookups)
{
    const CXRioConverter converter;
    const XRioMapTable& table = converter.GetTable();
    EXPECT_EQ(table.GetValue("Author"), "Zoltcfg 2.2.213  (15.12.2020)");
    EXPECT_EQ(table.GetValue("ChangeDate"), QDate::currentDate().toString("yyyy-MM-dd").toStdString());
    EXPECT_EQ(table.GetValue("Version"), "1.0.0");
    // An unknown id reads as an empty string, which a caller can't tell from a row whose value is
    // empty.
    EXPECT_EQ(table.GetValue("NO_SUCH_ID"), "");

    XRioMapTable zones;
    // The ten rows share one id and differ in zone, so Insert has to add each of them instead of
    // overwriting.
    for (int zone = 1; zone <= 10; ++zone) {
        XRioMapEntry entry;
        entry.zone = zone;
        entry.value = "zone " + std::to_string(zone);
        zones.Insert("ZONE_ACTIVE", entry);
    }
    EXPECT_EQ(zones.GetValue("ZONE_ACTIVE"), "zone 1");  // the first row added, not just any
    EXPECT_EQ(zones.GetZoneValue("ZONE_ACTIVE", 7), "zone 7");
    // Here the id exists but has no row for zone 11; in the next check the id itself is absent.
    // Both read as empty.
    EXPECT_EQ(zones.GetZoneValue("ZONE_ACTIVE", 11), "");
    EXPECT_EQ(zones.GetZoneValue("ZONE_LABEL", 1), "");
}

TEST(XRioMapTable, InsertOverwritesTheRowOfTheSameIdAndZone)
{
    XRioMapTable table;
    // This row fills the selector and gives an import name of its own, so that the third call can
    // be seen to replace both.
    table.AddZoneParameter("REFPOINT_R_PRIM", 2, "Z2R_Prim", "/old", "SGrpAct_Z2", XRioValueConversion::ConvPrimary,
                           "Z2R");
    table.AddZoneParameter("REFPOINT_R_PRIM", 3, "Z3R_Prim", "/three", "", XRioValueConversion::ConvPrimary);
    table.AddZoneParameter("REFPOINT_R_PRIM", 2, "Other", "/new", "", XRioValueConversion::ConvCopy);
    // The third call matched id and zone 2 of the first, so two rows remain. The overwritten row
    // also keeps its place ahead of zone 3, which the checks through rows.first rely on.
    ASSERT_EQ(table.Size(), 2u);
    const auto rows = table.GetRows().equal_range("REFPOINT_R_PRIM");
    const XRioMapEntry& two = rows.first->second;
    EXPECT_EQ(two.zone, 2);
    EXPECT_EQ(two.exportParam, "Other");
    EXPECT_EQ(two.importParam, "Other");  // an empty import name means the export name
    EXPECT_EQ(two.importXPath, "/new");
    EXPECT_EQ(two.selector, "");
    EXPECT_EQ(two.conversion, XRioValueConversion::ConvCopy);
    EXPECT_EQ(std::next(rows.first)->second.zone, 3);

    // Constants follow the same rule: the second call replaces the first, so the two zone rows
    // plus one constant make 3.
    table.AddConstant("Version", "1.0.0");
    table.AddConstant("Version", "2.0.0");
    EXPECT_EQ(table.Size(), 3u);
    EXPECT_EQ(table.GetValue("Version"), "2.0.0");
}
