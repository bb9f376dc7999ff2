// Value scales of chart panels: common ranges per unit with aligned zero lines, the span limits
// of zooming, "Scale to fit" between cursors, band zoom and the value grid.

#include "ChartFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

double Span(const CGraphScaleY& s)
{
    return s.GetTopValue() - s.GetBottomValue();
}

// Equal pixels mean aligned zero lines even where the scales differ in unit and range, which
// comparing their end values could not show.
int ZeroPixel(const CRecordGraph& g, int slot)
{
    return g.GetScale(slot).ValueToPixel(0);
}

// Zooms until the panel refuses or `times` steps are done; the number of steps taken.
int ZoomRepeatedly(CRecordGraph& g, bool in, int times)
{
    // The count is tested before the call, so no step beyond `times` is tried and the loop ends
    // even if the panel never refuses. A refused step is not counted.
    int n = 0;
    while (n < times && g.ZoomY(in, false))
        ++n;
    return n;
}

} // namespace

TEST(GraphScale, CasesOfScalesAndZoom)
{
    const struct {
        const char* what;
        std::function<double(PanelFixture&)> measure;
        double expected;
    } cases[] = {
        {"two A traces share one range",
         [](PanelFixture& p) {
             p.graph.AddTrace(&p.channels.Analog("IL1", "A", Values(200, [](int i) { return i * 0.5; })));
             p.graph.AddTrace(&p.channels.Analog("IL2", "A", Values(200, [](int i) { return i * 0.25; })));
             p.graph.AddTrace(&p.channels.Analog("U", "V", SineValues(200, 20, 20, 0, 10)));
             const CGraphScaleY& a = p.graph.GetScale(0);
             const CGraphScaleY& b = p.graph.GetScale(1);
             return a.GetTopValue() == b.GetTopValue() && a.GetBottomValue() == b.GetBottomValue() ? 1.0 : 0.0;
         },
         1},
        {"A and V zero lines at one height",
         [](PanelFixture& p) {
             p.graph.AddTrace(&p.channels.Analog("IL1", "A", Values(200, [](int i) { return i * 0.5; })));
             p.graph.AddTrace(&p.channels.Analog("IL2", "A", Values(200, [](int i) { return i * 0.25; })));
             p.graph.AddTrace(&p.channels.Analog("U", "V", SineValues(200, 20, 20, 0, 10)));
             const int zero = ZeroPixel(p.graph, 0);
             return zero == ZeroPixel(p.graph, 1) && zero == ZeroPixel(p.graph, 2) ? zero : -1.0;
         },
         // The V trace runs -10..30 and keeps its range: zero a quarter of its span above the bottom,
         // 15 + 170 x 3/4 pixels from the panel's top.
         142},
        {"all-zero trace: Scale(25) - Scale(-25)",
         [](PanelFixture& p) {
             p.graph.AddTrace(&p.channels.Analog("I0", "A", Values(200, [](int) { return 0.0; })));
             return Span(p.graph.GetScale(0));
         },
         0.5},
        {"all-zero trace of factor 0: one unit",
         [](PanelFixture& p) {
             // With factor 0 the two ends Scale(25) and Scale(-25) coincide, so the raw counts
             // give no span to divide by and one unit stands in.
             p.graph.AddTrace(&p.channels.Analog("I0", "A", Values(200, [](int) { return 0.0; }), 0.0));
             const CGraphScaleY& s = p.graph.GetScale(0);
             EXPECT_TRUE(std::isfinite(s.GetPixelsPerUnit()));
             EXPECT_EQ(s.GetZeroRatio(), 0);
             return Span(s);
         },
         1},
        {"zoom-out stops within 40 x the data range",
         [](PanelFixture& p) {
             p.graph.AddTrace(&p.channels.Analog("I", "A", Values(200, [](int i) { return i * 0.5; })));
             // Each step doubles the span: 99.5 x 2^5 = 3184 is 32 times the data range, and a
             // sixth step would make it 64 times, past the limit of 40.
             EXPECT_EQ(ZoomRepeatedly(p.graph, false, 20), 5); // 200, 400, ... 3200; 6400 is refused
             return Span(p.graph.GetScale(0)) / 99.5; // the data run 0 to 99.5
         },
         32},
        {"zoom-in stops at four raw counts",
         [](PanelFixture& p) {
             p.graph.AddTrace(&p.channels.Analog("I", "A", Values(200, [](int i) { return i * 0.5; })));
             // One raw count is 0.01 here, as 50 counts span 0.5 for the all-zero trace, so four
             // counts are 0.04. The step limit of 30 leaves room to reach the refusal from a span
             // of 99.5.
             ZoomRepeatedly(p.graph, true, 30);
             return Span(p.graph.GetScale(0));
         },
         0.04},
        {"zoom of the shown traces only",
         [](PanelFixture& p) {
             CAnalogChannel& shown = p.channels.Analog("I", "A", SineValues(200, 20, 100));
             shown.shown = true;
             p.graph.AddTrace(&shown);
             p.graph.AddTrace(&p.channels.Analog("U", "V", SineValues(200, 20, 100)));
             EXPECT_TRUE(p.graph.ZoomY(true, true));
             EXPECT_NEAR(Span(p.graph.GetScale(1)), 200, 1e-9);
             return Span(p.graph.GetScale(0));
         },
         // The middle half of the 170-pixel plot band (86 pixels) at 0.85 pixels per unit.
         86 / 0.85},
        {"scale to fit between cursors",
         [](PanelFixture& p) {
             std::vector<double> v = SineValues(200, 20, 100);
             for (int i = 100; i < 200; ++i)
                 v[i] /= 10;
             CAnalogChannel& c = p.channels.Analog("I", "A", v);
             p.graph.AddTrace(&c);
             EXPECT_NEAR(Span(p.graph.GetScale(0)), 200, 1e-9);
             // Cursor 0 gets the larger position, so the range between the cursors must be found
             // in either order. The samples there have a tenth of the amplitude, hence a top of 10
             // instead of 100.
             p.SetCursor(0, 160);
             p.SetCursor(1, 120);
             p.graph.UpdateStatistics();
             p.graph.UpdateScales();
             return p.graph.GetScale(0).GetTopValue();
         },
         10},
        {"a band that misses zooms nothing",
         [](PanelFixture& p) {
             p.graph.AddTrace(&p.channels.Analog("I", "A", SineValues(200, 20, 100)));
             const double span = p.axis.GetSpan();
             // Both bands overlap the plot rows 15 to 185 but leave them at one end, the first
             // above and the second below. Either must be refused, without zooming the time axis
             // on the way.
             const bool zoomed = p.graph.ZoomToBand({50, -20, 150, 100}) || p.graph.ZoomToBand({50, 150, 150, 260});
             EXPECT_EQ(p.axis.GetSpan(), span);
             return zoomed ? -1 : Span(p.graph.GetScale(0));
         },
         200},
        {"a band inside zooms value and time",
         [](PanelFixture& p) {
             p.graph.AddTrace(&p.channels.Analog("I", "A", SineValues(200, 20, 100)));
             // Rows 15 to 100 are the upper half of the 170-pixel plot, values 100 to 0, so the
             // top stays at 100 while the 200 columns become an axis span of 100.
             EXPECT_TRUE(p.graph.ZoomToBand({100, 15, 300, 100}));
             EXPECT_EQ(p.axis.GetSpan(), 100);
             return p.graph.GetScale(0).GetTopValue();
         },
         100},
        {"a 300-pixel plot of 0 to 10: grid step 1",
         [](PanelFixture&) {
             CGraphScaleY s;
             s.SetPixelRange(300, 0);
             s.SetValueRange(10, 0);
             EXPECT_EQ(s.GetGridStart(), 10);
             return s.GetGridStep();
         },
         1},
    };
    for (const auto& c : cases) {
        // A new panel per case keeps traces, cursors and zoom of one case out of the next.
        PanelFixture panel;
        EXPECT_NEAR(c.measure(panel), c.expected, 1e-9) << c.what;
    }
}

TEST(GraphScale, ZeroSpansAndOddValuesStayFinite)
{
    CGraphScaleY s;
    s.SetPixelRange(0, 200);
    s.SetValueRange(0, 0);
    EXPECT_GT(Span(s), 0);
    EXPECT_TRUE(std::isfinite(s.GetZeroRatio()));
    s.SetValueRange(NAN, 5);
    EXPECT_GT(Span(s), 0) << "a non-finite end keeps the range";
    EXPECT_EQ(s.ValueToPixel(NAN), s.ValueToPixel(s.GetCentreValue()));
    // Converting a double beyond the range of int is undefined in C++, so far values have to end
    // at a large but finite pixel. Pixels grow downwards, which puts -1e300 at the positive end.
    EXPECT_GT(s.ValueToPixel(-1e300), 900000);
    EXPECT_LT(s.ValueToPixel(1e300), -900000);

    // No height: no pixels per unit, and the value under a pixel is still a number.
    s.SetPixelRange(50, 50);
    EXPECT_EQ(s.GetPixelsPerUnit(), 0);
    EXPECT_TRUE(std::isfinite(s.PixelToValue(10)));
}
