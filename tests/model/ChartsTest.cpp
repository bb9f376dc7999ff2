// The charts of a page: bar charts, the phasor diagram and the characteristic diagram recorded
// against golden call lists, their scales, and the inputs that used to hang or divide by zero:
// a bar chart of values all below -2 on a unit other than "%", and a characteristic whose largest
// x is 0.

#include "PageFixtures.h"

#include "GoldenCalls.h"

#include "common/Utf8.h"
#include "model/BarChart.h"
#include "model/CharacteristicDiagram.h"
#include "model/PhasorDiagram.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A page of one chart item between two ordinary rows.
std::unique_ptr<CParamGroup> ChartPage(const std::string& name, const std::string& description,
                                       const std::string& value, const std::string& unit, uint32_t flags)
{
    auto group = MakeGroup("Meas", "Measurements");
    AddRow(*group, "Before", "Row before", "1");
    AddRow(*group, "Mid", "Row in the middle", "2");
    AddRow(*group, name, description, value, unit, flags);
    AddRow(*group, "After", "Row after", "3");
    return group;
}

CBarChart::Axis AxisOf(const std::vector<std::string>& values, const std::string& unit)
{
    CParamGroup group;
    CParameter& item = AddRow(group, "Arr", "Array", ValueLines(values), unit);
    CBarChart chart;
    EXPECT_TRUE(chart.Load(item, 0, "Array", unit, nullptr));
    return chart.Scale();
}

} // namespace

TEST(Charts, LabelledBarChartAsRecorded)
{
    auto group = ChartPage("Trips", "Trips by cause", ValueLines({"12", "7.5", "30"}), "n", kTypeBarChart);
    // The item after a labelled chart names its bars and is not drawn.
    CParameter& labels = *group->GetParam(3);
    labels.SetTypeKeyword("ENUM");
    labels.GetFormatText().SetText(u"ENUM Overcurrent Earth Reclose");
    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    EXPECT_TRUE(MatchesGolden(calls, "chart-bars-labelled.txt"));
    EXPECT_TRUE(HasCall(calls, "DrawText 50 300 86 320 0x25 \"Over\"")) << calls;
    EXPECT_EQ(calls.find("Row after"), std::string::npos);
    EXPECT_EQ(view.pageWidth, 3 * 50 + 10 + 50);
}

TEST(Charts, HarmonicsChartAsRecorded)
{
    std::vector<std::string> values{"100", "0"};
    for (int k = 2; k < 16; ++k)
        values.push_back(std::to_string(k % 3 == 0 ? 12 : k));
    auto group = ChartPage("IL1Harmonics", "Harmonics of IL1", ValueLines(values), "A", 0);
    const std::string calls = RecordPage(*group);
    EXPECT_TRUE(MatchesGolden(calls, "chart-harmonics.txt"));
    // Fourteen bars for elements 2 to 15, labelled by number, on the "%" axis up to 20.
    EXPECT_TRUE(HasCall(calls, "DrawText 50 280 80 300 0x25 \"2\"")) << calls;
    EXPECT_TRUE(HasCall(calls, "DrawText 440 280 470 300 0x25 \"15\"")) << calls;
    EXPECT_TRUE(HasCall(calls, "DrawText 10 128 50 144 0x25 \"18 %\"")) << calls;
    EXPECT_EQ(calls.find("\"100\""), std::string::npos) << "elements 0 and 1 are no harmonics";
    EXPECT_TRUE(HasCall(calls, "TextOut 20 300 \"Row after\"")) << calls;
}

TEST(Charts, BarChartsOfNegativeValuesEnd)
{
    // Every value -3 or below once gave a negative axis top, and the grid never reached the axis.
    for (const char* value : {"-4", "-3", "-250"}) {
        SCOPED_TRACE(value);
        const CBarChart::Axis axis = AxisOf({value, value, value}, "V");
        EXPECT_EQ(axis.top, 3);
        EXPECT_EQ(axis.step, 1);
    }
    auto group = ChartPage("Trips", "Offsets", ValueLines({"-4", "-12", "-7"}), "V", kTypeBarChart);
    group->GetParam(3)->SetName("Last");
    const std::string calls = RecordPage(*group);
    EXPECT_TRUE(MatchesGolden(calls, "chart-bars-negative.txt"));
    // Bars below the axis have no height and no value above them.
    EXPECT_EQ(calls.find("\"-4\""), std::string::npos) << calls;
}

TEST(Charts, BarChartScales)
{
    struct Case {
        const char* name;
        std::vector<std::string> values;
        std::string unit;
        int64_t top, step;
    };
    const Case cases[] = {
        {"reference 18: up to 20", {"17"}, "%", 20, 2},
        {"reference 19: up to 50", {"18"}, "%", 50, 5},
        {"reference 105", {"101"}, "%In", 120, 10},
        {"above 200", {"400"}, "%", 500, 50},
        {"a reference of 100 volts: half as much again", {"96"}, "V", 150, 15},
        {"a reference of 2", {"1", "0"}, "A", 3, 1},
        {"an odd reference", {"2"}, "A", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CBarChart::Axis axis = AxisOf(c.values, c.unit);
        EXPECT_EQ(axis.top, c.top);
        EXPECT_EQ(axis.step, c.step);
    }

    // A chart of no bars or more than 128 does not load and its item still takes 10 rows.
    CParamGroup group;
    CParameter& item = AddRow(group, "Arr", "Array", "1");
    CBarChart chart;
    EXPECT_FALSE(chart.Load(item, 1, "", "", nullptr));
    item.SetLength(129);
    EXPECT_FALSE(chart.Load(item, 0, "", "", nullptr));
    item.SetLength(128);
    EXPECT_TRUE(chart.Load(item, 0, "", "", nullptr));
    auto page = ChartPage("Trips", "Trips", "1", "", kTypeBarChart);
    page->GetParam(2)->SetLength(200);
    page->GetParam(3)->SetName("Last");
    PageViewState view;
    const std::string calls = RecordPage(*page, view);
    EXPECT_EQ(calls.find("Rectangle 10 120"), std::string::npos) << calls;
    EXPECT_EQ(view.pageHeight, 20 * 13 + 110);
}

TEST(Charts, BarLabelsAreFourCharacters)
{
    CParamGroup group;
    CParameter& item = AddRow(group, "Arr", "Array", ValueLines(std::vector<std::string>(16, "1")));
    const std::vector<std::string> labels{"150ms", "äöåäö", "L"};
    CBarChart chart;
    ASSERT_TRUE(chart.Load(item, 0, "", "", &labels));
    EXPECT_EQ(chart.GetLabel(0), "150m");
    EXPECT_EQ(chart.GetLabel(1), "äöåä");
    EXPECT_EQ(chart.GetLabel(2), "L");
    EXPECT_EQ(chart.GetLabel(3), "") << "labels end with the list";
    // Without a following item a labelled chart counts in 10 ms steps.
    auto page = ChartPage("Trips", "Trip times", ValueLines(std::vector<std::string>(16, "1")), "", kTypeBarChart);
    page->DeleteItems();
    AddRow(*page, "Trips", "Trip times", ValueLines(std::vector<std::string>(16, "1")), "", kTypeBarChart);
    const std::string calls = RecordPage(*page);
    EXPECT_NE(calls.find("\"150m\""), std::string::npos) << calls;
}

TEST(Charts, PhasorDiagramAsRecorded)
{
    // Version 2 with ";" between the fields: a scale of 150, a divisor that rewrites an
    // amplitude, and a phasor longer than the scale, drawn to the circle without its head.
    const std::string text = "V2;Currents;;200;;160;;150;IL1;255;120;1;A;0;IL2;65280;1000;10;A;-10923;"
                             "IL3;16711680;2400;10;A;16384";
    auto group = ChartPage("Phasors", "Phasors", text, "", kTypePhasor);
    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    EXPECT_TRUE(MatchesGolden(calls, "chart-phasor.txt"));
    EXPECT_TRUE(HasCall(calls, "TextOut 295 140 \"120 A\"")) << calls;
    EXPECT_TRUE(HasCall(calls, "TextOut 295 160 \"100.0 A\"")) << calls;
    EXPECT_TRUE(HasCall(calls, "TextOut 370 180 \"90°\"")) << calls;
    EXPECT_NE(calls.find("SelectPen solid 2 0,0,255\nMoveTo 120 220\nLineTo 120 140\nSelectPen solid 1 0,0,0\n"),
              std::string::npos)
        << calls;
    EXPECT_EQ(view.pageWidth, 200 + 225 + 50);
}

TEST(Charts, PhasorsScalesAndAngles)
{
    platform::CRecordingCanvas dc;
    // Straight up at 16384; no head near the centre's line: the end point moves onto it.
    DrawPhasor(dc, {100, 100}, 16384 * 3.14159 / 32768, 50, 50, 1, std::nullopt, false);
    EXPECT_TRUE(HasCall(dc.Text(), "LineTo 100 50")) << dc.Text();
    dc.Clear();
    DrawPhasor(dc, {100, 100}, 0, 50, 50, 2, platform::Colour{255, 0, 0}, true);
    EXPECT_TRUE(HasCall(dc.Text(), "LineTo 150 100")) << dc.Text();
    EXPECT_TRUE(HasCall(dc.Text(), "LineTo 133 92") && HasCall(dc.Text(), "LineTo 133 107")) << dc.Text();

    EXPECT_EQ(PhasorAutoMax(u"a.1.5.0.b.2.9.0", 1, u"."), 9);
    EXPECT_EQ(PhasorAutoMax(u"a;1;50;10;A;0;b;2;9;1;A;0", 2, u";"), 9);
    EXPECT_EQ(PhasorAutoMax(u"", 1, u"."), 0);
    EXPECT_EQ(CountDecimals(u"12.345"), 3);
    EXPECT_EQ(CountDecimals(u"12"), 0);

    // Version 1 with a scale of its own; a scale of 0 draws the texts without phasors.
    struct Case {
        const char* name;
        std::u16string text;
        std::string expected;
        bool phasor;
    };
    const Case cases[] = {
        {"a scale given", u"Title..100..100..50.IL1.255.30.0", "TextOut 195 100 \"Ampl: 0.60\"", true},
        {"no scale", u"Title..100..100.IL1.255.30.0", "TextOut 145 100 \"IL1\"", false},
        {"sizes after a zero", u"Title..0.100..0.100..50.IL1.255.30.0", "TextOut 195 100 \"Ampl: 0.60\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CRecordingCanvas page;
        int width = 0;
        EXPECT_EQ(CPhasorDiagram(c.text).Draw(page, 0, width, true), 8);
        EXPECT_TRUE(HasCall(page.Text(), c.expected)) << page.Text();
        EXPECT_EQ(page.Text().find("SelectPen solid 2 255,0,0") != std::string::npos, c.phasor) << page.Text();
        EXPECT_EQ(width, 325);
    }
    platform::CRecordingCanvas empty;
    int width = 0;
    EXPECT_EQ(CPhasorDiagram(u"").Draw(empty, 0, width, false), 0);
    EXPECT_TRUE(empty.Calls().empty());
}

TEST(Charts, CharacteristicDiagramAsRecorded)
{
    // Two slopes, labels and three points: two at the same place, one above the line.
    const std::string text = "Differential;xIn;300;%In;200;;20;0.5;30;2.0;60;;L;Phase A;Phase B;;0.3;25;255;;"
                             "0.3;25;65280;;1.5;80;16711680";
    auto group = ChartPage("Diff", "Differential", text, "", kTypeTwoSlopes);
    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    EXPECT_TRUE(MatchesGolden(calls, "chart-characteristic.txt"));
    EXPECT_TRUE(HasCall(calls, "DrawText 320 173 420 198 0x24 \"Phase A\"")) << calls;
    EXPECT_TRUE(HasCall(calls, "DrawText 320 198 420 223 0x24 \"Phase B\"")) << calls;
    // The last slope runs from the second turn to the top of the scale.
    EXPECT_TRUE(HasCall(calls, "MoveTo 244 195") && HasCall(calls, "LineTo 302 133")) << calls;
    EXPECT_EQ(view.pageWidth, 470 + 50);
}

TEST(Charts, CharacteristicPointsAndDegenerateScales)
{
    struct Case {
        const char* name;
        std::u16string text;
        bool twoSlopes;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        // Largest x and y 0: nothing to scale by (it divided by zero); axes and labels stay.
        {"X = 0", u"T;xIn;300;%In;200;;0;0;50", false, {"LineTo 70 280", "DrawText 265 255 315 280 0x25 \"xIn\""},
         {"0.00 xIn", "0.0 %In"}},
        {"no characteristic, no points", u"T;xIn;300;%In;200;;", false, {"LineTo 315 255"}, {"0.00 xIn", "Phase"}},
        // Two points at one place: the second one pixel right and down.
        {"points one pixel apart", u"T;x;300;y;200;;;;0.5;40;255;;0.5;40;255", false,
         {"MoveTo 297 88", "MoveTo 298 89"}, {}},
        // A flat characteristic at 40: the point at 40 is on it (thin cross), at 60 above (thick).
        {"points on and above the characteristic", u"T;x;300;y;200;;40;1;0;;1.0;40;255;;2.0;60;255", false,
         {"SelectPen solid 2 255,0,0", "SelectPen solid 4 255,0,0"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CRecordingCanvas dc;
        int width = 0;
        EXPECT_EQ(CCharacteristicDiagram(c.text, c.twoSlopes).Draw(dc, 0, width, true), 11);
        const std::string calls = dc.Text();
        for (const std::string& line : c.present)
            EXPECT_NE(calls.find(line), std::string::npos) << line << "\n" << calls;
        for (const std::string& line : c.absent)
            EXPECT_EQ(calls.find(line), std::string::npos) << line << "\n" << calls;
        EXPECT_EQ(calls.find("-1000000"), std::string::npos) << calls;
        EXPECT_EQ(width, 420);
    }

    // Axis steps for the labels.
    const std::pair<double, double> steps[] = {{0, 1},     {4.9, 1},    {5, 2},     {10, 5},      {20, 10},
                                               {99, 20},   {100, 50},   {200, 100}, {999, 200},   {1000, 500},
                                               {2000, 1000}, {5000, 2000}, {1e9, 2000}};
    for (const auto& [largest, step] : steps)
        EXPECT_EQ(NiceAxisStep(largest), step) << largest;
}
