/*
 * Draws a bar chart in two stages. Load checks the range, copies the texts, derives the scale
 * reference from the integer values and keeps a pointer to the item. Draw splits the rectangle
 * into title, axis, label and plot areas, sets the axis and runs the drawing steps, which share
 * those members. The bars read the element texts again while drawing, so the item must outlive the
 * chart.
 */
#include "model/BarChart.h"

#include "common/FormatText.h"
#include "common/Utf8.h"
#include "model/PageNumbers.h"
#include "model/PageText.h"
#include "model/Parameter.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <algorithm>
#include <cctype>
#include <climits>

using platform::CCanvas;
using platform::CCanvasSelection;
using platform::Rect;

namespace {

// An element's text as the bar's height: "12.5" is 125 tenths; one to three digits after the
// point count, any other text its whole number.
struct BarValue {
    // The value is v / g in whole numbers, so the bar height needs no floating point.
    int64_t v = 0;
    int64_t g = 1;
};

BarValue ReadBarValue(const std::string& text)
{
    const std::optional<int> whole = ScanInt(text);
    BarValue value{whole.value_or(0), 1};
    const std::size_t point = text.find('.');
    if (!whole || point == std::string::npos)
        return value;
    std::size_t digits = 0;
    while (point + 1 + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[point + 1 + digits])))
        ++digits;
    // With four or more decimals the fraction is dropped, not rounded.
    if (digits < 1 || digits > 3)
        return value;
    const int64_t fraction = std::stoll(text.substr(point + 1, digits));
    value.g = digits == 1 ? 10 : digits == 2 ? 100 : 1000;
    // The sign is looked up in the text because the whole part of "-0.5" is 0 and cannot carry it;
    // the fraction is then subtracted: 0 * 10 - 5 = -5 tenths.
    const bool negative = text.find('-') < point;
    value.v = value.v * value.g + (negative ? -fraction : fraction);
    return value;
}

// Counts UTF-8 characters, not bytes: a byte of the form 10xxxxxx continues the character before
// it and is taken along, so the cut does not split a character. A shorter text comes back whole.
std::string FirstChars(std::string_view text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t chars = 0; end < text.size() && chars < count; ++chars) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return std::string(text.substr(0, end));
}

// The font of the labels, and on screen the strip behind them.
void SelectStrip(CCanvas& dc, CCanvasSelection& selection, const Rect& strip, bool printing)
{
    selection.SelectFont(SharedFonts().bold13);
    if (printing)
        return;
    selection.SelectPen(SharedPens()[20]);
    selection.SelectBrush(SharedBrushes()[11]);
    dc.Rectangle(strip);
}

} // namespace

bool CBarChart::Load(const CParameter& item, int first, std::string_view title, std::string_view unit,
                     const std::vector<std::string>* labels)
{
    const int count = item.GetLength() - first;
    // Refused before a member is touched, so an earlier chart stays as it was. At least one
    // element also means that INT64_MIN is replaced below and that Slot does not divide by zero.
    if (count < 1 || count > kMaxBars)
        return false;
    int64_t largest = INT64_MIN;
    for (int e = first; e < item.GetLength(); ++e)
        largest = std::max<int64_t>(largest, item.GetValueInt(e));
    // Adds a 32nd and 1 as headroom: a largest value of 100 gives 100 + 3 + 1 = 104.
    m_scaleReference = largest + (largest >> 5) + 1;
    m_count = count;
    m_first = first;
    m_item = &item;
    m_title = std::string(Utf8Prefix(title, kTitleBytes));
    m_unit = std::string(Utf8Prefix(unit, kUnitBytes));
    // Emptied first, because a list with fewer texts than bars ends the loop early and the
    // remaining bars must not show old labels.
    m_labels = {};
    for (int j = 0; j < count; ++j) {
        const std::size_t k = static_cast<std::size_t>(j);
        if (labels == nullptr)
            m_labels[k] = std::to_string(first + j);
        else if (k < labels->size())
            m_labels[k] = FirstChars((*labels)[k], kLabelChars);
        else
            break;
    }
    return true;
}

CBarChart::Axis CBarChart::Scale() const
{
    const int64_t a = m_scaleReference;
    // A largest value of 100 has the reference 104 and gets the axis to 120; 102 has 106 and
    // already moves to 160.
    if (m_unit.starts_with('%')) {
        if (a <= 18)
            return {20, 0, 2};
        if (a <= 45)
            return {50, 0, 5};
        if (a <= 105)
            return {120, 0, 10};
        if (a <= 145)
            return {160, 0, 20};
        if (a <= 200)
            return {220, 0, 20};
        return {500, 0, 50};
    }
    // Values of -3 and less made the top negative, and the grid walked away from the axis for
    // ever: every reference up to 2 keeps the smallest axis.
    if (a <= 2)
        return {3, 0, 1};
    // Adds half the reference and takes off the remainder: 105 gives h = 52 and a top of 105 + 52
    // - 1 = 156, with a step of 15.
    const int64_t h = a >> 1;
    const int64_t top = a + h - a % h;
    // A top below 10 would give a step of 0, with which the loops over the grid lines and axis
    // labels would not end.
    return {top, 0, std::max<int64_t>(top / 10, 1)};
}

void CBarChart::Draw(CCanvas& dc, const Rect& rect, bool printing)
{
    // Title and label strips take 20 pixels each, so a lower rectangle leaves no plot height. The
    // item is null until a Load has succeeded.
    if (rect.Height() <= 40 || m_item == nullptr)
        return;
    m_plot = {rect.left + 40, rect.top + 20, rect.right, rect.bottom - 20};
    m_titleStrip = {rect.left, rect.top, rect.right, rect.top + 20};
    m_labelStrip = {rect.left + 40, rect.bottom - 20, rect.right, rect.bottom};
    m_axisStrip = {rect.left, rect.top + 20, rect.left + 40, rect.bottom - 20};
    // Set before the drawing steps, which divide by its span.
    m_axis = Scale();

    CCanvasSelection selection(dc);
    selection.SelectPen(SharedPens()[3]);
    selection.SelectBrush(SharedBrushes()[3]);
    if (!printing)
        dc.Rectangle(rect);
    // The order is what overlaps what: the grid goes over the background and under the bars, and
    // the axis lines come last because the strip backgrounds would paint over them.
    DrawGrid(dc);

    using namespace platform::TextFormat;
    selection.SelectFont(SharedFonts().bold16);
    selection.SelectPen(SharedPens()[11]);
    DrawUtf8TextRect(dc, m_title, m_titleStrip, kCenter | kVCenter | kSingleLine);
    dc.MoveTo({rect.left, rect.top + 19});
    dc.LineTo({rect.right, rect.top + 19});

    DrawBars(dc, printing);
    DrawLabels(dc, printing);
    DrawAxisLabels(dc, printing);

    selection.SelectPen(SharedPens()[11]);
    dc.MoveTo({rect.left + 40, rect.top + 20});
    dc.LineTo({rect.left + 40, rect.bottom});
    dc.MoveTo({rect.left, rect.bottom - 20});
    dc.LineTo({rect.right, rect.bottom - 20});
}

void CBarChart::DrawGrid(CCanvas& dc) const
{
    CCanvasSelection selection(dc);
    selection.SelectPen(SharedPens()[1]);
    const int64_t span = m_axis.top - m_axis.bottom;
    for (int64_t e = 1;; ++e) {
        // Multiplies before dividing, so rounding does not add up from line to line: with height
        // 200, top 120 and step 10 the lines lie 16, 33 and 50 pixels down.
        const int y = ToPixel(m_plot.top + m_plot.Height() * e * m_axis.step / span);
        dc.MoveTo({m_plot.left, y});
        dc.LineTo({m_plot.right, y});
        if (y >= m_plot.bottom)
            break;
    }
}

Rect CBarChart::Slot(int bar, const Rect& strip) const
{
    const int width = m_plot.Width() / m_count;
    // Taken from the bar number and not by adding widths, which spreads the lost pixels over the
    // chart: with 460 pixels and 7 bars a slot is 65 wide, and the last starts at 394 instead of
    // 390.
    const int left = m_plot.left + bar * m_plot.Width() / m_count;
    return {left, strip.top, left + width, strip.bottom};
}

void CBarChart::DrawBars(CCanvas& dc, bool printing) const
{
    using namespace platform::TextFormat;
    CCanvasSelection selection(dc);
    selection.SelectPen(SharedPens()[0]);
    selection.SelectBrush(SharedBrushes()[printing ? 0 : 13]);
    selection.SelectFont(SharedFonts().bold13);
    const int64_t span = m_axis.top - m_axis.bottom;
    for (int i = 0; i < m_count; ++i) {
        // The text keeps the decimals that the integer values lack, and it is also the number
        // printed above the bar.
        const std::string text = Utf16ToUtf8(m_item->GetValue(m_first + i));
        const BarValue value = ReadBarValue(text);
        const Rect slot = Slot(i, m_plot);
        const int s = slot.Width();
        // The distance from the top of the axis, with numerator and denominator multiplied by g.
        // For "12.5", top 120 and height 240 it is (1200 - 125) * 240 / 1200 = 215, which leaves a
        // bar of 25 pixels.
        const int64_t top = m_plot.top + (value.g * m_axis.top - value.v) * m_plot.Height() / (span * value.g);
        // A value below the axis has no bar: it would reach over the labels and the rows below.
        const int barTop = ToPixel(std::clamp<int64_t>(top, m_plot.top, m_plot.bottom));
        // A quarter of the slot stays free on either side: 65 pixels give a bar from 16 to 49.
        dc.Rectangle({slot.left + s / 4, barTop, slot.left + s - s / 4, m_plot.bottom});
        // Uses the unclamped position, so a value beyond the axis gets no number, although one
        // above the top still has a bar of full height.
        if (top >= m_plot.top && top <= m_plot.bottom)
            DrawUtf8TextRect(dc, text, Rect{slot.left, barTop - 16, slot.right, barTop}, kCenter | kSingleLine);
    }
}

void CBarChart::DrawLabels(CCanvas& dc, bool printing) const
{
    using namespace platform::TextFormat;
    CCanvasSelection selection(dc);
    SelectStrip(dc, selection, m_labelStrip, printing);
    // The same slots as for the bars, so a label stands under its own bar.
    for (int i = 0; i < m_count; ++i)
        DrawUtf8TextRect(dc, m_labels[static_cast<std::size_t>(i)], Slot(i, m_labelStrip),
                         kCenter | kVCenter | kSingleLine);
}

void CBarChart::DrawAxisLabels(CCanvas& dc, bool printing) const
{
    using namespace platform::TextFormat;
    CCanvasSelection selection(dc);
    SelectStrip(dc, selection, m_axisStrip, printing);
    const int64_t span = m_axis.top - m_axis.bottom;
    const int64_t height = m_axisStrip.Height();
    const int box = ToPixel(m_axis.step * height / span);
    // Top and zero get no label: top 120 and step 10 give 110 down to 10, top 156 and step 15 give
    // 141 down to 6.
    for (int64_t f = 1; m_axis.top - f * m_axis.step > m_axis.bottom; ++f) {
        // The same proportion as in DrawGrid, on a strip with the plot's top and height, so the
        // labels meet the grid lines.
        const int y = ToPixel(m_axisStrip.top + f * m_axis.step * height / span);
        const std::string text = FormatText("%lld %s", static_cast<long long>(m_axis.top - f * m_axis.step),
                                            m_unit.c_str());
        // The lower edge is reckoned from the upper one, so that an odd height is kept: a box of
        // 17 runs from y - 8 to y + 9.
        const Rect rect{m_axisStrip.left, y - box / 2, m_axisStrip.right, y - box / 2 + box};
        DrawUtf8TextRect(dc, text, rect, kCenter | kVCenter | kSingleLine);
    }
}
