#pragma once
// The one horizontal scale of the record view: record time (ms relative to the trigger, negative
// before it) to pixels and back, zooming about a time, the grid steps and the time labels. The
// view owns it; panels and cursors only read it.

#include <optional>
#include <string>

class CTimeAxis {
public:
    CTimeAxis();
    virtual ~CTimeAxis() = default;

    // A span of 0 becomes the duration; the grid steps are kept.
    void SetGeometry(double durationMs, double preTriggerMs, int originPixel, int pixelWidth);
    void UpdateScale();
    double PixelToTime(int x, std::string* label = nullptr) const;
    int TimeToPixel(double timeMs) const;
    std::string FormatTime(double timeMs) const;

    void ShowAll();
    // Zoom in or out; with a pixel, the time under it stays where it is.
    void Spread(std::optional<int> pixel = std::nullopt);
    void Shrink(std::optional<int> pixel = std::nullopt);
    void ZoomToTimes(double a, double b);
    void SetSpan(double spanMs);
    void ChooseGridStep();

    double GetMajorStep() const { return m_majorStep; }
    double GetMinorStep() const { return m_minorStep; }
    int GetPixelWidth() const { return m_pixelWidth; }
    double GetSpan() const { return m_span; }
    double GetCentreTime() const { return m_centreTime; }
    void SetCentreTime(double timeMs) { m_centreTime = timeMs; }
    double GetMsPerPixel() const { return m_msPerPixel; }
    double GetDuration() const { return m_duration; }
    double GetPreTriggerTime() const { return m_preTriggerTime; }
    int GetOriginPixel() const { return m_originPixel; }

private:
    double m_minorStep = 0;
    double m_majorStep = 0;
    double m_msPerPixel = 0;
    double m_centreTime = 0;
    double m_span = 0;
    double m_duration = 0;
    double m_preTriggerTime = 0;
    int m_originPixel = 0;
    int m_pixelWidth = 0;
};
