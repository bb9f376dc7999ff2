// Chart panels without drawing: trace slots and colours, the layout of the analog and digital
// areas, statistics between the first two cursors, trace picking, and the cursor's hit test.

#include "ChartFixtures.h"

#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Sample i has the value i, so a statistic shows at once which samples went into it: a lone 51 can
// come from sample 51 alone.
std::vector<double> Ramp(int count)
{
    return Values(count, [](int i) { return static_cast<double>(i); });
}

} // namespace

// Each case gets a fresh PanelFixture and returns an AssertionResult, so a failing check stops
// that case with its figures while the loop goes on to the next one.
TEST(RecordGraph, EdgeCases)
{
    const struct {
        const char* what;
        std::function<::testing::AssertionResult(PanelFixture&)> check;
    } cases[] = {
        {"a 21st trace is refused",
         [](PanelFixture& p) {
             // Fills every slot first, so the next AddTrace meets a full panel and must return
             // false instead of writing past the last slot.
             for (int i = 0; i < CRecordGraph::kMaxTraces; ++i)
                 if (!p.graph.AddTrace(&p.channels.Analog("I" + std::to_string(i), "A", Ramp(10))))
                     return ::testing::AssertionFailure() << "trace " << i << " refused";
             if (p.graph.AddTrace(&p.channels.Analog("I20", "A", Ramp(10))))
                 return ::testing::AssertionFailure() << "21st accepted";
             return ::testing::AssertionSuccess();
         }},
        {"both cursors on one sample: extremes of the sample after it, mean and RMS of the record",
         [](PanelFixture& p) {
             CAnalogChannel& c = p.channels.Analog("I", "A", Ramp(200));
             p.graph.AddTrace(&c);
             p.SetCursor(0, 50);
             p.SetCursor(1, 50);
             p.graph.UpdateStatistics();
             // With no samples between the cursors the extremes come from one sample, the one
             // after the shared position: 50 + 1 = 51.
             if (c.scaledMin != 51 || c.scaledMax != 51)
                 return ::testing::AssertionFailure() << c.scaledMin << ".." << c.scaledMax;
             // Mean and RMS fall back to the whole record instead: the ramp 0..199 has the mean (0
             // + 199) / 2 = 99.5.
             if (std::fabs(c.mean - 99.5) > 1e-9 || !std::isfinite(c.rms))
                 return ::testing::AssertionFailure() << "mean " << c.mean << " rms " << c.rms;
             return ::testing::AssertionSuccess();
         }},
        {"one cycle between cursors one cycle apart is exactly N samples",
         [](PanelFixture& p) {
             // A sine of 20 samples a cycle and peak 100, raised by 5. Over whole cycles its mean
             // is 5 and its RMS the root of 100 * 100 / 2 + 5 * 5 = 5025, about 70.89.
             CAnalogChannel& c = p.channels.Analog("I", "A", SineValues(200, 20, 100, 0, 5));
             p.graph.AddTrace(&c);
             // The first cursor is placed after the second on purpose: the range must come out the
             // same whichever cursor is on the left.
             p.SetCursor(0, 60);
             p.SetCursor(1, 40);
             p.graph.UpdateStatistics();
             // The RMS is what catches a wrong sample count. Counting both ends would give 21
             // samples; the mean would stay at 5, because the sine is zero at both cursors, but
             // the RMS would drop to about 69.19.
             if (std::fabs(c.mean - 5) > 1e-6 || std::fabs(c.rms - std::sqrt(5000 + 25)) > 1e-3)
                 return ::testing::AssertionFailure() << "mean " << c.mean << " rms " << c.rms;
             return ::testing::AssertionSuccess();
         }},
        {"3 digital traces in 100 pixels with analog ones: block of 48, rows of 16",
         [](PanelFixture& p) {
             p.graph.SetRect({0, 0, 400, 100});
             p.graph.AddTrace(&p.channels.Analog("I", "A", Ramp(10)));
             for (int k = 0; k < 3; ++k)
                 p.graph.AddTrace(&p.channels.Digital("D" + std::to_string(k), k, {0, 1}));
             const auto d = p.graph.GetDigitalArea();
             const auto a = p.graph.GetAnalogArea();
             // Three rows of 16 make 48, so the digital block spans 52 to 100 at the bottom of the
             // panel. The analog area ends at 50, which leaves two pixels between them.
             if (d.top != 52 || d.bottom != 100 || p.graph.GetDigitalRowHeight() != 16 || a.bottom != 50)
                 return ::testing::AssertionFailure() << "digital " << d << " analog " << a << " row "
                                                      << p.graph.GetDigitalRowHeight();
             return ::testing::AssertionSuccess();
         }},
        {"digital traces only: the panel shrinks to whole rows",
         [](PanelFixture& p) {
             p.graph.SetRect({0, 0, 400, 70});
             p.graph.AddTrace(&p.channels.Digital("D0", 0, {0, 1}));
             p.graph.AddTrace(&p.channels.Digital("D1", 1, {0, 1}));
             // 70 pixels divide evenly into two rows of 35, so nothing is cut off here.
             if (p.graph.GetRect().bottom != 70 || p.graph.GetDigitalRowHeight() != 35)
                 return ::testing::AssertionFailure() << p.graph.GetRect();
             p.graph.SetRect({0, 0, 400, 45});
             // 45 pixels give two rows of 22, so the drawn rectangle ends at 44 while the screen
             // rectangle keeps the full 45 it was given. The preferred height does not follow the
             // current size: it is 40 for the two rows.
             if (p.graph.GetRect().bottom != 44 || p.graph.GetScreenRect().bottom != 45 || p.graph.GetPreferredHeight() != 40)
                 return ::testing::AssertionFailure() << p.graph.GetRect() << " screen " << p.graph.GetScreenRect();
             return ::testing::AssertionSuccess();
         }},
        {"slot colours repeat every six slots",
         [](PanelFixture& p) {
             // Slot i takes entry i % 6: slot 6 is black again and the last slot, 19, is red like
             // slot 1.
             const platform::Colour expected[] = {{0, 0, 0}, {255, 0, 0}, {128, 0, 128}, {255, 0, 255}, {128, 128, 128}, {128, 0, 0}};
             for (int i = 0; i < CRecordGraph::kMaxTraces; ++i)
                 if (p.graph.GetColour(i) != expected[i % 6])
                     return ::testing::AssertionFailure() << "slot " << i;
             return ::testing::AssertionSuccess();
         }},
    };
    for (const auto& c : cases) {
        PanelFixture panel;
        EXPECT_TRUE(c.check(panel)) << c.what;
    }
}

// The steps build on each other: every successful pick of an unselected trace reorders the slots,
// so the slot numbers below hold only at their place in the sequence.
TEST(RecordGraph, PickingSelectsMovesAndClears)
{
    PanelFixture p;
    // Three flat traces in one unit (range 0..100 over pixels 15..185 of the 200-pixel plot), the
    // first two on one row.
    CAnalogChannel& a = p.channels.Analog("A", "A", Values(200, [](int) { return 50.0; }));
    CAnalogChannel& b = p.channels.Analog("B", "A", Values(200, [](int) { return 50.0; }));
    CAnalogChannel& c = p.channels.Analog("C", "A", Values(200, [](int) { return 100.0; }));
    for (CAnalogChannel* ch : {&a, &b, &c})
        ASSERT_TRUE(p.graph.AddTrace(ch));
    // The range is drawn upside down, 100 at pixel 15 and 0 at pixel 185, which puts 50 halfway at
    // 100.
    const int row = p.graph.GetScale(0).ValueToPixel(50);
    ASSERT_EQ(row, 100);

    // The reach is 7 pixels: 8 is refused here and 7 accepted below. Both refusals come before the
    // first pick, so they leave the slots as they were added.
    EXPECT_FALSE(p.graph.SelectTraceAt(200, row + 8)) << "8 pixels away is not near";
    EXPECT_FALSE(p.graph.SelectTraceAt(200, 250)) << "outside the panel";
    ASSERT_TRUE(p.graph.SelectTraceAt(200, row + 7));
    // The first slot wins the tie and is exchanged with the last occupied slot.
    EXPECT_EQ(p.graph.GetSelectedTrace(), 2);
    // The slots now hold C, B, A. GetScale(0) and GetTrace(0) therefore speak of C from here on,
    // not of A.
    EXPECT_EQ(p.graph.GetSelectedChannel(), &a);
    EXPECT_EQ(p.graph.GetTrace(0), &c);
    // Slot 2 had purple before the pick; black is what A had in slot 0.
    EXPECT_EQ(p.graph.GetColour(2), (platform::Colour{0, 0, 0})) << "the colour moves with the trace";
    EXPECT_EQ(p.graph.GetCurrentTrace(), 2);
    // Slot 1 (B) is now the first on the row, so a click there picks B, not A again.
    ASSERT_TRUE(p.graph.SelectTraceAt(200, row));
    // B has changed places with A, so the order is now C, A, B.
    EXPECT_EQ(p.graph.GetSelectedChannel(), &b);
    // The value 100 is C's row, pixel 15, well out of reach of the two traces at pixel 100.
    const int top = p.graph.GetScale(0).ValueToPixel(100);
    ASSERT_TRUE(p.graph.SelectTraceAt(200, top));
    EXPECT_EQ(p.graph.GetSelectedChannel(), &c);
    ASSERT_TRUE(p.graph.SelectTraceAt(200, top));
    EXPECT_EQ(p.graph.GetSelectedTrace(), -1) << "a second double click on the trace clears the selection";
    // Without a selection the current trace falls back to slot 0, so code that asks for it still
    // gets a valid slot while GetSelectedTrace gives -1.
    EXPECT_EQ(p.graph.GetCurrentTrace(), 0);

    // With the stack scrolled the same trace is found 30 pixels higher.
    p.scrollOffset = 30;
    EXPECT_TRUE(p.graph.SelectTraceAt(200, row - 30));
}

// Goes through the cursor's looks (plain, grabbed, hot) and the limits of its hit test. The canvas
// is cleared between drawings so that the first recorded call belongs to the latest one.
TEST(RecordGraph, CursorDrawsInsideItsRectangleAndIsHitNearIt)
{
    PanelFixture p;
    CRecordCursor cursor(&p.axis, 50, {0, 0, 400, 200});
    platform::CRecordingCanvas dc;
    cursor.Draw(dc);
    // The fixture shows 200 ms over 400 pixels, so 50 ms is column 100. The black pen at the end
    // is part of the contract: the cursor's own pen must not stay selected for whatever is drawn
    // next.
    EXPECT_EQ(dc.Text(), "SelectPen solid 1 0,0,255\nMoveTo 100 0\nLineTo 100 200\nSelectPen solid 1 0,0,0\n");
    // The hit test reaches 4 pixels to either side and includes both ends of the line, y = 0 and y
    // = 200; 105 and 201 are the first misses.
    EXPECT_TRUE(cursor.HitTest(104, 0));
    EXPECT_TRUE(cursor.HitTest(96, 200));
    EXPECT_FALSE(cursor.HitTest(105, 100));
    EXPECT_FALSE(cursor.HitTest(100, 201));

    dc.Clear();
    cursor.SetGrabbed(true);
    cursor.Draw(dc);
    EXPECT_EQ(dc.Calls().front(), "SelectPen dot 1 0,0,255");
    dc.Clear();
    // Grabbed is switched off first so that the hot pen is seen on its own.
    cursor.SetGrabbed(false);
    cursor.SetHot(true);
    cursor.Draw(dc);
    EXPECT_EQ(dc.Calls().front(), "SelectPen solid 3 196,64,128");

    // At the rectangle's edge it is not drawn and not hit.
    dc.Clear();
    // Time 0 maps to pixel 0, the left edge itself. Drawing and hit test must agree there, or an
    // unseen cursor could be picked up.
    cursor.SetTime(0);
    cursor.Draw(dc);
    EXPECT_TRUE(dc.Calls().empty());
    EXPECT_FALSE(cursor.HitTest(0, 100));
}
