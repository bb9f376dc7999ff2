#pragma once
// The canvas that lists its calls instead of painting, one line per call in the form of
// CTraceLine (queries such as GetTextExtent are not listed). It measures text with fixed metrics
// of its own, whatever fonts the machine has, so that recorded drawings compare equal anywhere:
// the cell is the font's height (16 for height 0, 5/4 of the character height for a negative one),
// the ascent four fifths of it, and every character half the cell wide.

#include "platform/Canvas.h"

#include <string>
#include <vector>

namespace platform {

class CRecordingCanvas : public CCanvas {
public:
    explicit CRecordingCanvas(Size deviceSize = {1600, 1200}, Size dpi = {96, 96});

    const std::vector<std::string>& Calls() const { return m_calls; }
    // The calls, each ended by a line feed.
    std::string Text() const;
    void Clear() { m_calls.clear(); }

    Size GetDeviceSize() const override { return m_deviceSize; }
    Size GetDeviceDpi() const override { return m_dpi; }

    static TextMetrics FixedMetrics(const Font& font);

protected:
    void Record(const CTraceLine& line) override;
    TextMetrics MeasureFont(const Font& font) const override { return FixedMetrics(font); }
    int MeasureText(const Font& font, std::u16string_view text) const override;

private:
    Size m_deviceSize;
    Size m_dpi;
    std::vector<std::string> m_calls;
};

} // namespace platform
