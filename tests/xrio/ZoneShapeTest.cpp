// The zone-shape point rules, run through their C++ form on worked cases, and the script text
// that carries the same rules checked for what it must define: no compiler for its language is
// at hand.

#include "xrio/ZoneShapePoints.h"
#include "xrio/ZoneShapeScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The settings stay text, as GetZoneShapePoints takes them, so that a case can pass "nan", an
// empty string or an overflowing number. The cases fill the fields by position, so the order here
// matters; the angles are in degrees.
struct Settings {
    const char* x;
    const char* r;
    const char* alpha;
    const char* loadR;
    const char* beta;
    const char* dir;
    const char* loadBlock;
};

std::vector<ZoneShapePoint> PointsOf(const Settings& s)
{
    return GetZoneShapePoints(s.x, s.r, s.alpha, s.loadR, s.beta, s.dir, s.loadBlock);
}

// Rounds to two decimals so that floating-point noise doesn't reach the comparison: 2.3249 becomes
// 2.32 and 5.001 becomes 5. A negative zero would print as "-0" and not match an expected "0".
std::string Text(const std::vector<ZoneShapePoint>& points)
{
    std::ostringstream out;
    for (const ZoneShapePoint& p : points)
        out << '(' << std::round(p.x * 100) / 100 << ' ' << std::round(p.y * 100) / 100 << ' '
            << std::round(p.angle * 100) / 100 << ')';
    return out.str();
}

// Each triple is a point and the angle of a line through it: (5 0 75) crosses the horizontal axis
// at 5 and rises at 75°, and (0 10 180) is the horizontal line at height 10.
constexpr const char* kForwardFive = "(0 0 -43)(5 0 75)(0 10 180)(-5 0 75)(0 0 133)";

} // namespace

TEST(ZoneShape, PointListsOfWorkedCases)
{
    struct Case {
        const char* what;
        Settings settings;
        const char* points;
    };
    // With loadR 2, yUL = 2 · tan 30° = 1.15 is below yUR = 3.4, so the load lines (0 0 150)(2 0
    // 90)(0 0 30) are added. In "steep reach" 30 exceeds 18.66, which adds the vertical line (0 0
    // 90). "Yes", "YES" and "yes" all switch load blocking on, but the direction must match in
    // case, and an unknown one gives no points. 1e400 overflows to infinity: its own line is
    // dropped, yet it still exceeds 18.66 and so adds the vertical line.
    const Case cases[] = {
        // 10 does not exceed tan 75° · 5 = 18.66; 10 · tan 43° = 9.33 exceeds 5 − 10 / tan 75° = 2.32.
        {"forward", {"10", "5", "75", "20", "30", "Forward", "No"}, kForwardFive},
        {"reverse", {"10", "5", "75", "20", "30", "Reverse", "No"}, "(0 0 -43)(-5 0 75)(0 -10 180)(5 0 75)(0 0 133)"},
        // yUL = 20 · tan 30° = 11.5 is not below yUR = 5 · sin 30° / sin 45° · sin 75° = 3.4.
        {"load blocking not below", {"10", "5", "75", "20", "30", "Forward", "Yes"}, kForwardFive},
        {"load blocking", {"10", "5", "75", "2", "30", "Forward", "Yes"},
         "(0 0 -43)(5 0 75)(0 0 150)(2 0 90)(0 0 30)(5 0 75)(0 10 180)(-5 0 75)(0 0 133)"},
        {"load blocking upper case", {"10", "5", "75", "2", "30", "Forward", "YES"},
         "(0 0 -43)(5 0 75)(0 0 150)(2 0 90)(0 0 30)(5 0 75)(0 10 180)(-5 0 75)(0 0 133)"},
        {"undirectional", {"10", "5", "75", "20", "30", "Undir", "No"}, "(5 0 75)(0 10 180)(-5 0 75)(0 -10 180)"},
        {"undirectional load blocking", {"10", "5", "75", "2", "30", "Undir", "yes"},
         "(5 0 75)(0 0 150)(2 0 90)(0 0 30)(5 0 75)(0 10 180)"
         "(-5 0 75)(0 0 150)(-2 0 90)(0 0 30)(-5 0 75)(0 -10 180)"},
        {"steep reach", {"30", "5", "75", "20", "30", "Forward", "No"},
         "(0 0 -43)(5 0 75)(0 30 180)(0 0 90)(-5 0 75)(0 0 133)"},
        {"unknown direction", {"10", "5", "75", "20", "30", "Non-directional", "No"}, ""},
        {"lower-case direction", {"10", "5", "75", "20", "30", "forward", "No"}, ""},
        {"no direction", {"10", "5", "75", "20", "30", "", "No"}, ""},
        // Degenerate angles: tan 0 = 0 and sin(alpha − beta) = 0 only feed the comparisons.
        {"line angle 0", {"10", "5", "0", "20", "30", "Forward", "No"},
         "(0 0 -43)(5 0 0)(0 10 180)(0 0 90)(-5 0 0)(0 0 133)"},
        {"line angle 90", {"10", "5", "90", "20", "30", "Forward", "No"},
         "(0 0 -43)(5 0 90)(0 10 180)(-5 0 90)(0 0 133)"},
        {"line angle equals load angle", {"10", "5", "30", "2", "30", "Undir", "Yes"},
         "(5 0 30)(2 0 90)(0 0 30)(0 10 180)(0 0 90)(-5 0 30)(-2 0 90)(0 0 30)(0 -10 180)(0 0 90)"},
        // A reach that is not finite would give a line at infinity: that line is left out.
        {"infinite reach", {"1e400", "5", "75", "20", "30", "Forward", "No"},
         "(0 0 -43)(5 0 75)(0 0 90)(-5 0 75)(0 0 133)"},
        {"reach not a number", {"10", "nan", "75", "20", "30", "Forward", "No"}, "(0 0 -43)(0 10 180)(0 0 133)"},
    };
    for (const Case& c : cases) {
        const std::vector<ZoneShapePoint> points = PointsOf(c.settings);
        // Compares the whole list as one text, so the order of the points counts as well as their
        // values.
        EXPECT_EQ(Text(points), c.points) << c.what;
        // Looks at the values before rounding. For an empty list this loop checks nothing, and the
        // text comparison alone decides.
        for (const ZoneShapePoint& p : points)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.angle)) << c.what;
    }
}

TEST(ZoneShapeScript, DefinesWhatTheShapeFormulasCall)
{
    const std::string script(ZoneShapeScript());
    // The version must be the very first line and end in a bare line feed; a carriage return
    // before it would fail the comparison.
    EXPECT_EQ(script.substr(0, script.find('\n')), "' Version 1.0");
    EXPECT_EQ(script.find("]]>"), std::string::npos);  // it goes into one CDATA section

    // The three public functions share this list, in the argument order of GetZoneShapePoints;
    // getPoint puts its index in front.
    const std::string arguments =
        "x As String, r As String, alpha As String, loadR As String, beta As String, dir As String, "
        "showLoadBlock As String";
    // The pieces are searched for literally, line breaks and indentation included, so reformatting
    // the script can fail this test. The plain literals are wrapped in std::string because a
    // braced list in a range-for needs elements of one type, and the concatenated ones are strings
    // already.
    for (const std::string& declaration : {
             std::string("Public Const deg2rad As Double = System.Math.PI / 180"),
             std::string("Public Class Point"),
             std::string("Public Property _X As Double"),
             std::string("Public Property _Y As Double"),
             std::string("Public Property _Angle As Double"),
             std::string("Public Sub New()\n        _X = 0\n        _Y = 0\n        _Angle = 0"),
             std::string("Public Sub New(x As Double, y As Double, angle As Double)"),
             "Public Function getPoints(" + arguments + ") As System.Collections.Generic.List(Of Point)",
             "Public Function getPointsCount(" + arguments + ") As Integer",
             "Public Function getPoint(index As Integer, " + arguments + ") As Point",
             std::string("If index < 1 OrElse index > points.Count Then Return New Point()"),
             // Points of numbers that are not finite are left out, as in GetZoneShapePoints.
             std::string("If IsFinite(x) AndAlso IsFinite(y) AndAlso IsFinite(angle) Then points.Add"),
             std::string("Double.IsNaN(value) OrElse Double.IsInfinity(value)"),
             std::string("AddPoint(points, 0, 0, -43)"),
             std::string("If vx * System.Math.Tan(43 * deg2rad) > c Then AddPoint(points, -s * vr, 0, va)"),
             std::string("AddPoint(points, 0, 0, 133)"),
         }) {
        // Does not stop at the first miss, so one run names every missing piece.
        EXPECT_NE(script.find(declaration), std::string::npos) << declaration;
    }

    // Every block the script opens it closes.
    const auto count = [&script](const char* pattern) {
        // multiline makes ^ and $ match at each line instead of only at the ends of the script.
        // The iterators refer to re and script, which both outlive the counting.
        const std::regex re(pattern, std::regex::multiline);
        return std::distance(std::sregex_iterator(script.begin(), script.end(), re), std::sregex_iterator());
    };
    // Equal counts show that openings and closings balance, not that they are nested correctly.
    EXPECT_EQ(count(R"(^\s*(Public |Private )Function )"), count(R"(^\s*End Function$)"));
    EXPECT_EQ(count(R"(^\s*(Public |Private )Sub )"), count(R"(^\s*End Sub$)"));
    EXPECT_EQ(count(R"(^\s*Public Class )"), count(R"(^\s*End Class$)"));
    // A one-line If has its statement after Then, so it doesn't end in Then and needs no End If.
    // The first pattern also counts ElseIf lines, which are subtracted: one If with two ElseIf
    // gives 3 − 2 = 1 End If.
    EXPECT_EQ(count(R"(^\s*(If|ElseIf) .* Then$)") - count(R"(^\s*ElseIf .* Then$)"), count(R"(^\s*End If$)"));
    // Only For Each loops are counted as openings, so a plain For closed by a bare Next would
    // upset the balance.
    EXPECT_EQ(count(R"(^\s*For Each )"), count(R"(^\s*Next$)"));
    // The three are getPoints, getPointsCount and getPoint; any helper function has to be declared
    // Private to keep this count.
    EXPECT_EQ(count(R"(^\s*Public Function )"), 3);
}
