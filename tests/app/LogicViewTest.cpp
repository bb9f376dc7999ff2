// The logic page edited through the parameter view's mouse entry points, as a user clicks, with
// scripted dialogs and answers; after each sequence the items hold what the page shows.

#include "app/view/ParamViewCore.h"

#include "../groups/LogicFixture.h"
#include "../groups/LogicTestSupport.h"
#include "FakeDialogHost.h"

#include "groups/LogicFunctionDlg.h"
#include "groups/LogicIoDlg.h"
#include "groups/LogicPropertiesDlg.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t S = kLogicBlockStart;
constexpr int32_t E = kLogicProgramEnd;

class LogicDocument : public IParamViewDocument {
public:
    explicit LogicDocument(CDevice& device) : m_device(device) {}
    CDevice* GetDevice() const override { return &m_device; }
    int GetCurrentGroupIndex() const override { return 1; }
    void SetModified() override { ++modified; }
    void TouchUserActivity() override {}
    int modified = 0;

private:
    CDevice& m_device;
};

struct LogicView : LogicFixture {
    explicit LogicView(const std::vector<int32_t>& code)
    {
        SetProgram(code);
        logic->BuildModel();
        Settle();
        core.SetDocument(&document);
        Draw();
    }
    void Draw()
    {
        platform::CRecordingCanvas dc;
        core.OnDraw(dc);
    }
    void Press(platform::Point p)
    {
        core.LogicButtonDown(p);
        Draw();
    }
    void Move(platform::Point p)
    {
        core.LogicMouseMove(p);
        Draw();
    }
    void Release(platform::Point p)
    {
        core.LogicButtonUp(p);
        Draw();
    }
    void Click(platform::Point p)
    {
        Press(p);
        Release(p);
    }
    // The model rebuilt from the items describes what the page shows.
    void ExpectStored()
    {
        const std::string shown = DescribeModel(*logic);
        logic->BuildModel();
        EXPECT_EQ(DescribeModel(*logic), shown);
        Draw();
    }
    platform::Point Body(const CLogicGate& gate) const
    {
        return {(gate.layout.rect.left + gate.layout.outputPoint.x) / 2, gate.layout.inputOrigin.y};
    }
    platform::Point OutputEnd(const CLogicGate& gate) const
    {
        return {gate.layout.outputPoint.x - 5, gate.layout.inputOrigin.y};
    }
    CLogicGate& Gate(int block, int slot) { return *logic->Block(block)->Gate(slot); }

    ScopedFakeDialogHost dialogs;
    LogicDocument document{device};
    CParamViewCore core;
};

const std::vector<int32_t> kTwoBlocks{S, 0, kLogicAnd, 0, 0, 1, kLogicOr, 0, 0, 0, S, 0, kLogicAnd, 0, 0, 0,
                                      S, 0, kLogicOr, 0, 0, 0, E};

} // namespace

TEST(LogicView, AddingOnEmptySpace)
{
    struct Case {
        const char* what;
        platform::Point at;
        std::vector<int> answers;
        int questions;
        std::string after;
    };
    const std::string before = "AND 0/0 m1 (); OR 0/0 m0 () | AND 0/0 m1 (#0,) | OR 0/0 m0 (#0,)";
    const Case cases[] = {
        {"x 199 asks nothing", {199, 400}, {}, 0, before},
        {"y 24 asks nothing", {900, 24}, {}, 0, before},
        {"No adds nothing", {1200, 60}, {kResultNo}, 1, before},
        {"right of the last block adds a block", {1200, 60}, {kResultYes}, 1, before + " | AND 0/0 m0 ()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogicView f(kTwoBlocks);
        f.host.Answer(std::initializer_list<int>(c.answers.data(), c.answers.data() + c.answers.size()));
        f.Click(c.at);
        EXPECT_EQ(static_cast<int>(f.host.Questions().size()), c.questions);
        EXPECT_EQ(DescribeModel(*f.logic), c.after);
        f.ExpectStored();
    }
}

TEST(LogicView, NewBlocksStopAtEight)
{
    LogicView f({S, 0, kLogicAnd, 0, 0, 0, E});
    for (int n = 0; n < 9; ++n) {
        f.host.Answer({kResultYes});
        f.Click({f.logic->Block(f.logic->BlockCount() - 1)->rect.right + 150, 60});
    }
    EXPECT_EQ(f.logic->BlockCount(), CLogicGroup::kMaxBlocks);
    f.ExpectStored();
}

TEST(LogicView, PressAndReleaseOnAnOutputEndOpensTheOutputSelection)
{
    LogicView f({S, 0, kLogicAnd, 0, 0, 0, E});
    f.dialogs.Expect<CLogicIoDlg>([](CLogicIoDlg& dialog) {
        ASSERT_TRUE(dialog.UserSelectMany(CLogicIoDlg::kIdAvailable, {0, 2}));
        ASSERT_TRUE(dialog.UserClick(CLogicIoDlg::kIdAdd));
        ASSERT_TRUE(dialog.UserClick(CLogicIoDlg::kIdOk));
    });
    const platform::Point end = f.OutputEnd(f.Gate(0, 0));
    f.Press(end);
    f.Move({end.x + 30, end.y});
    f.Release({end.x + 30, end.y});
    EXPECT_EQ(f.dialogs.PendingScripts(), 0u);
    EXPECT_EQ(DescribeModel(*f.logic), "AND 0/0 m0 () -> T1 T3 lo1");
    EXPECT_GE(f.document.modified, 1);
    f.ExpectStored();
}

TEST(LogicView, ADragConnectsOnlyToTheNextBlock)
{
    LogicView f(kTwoBlocks);
    // Block 1's OR to block 3's OR: nothing; to block 2's AND: connected.
    for (const auto& [block, connected] : {std::pair{2, false}, std::pair{1, true}}) {
        SCOPED_TRACE(block);
        const platform::Point from = f.OutputEnd(f.Gate(0, 1));
        f.Press(from);
        const CLogicGate& target = f.Gate(block, 0);
        const platform::Point to{target.layout.rect.left + 5, target.layout.inputOrigin.y};
        f.Move(to);
        f.Release(to);
        EXPECT_EQ(f.Gate(block, 0).HasSource(f.Gate(0, 1)), connected);
        EXPECT_TRUE(f.dialogs.Runs().empty());
    }
    f.ExpectStored();
}

TEST(LogicView, DeletingABlocksOnlyGateRemovesTheBlock)
{
    LogicView f(kTwoBlocks);
    f.dialogs.Expect<CLogicFunctionDlg>([](CLogicFunctionDlg& menu) { ASSERT_TRUE(menu.UserClick(CLogicFunctionDlg::kIdDelete)); });
    f.Click(f.Body(f.Gate(1, 0)));
    EXPECT_EQ(DescribeModel(*f.logic), "AND 0/0 m0 (); OR 0/0 m0 () | OR 0/0 m0 ()");
    EXPECT_EQ(f.logic->Block(1)->rect.left, f.logic->Block(0)->rect.right + 90);
    f.ExpectStored();
}

TEST(LogicView, ChoosingCtEnablesTheCountSetting)
{
    LogicView f({S, 0, kLogicAnd, 0, 0, 0, E});
    f.dialogs.Expect<CLogicFunctionDlg>([](CLogicFunctionDlg& menu) { ASSERT_TRUE(menu.UserClick(CLogicFunctionDlg::kIdEdit)); });
    f.dialogs.Expect<CLogicPropertiesDlg>([](CLogicPropertiesDlg& dialog) {
        using D = CLogicPropertiesDlg;
        EXPECT_FALSE(dialog.ControlState(D::kIdCount)->enabled);
        ASSERT_TRUE(dialog.UserSelect(D::kIdType, 9));
        EXPECT_TRUE(dialog.ControlState(D::kIdCount)->enabled);
        ASSERT_TRUE(dialog.UserSelect(D::kIdType, 0));
        EXPECT_FALSE(dialog.ControlState(D::kIdCount)->enabled);
        ASSERT_TRUE(dialog.UserSelect(D::kIdType, 9));
        ASSERT_TRUE(dialog.UserType(D::kIdCount, u"12x"));
        ASSERT_TRUE(dialog.UserType(D::kIdTon, u"1500"));
        ASSERT_TRUE(dialog.UserClick(D::kIdInverted));
        ASSERT_TRUE(dialog.UserClick(D::kIdOk));
    });
    f.Click(f.Body(f.Gate(0, 0)));
    EXPECT_EQ(DescribeModel(*f.logic), "CT 0/1500 m0 n12 inv ()");
    f.ExpectStored();
}
