// Drawings of chart panels: recorded calls compared with small golden lists (a panel of analog
// and digital traces, each overlay, phasors at a cursor), pixels of an offscreen image at the
// cursor, the zero line and a digital level line, and degenerate records that must not carry a
// non-finite number to the canvas.

#include "ChartFixtures.h"

#include "../model/GoldenCalls.h"

#include "platform/Bitmap.h"
#include "platform/PainterCanvas.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace {

using platform::Colour;

const platform::Font kChartFont{"Sans", -11};

std::string Recorded(PanelFixture& p, bool printing = false, CRecordChannel* reference = nullptr)
{
    platform::CRecordingCanvas dc;
    p.graph.SetFont(kChartFont);
    p.graph.Draw(dc, printing, reference);
    return dc.Text();
}

bool Has(const std::string& calls, const std::string& part)
{
    return calls.find(part) != std::string::npos;
}

// No text holds a non-number and every coordinate is one a drawing can mean.
::testing::AssertionResult Sane(const std::string& calls)
{
    for (const char* bad : {"nan", "inf", "NaN"})
        if (Has(calls, bad))
            return ::testing::AssertionFailure() << "\"" << bad << "\" in\n" << calls;
    static const std::regex number("-?[0-9]+");
    for (auto it = std::sregex_iterator(calls.begin(), calls.end(), number); it != std::sregex_iterator(); ++it)
        if (std::llabs(std::stoll(it->str())) > 2000000)
            return ::testing::AssertionFailure() << it->str() << " in\n" << calls;
    return ::testing::AssertionSuccess();
}

// A 200 x 100 panel over 20 ms of samples 1 ms apart: pixel x shows x / 10 ms.
struct SmallPanel : PanelFixture {
    SmallPanel() : PanelFixture(100, 20, 200) {}
};

std::vector<int> States(int count, const std::function<bool(int)>& on)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(on(i) ? 1 : 0);
    return v;
}

} // namespace

TEST(RecordGraphDraw, AnalogAndDigitalTraces)
{
    SmallPanel p;
    p.graph.AddTrace(&p.channels.Analog("IL1", "A", SineValues(20, 10, 50)));
    p.graph.AddTrace(&p.channels.Analog("U", "V", Values(20, [](int i) { return i < 10 ? 20.0 : -20.0; })));
    p.graph.AddTrace(&p.channels.Digital("Trip", 3, States(20, [](int i) { return i >= 5 && i < 12; })));
    p.graph.AddTrace(&p.channels.Digital("Start", 4, States(20, [](int) { return false; })));
    const std::string calls = Recorded(p);
    EXPECT_TRUE(MatchesGolden(calls, "../records/chart-panel.txt"));
    // The unchanging channel is one run from the left edge to the right one.
    EXPECT_TRUE(Has(calls, "MoveTo 2 95\nLineTo 198 95\n")) << calls;

    // Printed: no background fills, the zero state's line in black.
    const std::string printed = Recorded(p, true);
    EXPECT_FALSE(Has(printed, "FillSolidRect 0 0 200 58"));
    EXPECT_TRUE(Has(printed, "SelectPen solid 2 0,0,0\nMoveTo 2 95\n")) << printed;
}

TEST(RecordGraphDraw, OverlaysOnAndOff)
{
    SmallPanel p;
    p.graph.AddTrace(&p.channels.Analog("IL1", "A", Values(20, [](int i) { return i < 10 ? 40.0 : 10.0; })));
    p.graph.UpdateStatistics();
    std::string all;
    const struct {
        const char* what;
        bool minMax, rms, average;
    } cases[] = {{"none", false, false, false}, {"MIN MAX", true, false, false}, {"RMS", false, true, false},
                 {"AVG", false, false, true}, {"all", true, true, true}};
    for (const auto& c : cases) {
        p.options.showMinMax = c.minMax;
        p.options.showRms = c.rms;
        p.options.showAverage = c.average;
        const std::string calls = Recorded(p);
        all += std::string("# ") + c.what + "\n" + calls;
        EXPECT_EQ(Has(calls, "IL1 10.0000...40.000 A"), c.minMax) << c.what;
        EXPECT_EQ(Has(calls, "\"IL1 29.155 A\"") || Has(calls, "IL1 29.155 A,25.000 A"), c.rms) << c.what;
        EXPECT_EQ(Has(calls, "\"IL1 25.000 A\"") || Has(calls, "IL1 29.155 A,25.000 A"), c.average) << c.what;
    }
    EXPECT_TRUE(MatchesGolden(all, "../records/chart-overlays.txt"));
}

TEST(RecordGraphDraw, PhasorsAtACursor)
{
    PanelFixture p;
    p.options.showVectors = true;
    // 20 samples a cycle; the reference is a sine of phase 0.
    CAnalogChannel& reference = p.channels.Analog("UL1", "V", SineValues(200, 20, 100));
    p.graph.AddTrace(&p.channels.Analog("IL2", "A", SineValues(200, 20, 100, -120)));
    std::vector<double> withHarmonic = SineValues(200, 20, 100, 150);
    const std::vector<double> second = SineValues(200, 10, 20);
    for (int i = 0; i < 200; ++i)
        withHarmonic[i] += second[i];
    p.graph.AddTrace(&p.channels.Analog("IL3", "A", withHarmonic));
    // A cosine with a peak of 16384 raw counts.
    p.graph.AddTrace(&p.channels.Analog("I0", "A", SineValues(200, 20, 163.84, 90)));
    p.SetCursor(0, 100);
    // One cycle either side of the cursor keeps the curves short.
    p.axis.ZoomToTimes(80, 120);
    const std::string calls = Recorded(p, false, &reference);
    // Tenths of degrees are cut, not rounded: a DFT angle a unit short of -120 degrees shows -120.1.
    EXPECT_TRUE(Has(calls, "\"70.71 A   [-120.0]\"") || Has(calls, "\"70.71 A   [-120.1]\"")) << calls;
    EXPECT_TRUE(Has(calls, "\"70.71 A   [150.0]\"") || Has(calls, "\"70.71 A   [149.9]\"")) << calls;
    EXPECT_TRUE(Has(calls, "\"2f=20%\"")) << calls;
    // The cosine's phasor points up to the plot's top, limited to half the plot: its first text
    // would leave the plot and is left out, the DC text below it stays.
    EXPECT_TRUE(Has(calls, "MoveTo 200 100\nLineTo 200 4\n")) << calls;
    EXPECT_FALSE(Has(calls, "115.85 A")) << calls;
    EXPECT_TRUE(Has(calls, "DrawText 202 6 302 26 0x824 \"DC=0.0000 A\"")) << calls;
    EXPECT_TRUE(MatchesGolden(calls, "../records/chart-phasors.txt"));

    // A channel without a cycle estimate (a ramp never crosses zero rising) draws no phasor.
    PanelFixture q;
    q.options.showVectors = true;
    q.graph.AddTrace(&q.channels.Analog("I", "A", Values(200, [](int i) { return 1.0 + i; })));
    q.SetCursor(0, 100);
    EXPECT_FALSE(Has(Recorded(q), "MoveTo 200 100\n"));
}

TEST(RecordGraphDraw, PixelsAtCursorZeroLineAndDigitalLevel)
{
    PanelFixture p;
    p.graph.AddTrace(&p.channels.Analog("I", "A", SineValues(200, 20, 100)));
    p.graph.AddTrace(&p.channels.Digital("Trip", 2, States(200, [](int i) { return i >= 100; })));
    // Selected, the analog trace changes places with the digital one in the last slot.
    ASSERT_TRUE(p.graph.SelectTraceAt(p.axis.TimeToPixel(5), p.graph.GetScale(0).ValueToPixel(100)));
    ASSERT_EQ(p.graph.GetSelectedTrace(), 1);
    p.SetCursor(0, 50);
    p.cursors[0]->SetRect({0, 0, 400, 200});

    platform::CBitmap image(400, 200, platform::kWhite);
    {
        platform::CPainterCanvas dc(image);
        p.graph.SetFont(kChartFont);
        p.graph.Draw(dc, false, nullptr);
        p.cursors[0]->Draw(dc);
    }
    const Colour blue{0, 0, 255};
    // The cursor at 50 ms is column 100.
    EXPECT_EQ(image.ColourAt(100, 20), blue);
    EXPECT_EQ(image.ColourAt(100, 150), blue);
    // The dotted zero line of the selected trace runs along its pixel of 0.
    const int zero = p.graph.GetScale(1).ValueToPixel(0);
    int dots = 0;
    for (int x = 200; x < 260; ++x)
        dots += image.ColourAt(x, zero) == blue ? 1 : 0;
    EXPECT_GT(dots, 10);
    EXPECT_LT(dots, 50);
    // The digital row: 0 before 100 ms as a 2-pixel line in the colour of slot 2 (purple), 1 after
    // it as a bar of 6 pixels, both about the level (top + 5 bottom) / 6.
    const auto& d = p.graph.GetDigitalArea();
    const int rowTop = d.top + 1;
    const int rowBottom = std::min(d.bottom - 2, d.top + p.graph.GetDigitalRowHeight() - 2);
    const int level = (rowTop + 5 * rowBottom) / 6;
    const Colour purple{128, 0, 128};
    EXPECT_EQ(image.ColourAt(150, level), purple);
    EXPECT_NE(image.ColourAt(150, level - 3), purple);
    EXPECT_EQ(image.ColourAt(300, level - 3), purple);
    EXPECT_EQ(image.ColourAt(300, level + 2), purple);
    EXPECT_NE(image.ColourAt(300, level - 4), purple);
}

TEST(RecordGraphDraw, DegenerateRecordsDrawOnlyFiniteNumbers)
{
    const struct {
        const char* what;
        std::function<void(PanelFixture&)> build;
        bool noOverlay = false;
    } cases[] = {
        {"an all-zero channel of factor 0",
         [](PanelFixture& p) { p.graph.AddTrace(&p.channels.Analog("I0", "A", Values(200, [](int) { return 0.0; }), 0.0)); }},
        {"one sample",
         [](PanelFixture& p) {
             p.axis.SetGeometry(0, 0, 200, 400);
             p.axis.ShowAll();
             p.graph.AddTrace(&p.channels.Analog("I", "A", {5.0}));
             p.graph.AddTrace(&p.channels.Digital("D", 0, {1}));
         }},
        {"no sample interval and no time scale",
         [](PanelFixture& p) {
             p.axis.SetGeometry(0, 0, 200, 0);
             p.graph.AddTrace(&p.channels.Analog("I", "A", SineValues(50, 20, 10), 0.01, 0.0));
             p.graph.AddTrace(&p.channels.Digital("D", 0, States(50, [](int i) { return i % 2; }), 0.0));
         }},
        {"both cursors on one sample",
         [](PanelFixture& p) {
             p.graph.AddTrace(&p.channels.Analog("I", "A", SineValues(200, 20, 10)));
             p.SetCursor(0, 50);
             p.SetCursor(1, 50);
             p.graph.UpdateStatistics();
         },
         true},
        {"zero width", [](PanelFixture& p) {
             p.graph.SetRect({0, 0, 0, 200});
             p.graph.AddTrace(&p.channels.Analog("I", "A", SineValues(200, 20, 10)));
         }},
    };
    for (const auto& c : cases) {
        PanelFixture p;
        p.options.showMinMax = p.options.showRms = p.options.showAverage = p.options.showVectors = true;
        c.build(p);
        const std::string calls = Recorded(p);
        EXPECT_TRUE(Sane(calls)) << c.what;
        // No overlay line or text in the trace's colour (black) from a range without samples.
        if (c.noOverlay) {
            EXPECT_FALSE(Has(calls, "SelectPen dot 1 0,0,0")) << calls;
            EXPECT_FALSE(Has(calls, "\"I ")) << calls;
        }
        p.graph.ZoomY(true, false);
        p.graph.ZoomY(false, false);
        const double span = p.axis.GetSpan();
        p.graph.ZoomToBand({100, 20, 300, 150});
        if (p.axis.GetMsPerPixel() == 0) {
            EXPECT_EQ(p.axis.GetSpan(), span) << c.what << ": no time zoom without a time scale";
        }
        EXPECT_TRUE(Sane(Recorded(p))) << c.what << " after zooming";
    }
}

TEST(RecordGraphDraw, ValueLabels)
{
    CAnalogChannel channel;
    channel.unit = "kV";
    const struct {
        double value;
        int16_t angle;
        const char* text;
    } cases[] = {
        {1234.6, 0, "1235 kV"},       {-150.25, 0, "-150.2 kV"},    {10.5, 0, "10.50 kV"},
        {1.5, 0, "1.500 kV"},         {0.25, 0, "0.2500 kV"},       {0, 0, "0.0000 kV"},
        {1.5, 16384, "1.500 kV   [90.0]"}, {1.5, -21845, "1.500 kV   [-120.0]"}, {1.5, 27307, "1.500 kV   [150.0]"},
        {1.5, 1, "1.500 kV   [0.0]"},      {1.5, -1, "1.500 kV   [-0.1]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRecordGraph::FormatValueLabel(channel, c.value, c.angle), c.text) << c.value << " " << c.angle;
}

TEST(RecordGraphDraw, CursorValuesKeepClearOfThePlotEdges)
{
    PanelFixture p;
    // 100 A, then 50 A, then 0 over a range of 0..100: rows 15, 100 and 184 of the 200-pixel plot.
    p.graph.AddTrace(&p.channels.Analog("I", "A", Values(200, [](int i) { return i < 50 ? 100.0 : i < 100 ? 50.0 : 0.0; })));
    p.SetCursor(0, 25);
    p.SetCursor(1, 75);
    p.SetCursor(2, 150);
    const struct {
        bool printing;
        const char* lines[3];
    } cases[] = {
        // On screen 6 above the value; near the top 13 below the plot's top, near the bottom 26 above its bottom.
        {false, {"TextOut 51 16 \"100.00 A\"", "TextOut 151 94 \"50.00 A\"", "TextOut 301 171 \"0.0000 A\""}},
        // Printed 12 above, or 1 below when that comes near the top; 172 is just clear of the bottom.
        {true, {"TextOut 51 16 \"100.00 A\"", "TextOut 151 88 \"50.00 A\"", "TextOut 301 172 \"0.0000 A\""}},
    };
    for (const auto& c : cases) {
        const std::string calls = Recorded(p, c.printing);
        for (const char* line : c.lines)
            EXPECT_TRUE(Has(calls, std::string(line) + "\n")) << line << (c.printing ? " printed" : " on screen") << "\n" << calls;
    }
}

TEST(RecordGraphDraw, CurveCostFollowsThePanelWidth)
{
    // 200 000 samples over 400 pixels: one point per pixel, not per sample.
    PanelFixture p;
    p.graph.AddTrace(&p.channels.Analog("I", "A", SineValues(200000, 20000, 100), 0.01, 0.001));
    const std::string calls = Recorded(p);
    // Lines drawn: a LineTo each, a point each in a PolylineTo ("x,y").
    std::size_t lines = 0;
    std::istringstream in(calls);
    for (std::string call; std::getline(in, call);) {
        if (call.starts_with("LineTo "))
            ++lines;
        else if (call.starts_with("PolylineTo "))
            lines += static_cast<std::size_t>(std::count(call.begin(), call.end(), ','));
    }
    EXPECT_GT(lines, 300u);
    EXPECT_LT(lines, 500u);
}
