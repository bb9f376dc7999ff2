// The record view driven offscreen with simulated mouse input over records written as small
// COMTRADE pairs: attaching and detaching, the cursors, the split, the rubber band, the wheel,
// double-click selection, and printing page by page into a PDF read back with the PDF tools.

#include "records/ui/RecorderView.h"

#include "records/Recorder.h"
#include "records/RecorderOptions.h"

#include "FakeHost.h"
#include "PdfTool.h"
#include "RecordViewFixtures.h"

#include <QPdfWriter>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

using platform::Rect;

// ViewFixture loads a small record, attaches a real view to it and paints once. The tests then
// send mouse and wheel events to the widget and read the outcome from its layout, time axis, panel
// stacks and cursors. Cursors are hit at their drawn positions, so a test that moves them paints
// again before it grabs one. Table-driven cases run on a fresh fixture each, so no zoom, split or
// cursor passes from one case to the next.
const std::vector<ChannelSpec> kAnalogAndDigital = {{"IL1"}, {"IL2"}, {"Trip", false, 1}};
// The window's height for an inner chart of 400 pixels.
int WindowHeightForInner400(const CRecorderView& view)
{
    // The bar's height hint depends on the widget style, so it is asked of the view's own bar; a
    // fixed number would shift the inner chart away from 400 pixels on another style.
    return 30 + 400 + 26 + 5 + view.ScrollBar(CRecorderView::kTimeBar)->sizeHint().height();
}

// Members are destroyed in reverse order, so the view goes first, while the recorder and options
// it was given by pointer still exist. Keep the view last.
struct ViewFixture {
    ScopedFakeHost host;
    TempFolder folder;
    CRecorder recorder;
    CRecorderOptions options;
    CRecorderView view;

    // The size is set before the attach and the first paint, since the split is worked out from
    // the inner chart's height. EXPECT is used because the ASSERT macros return from the function,
    // which a constructor does not allow.
    explicit ViewFixture(const std::vector<ChannelSpec>& channels = kAnalogAndDigital, int width = 800)
    {
        EXPECT_TRUE(LoadChannels(recorder, folder.Path(), "r", "S", channels));
        view.resize(width, WindowHeightForInner400(view));
        view.show();
        EXPECT_TRUE(view.AttachRecord(&recorder, &options));
        Paint();
    }

    // Grabbing renders the widget at once, without waiting for the event loop; the picture is
    // dropped, and only the state the paint leaves in the view matters.
    void Paint() { view.grab(); }
    const Rect& Inner() const { return view.Layout().Inner(); }
    // Uses the axis as it stands at the call, so a pixel taken before a zoom or scroll must be
    // asked for again afterwards.
    int Pixel(double timeMs) { return view.TimeAxis().TimeToPixel(timeMs); }
    // A point in the middle of the upper window, away from the split and the cursors.
    QPoint InUpper(int dx = 0) const { return {Inner().left + 60 + dx, (Inner().top + view.Layout().SplitY()) / 2}; }

    // One single move leads straight to the target, and the release comes at the same point. A
    // test that checks the state halfway sends the three events itself.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }
    // Needs a view without cursors and at most five times: the cursors are added first, then slot
    // i gets times[i]. A failed ASSERT leaves only this function, not the calling test.
    void SetCursorTimes(const std::vector<double>& times)
    {
        for (double t : times) {
            ASSERT_TRUE(view.AddCursor());
            (void)t;
        }
        for (std::size_t i = 0; i < times.size(); ++i)
            view.Cursors()[i]->SetTime(times[i]);
        Paint(); // cursors are hit where they were drawn
    }
    // Times come in slot order, not sorted, and empty slots are skipped, so the size is the number
    // of cursors present.
    std::vector<double> CursorTimes() const
    {
        std::vector<double> times;
        for (const auto& c : view.Cursors())
            if (c)
                times.push_back(c->GetTime());
        return times;
    }
};

TEST(RecorderView, AttachShowsTheDefaultLayoutTheWholeRecordAndTheFiveScrollBars)
{
    ViewFixture f;
    // Two analog channels give two upper panels, and the digital one gives the single lower panel.
    EXPECT_EQ(f.view.UpperStack().GetPanelCount(), 2);
    EXPECT_EQ(f.view.LowerStack().GetPanelCount(), 1);
    EXPECT_DOUBLE_EQ(f.view.TimeAxis().GetSpan(), 199);
    for (auto id : {CRecorderView::kTimeBar, CRecorderView::kUpperPanels, CRecorderView::kLowerPanels,
                    CRecorderView::kUpperCount, CRecorderView::kLowerCount})
        EXPECT_TRUE(f.view.ScrollBar(id)->isVisible()) << id;
    // The first paint gives the one digital panel a lower window of 26 pixels (the split is kept
    // as a percent of the 400-pixel inner chart).
    EXPECT_NEAR(f.view.Layout().SplitY(), f.Inner().bottom - 26, 4);
    // The bitmaps have the client's size.
    EXPECT_EQ(f.view.CompositionBitmap().Width(), 800);

    // The view itself stays shown. A child of a hidden window reports itself invisible anyway, so
    // only then do the checks below prove that the bars were hidden.
    f.view.DetachRecord();
    EXPECT_EQ(f.view.UpperStack().GetPanelCount(), 0);
    EXPECT_EQ(f.view.LowerStack().GetPanelCount(), 0);
    for (auto id : {CRecorderView::kTimeBar, CRecorderView::kUpperPanels, CRecorderView::kLowerPanels,
                    CRecorderView::kUpperCount, CRecorderView::kLowerCount})
        EXPECT_FALSE(f.view.ScrollBar(id)->isVisible()) << id;
    // Detached, the mouse does nothing.
    f.Drag(f.InUpper(), f.InUpper(80));
    EXPECT_FALSE(f.view.IsAttached());
}


// The view paints every pixel itself (Qt does not fill it first): the composed bitmap, and white
// beyond the largest bitmap of a window wider than it.
TEST(RecorderView, ShowsTheComposedChartAndWhiteBeyondTheLargestBitmap)
{
    // The window is 200 pixels wider than the largest bitmap, which leaves a strip at the right
    // that no bitmap covers; the white probes below lie in the middle of it.
    ViewFixture f(kAnalogAndDigital, CRecorderView::kMaxBitmapWidth + 200);
    ASSERT_EQ(f.view.CompositionBitmap().Width(), CRecorderView::kMaxBitmapWidth);
    const QImage shown = f.view.grab().toImage();
    const QPoint inPanel = f.InUpper();
    // Window and bitmap are read at the same coordinates, so this also proves that the bitmap is
    // drawn unscaled from the top left corner.
    EXPECT_EQ(shown.pixelColor(inPanel), f.view.CompositionBitmap().Image().pixelColor(inPanel));
    // Without this check, a view that painted nothing but white over a white bitmap would pass.
    EXPECT_NE(shown.pixelColor(inPanel), QColor(Qt::white));
    for (const int y : {2, f.Inner().top + 50, shown.height() - 2})
        EXPECT_EQ(shown.pixelColor(CRecorderView::kMaxBitmapWidth + 100, y), QColor(Qt::white)) << y;
}
TEST(RecorderView, AttachWithoutARecorderOrOptionsShowsItsErrorAndStaysDetached)
{
    ScopedFakeHost host;
    CRecorder recorder;
    CRecorderOptions options;
    CRecorderView view;
    const struct {
        CRecorder* recorder;
        const CRecorderOptions* options;
        const char* message;
    } cases[] = {{nullptr, &options, "Recorder error!"}, {&recorder, nullptr, "Recorder settings error!"}};
    // Both cases use the same view and host, so a refusal must leave the view fit for another
    // attempt. The second recorder holds no record, yet the message expected is the one about the
    // options.
    for (const auto& c : cases) {
        const std::size_t before = host.Messages().size();
        EXPECT_FALSE(view.AttachRecord(c.recorder, c.options));
        // Exactly one new message; the ASSERT also keeps back() from being called on an empty
        // list.
        ASSERT_EQ(host.Messages().size(), before + 1);
        EXPECT_EQ(host.Messages().back().text, c.message);
        EXPECT_EQ(host.Messages().back().caption, "Record View error");
        EXPECT_EQ(host.Messages().back().icon, SystemIcon::Error);
        EXPECT_FALSE(view.IsAttached());
    }
}

// The edge cases of the view, each driven through the widget.
struct ViewCase {
    // Becomes part of the test's name, so it must be unique in the table and consist of letters
    // and digits.
    const char* name;
    std::vector<ChannelSpec> channels;
    // Receives a view already attached and painted. An ASSERT inside leaves only this function.
    std::function<void(ViewFixture&)> run;
};

class RecorderViewCases : public ::testing::TestWithParam<ViewCase> {};

TEST_P(RecorderViewCases, AsTheUserDrivesIt)
{
    // Built here rather than as a base class, because the channels come from the parameter.
    ViewFixture f(GetParam().channels);
    GetParam().run(f);
}

const ViewCase kViewCases[] = {
    {"SixthCursorDoesNothing", kAnalogAndDigital,
     [](ViewFixture& f) {
         for (int i = 0; i < kCursorSlots; ++i)
             EXPECT_TRUE(f.view.AddCursor());
         // The refused call must also leave the five cursors as they are, which the count below
         // checks.
         EXPECT_FALSE(f.view.AddCursor());
         EXPECT_EQ(f.CursorTimes().size(), 5u);
     }},
    {"NoDigitalChannelsLeaveTheLowerWindowEmpty", {{"IL1"}, {"IL2"}},
     [](ViewFixture& f) {
         EXPECT_EQ(f.view.LowerStack().GetPanelCount(), 0);
         // Even without a digital panel the lower window keeps 20 pixels, the same limit that
         // stops a dragged split.
         EXPECT_EQ(f.view.Layout().SplitY(), f.Inner().bottom - 20);
     }},
    {"SplitDraggedPastItsEndsStopsTwentyPixelsInside", kAnalogAndDigital,
     [](ViewFixture& f) {
         // A copy, so all expectations are measured from one fixed rectangle while the drag goes
         // on.
         const Rect inner = f.Inner();
         const int x = inner.left + 100;
         // The press must land on the split line itself; elsewhere in the chart it would start
         // another kind of drag.
         QTest::mousePress(&f.view, Qt::LeftButton, {}, {x, f.view.Layout().SplitY()});
         QTest::mouseMove(&f.view, {x, inner.top + 5});
         EXPECT_EQ(f.view.Layout().SplitY(), inner.top + 20);
         // This point lies below the inner chart but still in the bottom band, so the drag goes on
         // and the split is held at its lower limit.
         QTest::mouseMove(&f.view, {x, f.view.Layout().BottomBand().bottom - 6});
         EXPECT_EQ(f.view.Layout().SplitY(), inner.bottom - 20);
         // Out of the chart the drag ends: coming back does not move the split.
         QTest::mouseMove(&f.view, {x, inner.top - 10});
         // A position of -1, -1 stands for no mouse in the chart; the wheel case relies on the
         // same value.
         EXPECT_EQ(f.view.MousePosition(), (platform::Point{-1, -1}));
         QTest::mouseMove(&f.view, {x, inner.top + 100});
         EXPECT_EQ(f.view.Layout().SplitY(), inner.bottom - 20);
         QTest::mouseRelease(&f.view, Qt::LeftButton, {}, {x, inner.top + 100});
     }},
    {"CursorDragMovesOneUnlockedAndAllLocked", kAnalogAndDigital,
     [](ViewFixture& f) {
         // The middle one of five is dragged, so a change to a neighbour on either side would
         // show.
         f.SetCursorTimes({-20, 0, 20, 40, 60});
         const int y = f.InUpper().y();
         // While dragging, frames come from the panel bitmap; the panels follow on release.
         QTest::mousePress(&f.view, Qt::LeftButton, {}, {f.Pixel(20), y});
         QTest::mouseMove(&f.view, {f.Pixel(20) + 10, y});
         // This paint draws a frame in mid-drag. The next move is checked without a paint in
         // between, so it is the move itself that must not mark the panels for repainting.
         f.Paint();
         EXPECT_FALSE(f.view.UpperStack().NeedsRepaint());
         QTest::mouseMove(&f.view, {f.Pixel(20) + 20, y});
         EXPECT_FALSE(f.view.UpperStack().NeedsRepaint());
         QTest::mouseRelease(&f.view, Qt::LeftButton, {}, {f.Pixel(20) + 20, y});
         EXPECT_TRUE(f.view.UpperStack().NeedsRepaint());
         // Redraws the panels and puts the cursor's hit position where the first drag left it; the
         // second drag starts there.
         f.Paint();
         f.Drag({f.Pixel(20) + 20, y}, {f.Pixel(20) + 30, y});
         // The cursor takes the time of the pixel it is dropped on and does not add up steps, so
         // the comparison below is exact. The two drags end 30 pixels right of the start.
         const double moved = f.view.TimeAxis().PixelToTime(f.Pixel(20) + 30);
         EXPECT_EQ(f.CursorTimes(), (std::vector<double>{-20, 0, moved, 40, 60}));

         f.view.SetCursorsLocked(true);
         f.Paint();
         const double before = moved;
         const int from = f.Pixel(before);
         f.Drag({from, y}, {from + 40, y});
         // The grabbed cursor again takes the time under the mouse, and its change is what the
         // other four must be shifted by. The sums round differently, hence the small tolerance
         // further down.
         const double delta = f.view.TimeAxis().PixelToTime(from + 40) - before;
         EXPECT_NE(delta, 0);
         const std::vector<double> expected{-20 + delta, 0 + delta, moved + delta, 40 + delta, 60 + delta};
         const std::vector<double> times = f.CursorTimes();
         ASSERT_EQ(times.size(), 5u);
         for (std::size_t i = 0; i < times.size(); ++i)
             EXPECT_NEAR(times[i], expected[i], 1e-9) << i;
     }},
    {"WheelForwardAndBackAboutTheLastMousePosition", kAnalogAndDigital,
     [](ViewFixture& f) {
         // The event carries the point 10, 10, but the zoom must go by the last mouse move
         // instead. A delta of 120 is one notch of a usual wheel.
         const auto wheel = [&](int delta) {
             QWheelEvent event(QPointF(10, 10), f.view.mapToGlobal(QPointF(10, 10)), {}, {0, delta}, Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&f.view, &event);
         };
         // No mouse in the chart yet: the pixel is -1.
         CTimeAxis twin = f.view.TimeAxis();
         wheel(120);
         twin.Spread(-1);
         EXPECT_LT(f.view.TimeAxis().GetSpan(), 199);
         EXPECT_DOUBLE_EQ(f.view.TimeAxis().GetSpan(), twin.GetSpan());
         EXPECT_DOUBLE_EQ(f.view.TimeAxis().GetCentreTime(), twin.GetCentreTime());
         wheel(-120);
         twin.Shrink(-1);
         EXPECT_DOUBLE_EQ(f.view.TimeAxis().GetSpan(), twin.GetSpan());
         EXPECT_DOUBLE_EQ(f.view.TimeAxis().GetCentreTime(), twin.GetCentreTime());
         // Over the chart the time under the mouse stays where it is.
         const QPoint at = f.InUpper(100);
         // This move gives the view the position that the next notch zooms about.
         QTest::mouseMove(&f.view, at);
         const double under = f.view.TimeAxis().PixelToTime(at.x());
         wheel(120);
         // Pixels are whole numbers, so the time may slip a little; two pixels at the new zoom are
         // allowed.
         EXPECT_NEAR(f.view.TimeAxis().PixelToTime(at.x()), under, 2 * f.view.TimeAxis().GetMsPerPixel());
     }},
    {"DoubleClickSelectsATraceOrThePanel", {{"IL1"}},
     [](ViewFixture& f) {
         CRecordGraph& panel = *f.view.UpperStack().Panel(0);
         const int x = f.Pixel(15); // a crest of the sine (samples from 50 ms before the trigger)
         double value = 0;
         // The pixel is turned back into a time because it was rounded. The value then belongs to
         // the very column that is clicked, and the click falls on the curve.
         ASSERT_TRUE(panel.GetTrace(0)->InterpolateAt(f.view.TimeAxis().PixelToTime(x), value));
         const int onCurve = panel.GetScale(0).ValueToPixel(value);
         QTest::mouseDClick(&f.view, Qt::LeftButton, {}, {x, onCurve});
         EXPECT_EQ(panel.GetSelectedTrace(), 0);
         EXPECT_FALSE(panel.IsPanelSelected());
         panel.SelectTraceAt(-1, -1);
         const int offCurve = panel.GetAnalogArea().bottom - 10;
         // The crest is high in the panel and the second click near its bottom; the gap makes sure
         // that this click cannot count as a hit on the trace.
         ASSERT_GT(offCurve - onCurve, 20);
         QTest::mouseDClick(&f.view, Qt::LeftButton, {}, {x, offCurve});
         EXPECT_TRUE(panel.IsPanelSelected());
         // The same double click again takes the panel's selection back.
         QTest::mouseDClick(&f.view, Qt::LeftButton, {}, {x, offCurve});
         EXPECT_FALSE(panel.IsPanelSelected());
     }},
};

INSTANTIATE_TEST_SUITE_P(Record, RecorderViewCases, ::testing::ValuesIn(kViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Width and height are the distance dragged, and both must reach the limit for a zoom.
struct BandCase {
    int width;
    int height;
    bool zooms;
};

class RubberBandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(RubberBandTest, ZoomsOnlyFromEightByEightPixels)
{
    const BandCase& c = GetParam();
    ViewFixture f;
    // Compared exactly later: without a zoom the span is not recalculated and stays the same
    // number.
    const double span = f.view.TimeAxis().GetSpan();
    // From inside the first panel, ending inside it as well.
    const QPoint from(f.Inner().left + 60, f.view.UpperStack().Panel(0)->GetRect().top + 10);
    // The drag starts 10 pixels below the panel's top and goes down by 60 at most, so it ends at
    // 70, well inside a panel of over 100.
    ASSERT_GT(f.view.UpperStack().Panel(0)->GetRect().Height(), 100);
    f.Drag(from, from + QPoint(c.width, c.height));
    EXPECT_EQ(f.view.TimeAxis().GetSpan() != span, c.zooms) << c.width << " x " << c.height;
}

// The two cases with a 7 fail on one side only, which proves that each side is checked alone; 8 by
// 8 is the smallest band that zooms.
INSTANTIATE_TEST_SUITE_P(Sizes, RubberBandTest,
                         ::testing::Values(BandCase{7, 60, false}, BandCase{60, 7, false}, BandCase{8, 8, true},
                                           BandCase{60, 30, true}));

TEST(RecorderView, PrintsNinePanelsFourAPageOnThreePagesWithCaptionAndPageNumber)
{
    std::vector<ChannelSpec> channels;
    const char* names[] = {"Ch1", "Ch2", "Ch3", "Ch4", "Ch5", "Ch6", "Ch7", "Ch8", "Ch9"};
    for (const char* name : names)
        channels.emplace_back(name);
    ViewFixture f(channels);
    ASSERT_EQ(f.view.UpperStack().GetPanelCount(), 9);
    QScrollBar* count = f.view.ScrollBar(CRecorderView::kUpperCount);
    // A scroll bar cuts a value down to its maximum, so the 4 set below holds only if the range
    // reaches that far.
    ASSERT_GT(count->maximum(), 4);
    count->setValue(4);
    ASSERT_EQ(f.view.UpperStack().GetVisibleCount(), 4);
    // Printing arranges the panels for the page, so the screen's split is noted to check that it
    // returns.
    const int split = f.view.Layout().SplitY();

    const QString pdf = f.folder.File("record.pdf");
    {
        // The inner scope destroys the writer, which completes the file before the PDF tools open
        // it. Nine panels at four a page make pages of 4, 4 and 1.
        QPdfWriter writer(pdf);
        EXPECT_EQ(f.view.PrintTo(writer), 3);
    }
    EXPECT_FALSE(f.view.IsPrinting());
    // The screen's layout is back.
    EXPECT_EQ(f.view.Layout().SplitY(), split);
    EXPECT_EQ(f.view.UpperStack().GetScrollOffset(), 0);

    // The word boundary keeps a count such as 30 from matching.
    EXPECT_TRUE(RunPdfTool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+3\\b")));
    const QStringList pages = RunPdfTool("pdftotext", {pdf, "-"}).split('\f');
    // The tool ends each page with a form feed, so three pages give a fourth, empty piece; hence
    // at least three rather than exactly three.
    ASSERT_GE(pages.size(), 3) << pages.join("|").toStdString();
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(pages[k].contains(QString("Page %1/3").arg(k + 1))) << pages[k].toStdString();
        EXPECT_TRUE(pages[k].contains("DISTURBANCE RECORD from")) << pages[k].toStdString();
    }
}

} // namespace
