// The basic measurement list without a relay: which replies it takes, how it orders and leaves
// out rows, what it keeps between polls, and the bars behind its rows.

#include "PageFixtures.h"

#include "model/BasicMeanList.h"
#include "model/MeasurementBar.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A reply of the separator, the column names and these rows, padded with rows of other units
// (not drawn) to `lines` lines.
std::string Reply(const std::vector<std::string>& rows, std::size_t lines = 10)
{
    std::vector<std::string> all{";", "Quantity;Value;Unit;Angle"};
    all.insert(all.end(), rows.begin(), rows.end());
    while (all.size() < lines)
        all.push_back("n" + std::to_string(all.size()) + ";1;rpm");
    return ValueLines(all) + "\r\n";
}

// The names of the rows drawn, in order.
std::vector<std::string> DrawnNames(CBasicMeanList& list)
{
    platform::CRecordingCanvas dc;
    list.Draw(dc, 500, 0);
    std::vector<std::string> names;
    for (const std::string& call : dc.Calls()) {
        if (call.starts_with("TextOut 505 "))
            names.push_back(call.substr(call.find('"') + 1, call.rfind('"') - call.find('"') - 1));
    }
    return names;
}

std::string DrawnBar(const platform::Rect& rect, int nominal, int value, int maximum, int style)
{
    platform::CRecordingCanvas dc;
    DrawMeasurementBar(dc, rect, nominal, value, maximum, style);
    return dc.Text();
}

} // namespace

TEST(BasicMeanList, RepliesOfTenToAHundredAndFiftyLinesAreTaken)
{
    CBasicMeanList list;
    EXPECT_FALSE(list.HasData());
    platform::CRecordingCanvas dc;
    EXPECT_FALSE(list.Draw(dc, 500, 0));
    ASSERT_TRUE(list.TakeReply(Reply({"IL1;182.4;A"})));
    EXPECT_TRUE(list.HasData());
    EXPECT_EQ(DrawnNames(list), std::vector<std::string>{"IL1"});
    // Nine lines or 151 are no list: the table drawn stays.
    EXPECT_FALSE(list.TakeReply(Reply({"IL2;1;A"}, 9)));
    EXPECT_FALSE(list.TakeReply(Reply({"IL2;1;A"}, 151)));
    EXPECT_EQ(DrawnNames(list), std::vector<std::string>{"IL1"});
    EXPECT_TRUE(list.TakeReply(Reply({"IL2;1;A"}, 150)));
    EXPECT_EQ(DrawnNames(list), std::vector<std::string>{"IL2"});

    list.Reset();
    EXPECT_FALSE(list.HasData());
    EXPECT_FALSE(list.Draw(dc, 500, 0));
    EXPECT_EQ(list.GetNominals().current, 1.0f);
}

TEST(BasicMeanList, RowsAreOrderedByUnitAndSomeAreLeftOut)
{
    CBasicMeanList list;
    ASSERT_TRUE(list.TakeReply(Reply({"P;3012;kW", "IL1;182.4;A;-30", "cosphi;0.99;", "tanphi;0.1;", "THD;2.1;%",
                                      "Uo;1.5;%", "UL1;6351;V;0", "f;50.01;Hz", "Ux;7;Vdc", "UL;1;V", "IL;1;A",
                                      "Uline;1;V", "Speed;1400;rpm", "Nameless"})));
    EXPECT_EQ(DrawnNames(list), (std::vector<std::string>{"f", "UL1", "Ux", "IL1", "Uo", "P"}));
    const std::shared_ptr<const CBasicMeanList::Table> table = list.Snapshot();
    ASSERT_NE(table, nullptr);
    // A row names its columns as the relay sent them: "Nameless" has no value and no unit.
    const auto& last = table->rows.back().columns;
    EXPECT_EQ(last[0], "Nameless");
    EXPECT_FALSE(last[1].has_value());

    // A unit that begins "V" but is more is ordered with the voltages and has no bar.
    platform::CRecordingCanvas dc;
    list.Draw(dc, 500, 0);
    const std::string calls = dc.Text();
    EXPECT_NE(calls.find("TextOut 505 40 \"Ux\""), std::string::npos) << calls;
    EXPECT_EQ(calls.find("Rectangle 500 40 "), std::string::npos) << calls;
    EXPECT_NE(calls.find("TextOut 625 20 \"0 °\""), std::string::npos) << calls;
}

TEST(BasicMeanList, ColumnsEndAtTheWholeSeparator)
{
    CBasicMeanList list;
    std::string reply = Reply({"IL1||182.4||A||-30", "IL2||180|x||A", "IL3|181||A"});
    reply.replace(0, 1, "||");
    ASSERT_TRUE(list.TakeReply(reply));
    const auto table = list.Snapshot();
    ASSERT_EQ(table->rows.size(), 8u);
    EXPECT_EQ(table->rows[0].columns[3], "-30");
    // A first character of the separator without the rest ends the row there.
    EXPECT_EQ(table->rows[1].columns[1], "180");
    EXPECT_FALSE(table->rows[1].columns[2].has_value());
    EXPECT_EQ(table->rows[2].columns[0], "IL3");
    EXPECT_FALSE(table->rows[2].columns[1].has_value());
}

TEST(BasicMeanList, AQuantityIsShownOnceItWasNotZero)
{
    CBasicMeanList list;
    ASSERT_TRUE(list.TakeReply(Reply({"IL1;0.00;A", "Io;0.5;A"})));
    EXPECT_EQ(DrawnNames(list), std::vector<std::string>{"Io"});
    ASSERT_TRUE(list.TakeReply(Reply({"IL1;12.5;A", "Io;0.5;A"})));
    EXPECT_EQ(DrawnNames(list), (std::vector<std::string>{"IL1", "Io"}));
    ASSERT_TRUE(list.TakeReply(Reply({"IL1;0.000;A", "Io;0;A"})));
    EXPECT_EQ(DrawnNames(list), std::vector<std::string>{"IL1"}) << "\"0.5\" begins with 0: Io was never shown so";
    list.Reset();
    ASSERT_TRUE(list.TakeReply(Reply({"IL1;0.0;A"})));
    EXPECT_TRUE(DrawnNames(list).empty());
}

TEST(BasicMeanList, BarsByQuantity)
{
    const platform::Rect row{500, -2, 680, 19};
    struct Case {
        const char* name;
        int nominal, value, maximum, style;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // 49.98 Hz: a 4-pixel marker just left of the nominal line in the middle of the bar.
        {"a frequency below the nominal", 50000, 49980, 0, 5,
         {"SelectPen solid 1 255,255,255", "MoveTo 589 -2", "LineTo 589 18", "SelectPen solid 1 220,10,10",
          "SelectBrush solid 225,0,0", "Rectangle 583 -1 587 19"}},
        {"just above the low end: the bar from the left", 50000, 49610, 0, 5, {"Rectangle 500 -1 502 19"}},
        {"a current above the nominal", 200, 240, 250, 0,
         {"SelectPen solid 1 150,180,255", "SelectBrush hatch bdiagonal 150,150,255", "Rectangle 644 -2 680 17", "MoveTo 643 -2",
          "SelectPen solid 1 247,247,247", "SelectBrush solid 237,237,237", "Rectangle 500 -2 672 19"}},
        {"at or over the maximum: the whole width", 200, 300, 250, 0, {"Rectangle 500 -2 680 19"}},
        {"no nominal read: the bar inset", 1, 5, 1, 1,
         {"SelectPen solid 1 176,255,176", "SelectBrush solid 128,255,128", "Rectangle 500 0 680 14"}},
        {"a percentage inset", 1000, 250, 1000, 3, {"SelectPen solid 1 237,237,237", "Rectangle 500 0 545 14"}},
        {"power in its outline colour", 3806, 3012, 4757, 4,
         {"SelectPen solid 1 185,185,255", "SelectBrush solid 185,185,255", "Rectangle 500 -2 613 19"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string calls = DrawnBar(row, c.nominal, c.value, c.maximum, c.style);
        for (const std::string& line : c.calls)
            EXPECT_NE(calls.find(line + "\n"), std::string::npos) << line << "\n" << calls;
    }
    // A value at or below the bar's low end draws no bar.
    EXPECT_EQ(DrawnBar(row, 1, 0, 1, 1).find("Rectangle"), std::string::npos);
    EXPECT_EQ(DrawnBar(row, 50000, 49000, 0, 5).find("Rectangle"), std::string::npos);
}
