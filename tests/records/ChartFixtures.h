#pragma once
// Chart panels over small records built in the test: channels of known scaled values, a time axis
// of two pixels per millisecond over a 400-pixel panel, the view's cursor slots and scroll offset.

#include "records/AnalogChannel.h"
#include "records/DigitalChannel.h"
#include "records/RecordGraph.h"
#include "records/RecorderOptions.h"
#include "records/TimeAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

inline std::vector<double> Values(int count, const std::function<double(int)>& f)
{
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(f(i));
    return v;
}

// peak x sin(2 pi i / period + phase) + dc.
inline std::vector<double> SineValues(int count, double period, double peak, double phaseDeg = 0, double dc = 0)
{
    return Values(count, [=](int i) {
        return dc + peak * std::sin(2 * std::numbers::pi * i / period + phaseDeg * std::numbers::pi / 180);
    });
}

struct ChartChannels {
    std::vector<std::unique_ptr<CRecordChannel>> all;

    // Scaled values quantised to `a` (a factor of 0 stores raw 0..n-1, every value then b = 0).
    CAnalogChannel& Analog(const std::string& name, const std::string& unit, const std::vector<double>& values,
                           double a = 0.01, double intervalMs = 1.0)
    {
        auto c = std::make_unique<CAnalogChannel>();
        c->name = c->displayName = name;
        c->unit = unit;
        c->a = a;
        c->number = static_cast<int>(all.size());
        Fill(*c, intervalMs, static_cast<int>(values.size()), [&](int i) {
            return a != 0 ? static_cast<int32_t>(std::lround(values[i] / a)) : i;
        });
        CAnalogChannel& ref = *c;
        all.push_back(std::move(c));
        return ref;
    }

    CDigitalChannel& Digital(const std::string& name, int number, const std::vector<int>& states, double intervalMs = 1.0)
    {
        auto c = std::make_unique<CDigitalChannel>();
        c->name = c->displayName = name;
        c->number = number;
        Fill(*c, intervalMs, static_cast<int>(states.size()), [&](int i) { return states[i]; });
        CDigitalChannel& ref = *c;
        all.push_back(std::move(c));
        return ref;
    }

private:
    static void Fill(CRecordChannel& c, double intervalMs, int count, const std::function<int32_t(int)>& raw)
    {
        c.SetTiming(intervalMs, 0, nullptr);
        EXPECT_TRUE(c.AllocSamples(count));
        EXPECT_TRUE(c.LockSamples());
        for (int i = 0; i < count; ++i)
            c.RawSamples()[i] = raw(i);
        EXPECT_TRUE(c.Prepare());
    }
};

// A panel at (0, 0, 400, height) over a record of `durationMs` from its trigger at 0: pixel x
// shows the time x / 2 when the duration is 200 ms.
struct PanelFixture {
    CRecorderOptions options;
    CTimeAxis axis;
    int scrollOffset = 0;
    RecordCursorSlots cursors;
    CRecordGraph graph;
    ChartChannels channels;

    explicit PanelFixture(int height = 200, double durationMs = 200, int width = 400)
        : graph(&options, &axis, {0, 0, width, height}, &scrollOffset, &cursors)
    {
        axis.SetGeometry(durationMs, 0, width / 2, width);
        axis.SetCentreTime(durationMs / 2);
    }

    void SetCursor(int slot, double timeMs)
    {
        cursors[slot] = std::make_unique<CRecordCursor>(&axis, timeMs, graph.GetRect());
    }
};
