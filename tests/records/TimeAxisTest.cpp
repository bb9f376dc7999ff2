// The record view's time axis: pixels and times, zooming about the mouse, grid steps and labels.

#include "records/TimeAxis.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// A 1000 ms record on 1000 pixels, the centre time at pixel 500.
CTimeAxis SecondOnThousandPixels()
{
    CTimeAxis axis;
    axis.SetGeometry(1000, 200, 500, 1000);
    return axis;
}

TEST(TimeAxis, GridStepsFollowTheSpan)
{
    const struct {
        double span, major;
    } cases[] = {
        {1000, 100},       {10000, 500},        {20000, 2550},     {3600000, 300000}, {1280000, 60000},
        {200, 20},         {100, 20},           {30, 4},           {8, 0.8192},       {1, 0.16384},
        {1e7, 900000},     {1e8, 7200000},      {600000, 60000},   {3e10, 4996800000},  // 5e9 in whole hours
    };
    for (const auto& c : cases) {
        CTimeAxis axis;
        axis.SetSpan(c.span);
        EXPECT_DOUBLE_EQ(axis.GetMajorStep(), c.major) << c.span;
        EXPECT_DOUBLE_EQ(axis.GetMinorStep(), c.major * 0.2) << c.span;
    }
    // No step fits a span of 0: the last one stays.
    CTimeAxis axis;
    axis.SetSpan(1000);
    axis.SetSpan(0);
    EXPECT_DOUBLE_EQ(axis.GetMajorStep(), 100);
}

TEST(TimeAxis, PixelsAndTimes)
{
    CTimeAxis axis = SecondOnThousandPixels();
    EXPECT_DOUBLE_EQ(axis.GetSpan(), 1000);
    EXPECT_DOUBLE_EQ(axis.GetMajorStep(), 10);  // the geometry leaves the grid steps alone
    EXPECT_DOUBLE_EQ(axis.PixelToTime(600), 100);
    EXPECT_EQ(axis.TimeToPixel(-250), 250);
    std::string label;
    EXPECT_DOUBLE_EQ(axis.PixelToTime(525, &label), 25);
    EXPECT_EQ(label, "25.0 ms");

    // 2.5 ms per pixel: half pixels round away from zero.
    CTimeAxis coarse;
    coarse.SetGeometry(1000, 0, 0, 400);
    EXPECT_EQ(coarse.TimeToPixel(1.25), 1);
    EXPECT_EQ(coarse.TimeToPixel(-1.25), -1);
    EXPECT_EQ(coarse.TimeToPixel(1.24), 0);

    // A span set before the geometry is kept, the grid steps too.
    CTimeAxis kept;
    kept.SetSpan(300.7);
    kept.SetGeometry(2000, 0, 0, 100);
    EXPECT_DOUBLE_EQ(kept.GetSpan(), 300);
    EXPECT_DOUBLE_EQ(kept.PixelToTime(10), 30);
    EXPECT_DOUBLE_EQ(kept.GetMajorStep(), 20);

    // Without a scale, and far outside the view, pixels stay defined.
    CTimeAxis unset;
    EXPECT_EQ(unset.TimeToPixel(123), 0);
    CTimeAxis fine;
    fine.SetGeometry(1e9, 0, 0, 1000);
    fine.SetSpan(1);
    EXPECT_EQ(fine.TimeToPixel(1e9), INT_MAX);
    EXPECT_EQ(fine.TimeToPixel(-1e9), INT_MIN);
}

// Zooming in halves the span down to 1 ms, zooming out doubles it up to the duration; a capped
// span leaves the centre alone, otherwise the time under the mouse stays where it is.
TEST(TimeAxis, ZoomAboutTheMouse)
{
    const struct {
        const char* what;
        bool in;
        double span, newSpan, centre;
        bool keepsTimeUnderMouse;
    } cases[] = {
        {"in from 400 ms", true, 400, 200, 140, true},
        {"in from 3 ms gives 1.5, truncated", true, 3, 1, 100.3, false},
        {"in at 1 ms keeps it and still moves", true, 1, 1, 100.1, false},
        {"in below 1 ms gives 1", true, 0, 1, 100, false},
        {"out from 400 ms of 1000", false, 400, 800, 20, true},
        {"out from 600 ms is capped", false, 600, 1000, 100, false},
        {"out at the whole record keeps it and still moves", false, 1000, 1000, -100, false},
    };
    for (const auto& c : cases) {
        CTimeAxis axis = SecondOnThousandPixels();
        axis.SetCentreTime(100);
        axis.SetSpan(c.span);
        const double underMouse = axis.PixelToTime(700);
        if (c.in)
            axis.Spread(700);
        else
            axis.Shrink(700);
        EXPECT_DOUBLE_EQ(axis.GetSpan(), c.newSpan) << c.what;
        EXPECT_NEAR(axis.GetCentreTime(), c.centre, 1e-9) << c.what;
        if (c.keepsTimeUnderMouse) {
            EXPECT_DOUBLE_EQ(axis.PixelToTime(700), underMouse) << c.what;
        }
    }
    CTimeAxis axis = SecondOnThousandPixels();
    axis.SetSpan(400);
    axis.Spread();
    EXPECT_DOUBLE_EQ(axis.GetCentreTime(), 0);
    EXPECT_DOUBLE_EQ(axis.GetMajorStep(), 20);
    axis.Shrink();
    axis.Shrink();
    EXPECT_DOUBLE_EQ(axis.GetSpan(), 800);
    EXPECT_DOUBLE_EQ(axis.GetCentreTime(), 0);
    EXPECT_DOUBLE_EQ(axis.GetMajorStep(), 100);
}

TEST(TimeAxis, ZoomToTimesAndShowAll)
{
    CTimeAxis axis = SecondOnThousandPixels();
    axis.ZoomToTimes(100, 300);
    EXPECT_DOUBLE_EQ(axis.GetSpan(), 200);
    EXPECT_DOUBLE_EQ(axis.GetCentreTime(), 200);
    EXPECT_DOUBLE_EQ(axis.GetMsPerPixel(), 0.2);
    axis.ZoomToTimes(10, 10.5);
    EXPECT_DOUBLE_EQ(axis.GetSpan(), 1);
    EXPECT_DOUBLE_EQ(axis.GetCentreTime(), 10.25);
    axis.ZoomToTimes(50, 20);
    EXPECT_DOUBLE_EQ(axis.GetSpan(), 1);
    EXPECT_DOUBLE_EQ(axis.GetCentreTime(), 35);

    axis.ShowAll();
    EXPECT_DOUBLE_EQ(axis.GetSpan(), 1000);
    EXPECT_DOUBLE_EQ(axis.GetCentreTime(), 35);  // kept
    EXPECT_DOUBLE_EQ(axis.GetMajorStep(), 100);
}

TEST(TimeAxis, TimeLabels)
{
    const struct {
        double duration, span, t;
        const char* label;
    } cases[] = {
        // Records over one hour: hours and minutes, with seconds only at a fine grid.
        {7200000, 600000, 120000, "0:02"},
        {7200000, 600000, 125000, "0:02:05"},
        {7200000, 600000, -30000, "-0:00:30"},
        {7200000, 600000, 3723000, "1:02:03"},
        {7200000, 1280000, 125000, "0:02"},  // 1280000 / 60000 > 12 grid lines
        {7200000, 600000, -500, "-0:00"},
        // Shorter records by the span.
        {1000, 500, 12.5, "12.5 ms"},
        {1000, 500, -250, "-250.0 ms"},
        {1000, 1, 0.25, "250 us"},
        {1000, 1000, 1234, "1234.0 ms"},
        {5000, 1001, 1234, "1.234 s"},
        {3600000, 60000, 90000, "90.000 s"},
        {3600000, 120000, 90000, "1.500 min"},
    };
    for (const auto& c : cases) {
        CTimeAxis axis;
        axis.SetGeometry(c.duration, 0, 0, 1000);
        axis.SetSpan(c.span);
        EXPECT_EQ(axis.FormatTime(c.t), c.label) << c.duration << " " << c.span << " " << c.t;
    }
}

} // namespace
