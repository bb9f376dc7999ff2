// The P-Q diagram group: the diagram in both orientations against golden call lists, the hatch of
// a limit probed on its side of the line, whole-number values, and the parts left out when their
// items or the base value are missing.

#include "../model/GoldenCalls.h"
#include "../model/PageFixtures.h"
#include "TempFolder.h"

#include "common/Utf8.h"
#include "groups/PQDiagramGroup.h"
#include "model/GroupTypeRegistry.h"
#include "platform/Bitmap.h"
#include "platform/PainterCanvas.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using platform::CBitmap;
using platform::Colour;

// Draws a P-Q diagram group built from plain value strings and checks the result in two forms: the
// text of its canvas calls and the pixels it leaves in a bitmap. Both drawing helpers set the
// orientation through a temporary current profile that lasts for one drawing. The call texts go
// against a golden file or are searched for the call that marks a part, while the bitmap shows on
// which side of a limit the hatch falls. Number parsing, the arrow head and the complete page are
// tested without these helpers.
struct PqItem {
    const char* label;
    const char* value;
    const char* unit;
};

// Items 1 to `count` of the diagram, after an unused first item.
std::unique_ptr<CPQDiagramGroup> MakePqGroup(std::array<const char*, 9> values, int count = 9)
{
    const std::array<PqItem, 9> items{{{"Sn", values[0], "kVA"},
                                       {"P>", values[1], "kW"},
                                       {"P", values[2], "kW"},
                                       {"Q", values[3], "kvar"},
                                       {"Spare", values[4], ""},
                                       {"Q1< limit of the first stage", values[5], "%"},
                                       {"Q2<", values[6], "%"},
                                       {"B1", values[7], "%"},
                                       {"B2", values[8], "%"}}};
    auto group = std::make_unique<CPQDiagramGroup>();
    group->SetName("PqDiagram");
    group->SetDescription("P-Q diagram");
    AddRow(*group, "PqVersion", "Diagram version", "1");
    // `count` cuts the list from its end: 6 stops after "Q1<", and 4 leaves out both limits as
    // well as B1 and B2. It must not exceed the nine entries of `items`.
    for (int k = 0; k < count; ++k) {
        const PqItem& item = items[static_cast<std::size_t>(k)];
        AddRow(*group, std::string("Pq") + std::to_string(k + 1), item.label, item.value, item.unit).SetLabel(item.label);
    }
    return group;
}

constexpr std::array<const char*, 9> kValues = {"1000", "800.5", "600", "300", "0", "20", "40", "10", "30"};

// The profile value "PQDiagram" for the scope of a test.
class Orientation {
public:
    // m_folder is declared before m_profile, so it exists when the file path is built here and it
    // outlives the profile.
    explicit Orientation(int value) : m_profile(platform::CProfile::FromFile(m_folder.File("pq.ini")))
    {
        m_profile->WriteInt("Settings", "PQDiagram", value);
        // The previous profile is kept because SetCurrent replaces it. The destructor puts it back
        // before m_profile is destroyed, so no pointer to a dead profile stays current.
        m_saved = platform::CProfile::Current();
        platform::CProfile::SetCurrent(m_profile.get());
    }
    ~Orientation() { platform::CProfile::SetCurrent(m_saved); }
    Orientation(const Orientation&) = delete;
    Orientation& operator=(const Orientation&) = delete;

private:
    TempFolder m_folder;
    std::unique_ptr<platform::CProfile> m_profile;
    platform::CProfile* m_saved = nullptr;
};

std::string Diagram(CPQDiagramGroup& group, int orientation)
{
    // DrawDiagram takes no orientation argument, so this object must live until it returns.
    const Orientation scope(orientation);
    platform::CRecordingCanvas dc;
    PageViewState view;
    PageContext page{dc, view};
    group.DrawDiagram(page);
    return dc.Text();
}

CBitmap Painted(CPQDiagramGroup& group, int orientation)
{
    const Orientation scope(orientation);
    CBitmap bitmap(400, 600, platform::kWhite);
    {
        // The inner block ends the canvas before the bitmap is returned.
        platform::CPainterCanvas dc(bitmap);
        PageViewState view;
        PageContext page{dc, view};
        group.DrawDiagram(page);
    }
    return bitmap;
}

// Pixels of `colour` in the rectangle.
int Count(const CBitmap& bitmap, const platform::Rect& r, Colour colour)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x)
            n += bitmap.ColourAt(x, y) == colour ? 1 : 0;
    }
    return n;
}

} // namespace

TEST(PQDiagram, BothOrientationsAndThePurpleRegionAsRecorded)
{
    std::string recorded;
    auto group = MakePqGroup(kValues);
    // The sections are appended in the order of the golden file, so a new case needs its section
    // there at the same place.
    recorded += "# orientation 1\n" + Diagram(*group, 1);
    recorded += "# orientation 0\n" + Diagram(*group, 0);
    auto none = MakePqGroup({"1000", "800", "600", "300", "0", "20", "40", "0", "0"});
    recorded += "# V8 = V9 = 0: no region\n" + Diagram(*none, 1);
    auto one = MakePqGroup({"1000", "800", "600", "300", "0", "20", "40", "0", "30"});
    recorded += "# only V9: the region from the origin line\n" + Diagram(*one, 1);
    recorded += "# only V9, orientation 0\n" + Diagram(*one, 0);
    EXPECT_TRUE(MatchesGolden(recorded, "page-pq-diagram.txt"));
    EXPECT_EQ(Diagram(*none, 1).find("FillPath"), std::string::npos);
}

// The base value spans the circle's radius of 120 pixels, so 20 % is 24: the line lies at y 405 -
// 24 = 381 upright and at x 180 + 24 = 204 transposed. The probe corner farthest from the centre
// (180, 405) is (120, 330), 60 and 75 pixels off, about 96, so all four probes stay inside the
// circle.
TEST(PQDiagram, TheHatchOfALimitLiesBelowItsLineOrLeftOfIt)
{
    constexpr Colour kRed{255, 0, 0};
    // Items 1 to 6 only: the red limit at 20 % of the base value, 24 pixels from the origin.
    auto group = MakePqGroup(kValues, 6);
    const CBitmap upright = Painted(*group, 1);
    // Probed inside the circle, which the limit's pen draws too.
    EXPECT_GT(Count(upright, {120, 420, 170, 470}, kRed), 100) << "below the line at y 381";
    EXPECT_EQ(Count(upright, {120, 330, 170, 375}, kRed), 0) << "above it";
    const CBitmap transposed = Painted(*group, 0);
    EXPECT_GT(Count(transposed, {120, 340, 170, 400}, kRed), 100) << "left of the line at x 204";
    EXPECT_EQ(Count(transposed, {215, 375, 260, 400}, kRed), 0) << "right of it, below its text";
}

TEST(PQDiagram, ValuesAreWholeNumbers)
{
    struct Case {
        std::u16string_view text;
        int32_t value;
    };
    // The fraction is cut towards zero, not rounded, and a number too large for 32 bits is held at
    // the maximum.
    const Case cases[] = {{u"0.95", 0}, {u"-12.7", -12}, {u"42 kW", 42}, {u"abc", 0}, {u"", 0}, {u"99999999999", INT32_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(CPQDiagramGroup::WholeValue(c.text), c.value) << Utf16ToUtf8(c.text);
}

// The arrow needs a base value that is not 0 as a whole number, while the region and the limits
// are drawn even without one. With a base of 1 and P at 2000000000 the point would lie 120 *
// 2000000000 pixels out, more than 32 bits hold, so the arrow is dropped.
TEST(PQDiagram, PartsWithoutTheirValuesAreLeftOut)
{
    struct Case {
        const char* what;
        std::array<const char*, 9> values;
        int count;
        bool arrow;  // the operating point
        bool region; // the purple region
        bool limits; // the hatched limits
    };
    const Case cases[] = {
        {"a base value of 0: nothing relative to it", {"0", "800", "600", "300", "0", "20", "40", "10", "30"}, 9, false, true, true},
        {"a base value below 1 that loses its fraction", {"0.5", "800", "600", "300", "0", "20", "40", "10", "30"}, 9, false, true, true},
        {"items 1 to 4 only", kValues, 4, true, false, false},
        {"a point far off the page", {"1", "800", "2000000000", "300", "0", "20", "40", "10", "30"}, 9, false, true, true},
        {"the whole group", kValues, 9, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto group = MakePqGroup(c.values, c.count);
        const std::string calls = Diagram(*group, 1);
        // The arrow's shaft starts at the origin.
        EXPECT_EQ(calls.find("MoveTo 180 405") != std::string::npos, c.arrow) << calls;
        EXPECT_EQ(calls.find("FillPath") != std::string::npos, c.region) << calls;
        EXPECT_EQ(calls.find("FillRect") != std::string::npos, c.limits) << calls;
        // Circle and axes are always there.
        EXPECT_TRUE(HasCall(calls, "Ellipse 60 285 300 525")) << calls;
    }
}

// From the tip (300, 405) the sides run (-5, -5) and (-5, 5); their scalar product 25 - 25 is 0,
// hence the right angle. The point nearer the origin gets a smaller head, with sides of 3 by 3.
TEST(PQDiagram, TheArrowHeadIsARightAngleAtThePoint)
{
    struct Case {
        platform::Point p;
        platform::Point left;
        platform::Point right;
    };
    // k = 96 for a long arrow (m 120), 89 for a short one (m 30).
    const Case cases[] = {{{300, 405}, {295, 400}, {295, 410}}, {{180, 375}, {177, 378}, {183, 378}}};
    for (const Case& c : cases) {
        const auto [left, right] = CPQDiagramGroup::ArrowHead(c.p);
        EXPECT_EQ(left, c.left) << c.p;
        EXPECT_EQ(right, c.right) << c.p;
    }
}

TEST(PQDiagram, ThePageShowsTheRowsThenTheDiagram)
{
    RegisterPQDiagramGroup();
    EXPECT_NE(dynamic_cast<CPQDiagramGroup*>(CGroupTypeRegistry::Instance().MakeForType(10).get()), nullptr);
    auto group = MakePqGroup(kValues);
    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    EXPECT_EQ(view.pageKind, 10);
    EXPECT_GE(view.pageHeight, 600);
    // A missing label would make the left side npos, the largest value, so an absent row fails
    // here too.
    EXPECT_LT(calls.find("\"Q1< limit of the first stage\""), calls.find("Ellipse 60 285 300 525")) << calls;
}
