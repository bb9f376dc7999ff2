/*
 * Computes the lines that bound a zone's shape, each as a point and an angle in degrees, from the
 * texts of its settings. The texts are parsed first, then the crossing heights decide whether the
 * load area is cut out, and the direction selects which lines are added and in what order. Lines
 * that do not bound the shape are left out by comparing where they cross.
 */
#include "xrio/ZoneShapePoints.h"

#include "xrio/XRioConverter.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double kDeg2Rad = std::numbers::pi / 180;

class PointList {
public:
    // A line with a NaN or infinite part is dropped, and the lines after it move up one place.
    void Add(double x, double y, double angle)
    {
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(angle))
            m_points.push_back({x, y, angle});
    }
    std::vector<ZoneShapePoint> Take() { return std::move(m_points); }

private:
    std::vector<ZoneShapePoint> m_points;
};

bool SaysYes(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "yes";
}

} // namespace

std::vector<ZoneShapePoint> GetZoneShapePoints(std::string_view xText, std::string_view rText,
                                               std::string_view alphaText, std::string_view loadRText,
                                               std::string_view betaText, std::string_view dir,
                                               std::string_view showLoadBlock)
{
    const double x = CXRioConverter::ParseReal(xText);
    const double r = CXRioConverter::ParseReal(rText);
    const double alpha = CXRioConverter::ParseReal(alphaText);
    const double loadR = CXRioConverter::ParseReal(loadRText);
    const double beta = CXRioConverter::ParseReal(betaText);
    const double a = alpha * kDeg2Rad;
    const double b = beta * kDeg2Rad;
    // yUL is the height of the beta ray at loadR; yUR is the height where that ray meets the alpha
    // line through (r, 0).
    const double yUL = loadR * std::tan(b);
    const double yUR = r * std::sin(b) / std::sin((alpha - beta) * kDeg2Rad) * std::sin(a);
    const double c = r - x / std::tan(a);
    // The cut needs loadR to lie before that crossing. With r 3, alpha 60 and beta 30, yUR is 2.6:
    // loadR 2 gives yUL 1.15 and a cut, loadR 5 gives 2.89 and none.
    const bool lb = SaysYes(showLoadBlock) && yUL < yUR;
    // Only the first letter counts, in upper case; an empty or other direction gives no points.
    const char d = dir.empty() ? '\0' : dir.front();

    PointList points;
    if (d == 'U') {
        // The second pass mirrors the points through the origin and keeps the angles.
        for (const double s : {1.0, -1.0}) {
            if (!lb || x / std::tan(b) > c)
                points.Add(s * r, 0, alpha);
            if (lb) {
                if (loadR < c)
                    points.Add(0, 0, 180 - beta);
                points.Add(s * loadR, 0, 90);
                if (yUL < x)
                    points.Add(0, 0, beta);
                if (yUR < x)
                    points.Add(s * r, 0, alpha);
            }
            points.Add(0, s * x, 180);
            if (x > std::tan(a) * r)
                points.Add(0, 0, 90);
        }
    } else if (d == 'F' || d == 'R') {
        const double s = d == 'F' ? 1.0 : -1.0;
        points.Add(0, 0, -43);
        points.Add(s * r, 0, alpha);
        if (lb) {
            if (loadR < r && loadR * std::tan(b) < (r - loadR) * std::tan(a))
                points.Add(0, 0, 180 - beta);
            points.Add(s * loadR, 0, 90);
            if (loadR * std::tan(b) < x)
                points.Add(0, 0, beta);
            // The alpha line returns after the cut only if the reach lies above its crossing with
            // the beta ray.
            if (x / std::tan(b) > r + x / std::tan(a))
                points.Add(s * r, 0, alpha);
        }
        points.Add(0, s * x, 180);
        if (x > std::tan(a) * r)
            points.Add(0, 0, 90);
        if (x * std::tan(43 * kDeg2Rad) > c)
            points.Add(-s * r, 0, alpha);
        points.Add(0, 0, 133);
    }
    return points.Take();
}
