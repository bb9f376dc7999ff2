// The panel stack over records written as small COMTRADE pairs: the default layout (one panel per
// channel with data, the per-phase panels of a merged record), suffix matching, the 40 slots kept
// compact, the visible count and panel height, drawing only what fits, pages, and a window
// squeezed below its margins.

#include "records/GraphStack.h"
#include "records/RecorderOptions.h"
#include "records/TimeAxis.h"

#include "FakeHost.h"
#include "RecordViewFixtures.h"

#include "platform/PainterCanvas.h"

namespace {

const std::vector<ChannelSpec> kStation = {
    {"IL1"}, {"IL2"}, {"UL1"}, {"U0", true, 0}, {"il1"}, {"Trip", false, 1}, {"Idle", false, 0},
};

struct StackFixture {
    ScopedFakeHost host;
    TempFolder folder;
    CRecorder recorder;
    CRecorderOptions options;
    CTimeAxis axis;
    RecordCursorSlots cursors;
    platform::CBitmap bitmap{420, 420};
    platform::CPainterCanvas canvas{bitmap};
    FakeScrollBar panelBar;
    FakeScrollBar countBar;
    CGraphStack stack;

    explicit StackFixture(const std::vector<ChannelSpec>& channels = kStation, bool merged = false)
    {
        EXPECT_TRUE(LoadChannels(recorder, folder.Path(), "a", "A", channels));
        if (merged) {
            CRecorder other;
            EXPECT_TRUE(LoadChannels(other, folder.Path(), "b", "B", channels));
            EXPECT_TRUE(recorder.Merge(other));
        }
        axis.SetGeometry(200, 50, 200, 380);
        stack.Attach({&canvas, &bitmap, &options, &recorder, &axis, &panelBar, &countBar, &cursors});
        stack.SetRect({0, 0, 400, 300});
    }

    CRecordChannel& Channel(const std::string& name)
    {
        const CChannelTable& table = recorder.Record()->config.channels;
        for (int i = 0; i < table.Total(); ++i)
            if (table.Channel(i)->name == name)
                return *table.Channel(i);
        ADD_FAILURE() << name;
        return *table.Channel(0);
    }

    // `n` panels showing the channel alone.
    void AddPanels(int n, const std::string& name)
    {
        recorder.Record()->config.channels.ClearShownFlags();
        Channel(name).shown = true;
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(stack.AddPanel());
    }

    std::vector<std::vector<std::string>> Panels() const
    {
        std::vector<std::vector<std::string>> panels;
        for (int i = 0; i < CGraphStack::kMaxPanels; ++i)
            if (stack.Panel(i))
                panels.push_back(TraceNames(*stack.Panel(i)));
        return panels;
    }
};

using Layout = std::vector<std::vector<std::string>>;

struct DefaultLayoutCase {
    const char* name;
    bool merged;
    Layout upper;
    Layout lower;
};

class DefaultLayoutTest : public ::testing::TestWithParam<DefaultLayoutCase> {};

TEST_P(DefaultLayoutTest, OnePanelPerChannelWithDataAndOnePerPhaseOfBothStations)
{
    const DefaultLayoutCase& c = GetParam();
    StackFixture upper(kStation, c.merged);
    upper.stack.BuildDefaultLayout(true);
    EXPECT_EQ(upper.Panels(), c.upper);
    // The visible-count bar offers every panel that fits and stands at the most.
    EXPECT_EQ(upper.countBar.Position(), upper.stack.GetVisibleCount());

    StackFixture lower(kStation, c.merged);
    lower.stack.BuildDefaultLayout(false);
    EXPECT_EQ(lower.Panels(), c.lower);
}

INSTANTIATE_TEST_SUITE_P(
    Records, DefaultLayoutTest,
    ::testing::Values(
        // One station: each suffix ends one name only, so no per-phase panel; U0 and Idle are all 0.
        DefaultLayoutCase{"Single", false, {{"IL1"}, {"IL2"}, {"UL1"}, {"il1"}}, {{"Trip"}}},
        // Two stations: the phase currents and voltage of both share a panel; il1 is not IL1.
        DefaultLayoutCase{"Merged",
                          true,
                          {{"IL1"},
                           {"IL2"},
                           {"UL1"},
                           {"il1"},
                           {"B : IL1"},
                           {"B : IL2"},
                           {"B : UL1"},
                           {"B : il1"},
                           {"IL1", "B : IL1"},
                           {"IL2", "B : IL2"},
                           {"UL1", "B : UL1"}},
                          {{"Trip"}, {"B : Trip"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphStack, AnalogOnlyRecordLeavesTheLowerWindowEmpty)
{
    StackFixture f(std::vector<ChannelSpec>{{"IL1"}, {"IL2"}});
    f.stack.BuildDefaultLayout(false);
    EXPECT_EQ(f.stack.GetPanelCount(), 0);
    EXPECT_EQ(f.stack.GetHeight(), 0);
}

TEST(GraphStack, SuffixMatchingIsExactCaseSensitiveAndNeedsData)
{
    std::vector<ChannelSpec> channels = kStation;
    channels.push_back({"Z IL1", true, 0});
    StackFixture f(channels, true);
    const struct {
        const char* suffix;
        int marked;
    } cases[] = {
        {"IL1", 2},     // IL1 and B : IL1; not il1, not the all-zero Z IL1
        {"il1", 2},     // il1 and B : il1
        {"L1", 4},      // IL1, UL1 of both stations
        {"B : IL1", 1}, //
        {"XIL1", 0},    // longer than the match
        {"Trip", 0},    // digital channels never match
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.stack.SelectChannelsBySuffix(c.suffix), c.marked) << c.suffix;
        int shown = 0;
        for (int i = 0; i < f.recorder.Record()->config.channels.Total(); ++i)
            shown += f.recorder.Record()->config.channels.Channel(i)->shown ? 1 : 0;
        EXPECT_EQ(shown, c.marked) << c.suffix << ": the marks are the matches only";
    }
}

TEST(GraphStack, FortyPanelsAtMostAndDeletingCompactsTheSlots)
{
    StackFixture f;
    for (int i = 0; i < CGraphStack::kMaxPanels; ++i)
        ASSERT_TRUE(f.stack.AddPanel()) << i;
    EXPECT_FALSE(f.stack.AddPanel());
    EXPECT_EQ(f.stack.GetPanelCount(), 40);
    // Nothing marked in the channel list: every panel is empty.
    EXPECT_EQ(f.Panels()[0], std::vector<std::string>{});

    for (int slot : {0, 5, 39})
        f.stack.Panel(slot)->SetPanelSelected(true);
    ASSERT_TRUE(f.stack.DeleteSelected());
    EXPECT_EQ(f.stack.GetPanelCount(), 37);
    const int h = f.stack.GetPanelHeight();
    for (int slot = 0; slot < CGraphStack::kMaxPanels; ++slot) {
        CRecordGraph* panel = f.stack.Panel(slot);
        ASSERT_EQ(panel != nullptr, slot < 37) << slot;
        if (panel) {
            EXPECT_EQ(panel->GetRect().top, 4 + slot * (h + 4)) << slot;
        }
    }
    EXPECT_EQ(f.panelBar.Maximum(), 37 - f.stack.GetVisibleCount());
    EXPECT_FALSE(f.stack.DeleteSelected());
    f.stack.ClearAll();
    EXPECT_EQ(f.stack.GetPanelCount(), 0);
    EXPECT_EQ(f.panelBar.Maximum(), 0);
}

TEST(GraphStack, VisibleCountFollowsTheTallestPanelAndTheUsersChoice)
{
    StackFixture f;
    f.AddPanels(4, "IL1");
    EXPECT_EQ(f.countBar.Maximum(), 4);
    EXPECT_EQ(f.countBar.Position(), 4);
    // At the most, the bar follows a new panel; below it, the user's choice stays.
    f.AddPanels(1, "IL1");
    EXPECT_EQ(f.countBar.Position(), 5);
    f.countBar.SetPosition(3);
    f.AddPanels(5, "IL1");
    EXPECT_EQ(f.countBar.Position(), 3);

    // 10 panels of preferred height 48 in 300 pixels: (300 - 8) / 48 = 6 fit.
    f.countBar.SetPosition(6);
    f.stack.RefreshLayout();
    EXPECT_EQ(f.countBar.Minimum(), 1);
    EXPECT_EQ(f.countBar.Maximum(), 6);
    EXPECT_EQ(f.stack.GetVisibleCount(), 6);
    f.countBar.SetPosition(2);
    f.stack.RefreshLayout();
    EXPECT_EQ(f.stack.GetVisibleCount(), 2);
    EXPECT_EQ(f.stack.Panel(0)->GetRect(), (platform::Rect{4, 4, 396, 148}));
    EXPECT_EQ(f.stack.Panel(1)->GetRect(), (platform::Rect{4, 152, 396, 296}));
    EXPECT_EQ(f.panelBar.Minimum(), 0);
    EXPECT_EQ(f.panelBar.Maximum(), 8);
    // The bars stand in the stack's margins.
    EXPECT_EQ(f.panelBar.placed, (platform::Rect{401, 0, 413, 300}));
    EXPECT_EQ(f.countBar.placed, (platform::Rect{-13, 0, -1, 300}));
}

TEST(GraphStack, APanelReachingBelowTheWindowIsDrawnOnlyOnceScrolledIn)
{
    // One panel filling the 300-pixel window (4 to 296), moved down; its digital row at the
    // bottom of the panel does not count.
    const struct {
        const char* name;
        std::vector<const char*> channels;
        int top;
        bool drawn;
    } cases[] = {
        {"analog area below the window", {"IL1"}, 100, false},
        {"only the digital row below", {"IL1", "Trip"}, 20, true},
        {"analog area below as well", {"IL1", "Trip"}, 40, false},
    };
    const platform::Point probe{200, 200};
    for (const auto& c : cases) {
        StackFixture f;
        f.recorder.Record()->config.channels.ClearShownFlags();
        for (const char* name : c.channels)
            f.Channel(name).shown = true;
        ASSERT_TRUE(f.stack.AddPanel());
        f.stack.Panel(0)->MoveTo(c.top);
        f.stack.Paint();
        EXPECT_EQ(f.bitmap.ColourAt(probe.x, probe.y) != CGraphStack::kBackground, c.drawn) << c.name;
    }

    // Scrolled in: the panel's top is 4 pixels below the window's again.
    StackFixture f;
    f.AddPanels(1, "IL1");
    f.stack.Panel(0)->MoveTo(100);
    f.stack.ApplyScrollPos();
    EXPECT_EQ(f.stack.GetScrollOffset(), 96);
    EXPECT_TRUE(f.stack.NeedsRepaint());
    platform::CBitmap screen(420, 420);
    platform::CPainterCanvas target(screen);
    f.stack.Blit(target, {0, 0, 0, 0}, false);
    EXPECT_FALSE(f.stack.NeedsRepaint());
    EXPECT_NE(screen.ColourAt(probe.x, probe.y), CGraphStack::kBackground);
    EXPECT_EQ(screen.ColourAt(probe.x, probe.y), f.bitmap.ColourAt(probe.x, probe.y));
    // Without a repaint only the update rectangle is copied.
    platform::CBitmap second(420, 420);
    platform::CPainterCanvas other(second);
    f.stack.Blit(other, {0, 0, 100, 100}, false);
    EXPECT_EQ(second.ColourAt(probe.x, probe.y), platform::kWhite);
    EXPECT_EQ(second.ColourAt(50, 50), f.bitmap.ColourAt(50, 50));
}

TEST(GraphStack, PagesHoldTheVisibleCount)
{
    StackFixture f;
    f.AddPanels(9, "IL1");
    f.countBar.SetPosition(4);
    f.stack.RefreshLayout();
    ASSERT_EQ(f.stack.GetVisibleCount(), 4);
    EXPECT_EQ(f.stack.GetPageCount(), 3);
    f.stack.ScrollToPage(3);
    EXPECT_EQ(f.stack.GetScrollOffset(), f.stack.Panel(8)->GetRect().top - 4);
    f.stack.ScrollToPage(4);
    EXPECT_EQ(f.stack.GetScrollOffset(), f.stack.Panel(8)->GetRect().top - 4);
    f.stack.ScrollToPage(1);
    EXPECT_EQ(f.stack.GetScrollOffset(), 0);
}

TEST(GraphStack, AWindowSmallerThanItsMarginsHoldsNoPanel)
{
    StackFixture f;
    f.AddPanels(3, "IL1");
    for (int height : {8, 6, 0, -5}) {
        f.stack.SetRect({0, 0, 400, height});
        EXPECT_EQ(f.stack.GetVisibleCount(), 0) << height;
        EXPECT_GE(f.stack.GetPanelHeight(), 0) << height;
        for (int i = 0; i < 3; ++i)
            EXPECT_GE(f.stack.Panel(i)->GetRect().Height(), 0) << height;
        f.stack.Paint();
    }
    f.countBar.SetPosition(3);
    f.stack.SetRect({0, 0, 400, 300});
    EXPECT_EQ(f.stack.GetVisibleCount(), 3);
    EXPECT_GT(f.stack.GetPanelHeight(), 48);
}

} // namespace
