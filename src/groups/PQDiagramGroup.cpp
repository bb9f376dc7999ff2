/*
 * Draws a page that shows the group's items as a plain page and, over it, a diagram with a circle,
 * two axes, hatched limit areas and an arrow for the operating point. The items are found by their
 * position, and their value texts are turned into whole numbers on every drawing, so nothing is
 * cached between drawings. Items 2 to 4 are scaled by the base value in item 1, while items 6 to 9
 * are taken as percentages. A profile setting decides which way round the axes lie, and each
 * drawing step has a variant for both. The steps paint over one another, so their order decides
 * what stays visible.
 */
#include "groups/PQDiagramGroup.h"

#include "common/Utf8.h"
#include "model/PageText.h"
#include "model/Parameter.h"
#include "platform/CanvasPath.h"
#include "platform/CanvasSelection.h"
#include "platform/Profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using platform::Brush;
using platform::CCanvas;
using platform::Colour;
using platform::Pen;
using platform::Point;
using platform::Rect;

constexpr Colour kPurple{128, 0, 128};
constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kGrey{128, 128, 128};
constexpr std::size_t kCutText = 20;
// Page units per percent: a value of 100 in items 6 to 9 lies kScale from the origin, as far as an
// item 3 or 4 that equals the base value.
constexpr double kPercent = CPQDiagramGroup::kScale / 100.0;
// Coordinates beyond this lie far off any page; such a part is left out.
constexpr double kFarthest = 100000.0;

// The diagram's bounds (the circle's box and the hatched areas).
constexpr int kAreaLeft = 50;
constexpr int kAreaRight = 310;
constexpr int kAreaTop = 275;
constexpr int kAreaBottom = 535;

// The arrow head's base point at k percent of the arrow, by the arrow's longer side.
constexpr std::array<std::pair<int, int>, 6> kHeadBase{{{108, 96}, {102, 94}, {96, 93}, {90, 92}, {84, 91}, {60, 90}}};
// Used when the arrow's longer side is 60 or less.
constexpr int kShortArrowBase = 89;

// The range is tested before the cast, because converting a double that does not fit an int is
// undefined. Callers leave the part out when they get nothing. 10.9 gives 10 and -10.9 gives -10.
std::optional<int> Coordinate(double value)
{
    if (!std::isfinite(value) || std::abs(value) > kFarthest)
        return std::nullopt;
    return static_cast<int>(value); // truncated toward zero
}

// The product is formed as a double, so it cannot overflow an int. Halves go away from zero: 45 *
// 90 / 100 is 40.5 and gives 41, and -45 gives -41. The divisor must not be 0.
int MulDivRounded(int a, int b, int c)
{
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

void Line(CCanvas& dc, Point from, Point to)
{
    dc.MoveTo(from);
    dc.LineTo(to);
}

// True when item 3 runs up the page and item 4 across, which is also the choice when there is no
// profile or no setting. It is read anew on each drawing.
bool Orientation()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile == nullptr || profile->GetInt("Settings", "PQDiagram", 1) != 0;
}

// The purple region of items 8 and 9 at positions a and b: the filled path and the outline.
void DrawRegion(CCanvas& dc, bool upright, int a, int b)
{
    std::vector<Point> path;
    std::vector<Point> outline;
    if (upright) {
        // d lies a fifth of the distance from a to b beyond b, and c is d mirrored about a. With a
        // = 100 and b = 150, d is 160 and c is 40.
        const int d = b - static_cast<int>(-0.2 * (b - a));
        const int c = 2 * a - d;
        // A start left of the area moves along a 45 degree line to the left edge: c = 40 would be
        // (40, 535) and becomes (50, 525).
        const Point s = c >= kAreaLeft ? Point{c, kAreaBottom} : Point{kAreaLeft, c + 485};
        path = {s};
        outline = {s};
        if (d >= CPQDiagramGroup::kOrigin.x) {
            path.insert(path.end(), {{b, 309}, {180, kAreaTop}});
            outline.insert(outline.end(), {{180, b + 129}, {180, kAreaTop}});
        } else {
            path.push_back({d, kAreaTop});
            outline.push_back({d, kAreaTop});
        }
        // These corners close the fill on the left side of the line. The outline does not get
        // them, so the area's edges stay undrawn.
        path.insert(path.end(), {{kAreaLeft, kAreaTop}, {kAreaLeft, kAreaBottom}, s});
    } else {
        // The same construction on y positions, where larger values lie higher: a = 450 and b =
        // 400 give d = 390 and e = 510, so the line starts at (50, 510).
        const int d = b - static_cast<int>(0.2 * (a - b));
        const int e = 2 * a - d;
        const Point s = e < kAreaBottom + 1 ? Point{kAreaLeft, e} : Point{e - 485, kAreaBottom};
        path = {s};
        outline = {s};
        if (d <= CPQDiagramGroup::kOrigin.y) {
            path.insert(path.end(), {{276, b}, {kAreaRight, b}});
            outline.insert(outline.end(), {{b - 129, 405}, {kAreaRight, 405}});
        } else {
            path.push_back({kAreaRight, d});
            outline.push_back({kAreaRight, d});
        }
        // Here the fill is closed along the bottom, so it lies below the line.
        path.insert(path.end(), {{kAreaRight, kAreaBottom}, {kAreaLeft, kAreaBottom}, s});
    }
    platform::CCanvasPath filled;
    filled.MoveTo(path.front());
    for (std::size_t i = 1; i < path.size(); ++i)
        filled.LineTo(path[i]);
    filled.Close();
    platform::CCanvasSelection selection(dc);
    // No pen for the fill, or its closing edges would be drawn as well; the outline follows with
    // its own pen.
    selection.SelectPen(Pen::Null());
    selection.SelectBrush(Brush::Hatched(platform::HatchStyle::BackwardDiagonal, kPurple));
    dc.FillPath(filled);
    selection.SelectPen(Pen::Solid(2, kPurple));
    dc.MoveTo(outline.front());
    for (std::size_t i = 1; i < outline.size(); ++i)
        dc.LineTo(outline[i]);
}

} // namespace

CPQDiagramGroup::CPQDiagramGroup()
{
    SetGroupType(kGroupType);
}

// Reads the leading whole number: "12.7" gives 12, and an empty or non-numeric text gives 0. The
// clamp is needed where long is wider than 32 bits.
int32_t CPQDiagramGroup::WholeValue(std::u16string_view text)
{
    const std::string utf8 = Utf16ToUtf8(text);
    const long value = std::strtol(utf8.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// Nothing means that the item does not exist; an item whose text is no number gives 0.
std::optional<int32_t> CPQDiagramGroup::Value(int k) const
{
    const CParameter* item = GetParam(k);
    if (item == nullptr)
        return std::nullopt;
    return WholeValue(item->GetValue(0));
}

std::string CPQDiagramGroup::Label(int k) const
{
    const CParameter* item = GetParam(k);
    return item != nullptr ? item->GetLabel() : std::string();
}

// Builds "label=value unit", as in "P=80 %". The cut counts UTF-16 units, not bytes, and is made
// before the conversion so that it cannot split a UTF-8 sequence.
std::string CPQDiagramGroup::ItemText(int k, std::size_t most) const
{
    const CParameter* item = GetParam(k);
    if (item == nullptr)
        return {};
    std::u16string text = Utf8ToUtf16(item->GetLabel() + "=") + item->GetValue(0) + Utf8ToUtf16(" " + item->GetUnit());
    if (text.size() > most)
        text.resize(most);
    return Utf16ToUtf8(text);
}

// Gives the two ends of the head's strokes. For a point 100 to the right of the origin the base q
// is at 93 percent, so v is (7, 0) and the ends lie 7 above and 7 below q. A point on the origin
// gives the origin twice.
std::pair<Point, Point> CPQDiagramGroup::ArrowHead(Point p)
{
    const int dx = p.x - kOrigin.x;
    const int dy = p.y - kOrigin.y;
    const int m = std::max(std::abs(dx), std::abs(dy));
    int k = kShortArrowBase;
    // The first match wins, so the table must stay in descending order. The comparison is strict:
    // a side of exactly 108 takes 94 percent, not 96.
    for (const auto& [longer, percent] : kHeadBase) {
        if (m > longer) {
            k = percent;
            break;
        }
    }
    const Point q{kOrigin.x + MulDivRounded(dx, k, 100), kOrigin.y + MulDivRounded(dy, k, 100)};
    const int vx = p.x - q.x;
    const int vy = p.y - q.y;
    return {{q.x + vy, q.y - vx}, {q.x - vy, q.y + vx}};
}

// The plain page is drawn while the view carries the plain kind. The group's own kind is set
// afterwards, so that is the one the view is left with.
bool CPQDiagramGroup::Draw(PageContext& page)
{
    return DrawUnderPageLock([&] {
        page.view.pageKind = kGroupTypePlain;
        DrawTitle(page, {GetTitleX(), GetTitleY()});
        DrawPage(page);
        page.view.pageKind = kGroupType;
        DrawTitle(page, {GetTitleX(), GetTitleY()});
        DrawDiagram(page);
    });
}

void CPQDiagramGroup::DrawDiagram(PageContext& page)
{
    CCanvas& dc = page.dc;
    const bool upright = Orientation();
    platform::CCanvasSelection selection(dc);
    dc.SetBkMode(platform::BkMode::Transparent);
    const std::optional<int32_t> v1 = Value(1);
    // Items 2 to 4 are drawn relative to the base value: not at all without one.
    const bool scaled = v1.has_value() && *v1 != 0;
    // With a base value of 200, an item value of 100 lies half of kScale from the origin. A
    // negative base value turns the directions round.
    const double s = scaled ? static_cast<double>(kScale) / *v1 : 0.0;

    // 1. The region between items 8 and 9.
    const std::optional<int32_t> v8 = Value(8);
    const std::optional<int32_t> v9 = Value(9);
    // Both items must exist, and one value other than 0 is enough; two zeros draw no region.
    if (v8 && v9 && (*v8 != 0 || *v9 != 0)) {
        const auto position = [&](int32_t v) {
            // Page y grows downward, so in the other orientation a larger value gives a smaller
            // coordinate.
            return Coordinate((upright ? kOrigin.x : kOrigin.y) + (upright ? 1 : -1) * v * kPercent);
        };
        const std::optional<int> a = position(*v8);
        const std::optional<int> b = position(*v9);
        if (a && b)
            DrawRegion(dc, upright, *a, *b);
    }

    // 2. and 3. The limit areas and lines of items 6 (red) and 7 (blue).
    struct Limit {
        int item;
        Colour colour;
        Point text; // upright: x and the offset below the line; else the offset left and y
    };
    const std::array<Limit, 2> limits{{{6, kRed, {70, 345}}, {7, kBlue, {240, 465}}}};
    std::array<std::optional<int>, 2> at;
    for (std::size_t n = 0; n < limits.size(); ++n) {
        const std::optional<int32_t> v = Value(limits[n].item);
        if (!v)
            continue;
        at[n] = Coordinate(upright ? kOrigin.y - *v * kPercent : kOrigin.x + *v * kPercent);
        // The empty entry also keeps the second loop from drawing this limit's line and text.
        if (!at[n])
            continue;
        // The hatching runs from the limit to the bottom when upright, else from the left edge to
        // the limit.
        const Rect area = upright ? Rect{kAreaLeft, *at[n], kAreaRight, kAreaBottom} : Rect{kAreaLeft, kAreaTop, *at[n], kAreaBottom};
        dc.FillRect(area, Brush::Hatched(platform::HatchStyle::BackwardDiagonal, limits[n].colour));
    }
    // A loop of its own, so that the blue hatching of item 7 is not painted over the red line and
    // text of item 6.
    for (std::size_t n = 0; n < limits.size(); ++n) {
        if (!at[n])
            continue;
        selection.SelectPen(Pen::Solid(2, limits[n].colour));
        selection.SetTextColor(limits[n].colour);
        const int p = *at[n];
        const std::string text = ItemText(limits[n].item, kCutText);
        if (upright) {
            Line(dc, {kAreaLeft, p}, {kAreaRight, p});
            DrawUtf8Text(dc, limits[n].text.x, p + 5, text);
        } else {
            Line(dc, {p, kAreaTop}, {p, kAreaBottom});
            DrawUtf8Text(dc, p - 50, limits[n].text.y, text);
        }
        selection.SetTextColor(platform::kBlack);
    }

    // 4. The circle of the base value.
    selection.SelectBrush(Brush::Null());
    dc.Ellipse({60, 285, 300, 525});

    // 5. The axes.
    selection.SelectPen(Pen::Solid(1, kGrey));
    selection.SetTextColor(kGrey);
    Line(dc, {35, 405}, {325, 405});
    DrawArrowRight(page, 332, 405, false);
    // The labels change places with the orientation, matching the coordinates of the operating
    // point below.
    DrawUtf8Text(dc, 335, 405, Label(upright ? 4 : 3));
    Line(dc, {180, 550}, {180, 260});
    DrawArrowUp(page, 180, 260, false);
    DrawUtf8Text(dc, 190, 240, Label(upright ? 3 : 4));
    selection.SetTextColor(platform::kBlack);

    // 6. The operating point.
    const std::optional<int32_t> v3 = Value(3);
    const std::optional<int32_t> v4 = Value(4);
    selection.SelectPen(Pen::Solid(2, kBlue));
    if (scaled && v3 && v4) {
        const std::optional<int> q3 = Coordinate(*v3 * s);
        const std::optional<int> q4 = Coordinate(*v4 * s);
        if (q3 && q4) {
            // The vertical part is subtracted because page y grows downward: a positive result
            // points up.
            const Point p = upright ? Point{kOrigin.x + *q4, kOrigin.y - *q3} : Point{kOrigin.x + *q3, kOrigin.y - *q4};
            Line(dc, kOrigin, p);
            const auto [left, right] = ArrowHead(p);
            Line(dc, p, left);
            Line(dc, p, right);
        }
    }

    // 7. The limit of item 2.
    const std::optional<int32_t> v2 = Value(2);
    // The line takes the pen of step 6, which is selected before the test there, so it looks the
    // same whether or not an arrow was drawn.
    if (scaled && v2 && *v2 > 0) {
        if (const std::optional<int> l = Coordinate(*v2 * s)) {
            selection.SetTextColor(kGrey);
            if (upright) {
                Line(dc, {60, 405 - *l}, {300, 405 - *l});
                DrawUtf8Text(dc, 310, 405 - *l - 20, ItemText(2, kCutText));
            } else {
                Line(dc, {180 + *l, 285}, {180 + *l, 525});
                DrawUtf8Text(dc, 160 + *l, 310, ItemText(2, kCutText));
            }
        }
    }

    // 8. The base value.
    if (v1) {
        selection.SetTextColor(kGrey);
        DrawUtf8Text(dc, upright ? 185 : 305, upright ? 265 : 365, ItemText(1));
    }
    selection.SetTextColor(platform::kBlack);
    // Runs whatever was left out above, so the page extent does not depend on the values.
    page.view.GrowPage(0, kPageHeight);
}

// The type number given here is the one the constructor sets on a new group, so the two must stay
// the same.
void RegisterPQDiagramGroup(CGroupTypeRegistry& registry)
{
    registry.Register("CPQDiagramGroup", [] { return std::make_unique<CPQDiagramGroup>(); }, {CPQDiagramGroup::kGroupType});
}
