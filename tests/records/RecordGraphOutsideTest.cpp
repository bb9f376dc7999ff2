// A record that another tool wrote, drawn in one chart panel with every overlay and a cursor:
// traces of one unit share their scale, every trace draws, and no number that is not finite
// reaches the canvas.

#include "ComtradeTestFiles.h"

#include "records/DistRecord.h"
#include "records/RecordGraph.h"
#include "records/RecorderOptions.h"
#include "records/TimeAxis.h"

#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The chart is built in the order its parts depend on: load the record, set the axis geometry, add
// the traces, place the cursors through the axis, then bring statistics and scales up to date
// before drawing.
TEST(RecordGraphOutside, PowerQualityRecordInOnePanel)
{
    REQUIRE_SHARED_DATA();
    ScopedFakeHost host;
    CRecorder recorder;
    ASSERT_TRUE(Load(recorder, Shared("comtrade-jl/1999-ascii-pq.cfg"), Shared("comtrade-jl/1999-ascii-pq.dat")));
    const CChannelTable& channels = recorder.Record()->config.channels;
    ASSERT_EQ(channels.AnalogCount(), 6);

    CRecorderOptions options;
    options.showVectors = options.showMinMax = options.showRms = options.showAverage = true;
    CTimeAxis axis;
    // The recorder gives microseconds and the axis works in milliseconds, hence the division by
    // 1000.
    const double duration = recorder.GetDuration() / 1000.0;
    const double preTrigger = recorder.GetPreTriggerTime() / 1000.0;
    axis.SetGeometry(duration, preTrigger, 400, 800);
    // Time 0 on the axis is the trigger, so the record runs from -preTrigger to duration -
    // preTrigger and this is its middle. With 200 ms and 50 ms before the trigger it runs from -50
    // to 150, centred on 50.
    axis.SetCentreTime(duration / 2 - preTrigger);
    axis.ChooseGridStep();
    int offset = 0;
    RecordCursorSlots cursors;
    CRecordGraph graph(&options, &axis, {0, 0, 800, 300}, &offset, &cursors);
    for (int i = 0; i < channels.AnalogCount(); ++i)
        ASSERT_TRUE(graph.AddTrace(channels.Channel(i)));
    // PixelToTime needs the geometry set above. These two cursors bound the range that
    // UpdateStatistics takes its figures from.
    cursors[0] = std::make_unique<CRecordCursor>(&axis, axis.PixelToTime(300), graph.GetRect());
    cursors[1] = std::make_unique<CRecordCursor>(&axis, axis.PixelToTime(500), graph.GetRect());
    graph.UpdateStatistics();
    graph.UpdateScales();

    for (int i = 0; i < channels.AnalogCount(); ++i) {
        for (int j = 0; j < i; ++j) {
            if (channels.Channel(i)->unit != channels.Channel(j)->unit)
                continue;
            EXPECT_EQ(graph.GetScale(i).GetTopValue(), graph.GetScale(j).GetTopValue()) << i << " " << j;
            EXPECT_EQ(graph.GetScale(i).GetBottomValue(), graph.GetScale(j).GetBottomValue()) << i << " " << j;
        }
        // Checked against trace 0 whatever the unit: scales may differ between units, but the zero
        // lines must fall on one pixel row.
        EXPECT_EQ(graph.GetScale(i).ValueToPixel(0), graph.GetScale(0).ValueToPixel(0)) << "zero line of trace " << i;
    }

    platform::CRecordingCanvas dc;
    graph.Draw(dc, false, channels.Channel(0));
    const std::string calls = dc.Text();
    EXPECT_EQ(calls.find("nan"), std::string::npos);
    EXPECT_EQ(calls.find("inf"), std::string::npos);
    for (int i = 0; i < channels.AnalogCount(); ++i) {
        const platform::Colour c = graph.GetColour(i);
        // A solid pen in the slot's colour followed at once by a MoveTo marks the start of a
        // curve. Slot colours repeat after six, so these six traces can still be told apart by
        // pen.
        const std::string pen = "SelectPen solid 1 " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "\nMoveTo";
        EXPECT_NE(calls.find(pen), std::string::npos) << "curve of trace " << i;
    }
}
