/*
 * Parses a text description of a characteristic and draws it as a diagram with axes, legend, grid
 * labels and measured points. The constructor reads the title, axis labels and size, then
 * ReadSections takes the parts divided by ";;". Draw puts up the axes and legend first, and goes
 * on to the curve, grid and points only if ComputeScale finds a scale, which all three share
 * through Plot. X values are held at 100 times their text, in the same percent as y, and slopes
 * are in percent too.
 */
#include "model/CharacteristicDiagram.h"

#include "common/FormatText.h"
#include "common/Utf8.h"
#include "model/ChartFields.h"
#include "model/PageNumbers.h"
#include "model/PagePrimitives.h"
#include "model/PageRow.h"
#include "model/PageText.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <algorithm>
#include <cmath>

using platform::CCanvas;
using platform::CCanvasSelection;
using platform::Rect;

namespace {

// The literals 65 and 75 of the tick marks are this position minus and plus 5, and 44 and 96 in
// the turn labels are it minus and plus 26; they have to move together.
constexpr int kAxisX = 70;
constexpr int kMaxLabels = 9;
constexpr int kMaxPhases = 3;
// Axis labels closer than a pixel apart say nothing; a scale that would make more stops here.
constexpr int kMaxGridLabels = 1000;

void Line(CCanvas& dc, int x1, int y1, int x2, int y2)
{
    dc.MoveTo({x1, y1});
    dc.LineTo({x2, y2});
}

// A missing or unreadable field counts as 0.
double Number(std::u16string_view field) { return ScanDouble(field).value_or(0); }

// Keeps empty parts, so "a;;b" cut at ";" gives "a", "" and "b", and an empty text gives one empty
// part. The separator must not be empty, or the loop would not advance. The parts are views into
// the text and last only as long as it does.
std::vector<std::u16string_view> Split(std::u16string_view text, std::u16string_view separator)
{
    std::vector<std::u16string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::u16string_view::npos)
            return parts;
        text.remove_prefix(at + separator.size());
    }
}

void CentredText(CCanvas& dc, const std::string& text, const Rect& rect)
{
    using namespace platform::TextFormat;
    DrawUtf8TextRect(dc, text, rect, kCenter | kVCenter | kSingleLine);
}

// Undoes the factor 100 of the stored x: 150 is written "1.50 xIn".
std::string XLabel(double x) { return FormatText("%1.2lf xIn", x / 100); }
std::string YLabel(double y) { return FormatText("%1.1lf %%In", y); }

} // namespace

double NiceAxisStep(double largest)
{
    static constexpr struct {
        double from, step;
    } kSteps[] = {{5000, 2000}, {2000, 1000}, {1000, 500}, {500, 200}, {200, 100},
                  {100, 50},    {50, 20},     {20, 10},    {10, 5},    {5, 2}};
    // The limits fall from row to row, so the first one reached decides: 300 passes 500 and stops
    // at 200, giving a step of 100. Above 5000 the step stays 2000, which is why DrawGridLabels
    // limits its count.
    for (const auto& s : kSteps) {
        if (largest >= s.from)
            return s.step;
    }
    return 1;
}

CCharacteristicDiagram::CCharacteristicDiagram(std::u16string_view text, bool twoSlopes) : m_twoSlopes(twoSlopes)
{
    // Each call takes the field after the one before, so these statements must keep the order of
    // the text.
    CChartFields fields(text, u";");
    m_title = Utf16ToUtf8(fields.Next());
    m_xLabel = Utf16ToUtf8(fields.Next());
    m_width = fields.NextSize();
    m_yLabel = Utf16ToUtf8(fields.Next());
    m_height = fields.NextSize();
    // Held to the text's length, since substr throws for a start beyond the end.
    ReadSections(text.substr(std::min(fields.LastFieldEnd(), text.size())));
}

void CCharacteristicDiagram::ReadSections(std::u16string_view rest)
{
    // As an example, ";;30;1.5;50;;L;A;B;;2.0;80;0" gives level 30, turn 150 and slope 50, the
    // labels A and B, and one point at x 200, y 80. Without any ";;" the diagram has neither curve
    // nor points.
    const std::size_t start = rest.find(u";;");
    if (start == std::u16string_view::npos)
        return;
    const std::vector<std::u16string_view> sections = Split(rest.substr(start + 2), u";;");
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const std::vector<std::u16string_view> f = Split(sections[k], u";");
        const auto at = [&f](std::size_t i) { return i < f.size() ? f[i] : std::u16string_view{}; };
        if (k == 0) {
            // The first section is the characteristic's place even when it is empty, so points
            // without a curve still start at the second.
            m_hasCharacteristic = !sections[0].empty();
            m_level = Number(at(0));
            m_turn = Number(at(1)) * 100;
            m_slope = Number(at(2));
            // A second pair needs both a two-slope diagram and a fourth field; if the fifth is
            // missing, the second slope is 0.
            m_secondPair = m_twoSlopes && f.size() > 3;
            if (m_secondPair) {
                m_turn2 = Number(at(3)) * 100;
                m_slope2 = Number(at(4));
            }
        } else if (k == 1 && sections[k].starts_with(u"L;")) {
            // Starts at 1 to pass over the "L" mark. Labels are recognised only in the second
            // section; elsewhere a section is read as a point.
            for (std::size_t i = 1; i < f.size(); ++i)
                m_labels.push_back(Utf16ToUtf8(f[i]));
        } else {
            const uint32_t colour = static_cast<uint32_t>(ScanInt(at(2)).value_or(0));
            m_points.push_back({Number(at(0)) * 100, Number(at(1)), platform::Colour::FromColorRef(colour)});
        }
    }
}

double CCharacteristicDiagram::LevelAtLastTurn() const
{
    // With level 30, turn 150, slope 50 and a second turn at 250 this is (250 - 150) * 50 * 0.01 +
    // 30 = 80.
    return HasSecondTurn() ? (m_turn2 - m_turn) * m_slope * 0.01 + m_level : m_level;
}

double CCharacteristicDiagram::LevelAt(double x) const
{
    // Flat up to the first turn, then rising by the first slope, and past the second turn by the
    // second slope from the level reached there. Carrying on the numbers above with a second slope
    // of 100, x = 300 gives 50 * 100 * 0.01 + 80 = 130.
    if (x <= m_turn)
        return m_level;
    if (HasSecondTurn() && x > m_turn2)
        return (x - m_turn2) * m_slope2 * 0.01 + LevelAtLastTurn();
    return (x - m_turn) * m_slope * 0.01 + m_level;
}

bool CCharacteristicDiagram::ComputeScale(Plot& plot, int top) const
{
    double x = 0;
    double v = 0;
    // The maxima start at 0, so negative coordinates do not widen the scale.
    for (const Point& p : m_points) {
        x = std::max(x, p.x);
        v = std::max(v, p.y);
    }
    if (m_hasCharacteristic) {
        const double turn = LastTurn();
        const double level = LevelAtLastTurn();
        x = std::max(x, turn);
        v = std::max(v, level);
        // Room beyond the last turn and above its level; a zero extent leaves nothing to compare.
        if (x > 0 && turn / x > 0.75)
            x = turn * 4 / 3;
        if (v > 0 && level / v > 0.75)
            v = level * 4 / 3;
        if (LastSlope() != 0) {
            const double k = LastSlope() * 0.01;
            // The far corner must lie on the last slope, because DrawCharacteristic ends its line
            // there. With turn 150, level 30, slope 50, x = 200 and v = 80, z is 55; v is larger,
            // so x moves out to 150 + 50 / 0.5 = 250, where the line reaches 80. In the other case
            // v is raised to z.
            const double z = (x - turn) * k + level;
            if (v > z)
                x = turn + (v - level) / k;
            else
                v = z;
        } else {
            x = turn + (v - level) * 100;
        }
    }
    // With nothing beyond the origin on an axis there is no scale: the diagram keeps its axes.
    if (!(x > 0) || !(v > 0) || !std::isfinite(x) || !std::isfinite(v))
        return false;
    plot.largestX = x;
    plot.largestY = v;
    // m_width - 55 is the length of the x axis, from kAxisX to its tip at m_width + 15. The factor
    // 0.95 keeps the largest value short of the arrowhead.
    plot.sx = (m_width - 55) * 0.95 / x;
    plot.sy = (plot.axisY - top) * 0.95 / v;
    return true;
}

int CCharacteristicDiagram::Draw(CCanvas& dc, int row, int& width, bool printing) const
{
    const int w = m_width;
    const int y0 = PageRowTop(row) + 20;
    const int bottom = y0 + m_height;
    // The 25 pixels under the axis hold the x labels.
    const int axisY = bottom - 25;
    const int top = y0 + 5;
    // A height of 200 takes 210 / 20 + 1 = 11 page rows, the first of them for the header.
    const int rows = (m_height + 10) / 20 + 1;
    PagePrimitives::DrawSectionHeader(dc, row, w + 100, m_title, printing);
    if (!printing)
        PagePrimitives::DrawValueBoxes(dc, row + 1, rows - 1, w + 100, 20);

    {
        CCanvasSelection selection(dc);
        selection.SelectPen(SharedPens()[11]);
        Line(dc, kAxisX, top, kAxisX, bottom);
        Line(dc, 20, axisY, w + 15, axisY);
        Line(dc, kAxisX, top, 65, top + 10);
        Line(dc, kAxisX, top, 75, top + 10);
        Line(dc, w + 15, axisY, w + 5, axisY + 5);
        Line(dc, w + 15, axisY, w + 5, axisY - 5);
        CentredText(dc, m_xLabel, {w - 35, axisY, w + 15, bottom});
        CentredText(dc, m_yLabel, {20, top, kAxisX, top + 25});
    }
    DrawLegend(dc, top, axisY);

    Plot plot;
    plot.axisY = axisY;
    // If this fails, the scale in plot is not set and must not be used.
    if (ComputeScale(plot, top)) {
        if (m_hasCharacteristic)
            DrawCharacteristic(dc, plot, bottom);
        DrawGridLabels(dc, plot, bottom);
        DrawPoints(dc, plot, top);
    }
    // Only ever widened, so a broader item elsewhere on the page keeps its width; w + 120 is the
    // right edge of the legend.
    width = std::max(width, w + 120);
    return rows;
}

void CCharacteristicDiagram::DrawLegend(CCanvas& dc, int top, int axisY) const
{
    using namespace platform::TextFormat;
    const int middle = (top + axisY) / 2;
    Rect box{m_width + 20, middle - 37, m_width + 120, middle - 12};
    CCanvasSelection selection(dc);
    // Entry k of the legend takes the colour of point k, and black when there are fewer points.
    const auto colourOf = [this](std::size_t k) {
        return k < m_points.size() ? m_points[k].colour : platform::kBlack;
    };
    // Labels from the text replace the numbered phases altogether.
    if (!m_labels.empty()) {
        for (std::size_t k = 0; k < m_labels.size() && k < kMaxLabels; ++k) {
            selection.SetTextColor(colourOf(k));
            DrawUtf8TextRect(dc, m_labels[k], box, kLeft | kVCenter | kSingleLine);
            box = box.Offset(0, 25);
        }
        return;
    }
    for (std::size_t k = 0; k < m_points.size() && k < kMaxPhases; ++k) {
        selection.SetTextColor(colourOf(k));
        DrawUtf8TextRect(dc, "Phase " + std::to_string(k + 1), box, kLeft | kVCenter | kSingleLine);
        box = box.Offset(0, 25);
    }
}

void CCharacteristicDiagram::DrawCharacteristic(CCanvas& dc, const Plot& plot, int bottom) const
{
    const auto px = [&plot](double x) { return ToPixel(kAxisX + plot.sx * x); };
    const auto py = [&plot](double y) { return ToPixel(plot.axisY - plot.sy * y); };
    const int axisY = plot.axisY;
    CCanvasSelection selection(dc);
    selection.SelectPen(SharedPens()[0]);
    Line(dc, kAxisX, py(m_level), px(m_turn), py(m_level));
    Line(dc, px(m_turn), axisY - 5, px(m_turn), axisY + 5);
    Line(dc, 65, py(m_level), 75, py(m_level));
    const double level = LevelAtLastTurn();
    if (!HasSecondTurn()) {
        // With a slope of 0 the curve ends at the turn.
        if (m_slope != 0)
            Line(dc, px(m_turn), py(m_level), px(plot.largestX), py(plot.largestY));
    } else {
        Line(dc, px(m_turn), py(m_level), px(m_turn2), py(level));
        Line(dc, px(m_turn2), axisY - 5, px(m_turn2), axisY + 5);
        Line(dc, 65, py(level), 75, py(level));
        // A second slope of 0 runs on level; any other ends in the corner that ComputeScale placed
        // on it.
        Line(dc, px(m_turn2), py(level), px(plot.largestX), py(m_slope2 != 0 ? plot.largestY : level));
    }

    // Measured from the axis, not from the page edge: the 44 and 96 below add kAxisX.
    const int turnX = ToPixel(plot.sx * m_turn);
    CentredText(dc, XLabel(m_turn), {turnX + 44, bottom - 25, turnX + 96, bottom});
    CentredText(dc, YLabel(m_level), {20, py(m_level) - 12, kAxisX, py(m_level) + 12});
    if (HasSecondTurn()) {
        const double stepX = NiceAxisStep(plot.largestX);
        const double stepY = NiceAxisStep(plot.largestY);
        // The second turn is labelled only when it is more than a third of a grid step from the
        // first, so that the texts do not run into each other. The level below is held to a fifth
        // of its step.
        if (std::abs(m_turn2 - m_turn) > stepX / 3) {
            const int turn2X = ToPixel(plot.sx * m_turn2);
            CentredText(dc, XLabel(m_turn2), {turn2X + 44, bottom - 25, turn2X + 96, bottom});
        }
        if (std::abs(level - m_level) > stepY * 0.2)
            CentredText(dc, YLabel(level), {20, py(level) - 12, kAxisX, py(level) + 12});
    }
}

void CCharacteristicDiagram::DrawGridLabels(CCanvas& dc, const Plot& plot, int bottom) const
{
    // Without a second turn this is 0, which no grid value comes near enough to match, since the
    // first lies a whole step away.
    const double secondTurn = HasSecondTurn() ? m_turn2 : 0;
    const double lastLevel = m_hasCharacteristic ? LevelAtLastTurn() : 0;
    const double stepX = NiceAxisStep(plot.largestX);
    const double stepY = NiceAxisStep(plot.largestY);
    const int axisY = plot.axisY;
    for (int k = 1; k <= kMaxGridLabels && k * stepX < plot.largestX; ++k) {
        const double v = k * stepX;
        // Leaves room for the turn's own label: with a step of 100 and a turn at 130, the grid
        // label at 100 is dropped.
        if (std::abs(v - m_turn) <= stepX / 3 || std::abs(v - secondTurn) <= stepX / 3)
            continue;
        const int x = ToPixel(kAxisX + plot.sx * v);
        CentredText(dc, XLabel(v), {x - 26, bottom - 25, x + 26, bottom});
        Line(dc, x, axisY - 5, x, axisY + 5);
    }
    for (int k = 1; k <= kMaxGridLabels && k * stepY < plot.largestY; ++k) {
        const double v = k * stepY;
        if (std::abs(v - m_level) <= stepY * 0.2 || std::abs(v - lastLevel) <= stepY * 0.2)
            continue;
        const int y = ToPixel(axisY - plot.sy * v);
        CentredText(dc, YLabel(v), {20, y - 12, kAxisX, y + 12});
        Line(dc, 65, y, 75, y);
    }
}

void CCharacteristicDiagram::DrawPoints(CCanvas& dc, const Plot& plot, int top) const
{
    std::vector<platform::Point> placed;
    CCanvasSelection selection(dc);
    for (const Point& p : m_points) {
        const platform::Point at{ToPixel(kAxisX + plot.sx * p.x), ToPixel(plot.axisY - plot.sy * p.y)};
        int shift = 0;
        // Each earlier point within a pixel both ways moves this cross one pixel right and down,
        // so three equal points are drawn at shifts 0, 1 and 2 and all stay visible.
        for (const platform::Point& earlier : placed) {
            if (std::abs(earlier.x - at.x) < 2 && std::abs(earlier.y - at.y) < 2)
                ++shift;
        }
        // The unshifted position is stored, so later points are compared with true places. A point
        // skipped below as out of range still counts.
        placed.push_back(at);
        const int x = at.x + shift;
        const int y = at.y + shift;
        if (!(65 < x && x < m_width + 20 && top - 5 < y && y < plot.axisY + 5))
            continue;
        // A point above the curve is drawn with the thicker pen; one exactly on it is not, nor is
        // any point when there is no characteristic.
        const bool above = m_hasCharacteristic && p.y > LevelAt(p.x);
        selection.SelectPen(platform::Pen::Solid(above ? 4 : 2, p.colour));
        Line(dc, x - 5, y - 5, x + 5, y + 5);
        Line(dc, x - 5, y + 5, x + 5, y - 5);
    }
}
