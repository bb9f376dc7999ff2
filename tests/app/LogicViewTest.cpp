// The logic page edited through the parameter view's mouse entry points, as a user clicks, with
// scripted dialogs and answers; after each sequence the items hold what the page shows.

#include "app/view/ParamViewCore.h"

#include "../groups/LogicFixture.h"
#include "../groups/LogicTestSupport.h"
#include "FakeDialogHost.h"
#include "LogicPagePointer.h"

#include "groups/LogicFunctionDlg.h"
#include "groups/LogicIoDlg.h"
#include "groups/LogicPropertiesDlg.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// One-letter names for the block start and program end words keep the program word lists in these
// tests readable.
constexpr int32_t S = kLogicBlockStart;
constexpr int32_t E = kLogicProgramEnd;

// Stands in for the parameter document. The current group is fixed at 1, and the device is held by
// reference, so it must outlive this object.
class LogicDocument : public IParamViewDocument {
public:
    explicit LogicDocument(CDevice& device) : m_device(device) {}
    CDevice* GetDevice() const override { return &m_device; }
    int GetCurrentGroupIndex() const override { return 1; }
    void SetModified() override { ++modified; }
    void TouchUserActivity() override {}
    // Counts the calls to SetModified. Tests compare it with a lower bound, because one edit may
    // report more than one change.
    int modified = 0;

private:
    CDevice& m_device;
};

// Bases are constructed before members, so LogicPagePointer receives core before core exists and
// may only keep it at that point. Being declared last, core is destroyed first, while the document
// set on it is still there.
struct LogicView : LogicFixture, LogicPagePointer {
    explicit LogicView(const std::vector<int32_t>& code) : LogicPagePointer(core)
    {
        // The output gates drive T1, T2, ... in turn.
        for (int n = 1; n <= 4; ++n)
            matrix->SetRowConnections(Row("OMC_Out" + std::to_string(n)), {&Output("T" + std::to_string(n))});
        SetProgram(code);
        logic->BuildModel();
        Settle();
        core.SetDocument(&document);
        Draw();
    }
    // The model rebuilt from the items describes what the page shows; a gate that reaches no
    // output is shown as not in use and is not stored.
    void ExpectStored()
    {
        // Text of the page as it should read back from the items: gates joined by "; ", blocks by
        // " | ". It must be complete before BuildModel replaces the gates it is taken from.
        std::string shown;
        for (int b = 0; b < logic->BlockCount(); ++b) {
            std::string block;
            int slot = 0;
            for (const auto& gate : logic->Block(b)->Gates()) {
                if (!gate->inUse)
                    continue;
                std::string text = DescribeGate(*gate);
                // Sources count among the stored gates of their block.
                for (int g = 0; g < gate->InputGroupCount(); ++g) {
                    // A source's slot on the page counts gates that are not stored, so it is
                    // replaced by its rank among the gates in use. With slot 0 unused and slot 1
                    // in use, "#1," becomes "@0,".
                    for (const CLogicGate* source : gate->Input(g).sources) {
                        int stored = 0;
                        for (const auto& other : logic->Block(b - 1)->Gates()) {
                            if (other.get() == source)
                                break;
                            stored += other->inUse ? 1 : 0;
                        }
                        // The comma belongs to the search text: without it "#1" would also match
                        // the start of "#12,".
                        const std::string from = "#" + std::to_string(source->Slot()) + ",";
                        // The "@" marks a number as already translated, so that a later source
                        // with the same number does not match it again.
                        text.replace(text.find(from), from.size(), "@" + std::to_string(stored) + ",");
                    }
                }
                block += (slot++ > 0 ? "; " : "") + text;
            }
            // A block left without a stored gate vanishes from the expected text, separator
            // included.
            if (!block.empty())
                shown += (shown.empty() ? "" : " | ") + block;
        }
        for (std::size_t at; (at = shown.find('@')) != std::string::npos;)
            shown[at] = '#';
        logic->BuildModel();
        // The masks are worked out by the store; the page's gates keep the ones they were read with.
        const auto masksOut = [](std::string text) { return std::regex_replace(text, std::regex(" m[0-9]+"), ""); };
        EXPECT_EQ(masksOut(DescribeModel(*logic)), masksOut(shown));
        Draw();
    }
    // Both indexes start at 0, so Gate(0, 1) is the second gate of the first block.
    CLogicGate& Gate(int block, int slot) { return *logic->Block(block)->Gate(slot); }

    ScopedFakeDialogHost dialogs;
    LogicDocument document{device};
    CParamViewCore core;
};

// Holds three blocks: AND and OR, then AND, then OR. The 1 among the first AND's words is its
// mask, shown as "m1"; it makes that gate the source "#0," of the second block's AND.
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
    const std::string before = "AND 0/0 m1 (); OR 0/0 m0 () -> T1 lo1 | AND 0/0 m0 (#0,) -> T2 lo2 | OR 0/0 m0 () -> T3 lo3";
    const Case cases[] = {
        {"x 199 asks nothing", {199, 400}, {}, 0, before},
        {"y 24 asks nothing", {900, 24}, {}, 0, before},
        {"No adds nothing", {1200, 60}, {kResultNo}, 1, before},
        {"right of the last block adds a block", {1900, 60}, {kResultYes}, 1, before + " | AND 0/0 m0 ()"},
    };
    for (const Case& c : cases) {
        // Each case gets its own fixture, so a block added by one case cannot move the click
        // targets of the next.
        SCOPED_TRACE(c.what);
        LogicView f(kTwoBlocks);
        for (int answer : c.answers)
            f.host.Answer({answer});
        f.Click(c.at);
        EXPECT_EQ(static_cast<int>(f.host.Questions().size()), c.questions);
        EXPECT_EQ(DescribeModel(*f.logic), c.after);
        // The added gate has no output, so the page shows a fourth block while the items still
        // describe three.
        f.ExpectStored();
    }
}

TEST(LogicView, NewBlocksStopAtEight)
{
    LogicView f({S, 0, kLogicAnd, 0, 0, 0, E});
    // Starting from one block, seven clicks reach eight; the last two must leave the count alone.
    for (int n = 0; n < 9; ++n) {
        f.host.Answer({kResultYes});
        // The target is taken from the last block each time, as every added block moves the free
        // space further right.
        f.Click({f.logic->Block(f.logic->BlockCount() - 1)->rect.right + 150, 60});
    }
    EXPECT_EQ(f.logic->BlockCount(), CLogicGroup::kMaxBlocks);
    f.ExpectStored();
}

TEST(LogicView, PressAndReleaseOnAnOutputEndOpensTheOutputSelection)
{
    LogicView f({S, 0, kLogicAnd, 0, 0, 0, E});
    // Scripted before the mouse is used, because the dialog opens during the release. A failed
    // ASSERT in here leaves only this script, not the test.
    f.dialogs.Expect<CLogicIoDlg>([](CLogicIoDlg& dialog) {
        ASSERT_TRUE(dialog.UserSelectMany(CLogicIoDlg::kIdAvailable, {0, 2}));
        ASSERT_TRUE(dialog.UserClick(CLogicIoDlg::kIdAdd));
        ASSERT_TRUE(dialog.UserClick(CLogicIoDlg::kIdOk));
    });
    const platform::Point end = f.OutputEnd(f.Gate(0, 0));
    f.Press(end);
    // The pointer leaves the output end by 30 and returns, so a press that ends where it began
    // still counts as a click on that end.
    f.Move({end.x + 30, end.y});
    f.Move(end);
    f.Release(end);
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
        // The refused drag comes first, which also shows that it leaves nothing behind to disturb
        // the accepted one.
        const platform::Point from = f.OutputEnd(f.Gate(0, 1));
        f.Press(from);
        const CLogicGate& target = f.Gate(block, 0);
        const platform::Point to{target.layout.rect.left + 5, target.layout.inputOrigin.y};
        f.Move(to);
        f.Release(to);
        EXPECT_EQ(f.Gate(block, 0).HasSource(f.Gate(0, 1)), connected);
        // Letting go away from the output end must not open the output selection.
        EXPECT_TRUE(f.dialogs.Runs().empty());
    }
    f.ExpectStored();
}

TEST(LogicView, DeletingABlocksOnlyGateRemovesTheBlock)
{
    LogicView f(kTwoBlocks);
    f.dialogs.Expect<CLogicFunctionDlg>([](CLogicFunctionDlg& menu) { ASSERT_TRUE(menu.UserClick(CLogicFunctionDlg::kIdDelete)); });
    f.Click(f.Body(f.Gate(1, 0)));
    EXPECT_EQ(DescribeModel(*f.logic), "AND 0/0 m1 (); OR 0/0 m0 () -> T1 lo1 | OR 0/0 m0 () -> T3 lo3");
    // The former third block closes the gap: it now stands 90 to the right of the first.
    EXPECT_EQ(f.logic->Block(1)->rect.left, f.logic->Block(0)->rect.right + 90);
    f.ExpectStored();
}

TEST(LogicView, ChoosingCtEnablesTheCountSetting)
{
    LogicView f({S, 0, kLogicAnd, 0, 0, 0, E});
    f.dialogs.Expect<CLogicFunctionDlg>([](CLogicFunctionDlg& menu) { ASSERT_TRUE(menu.UserClick(CLogicFunctionDlg::kIdEdit)); });
    // The scripts are used in order: the function menu's Edit opens this dialog. Type 9 is the
    // entry that yields CT, and only that choice unlocks the count.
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
    // The typed "12x" arrives as n12, the 1500 as the second number of 0/1500, and CT brings a
    // second input group.
    EXPECT_EQ(DescribeModel(*f.logic), "CT 0/1500 m0 n12 inv () () -> T1 lo1");
    f.ExpectStored();
}
