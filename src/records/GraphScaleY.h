#pragma once
// The vertical scale of one trace of a chart panel: trace values to pixel rows of the plot (with a
// 15-pixel margin at each end), the span limits that stop zooming, and the step of the panel's
// horizontal value grid. Pixels are screen pixels: the owning stack's scroll offset is subtracted.

class CGraphScaleY {
public:
    // Margin between the value range and each end of the plot.
    static constexpr int kMargin = 15;

    CGraphScaleY() = default;
    virtual ~CGraphScaleY() = default;

    void SetScrollOffset(const int* offset) { m_scrollOffset = offset; }
    void SetPixelRange(int top, int bottom);
    // A range of no or non-finite extent is never stored: a non-finite end keeps the old range, an
    // empty one is widened to one unit.
    void SetValueRange(double a, double b);
    void SetMinSpan(double span) { m_minSpan = span; }
    // A maximum of 0 sets no limit.
    void SetMaxSpan(double span) { m_maxSpan = span; }

    // Rows of values far outside the plot are held a million pixels away from its centre, and a
    // value that is not a number sits at the centre: callers draw finite values only.
    int ValueToPixel(double v) const;
    double PixelToValue(int y) const;
    // The range between two pixels; false (and nothing changes) for a widening beyond the limits.
    bool ZoomToPixels(int y1, int y2);
    double GetZeroRatio() const;
    void AlignZero(double ratio);

    double GetGridStep() const { return m_gridStep; }
    double GetGridStart() const { return m_gridStart; }
    double GetTopValue() const { return m_topValue; }
    double GetBottomValue() const { return m_bottomValue; }
    double GetMinSpan() const { return m_minSpan; }
    double GetMaxSpan() const { return m_maxSpan; }
    double GetPixelsPerUnit() const { return m_pixelsPerUnit; }
    double GetCentreValue() const { return m_centreValue; }
    int GetPixelTop() const { return m_pixelTop; }
    int GetPixelBottom() const { return m_pixelBottom; }

private:
    int Offset() const { return m_scrollOffset ? *m_scrollOffset : 0; }
    void Recompute();
    void ChooseGridStep();

    double m_gridStep = 0;
    double m_gridStart = 0;
    double m_topValue = 0;
    double m_bottomValue = 0;
    double m_minSpan = 0;
    double m_maxSpan = 0;
    const int* m_scrollOffset = nullptr;
    int m_pixelHeight = 0;
    int m_pixelCentre = 0;
    int m_pixelTop = 0;
    int m_pixelBottom = 10;
    double m_pixelsPerUnit = 1.0;
    double m_centreValue = 0;
};
