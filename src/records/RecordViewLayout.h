#pragma once
// The geometry of the record view: from its client rectangle and the height of the time scroll
// bar, the chart with its top band (cursor distances) and bottom band (time scale), the inner
// chart that the two panel windows share, the split between them and where the time bar goes.
// A client too small for its margins is not laid out: the last layout and split stay.

#include "platform/CanvasTypes.h"

class CRecordViewLayout {
public:
    static constexpr int kMargin = 14;
    // The split stays this far from the inner chart's top and bottom.
    static constexpr int kSplitEdge = 20;
    // The smallest inner chart that holds both windows with their margins and the time scale.
    static constexpr int kMinInnerHeight = 2 * kSplitEdge + 1;
    static constexpr int kMinInnerWidth = 12;
    static constexpr int kInitialPercent = 60;

    // False (and nothing changed) when the client is too small to hold the chart.
    bool Layout(const platform::Rect& client, int timeBarHeight);
    bool IsValid() const { return m_valid; }
    // The split moved to the row y, kept 20 pixels from both ends of the inner chart. True when
    // the percent changed (the caller lays out again).
    bool SetSplit(int y);
    int SplitPercent() const { return m_percent; }
    void SetSplitPercent(int percent) { m_percent = percent; }
    int SplitY() const { return m_splitY; }

    const platform::Rect& Client() const { return m_client; }
    const platform::Rect& Chart() const { return m_chart; }
    const platform::Rect& Inner() const { return m_inner; }
    const platform::Rect& TopBand() const { return m_topBand; }
    const platform::Rect& BottomBand() const { return m_bottomBand; }
    const platform::Rect& UpperStack() const { return m_upper; }
    const platform::Rect& LowerStack() const { return m_lower; }
    const platform::Rect& TimeBar() const { return m_timeBar; }

private:
    void PlaceWindows();

    bool m_valid = false;
    int m_percent = kInitialPercent;
    int m_splitY = 0;
    platform::Rect m_client;
    platform::Rect m_chart;
    platform::Rect m_inner;
    platform::Rect m_topBand;
    platform::Rect m_bottomBand;
    platform::Rect m_upper;
    platform::Rect m_lower;
    platform::Rect m_timeBar;
};
