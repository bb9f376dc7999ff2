// The block and gate operations the logic editor calls: inserting at a height, the logic-input
// limit of the first block, connecting under a point, removing connections, deleting gates with
// everything that refers to them, and the relayout of a gate's lines.

#include "LogicFixture.h"
#include "LogicTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Appends a gate and sets by hand the output height InsertGate compares with, as nothing is drawn
// here. The block must have a free slot, since the result of NewGate is used unchecked.
CLogicGate& GateAt(CLogicBlock& block, int outputY)
{
    CLogicGate& gate = *block.NewGate();
    gate.layout.outputPoint.y = outputY;
    return gate;
}

} // namespace

// A new gate goes before the first one whose output lies lower: height 150 falls between 100 and
// 200 and gives slot 1. The gates behind it move up one slot, so that slot and index stay equal.
TEST(LogicBlockOps, InsertingAtAHeight)
{
    const struct {
        int y;
        int slot;
    } cases[] = {{50, 0}, {150, 1}, {250, 2}, {350, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        CLogicBlock block;
        for (const int y : {100, 200, 300})
            GateAt(block, y);
        const CLogicGate* inserted = block.InsertGate(c.y);
        ASSERT_NE(inserted, nullptr);
        EXPECT_EQ(inserted->Slot(), c.slot);
        EXPECT_EQ(block.IndexOf(inserted), c.slot);
        for (int i = 0; i < block.GateCount(); ++i)
            EXPECT_EQ(block.Gate(i)->Slot(), i);
    }
    // Insertion stops once the 30th slot is used; a new gate still takes the 31st.
    CLogicBlock block;
    for (int n = 0; n < 30; ++n)
        ASSERT_NE(block.InsertGate(0), nullptr);
    // The two limits differ by one: InsertGate refuses with 30 gates in place, NewGate with 31.
    // The slots run from 0 to 30, so a holder for slot 31 is refused as well.
    EXPECT_EQ(block.InsertGate(0), nullptr);
    EXPECT_NE(block.NewGate(), nullptr);
    EXPECT_EQ(block.NewGate(), nullptr);
    EXPECT_EQ(block.NewInfoHolder(31), nullptr);
}

TEST(LogicBlockOps, TheFirstBlockTakesNoMoreGroupsThanLogicInputs)
{
    for (const int elements : {10, 12}) {
        SCOPED_TRACE(elements);
        LogicFixture f({.elements = elements});
        // Declared after the fixture, the lock is given up before the group it belongs to is
        // destroyed.
        const auto lock = f.logic->LockModel();
        for (int n = 0; n < 16; ++n)
            ASSERT_NE(f.logic->InsertGate(0, 1000), nullptr) << n;
        EXPECT_EQ(f.logic->Block(0)->SumInputGroups(), 16);
        // Each new gate brings one input group. Matrix rows of 10 elements carry 16 groups, so the
        // 17th gate fails, while rows of 12 have room for it.
        EXPECT_EQ(f.logic->InsertGate(0, 1000) != nullptr, elements == 12);
        // Later blocks are fed by gates, not by logic inputs.
        EXPECT_NE(f.logic->InsertGate(1, 0), nullptr);
        // Blocks 0 and 1 are in use, so block 3 would leave a gap.
        EXPECT_EQ(f.logic->InsertGate(3, 0), nullptr);
    }
}

// Each line takes 20, a group without lines counts as one, and 20 more lie between two groups. RS
// with 2 and 0 signals gives 40 + 20 + 20 = 80. Outputs take 20 for each one after the first, so
// three give 40 and one gives 0.
TEST(LogicGateOps, RelayoutCountsLinesLabelsAndHeights)
{
    const struct {
        int32_t kind;
        std::vector<int> signals;  // per group
        int outputs;
        int inputsHeight;
        int outputsHeight;
        std::vector<std::string> labels;
        std::vector<bool> inverted;
    } cases[] = {
        {kLogicAnd, {3}, 0, 60, 0, {""}, {false}},
        {kLogicRs, {2, 0}, 3, 80, 40, {"SET", "RESET"}, {false, false}},
        {kLogicRsD, {0, 0, 0, 1}, 1, 140, 0, {"SET", "D", "LOAD", "RESET"}, {false, false, false, false}},
        {kLogicCt, {1, 1}, 2, 60, 20, {"COUNT", "RESET"}, {false, false}},
        {kLogicInvAnd, {1, 2}, 0, 80, 0, {"", ""}, {false, true}},
        {kLogicInvOr, {0, 0}, 0, 60, 0, {"", ""}, {false, true}},
    };
    LogicFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(FindLogicKind(c.kind)->name);
        CLogicGate gate(0);
        // Lines of a kind with more groups stay only within the groups of the new kind.
        gate.SetSignals(5, {&f.Row("OMC_Sig1")});
        gate.SetKind(c.kind);
        // The same row is repeated because just the number of lines matters here; repeated signals
        // are not merged.
        for (std::size_t g = 0; g < c.signals.size(); ++g)
            gate.SetSignals(static_cast<int>(g), std::vector<CParameter*>(c.signals[g], &f.Row("OMC_Sig1")));
        gate.SetOutputs(std::vector<CParameter*>(c.outputs, &f.Output("T1")));
        gate.Relayout();
        EXPECT_EQ(gate.layout.inputsHeight, c.inputsHeight);
        EXPECT_EQ(gate.layout.outputsHeight, c.outputsHeight);
        EXPECT_EQ(gate.Input(5).lineCount, 0);
        EXPECT_TRUE(gate.Input(5).signals.empty());
        for (std::size_t g = 0; g < c.labels.size(); ++g) {
            EXPECT_EQ(gate.Input(static_cast<int>(g)).label, c.labels[g]);
            EXPECT_EQ(gate.Input(static_cast<int>(g)).inverted, c.inverted[g]);
        }
    }
    // Selections longer than the fixed arrays are cut.
    CLogicGate gate(0);
    // The setters cut at once, without a Relayout: 20 signals become 16 and 50 outputs become 47.
    gate.SetSignals(0, std::vector<CParameter*>(20, &f.Row("OMC_Sig1")));
    gate.SetOutputs(std::vector<CParameter*>(50, &f.Output("T1")));
    EXPECT_EQ(gate.Input(0).signals.size(), 16u);
    EXPECT_EQ(gate.Outputs().size(), 47u);
}

TEST(LogicGateOps, ConnectingUnderAPoint)
{
    LogicFixture f;
    CLogicGate target(0);
    target.SetKind(kLogicRs);
    target.layout.rect = {300, 100, 360, 220};
    target.Relayout();
    // Groups of one line: the first down to y 168 (100 + 28 + 20 + 20), the second to 208.
    const struct {
        // A point counts from 20 left of the rectangle, x 280, to its middle, x 330. A group's
        // lower edge belongs to the next one, so y 167 is group 0 and y 168 is group 1.
        int x, y, group;
    } points[] = {{290, 120, 0}, {280, 167, 0}, {330, 168, 1}, {290, 207, 1}, {290, 210, -1},
                  {279, 120, -1}, {331, 120, -1}, {290, 99, -1}, {290, 220, -1}};
    for (const auto& p : points)
        EXPECT_EQ(target.InputGroupAt(p.x, p.y), p.group) << p.x << "," << p.y;

    CLogicGate source(0);
    source.SetOutputs({&f.Output("T1")});
    // Height 180 lies between 168 and 208, so the source joins the second group. It then feeds a
    // gate and gives up its own output T1.
    ASSERT_TRUE(target.Connect(source, 290, 180));
    EXPECT_TRUE(source.Outputs().empty());
    EXPECT_EQ(target.Input(1).sources, (std::vector<CLogicGate*>{&source}));
    EXPECT_EQ(target.Input(1).lineCount, 1);
    // The source is already in that group, so a second connection is refused.
    EXPECT_FALSE(target.Connect(source, 290, 180));
    EXPECT_FALSE(target.Connect(source, 100, 100));

    // Sixteen sources fill a group.
    std::vector<std::unique_ptr<CLogicGate>> more;
    for (int n = 0; n < 16; ++n) {
        more.push_back(std::make_unique<CLogicGate>(n + 1));
        EXPECT_EQ(target.AddSource(0, *more.back()), n < 16) << n;
    }
    CLogicGate seventeenth(20);
    EXPECT_FALSE(target.AddSource(0, seventeenth));
    // AddSource fills the list of sources, and Relayout then brings the line count to 16.
    // RemoveConnection below updates the count itself.
    target.Relayout();
    EXPECT_EQ(target.Input(0).lineCount, 16);
    target.RemoveConnection(0, *more[3]);
    EXPECT_EQ(target.Input(0).sources.size(), 15u);
    // The later sources close the gap in their old order.
    EXPECT_EQ(target.Input(0).sources[3], more[4].get());
    EXPECT_EQ(target.Input(0).lineCount, 15);
}

// Until the target is marked as drawn its sources stay in the order they were added. Afterwards
// Relayout puts the higher output first, here y 100 before y 300, although it was added second.
TEST(LogicGateOps, SourcesSortedByTheirOutputPointsOnceDrawn)
{
    CLogicGate low(0);
    CLogicGate high(1);
    low.layout.outputPoint.y = 300;
    high.layout.outputPoint.y = 100;
    CLogicGate target(0);
    target.AddSource(0, low);
    target.AddSource(0, high);
    target.Relayout();
    EXPECT_EQ(target.Input(0).sources, (std::vector<CLogicGate*>{&low, &high}));
    target.layout.drawn = true;
    target.Relayout();
    EXPECT_EQ(target.Input(0).sources, (std::vector<CLogicGate*>{&high, &low}));
}

TEST(LogicGroupOps, DeletingAGateDropsEverythingThatReferredToIt)
{
    LogicFixture f;
    // Element 7 of a signal row holds one bit for each logic input: bit 0 feeds the first AND and
    // bit 1 the second.
    f.Row("OMC_Sig1").SetValueInt(7, 0x1);
    f.Row("OMC_Sig2").SetValueInt(7, 0x2);
    f.Row("OMC_Out1").SetValueInt(1, 0x1);
    // Block 0: two ANDs feeding the OR of block 1, which drives T1; block 2 is a lone XOR.
    f.SetProgram({kLogicBlockStart, 0, kLogicAnd, 0, 0, 1, kLogicAnd, 0, 0, 1, kLogicBlockStart, 0, kLogicOr, 0, 0,
                  0, kLogicProgramEnd});
    f.logic->GetParam(CLogicGroup::kFirstInfoItem + 1)->SetValueUtf8(0, "Second");
    // The model is built from the items, so the program, the matrix rows and the info text have to
    // be set before this call.
    f.logic->BuildModel();
    ASSERT_EQ(DescribeModel(*f.logic), "AND 0/0 m1 (OMC_Sig1,); AND 0/0 m1 (OMC_Sig2,) | OR 0/0 m0 (#0,#1,) -> T1 lo1");
    CLogicGate* first = f.logic->Block(0)->Gate(0);
    CLogicGate* second = f.logic->Block(0)->Gate(1);
    f.logic->pickedGate = first;
    f.logic->pickedInfo = first->info;
    // Edit stores the changed model back into the items, which is why the program and the matrix
    // rows can be checked below.
    ASSERT_EQ(f.logic->Edit([&](CLogicGroup::Model&) { f.logic->DeleteGate(first); }),
              CLogicGroup::StoreResult::Stored);
    EXPECT_EQ(f.logic->pickedGate, nullptr);
    EXPECT_EQ(f.logic->pickedInfo, nullptr);
    // The OR named its sources #0 and #1. The gate that is left has moved to slot 0, so the
    // reference to it is now #0.
    EXPECT_EQ(DescribeModel(*f.logic), "AND 0/0 m1 (OMC_Sig2,) | OR 0/0 m0 (#0,) -> T1 lo1");
    // The second gate's holder moved up with it and now keeps the first LogInfo item.
    EXPECT_EQ(second->Slot(), 0);
    ASSERT_NE(second->info, nullptr);
    EXPECT_EQ(second->info->Text(), "Second");
    EXPECT_EQ(second->info->LinkedItem()->GetName(), "LogInfo1");
    // The four elements of the deleted AND are gone and the rest moves up, from 17 elements to 13.
    EXPECT_EQ(ProgramCode(f.Program()), (std::vector<int32_t>{kLogicBlockStart, 0, kLogicAnd, 0, 0, 1,
                                                               kLogicBlockStart, 0, kLogicOr, 0, 0, 0,
                                                               kLogicProgramEnd}));
    EXPECT_EQ(f.Row("OMC_Sig1").GetValueInt(7), 0);
    // The second AND now uses the first logic input, so its bit moves from 0x2 to 0x1. The row of
    // the deleted gate is cleared.
    EXPECT_EQ(f.Row("OMC_Sig2").GetValueInt(7), 1);
    EXPECT_EQ(f.logic->GetParam(CLogicGroup::kFirstInfoItem)->GetValue(0), u"Second");

    // The block left empty goes, and the later one moves up.
    CLogicGate* orGate = f.logic->Block(1)->Gate(0);
    const auto lock = f.logic->LockModel();
    ASSERT_TRUE(f.logic->DeleteGate(second));
    EXPECT_EQ(f.logic->BlockCount(), 1);
    // The gate object itself moves with its block, so a pointer to it taken before the deletion
    // still holds.
    EXPECT_EQ(f.logic->Block(0)->Gate(0), orGate);
    // The OR loses its last source but keeps its output T1.
    EXPECT_EQ(DescribeModel(*f.logic), "OR 0/0 m0 () -> T1 lo1");
    // The gate is no longer in the model, so a second deletion returns false.
    EXPECT_FALSE(f.logic->DeleteGate(second));
}
