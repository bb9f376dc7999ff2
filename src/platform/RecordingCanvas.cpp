/*
 * Keeps each recorded trace line as a string in call order and joins them on request, while text
 * is measured by integer arithmetic alone.
 */
#include "platform/RecordingCanvas.h"

#include "platform/CanvasTrace.h"

#include <algorithm>

namespace platform {

CRecordingCanvas::CRecordingCanvas(Size deviceSize, Size dpi)
    : m_deviceSize(deviceSize)
    , m_dpi(dpi)
{
    SetRecording(true);
}

std::string CRecordingCanvas::Text() const
{
    std::string text;
    for (const std::string& call : m_calls) {
        text += call;
        text += '\n';
    }
    return text;
}

void CRecordingCanvas::Record(const CTraceLine& line) { m_calls.push_back(line.Str()); }

TextMetrics CRecordingCanvas::FixedMetrics(const Font& font)
{
    int cell = font.height;
    if (cell == 0)
        cell = 16;
    else if (cell < 0)
        cell = -cell * 5 / 4;
    TextMetrics m;
    m.height = cell;
    m.ascent = cell * 4 / 5;
    // Subtracting, rather than taking a fifth, keeps ascent plus descent equal to the height when
    // the division truncates.
    m.descent = cell - m.ascent;
    m.averageCharWidth = std::max(1, cell / 2);
    return m;
}

int CRecordingCanvas::MeasureText(const Font& font, std::u16string_view text) const
{
    // Counts UTF-16 units, so a character outside the basic plane measures as two.
    return static_cast<int>(text.size()) * FixedMetrics(font).averageCharWidth;
}

} // namespace platform
