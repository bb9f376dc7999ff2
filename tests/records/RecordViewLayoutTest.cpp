// The record view's geometry: the bands, inner chart and windows of a client, the split kept 20
// pixels from both ends, and a client too small for its margins, which keeps the last layout.

#include "records/RecordViewLayout.h"

#include <gtest/gtest.h>

using platform::Rect;

TEST(RecordViewLayout, BandsChartAndWindowsOfAClient)
{
    CRecordViewLayout layout;
    ASSERT_TRUE(layout.Layout({0, 0, 800, 600}, 16));
    EXPECT_EQ(layout.TopBand(), (Rect{14, 4, 786, 26}));
    EXPECT_EQ(layout.BottomBand(), (Rect{14, 557, 786, 579}));
    EXPECT_EQ(layout.Chart(), (Rect{14, 4, 786, 579}));
    EXPECT_EQ(layout.Inner(), (Rect{14, 30, 786, 553}));
    // 60 percent of the 523-pixel inner height.
    EXPECT_EQ(layout.SplitY(), 343);
    EXPECT_EQ(layout.UpperStack(), (Rect{14, 30, 786, 341}));
    EXPECT_EQ(layout.LowerStack(), (Rect{14, 345, 786, 553}));
    EXPECT_EQ(layout.TimeBar(), (Rect{14, 580, 786, 596}));
}

TEST(RecordViewLayout, TheSplitStopsTwentyPixelsFromBothEnds)
{
    CRecordViewLayout layout;
    // An inner chart 400 pixels high: from 30 to 430.
    ASSERT_TRUE(layout.Layout({0, 0, 600, 430 + 26 + 5 + 16}, 16));
    ASSERT_EQ(layout.Inner().Height(), 400);
    const struct {
        int y;
        int split;
        int percent;
    } cases[] = {{-1000, 50, 5}, {45, 50, 5}, {230, 230, 50}, {415, 410, 95}, {5000, 410, 95}};
    for (const auto& c : cases) {
        layout.SetSplit(c.y);
        EXPECT_EQ(layout.SplitY(), c.split) << c.y;
        EXPECT_EQ(layout.SplitPercent(), c.percent) << c.y;
        EXPECT_EQ(layout.UpperStack().bottom, c.split - 2);
        EXPECT_EQ(layout.LowerStack().top, c.split + 2);
    }
    EXPECT_TRUE(layout.SetSplit(230));
    EXPECT_FALSE(layout.SetSplit(231)) << "the same percent: nothing to lay out";
}

TEST(RecordViewLayout, AClientSmallerThanItsMarginsKeepsTheLastLayout)
{
    CRecordViewLayout never;
    EXPECT_FALSE(never.Layout({0, 0, 800, 50}, 16));
    EXPECT_FALSE(never.SetSplit(20));
    EXPECT_FALSE(never.IsValid());

    CRecordViewLayout layout;
    ASSERT_TRUE(layout.Layout({0, 0, 800, 600}, 16));
    layout.SetSplit(200);
    const int percent = layout.SplitPercent();
    const Rect upper = layout.UpperStack();
    // A pane dragged nearly shut, flat, or narrower than its margins.
    for (const Rect client : {Rect{0, 0, 800, 100}, Rect{0, 0, 800, 0}, Rect{0, 0, 800, -40}, Rect{0, 0, 30, 600},
                              Rect{0, 0, 0, 0}}) {
        EXPECT_FALSE(layout.Layout(client, 16)) << client;
        EXPECT_EQ(layout.SplitPercent(), percent) << client;
        EXPECT_EQ(layout.UpperStack(), upper) << client;
    }
    // The smallest usable chart is laid out, its windows with room to spare.
    ASSERT_TRUE(layout.Layout({0, 0, 800, 30 + CRecordViewLayout::kMinInnerHeight + 26 + 5 + 16}, 16));
    EXPECT_GT(layout.UpperStack().Height(), 8);
    EXPECT_GT(layout.LowerStack().Height(), 8);
}
