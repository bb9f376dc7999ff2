// The value painters of a page: table blocks, text lists, column blocks and level bars, recorded
// against golden call lists, with the layout rules and the degenerate inputs that matter: a table
// of no rows, lists without titles or with too many fields, a list too long to draw, and setting
// columns past the cells the hit test keeps.

#include "PageFixtures.h"

#include "GoldenCalls.h"

#include "FakeHost.h"
#include "common/Utf8.h"
#include "model/TextListColumns.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Where `first` is recorded before `second`.
bool Before(const std::string& calls, const std::string& first, const std::string& second)
{
    const std::size_t a = calls.find(first);
    const std::size_t b = calls.find(second);
    return a != std::string::npos && b != std::string::npos && a < b;
}


CParameter& AddRange(CParamGroup& group, const std::string& name, const std::string& description,
                     const std::string& value, const std::string& unit, uint32_t flags, const std::string& range)
{
    CParameter& item = AddRow(group, name, description, value, unit, flags);
    item.SetTypeKeyword("RANGE");
    item.GetFormatText().SetText(Utf8ToUtf16(range));
    return item;
}

} // namespace

TEST(ValuePainters, TableBlockAsRecorded)
{
    auto group = MakeGroup("Faults", "Fault log");
    // The newest entry is element 0 of three: the rows show elements 0, 2, 1.
    AddRow(*group, "FltHead", "Faults", ValueLines({"", "0", "3"}), "", kTypeTableBlock);
    AddRow(*group, "FltTime", "Time", ValueLines({"10:00", "10:05", "10:10"}));
    AddRow(*group, "14", "", "");
    AddRow(*group, "FltCurrent", "Fault current of the phases", ValueLines({"1.2", "3.4", "5.6"}), "A");
    AddRow(*group, "255", "", "");
    AddRow(*group, "After", "Row after the table", "7");

    const std::string calls = RecordPage(*group);
    EXPECT_TRUE(MatchesGolden(calls, "painter-table-block.txt"));
    EXPECT_TRUE(Before(calls, "\"10:00 \"", "\"10:10 \"") && Before(calls, "\"10:10 \"", "\"10:05 \"")) << calls;
    // The item after the end marker is drawn on the row after the table's four.
    EXPECT_TRUE(HasCall(calls, "TextOut 20 140 \"Row after the table\"")) << calls;
}

TEST(ValuePainters, TableBlockWithoutRowsEndsThePage)
{
    auto group = MakeGroup("Faults", "Fault log");
    AddRow(*group, "FltHead", "Faults", ValueLines({"", "0", "0"}), "", kTypeTableBlock);
    AddRow(*group, "FltTime", "Time", "10:00");
    AddRow(*group, "After", "Row after the table", "7");
    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    EXPECT_EQ(calls.find("Time"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("Row after"), std::string::npos) << calls;
    EXPECT_EQ(view.pageHeight, 110);

    // A row count the relay could not mean is kept to the elements an item can have.
    auto huge = MakeGroup("Faults", "Fault log");
    AddRow(*huge, "FltHead", "Faults", ValueLines({"", "0", "2000000000"}), "", kTypeTableBlock);
    AddRow(*huge, "FltTime", "Time", "10:00");
    PageViewState tall;
    RecordPage(*huge, tall);
    EXPECT_EQ(tall.pageHeight, 20 * (CParamFormat::kMaxElements + 1) + 110);
}

TEST(ValuePainters, NumberedListAsRecorded)
{
    auto group = MakeGroup("Events", "Events");
    AddRow(*group, "EvList", "Event list",
           ValueLines({";", "T:Time;Current;Cause", "U:;A;", "12:00:01;182.4;Trip L1", ";;continued",
                  "12:05:40;\"95.0\";Start ", "L12:", "12:06:00;1;never drawn"}),
           "", kTypeTextList);
    AddRow(*group, "After", "Row after the list", "7");

    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    EXPECT_TRUE(MatchesGolden(calls, "painter-text-list.txt"));
    // A line beginning with the separator keeps the background of the entry above.
    EXPECT_TRUE(HasCall(calls, "Rectangle 10 80 470 100") && HasCall(calls, "Rectangle 10 100 470 120")) << calls;
    EXPECT_TRUE(HasCall(calls, "TextOut 20 120 \"[3]\"")) << calls;
    EXPECT_EQ(calls.find("never drawn"), std::string::npos);
    EXPECT_TRUE(HasCall(calls, "TextOut 20 140 \"Row after the list\"")) << calls;
    EXPECT_FALSE(view.TakeReports().size());
}

TEST(ValuePainters, TextListsThatCannotBeDrawn)
{
    struct Case {
        const char* name;
        std::string value;
        uint32_t flags;
        std::string expected;
    };
    std::string wide = ";\r\nT:a\r\nU:b\r\n";
    for (int i = 0; i < 41; ++i)
        wide += "x;";
    const Case cases[] = {
        {"no titles", ValueLines({";", "U:A", "1;2"}), kTypeTextList, "TextOut 20 60 \"LOG ERROR\""},
        {"empty units", ValueLines({";", "T:I", "U:", "1;2"}), kTypeBitList, "TextOut 20 60 \"LOG ERROR\""},
        {"a line of 41 fields draws no columns", wide, kTypeTextList, "TextOut 20 80 \"[1]\""},
        {"L, digits and no colon is data", ValueLines({";", "T:Name", "U:u", "L12x"}), kTypeTextList,
         "DrawText 60 80 108 100 0x22 \"L12x u\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = MakeGroup("Events", "Events");
        AddRow(*group, "EvList", "Event list", c.value, "", c.flags);
        const std::string calls = RecordPage(*group);
        EXPECT_TRUE(HasCall(calls, c.expected)) << calls;
        EXPECT_EQ(calls.find("\"x"), std::string::npos) << calls;
    }
}

TEST(ValuePainters, ALogShowsItsUsedEntriesUpToItsLimit)
{
    // Entries from element 3 on, the used ones "E<i>", the cleared ones "-" and their number,
    // then the label headers.
    auto makeLog = [](int used, int entries) {
        std::string value = ValueLines({";", "T:Entry", "U:x"});
        for (int i = 3; i < 3 + entries; ++i)
            value += "\r\n" + (i < 3 + used ? "E" + std::to_string(i) : "-;" + std::to_string(i));
        value += "\r\nL0000:Trip\r\nL0001:Start";
        return value;
    };
    // The lines shown run to the last used entry, raised to 18, 34 or 66 lines.
    struct Case {
        int used, entries;
        std::string lastDrawn, firstLeftOut;
        int pageHeight;
    };
    const Case cases[] = {
        {5, 30, "\"18\"", "\"19\"", 20 * 17 + 110},
        {40, 80, "\"66\"", "\"67\"", 20 * 65 + 110},
        {70, 80, "\"E72 x\"", "\"73\"", 20 * 71 + 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        auto group = MakeGroup("Log", "Log");
        AddRow(*group, "Log", "Log", makeLog(c.used, c.entries), "", kTypeBitList);
        PageViewState view;
        const std::string calls = RecordPage(*group, view);
        EXPECT_NE(calls.find(c.lastDrawn), std::string::npos) << calls;
        EXPECT_EQ(calls.find(c.firstLeftOut), std::string::npos) << calls;
        EXPECT_EQ(view.pageHeight, c.pageHeight);
        EXPECT_EQ(group->GetRowTop(0), 60);
    }
}

TEST(ValuePainters, AListTooLongIsReportedAfterThePaintOnce)
{
    FakeHost host;
    IHost::SetCurrent(&host);
    auto group = MakeGroup("Events", "Events");
    std::string value = ValueLines({";", "T:Text", "U:u"});
    value += "\r\n" + std::string(122880, 'a');
    AddRow(*group, "EvList", "Event list", value, "", kTypeTextList);
    AddRow(*group, "After", "Row after the list", "7");

    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    EXPECT_TRUE(host.Messages().empty()) << "nothing is shown from inside the drawing";
    EXPECT_TRUE(HasCall(calls, "TextOut 20 80 \"Row after the list\"")) << calls;
    EXPECT_EQ(view.TakeReports(), std::vector<std::string>{"Internal error (120k)"});
    RecordPage(*group, view);
    EXPECT_TRUE(view.TakeReports().empty()) << "the same message is not raised by every paint";
    IHost::SetCurrent(nullptr);
}

TEST(ValuePainters, ColumnBlockAndLevelBarsAsRecorded)
{
    auto group = MakeGroup("Prot", "Overcurrent");
    AddRow(*group, "ActSG", "Active setting group", "2", "", kTypeActiveColumn);
    AddRow(*group, "SgHead", "Setting group", "3", "", kTypeColumnBlock);
    AddRange(*group, "Iset", "Pick-up current", ValueLines({"2.5", "5", "12"}), "A", kTypeLevelBars, "RANGE 0 10");
    AddRange(*group, "Tset", "Common delay", "0.30", "s", kTypeLevelBars | kTypeLevelVariant, "RANGE 0 1");

    const std::string calls = RecordPage(*group);
    EXPECT_TRUE(MatchesGolden(calls, "painter-level-bars.txt"));
    // The column block's titles are numbered, the active column has its own box.
    EXPECT_TRUE(HasCall(calls, "DrawText 470 80 600 100 0x21 \"Setting group 2\"")) << calls;
    // A quarter of the range fills a quarter of the cell, the top of it the whole.
    EXPECT_TRUE(HasCall(calls, "FillRect 340 100 372 118 solid 176,255,176")) << calls;
    EXPECT_TRUE(HasCall(calls, "FillRect 600 100 730 118 solid 176,255,176")) << calls;
    // One value and unit over all three columns.
    EXPECT_TRUE(HasCall(calls, "DrawText 340 120 550 140 0x22 \"0.30\"")) << calls;
    EXPECT_TRUE(HasCall(calls, "DrawText 560 120 730 140 0x20 \"s\"")) << calls;

    // Each cell answers the hit test for its own element.
    int element = -1;
    EXPECT_EQ(group->ParamFromPoint(360, 110, element), group->GetParam(2));
    EXPECT_EQ(element, 0);
    EXPECT_EQ(group->ParamFromPoint(700, 110, element), group->GetParam(2));
    EXPECT_EQ(element, 2);
    EXPECT_EQ(group->GetCellEdge(2, 3), 32767);
    EXPECT_EQ(group->ParamFromPoint(700, 130, element), group->GetParam(3));
    EXPECT_EQ(element, 0);
}

TEST(ValuePainters, ColumnBlockVariantsAndSettingColumnsPastTheCells)
{
    auto single = MakeGroup("Prot", "Overcurrent");
    AddRow(*single, "SgHead", "Setting", "1", "", kTypeColumnBlock);
    EXPECT_TRUE(HasCall(RecordPage(*single), "DrawText 340 60 470 80 0x21 \"Setting\""));

    // The two-row form: a band, then one title over all columns; printed, a line under it.
    auto twoRows = MakeGroup("Prot", "Overcurrent");
    AddRow(*twoRows, "SgHead", "Setting", "2", "", kTypeColumnBlock | kTypeLevelVariant);
    const std::string screen = RecordPage(*twoRows);
    EXPECT_TRUE(HasCall(screen, "Rectangle 10 60 604 80")) << screen;
    EXPECT_TRUE(HasCall(screen, "DrawText 340 80 600 100 0x21 \"Setting\"")) << screen;
    PageViewState printing;
    printing.printing = true;
    const std::string printed = RecordPage(*twoRows, printing);
    EXPECT_TRUE(HasCall(printed, "MoveTo 10 98") && HasCall(printed, "LineTo 600 98")) << printed;

    // Six setting columns: the row tables keep five cells of an item, the rest draw unreached.
    auto six = MakeGroup("Prot", "Overcurrent");
    AddRow(*six, "SgHead", "Setting", "6", "", kTypeColumnBlock);
    AddRange(*six, "Iset", "Pick-up", ValueLines({"1", "2", "3", "4", "5", "6"}), "A", kTypeLevelBars, "RANGE 0 10");
    PageViewState view;
    const std::string calls = RecordPage(*six, view);
    EXPECT_TRUE(HasCall(calls, "DrawText 990 80 1070 100 0x22 \"6\"")) << calls;
    EXPECT_EQ(six->GetCellEdge(1, 4), 990);
    int element = -1;
    EXPECT_EQ(six->ParamFromPoint(980, 90, element), six->GetParam(1));
    EXPECT_EQ(element, 4);
    EXPECT_EQ(six->ParamFromPoint(1050, 90, element), nullptr);
    EXPECT_EQ(view.pageWidth, 1122 + 50);
}

TEST(ValuePainters, RangePositionsInPerMille)
{
    struct Case {
        const char* name;
        std::string keyword, format, value;
        int expected;
    };
    const Case cases[] = {
        {"at the minimum", "RANGE", "RANGE 10 20", "10", 0},
        {"below it", "RANGE", "RANGE 10 20", "2", 0},
        {"a quarter, truncated", "RANGE", "RANGE 0 3", "0.9999", 333},
        {"at the maximum", "RANGE", "RANGE 10 20", "20", 1000},
        {"above it", "RANGE", "RANGE 10 20", "35", 1000},
        {"not a RANGE item", "ENUM", "RANGE 0 10", "5", -1},
        {"a format without bounds", "RANGE", "RANGE", "5", -1},
        {"a value that is no number", "RANGE", "RANGE 0 10", "-", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParamGroup group;
        CParameter& item = AddRange(group, "I", "I", c.value, "", 0, c.format);
        item.SetTypeKeyword(c.keyword);
        EXPECT_EQ(item.GetRangePosition(0), c.expected);
    }
}

TEST(ValuePainters, ColumnWidthsOfTextLists)
{
    struct Case {
        const char* name;
        std::vector<std::string_view> lines;
        int limit;
        bool titles;
        int columns;
        std::vector<int> widths; // of the first columns
    };
    const std::string fortyOne(82, ';');
    const Case cases[] = {
        {"data widened by its unit", {";", "U:;kA", "abcdefgh;1.5"}, 10, false, 2, {9, 6}},
        {"titles skipped unless asked for", {";", "T:A very long title;x", "a;b"}, 10, false, 2, {5, 5}},
        {"titles counted when asked for", {";", "T:A very long title;x", "a;b"}, 10, true, 2, {17, 5}},
        {"characters, not bytes", {"|", "äöåäöå|b"}, 10, false, 2, {7, 5}},
        {"lines past the limit", {";", "a;b", "a;b;c;d"}, 1, false, 2, {5, 5}},
        {"41 fields: no columns", {";", fortyOne}, 10, false, 0, {}},
        {"a longer separator", {"||", "abcdefg||b||c"}, 10, false, 3, {8, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextListWidths widths{};
        EXPECT_EQ(ComputeColumnWidths(c.lines, c.limit, widths, c.titles), c.columns);
        for (std::size_t j = 0; j < c.widths.size(); ++j)
            EXPECT_EQ(widths[j], c.widths[j]) << j;
    }
}
