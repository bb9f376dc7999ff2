/*
 * Computes the rectangles of the record view and keeps the split as a percent of the inner chart's
 * height, so that it follows a resize. SetSplit works only after a successful Layout, and both end
 * in PlaceWindows.
 */
#include "records/RecordViewLayout.h"

#include <algorithm>

using platform::Rect;

bool CRecordViewLayout::Layout(const Rect& client, int timeBarHeight)
{
    const int l = client.left + kMargin;
    const int r = client.right - kMargin;
    const int f = client.bottom - timeBarHeight - 5;
    const Rect inner{l, client.top + 30, r, f - 26};
    if (inner.Width() < kMinInnerWidth || inner.Height() < kMinInnerHeight)
        return false;
    m_valid = true;
    m_client = client;
    m_bottomBand = {l, f - 22, r, f};
    m_topBand = {l, client.top + 4, r, client.top + 26};
    m_chart = {l, client.top + 4, r, f};
    m_inner = inner;
    m_timeBar = {l, f + 1, r, f + 1 + timeBarHeight};
    PlaceWindows();
    return true;
}

void CRecordViewLayout::PlaceWindows()
{
    m_splitY = m_inner.top + m_inner.Height() * m_percent / 100;
    m_upper = {m_inner.left, m_inner.top, m_inner.right, m_splitY - 2};
    m_lower = {m_inner.left, m_splitY + 2, m_inner.right, m_inner.bottom};
}

bool CRecordViewLayout::SetSplit(int y)
{
    if (!m_valid)
        return false;
    y = std::clamp(y, m_inner.top + kSplitEdge, m_inner.bottom - kSplitEdge);
    // The 2 makes up for rounding down: with top 0, height 200 and y 99, 101 / 200 gives 50
    // percent and PlaceWindows puts the split at row 100; without it, 49 percent would give row
    // 98.
    const int percent = static_cast<int>(static_cast<double>(y - m_inner.top + 2) / m_inner.Height() * 100);
    if (percent == m_percent)
        return false;
    m_percent = percent;
    m_splitY = y;
    PlaceWindows();
    return true;
}
