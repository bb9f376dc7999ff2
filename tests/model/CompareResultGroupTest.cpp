// The comparison result group: the head of a report, its rows, and the device that makes it.

#include "model/CompareResultGroup.h"
#include "model/Device.h"

#include <gtest/gtest.h>

namespace {

// A flat copy of one item, so that whole pages can be compared with a single EXPECT_EQ; a field
// added here joins the defaulted equality and so every expected row must supply it.
struct Row {
    std::string name;
    std::string description;
    std::u16string value;
    uint32_t flags;
    bool operator==(const Row&) const = default;
};

// Copies the items in page order, so the comparisons check the sequence and number of rows as well
// as their contents.
std::vector<Row> Rows(const CParamGroup& group)
{
    std::vector<Row> rows;
    for (const auto& item : group.Items())
        rows.push_back({item->GetName(), item->GetDescription(), item->GetValueList().GetText(), item->GetTypeFlags()});
    return rows;
}

TEST(CompareResultGroup, AReportBeginsWithItsHeadDatedOnce)
{
    CCompareResultGroup group;
    // Put in before the report begins, so the expected list, which lacks this row, shows that
    // BeginReport empties the page first.
    group.AddDifference("left over", "0\ta\tb");
    // The seconds are dropped and nothing is zero-padded: 14:05:59 must come out as "14:5".
    group.BeginReport(QDateTime(QDate(2021, 3, 3), QTime(14, 5, 59)));
    EXPECT_EQ(Rows(group), (std::vector<Row>{
                               {"9", "", u"", 0},
                               {"SYS", "Info", u"", 0x3},
                               {"SYS", "Date", u"3/3/2021", 0},
                               {"SYS", "Time", u"14:5", 0},
                               {"9", "", u"", 0},
                               {"SYS", "Parameter", u"Index\tSetting tool value\tDevice value", 0x803},
                           }));
    // The columns of the tabbed rows survive the emptying of the page.
    EXPECT_EQ(group.TabWidths()[0], 30);
    EXPECT_EQ(group.TabWidths()[1], 145);
    EXPECT_EQ(group.TabWidths()[2], 145);
}

TEST(CompareResultGroup, RowsTakeOneElementPerValueLine)
{
    CCompareResultGroup group;
    // Two lines give two elements: the closing "\r\n" starts no third, and the tabs stay within
    // each element.
    group.AddDifference("Dead times", "0\t0.5\t0.6\r\n2\t30.0\t31.0\r\n");
    group.AddDifference("Trip matrix", "-\tMATRIX");
    group.AddNoDifferences();
    // An ASSERT, because the lines below index the items up to 2 unchecked.
    ASSERT_EQ(group.GetItemCount(), 3);
    const CParameter& times = *group.GetParam(0);
    EXPECT_EQ(times.GetElementCount(), 2);
    EXPECT_EQ(times.GetValue(1), u"2\t30.0\t31.0");
    EXPECT_EQ(group.GetParam(1)->GetElementCount(), 1);
    EXPECT_EQ(Rows(group)[2], (Row{"SYS", "No differencies found", u"", 0x800}));
    // Rows are text only: neither read nor written.
    for (const auto& item : group.Items()) {
        EXPECT_EQ(item->GetReadAccess(), 0u);
        EXPECT_EQ(item->GetWriteAccess(), 0u);
    }
}

TEST(CompareResultGroup, TheDeviceMakesItOnceAndOnlyForItsType)
{
    CDevice device;
    CParamGroup* made = device.FindOrCreateCompareGroup("CMP RESULTS", CCompareResultGroup::kGroupType);
    // Stops the test on null, since made is dereferenced next.
    ASSERT_NE(dynamic_cast<CCompareResultGroup*>(made), nullptr);
    EXPECT_EQ(made->GetName(), "ZC_SYSTEM");
    EXPECT_EQ(made->GetGroupType(), 1000);
    EXPECT_EQ(made->GetDescription(), "CMP RESULTS");
    // The existing group is found by its type: a different text still returns the same object and
    // adds no second group.
    EXPECT_EQ(device.FindOrCreateCompareGroup("other", CCompareResultGroup::kGroupType), made);
    EXPECT_EQ(device.Groups().size(), 1u);
    // Type 6 gives null even though the device already holds a comparison group.
    EXPECT_EQ(device.FindOrCreateCompareGroup("other", 6), nullptr);
}

} // namespace
