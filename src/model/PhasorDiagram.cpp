/*
 * Draws a phasor diagram from one delimited text: a title and two sizes, then a record for each
 * phasor. CPhasorDiagram::Draw reads the text once from front to back through a field cursor, so
 * every field must be consumed in its place, even when its value is not used. It lays down the
 * frame and the grid first, then each phasor with its caption line. An empty name field sets the
 * scale for the records after it, and "AutoMax" has PhasorAutoMax look ahead over those records
 * with a cursor of its own. DrawPhasor serves both the phasors and the spokes of the grid.
 */
#include "model/PhasorDiagram.h"

#include "common/FormatText.h"
#include "common/LanguageTable.h"
#include "common/Utf8.h"
#include "model/ChartFields.h"
#include "model/PageNumbers.h"
#include "model/PagePrimitives.h"
#include "model/PageRow.h"
#include "model/PageText.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using platform::CCanvas;
using platform::CCanvasSelection;
using platform::Point;

namespace {

constexpr double kPi = 3.14159;
// In radians, about 25 degrees to either side of the shaft.
constexpr double kHeadAngle = 0.43633;
constexpr int kHeadLength = 18;
// Twelve spokes at 30 degrees (0.523599 radians) fill the full turn; change the two together.
constexpr int kSpokes = 12;
constexpr double kSpokeAngle = 0.523599;
// Angles come in 1/32768 of a half turn.
constexpr double kAngleUnit = 32768;

// The label before a phasor's amplitude, from the view section "Diagram" of the translation table.
std::string AmplitudeLabel()
{
    const CLanguageTable* table = CLanguageTable::Current();
    if (table != nullptr) {
        int line = table->FindViewSection("Diagram");
        std::string key;
        int index = 0;
        std::vector<std::string> lines;
        while (line > 0 && table->ReadItem(line, key, index, lines, 1) > 0) {
            if (key == "Amp" && !lines.empty())
                return lines.front();
        }
    }
    // Reached without a table, without the section, or when the section has no text for the key.
    return "Ampl:";
}

// The sine is subtracted because y grows downwards on the canvas, so positive angles turn
// counterclockwise. Separate x and y lengths let the end follow an ellipse when the diagram is not
// square.
Point Along(Point from, double angle, double dx, double dy)
{
    return {ToPixel(from.x + std::cos(angle) * dx), ToPixel(from.y - std::sin(angle) * dy)};
}

// The text split as version 1 (fields between ".") or version 2 ("V2" and the separator of its
// choice as the third character).
struct PhasorText {
    int version = 1;
    std::u16string_view separator = u".";
    std::u16string_view fields;
};

// "V2;Load;" gives the separator ";" and fields starting at "Load". A separator other than "."
// lets version 2 amplitudes carry a decimal point. The results are views into the given text,
// which must outlive them.
PhasorText ReadVersion(std::u16string_view text)
{
    if (text.starts_with(u"V2") && text.size() >= 3)
        return {2, text.substr(2, 1), text.substr(3)};
    return {1, u".", text};
}

} // namespace

// The angle is in radians. Without a colour the line takes the pen already selected on the canvas,
// and penWidth has no effect.
void DrawPhasor(CCanvas& dc, Point centre, double angle, int dx, int dy, int penWidth,
                std::optional<platform::Colour> colour, bool head)
{
    CCanvasSelection selection(dc);
    if (colour)
        selection.SelectPen(platform::Pen::Solid(penWidth, *colour));
    Point end = Along(centre, angle, dx, dy);
    if (!head) {
        // An end within one pixel of the centre's column or row is moved onto it, so rounding does
        // not tilt a vertical or horizontal spoke.
        if (std::abs(end.x - centre.x) <= 1)
            end.x = centre.x;
        if (std::abs(end.y - centre.y) <= 1)
            end.y = centre.y;
    }
    dc.MoveTo(centre);
    dc.LineTo(end);
    if (!head)
        return;
    // Each barb starts at the tip and points back along the shaft, turned by the head angle to one
    // side.
    for (const double side : {kHeadAngle, -kHeadAngle}) {
        dc.MoveTo(end);
        dc.LineTo(Along(end, angle - kPi + side, kHeadLength, kHeadLength));
    }
}

// The order matters: the filled disc would cover spokes or labels drawn before it.
void DrawPhasorGrid(CCanvas& dc, Point centre, int width, int height, bool printing)
{
    const SharedPenSet& pens = SharedPens();
    CCanvasSelection selection(dc);
    if (!printing) {
        selection.SelectBrush(SharedBrushes()[17]);
        selection.SelectPen(pens.phasorDiscScreen);
    } else {
        selection.SelectPen(pens.phasorDiscPrint);
    }
    const int w = width / 2;
    const int h = height / 2;
    dc.Ellipse({centre.x - w, centre.y - h, centre.x + w, centre.y + h});
    // Must be selected before the loop, since the spokes are drawn without a colour of their own.
    selection.SelectPen(printing ? pens.phasorSpokesPrint : pens.phasorSpokesScreen);
    for (int k = 0; k < kSpokes; ++k)
        DrawPhasor(dc, centre, k * kSpokeAngle, w, h, 1, std::nullopt, false);
    selection.SetTextColor(printing ? platform::kBlack : platform::kWhite);
    dc.TextOut({centre.x + 4, centre.y - h + 4}, u"90°");
    dc.TextOut({centre.x + 4, centre.y + h - 18}, u"270°");
    dc.TextOut({centre.x - w + 4, centre.y - 14}, u"180°");
    dc.TextOut({centre.x + w - 14, centre.y - 14}, u"0°");
}

// Finds the largest amplitude up to the next empty name or the end of the text, and 0 when there
// is none above zero. The fields must be stepped through in the same order as in Draw.
double PhasorAutoMax(std::u16string_view text, int version, std::u16string_view separator)
{
    CChartFields fields(text, separator);
    double largest = 0;
    while (!fields.AtEnd()) {
        // An empty name starts a new scale, so later records do not count towards this one.
        if (fields.Next().empty())
            break;
        fields.Next(); // colour
        double amplitude = ScanDouble(fields.Next()).value_or(0);
        if (version == 2) {
            // Same rule as in Draw, so that the scale and the phasors agree: 5000 with divisor
            // 1000 counts as 5, and a divisor of 1 or less changes nothing.
            const int divisor = ScanInt(fields.Next()).value_or(0);
            if (divisor > 1)
                amplitude /= divisor;
            fields.Next(); // unit
        }
        fields.Next(); // angle
        largest = std::max(largest, amplitude);
    }
    return largest;
}

// Counts the digits directly after the first point: "12.50" gives 2, while "12" and "12." give 0.
int CountDecimals(std::u16string_view text)
{
    const std::size_t point = text.find(u'.');
    if (point == std::u16string_view::npos)
        return 0;
    int digits = 0;
    for (std::size_t i = point + 1; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        ++digits;
    return digits;
}

// Returns the page rows taken and sets the width. An empty text returns 0 and leaves the width as
// the caller had it.
int CPhasorDiagram::Draw(CCanvas& dc, int row, int& width, bool printing) const
{
    if (m_text.empty())
        return 0;
    const PhasorText text = ReadVersion(m_text);
    CChartFields fields(text.fields, text.separator);
    const std::string title = Utf16ToUtf8(fields.Next());
    fields.Next();
    const int w = fields.NextSize();
    fields.Next();
    const int h = fields.NextSize();

    const int y = PageRowTop(row);
    const Point centre{(w + 1) / 2 + 20, (h + 1) / 2 + y + 40};
    // A height of 200 gives 210 / 20 + 3 = 13 rows, the first of them the section header.
    const int rows = (h + 10) / 20 + 3;
    PagePrimitives::DrawSectionHeader(dc, row, w + 205, title, printing);
    if (!printing)
        PagePrimitives::DrawValueBoxes(dc, row + 1, rows - 1, w + 205, 20);
    DrawPhasorGrid(dc, centre, w, h, printing);

    const std::string label = AmplitudeLabel();
    CCanvasSelection selection(dc);
    // Stays 0 until a record with an empty name sets it; phasors read before that get a caption
    // but no line.
    double scale = 0;
    int lineY = y + 40;
    while (fields.HasSeparator()) {
        if (fields.Peek().empty()) {
            fields.Next();
            const std::u16string_view given = fields.Next();
            scale = given == u"AutoMax" ? PhasorAutoMax(fields.Rest(), text.version, text.separator)
                                        : ScanDouble(given).value_or(0);
        }
        const std::string name = Utf16ToUtf8(fields.Next());
        const platform::Colour colour =
            platform::Colour::FromColorRef(static_cast<uint32_t>(ScanInt(fields.Next()).value_or(0)));
        const std::u16string_view amplitudeField = fields.Next();
        double amplitude = ScanDouble(amplitudeField).value_or(0);
        std::string amplitudeText = Utf16ToUtf8(amplitudeField);
        std::string unit;
        if (text.version == 2) {
            const long divisor = ScanInt(fields.Next()).value_or(0);
            if (divisor > 1) {
                amplitude /= static_cast<double>(divisor);
                // Shows one decimal more than the field had, up to three: "1234.5" with divisor
                // 1000 becomes "1.23". Without a divisor the field's own text is shown.
                const int decimals = CountDecimals(amplitudeField);
                amplitudeText = FormatText(decimals == 0 ? "%0.1f" : decimals == 1 ? "%0.2f" : "%0.3f", amplitude);
            }
            unit = Utf16ToUtf8(fields.Next());
        }
        const int angle = ScanInt(fields.Next()).value_or(0);

        // An amplitude equal to the scale reaches 5/6 of the radius. With scale 100, an amplitude
        // of 120 just touches the rim; 130 would pass it, so it is cut to the rim and loses its
        // head to show that.
        double length = amplitude * 5 / 6;
        bool head = true;
        if (length > scale) {
            length = scale;
            head = false;
        }
        // Guards the divisions below.
        if (scale != 0) {
            const int dx = ToPixel((w / 2) * length / scale);
            const int dy = ToPixel((h / 2) * length / scale);
            DrawPhasor(dc, centre, angle * kPi / kAngleUnit, dx, dy, 2, colour, head);
        }
        selection.SetTextColor(colour);
        DrawUtf8Text(dc, w + 45, lineY, name);
        // Without a scale the share of it cannot be told.
        if (text.version == 1 && scale != 0)
            DrawUtf8Text(dc, w + 95, lineY, FormatText("%s %.2f", label.c_str(), amplitude / scale));
        else if (text.version == 2)
            DrawUtf8Text(dc, w + 95, lineY, amplitudeText + " " + unit);
        // Widened before multiplying so that a large angle does not overflow. 16384 shows as 90°,
        // and fractions are dropped, so 10000 shows as 54°.
        DrawUtf8Text(dc, w + 170, lineY, FormatText("%d°", static_cast<int>(static_cast<long long>(angle) * 180 / 32768)));
        lineY += 20;
    }
    width = w + 225;
    return rows;
}
