// The logic model without a relay: the program code decoded into blocks and gates with inputs
// from the matrix, the capacity figures, the store back into the items, the two refusals that
// leave everything as it was, and the block and gate operations of the editor.

#include "LogicFixture.h"
#include "LogicTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int32_t B = kLogicBlockStart;
constexpr int32_t E = kLogicProgramEnd;
constexpr int32_t AND = kLogicAnd;
constexpr int32_t OR = kLogicOr;
constexpr int32_t RS = kLogicRs;
constexpr int32_t CT = kLogicCt;
constexpr int32_t ANDOR = kLogicAndOr;

// Signals: Sig1 on logic input 0, Sig2 on 1 and 2, Sig3 on 16 (element 10 bit 0), Sig4 on none.
// Outputs: OMC_Out1 drives T1, OMC_Out2 drives T2 and L1.
void ConnectMatrix(LogicFixture& f)
{
    f.Row("OMC_Sig1").SetValueInt(7, 0x1);
    f.Row("OMC_Sig2").SetValueInt(7, 0x6);
    if (f.Row("OMC_Sig3").GetElementCount() > 10)
        f.Row("OMC_Sig3").SetValueInt(10, 0x1);
    f.Row("OMC_Out1").SetValueInt(1, 0x1);
    f.Row("OMC_Out2").SetValueInt(1, 0x2);
    f.Row("OMC_Out2").SetValueInt(0, 0x1);
}

std::vector<int32_t> ThirtyTwoGates()
{
    std::vector<int32_t> code{B, 0};
    for (int n = 0; n < 32; ++n)
        code.insert(code.end(), {OR, 0, 0, 0});
    code.push_back(E);
    return code;
}

} // namespace

TEST(LogicValueCode, EscapeKeepsValuesClearOfTheCodes)
{
    const struct {
        int32_t value;
        int32_t stored;
    } cases[] = {{0, 0}, {0xFEFF, 0xFEFF}, {0xFF00, 0x10000}, {0xFF05, 0x10005}, {0xFFFF, 0x100FF}};
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeLogicValue(c.value), c.stored) << c.value;
        EXPECT_EQ(DecodeLogicValue(c.stored), c.value) << c.value;
    }
}

TEST(LogicModel, ProgramsDecodedIntoBlocksAndGates)
{
    const struct {
        const char* what;
        int elements;
        int capacity;
        std::vector<int32_t> code;
        const char* model;  // nullptr: invalid
        const char* capacityText;
    } cases[] = {
        {"one AND driving a logic output", 12, 400, {B, 0, AND, 0, 0, 0, E}, "AND 0/0 m0 (OMC_Sig1,) -> T1 lo1",
         "[3%  2%  5%]"},
        {"a delay of 0xFF05 is stored escaped", 12, 400, {B, 0, AND, 0x10005, 7, 0, E},
         "AND 65285/7 m0 (OMC_Sig1,) -> T1 lo1", "[3%  2%  5%]"},
        {"flag word, CT count, second block fed by masks", 12, 400,
         {B, 0x2, OR, 0, 0, 0x1, CT, 1, 2, 0x6, 0x10000, B, 0, ANDOR, 5, 6, 0, E},
         "OR 0/0 m1 (OMC_Sig1,); CT 1/2 m6 n65280 inv (OMC_Sig2,) (OMC_Sig2,) | AND+OR 5/6 m0 (#0,) (#1,) -> T1 lo1",
         "[9%  5%  5%]"},
        {"two output gates take the logic outputs in order", 12, 400, {B, 0, AND, 0, 0, 0, RS, 0, 0, 0, E},
         "AND 0/0 m0 (OMC_Sig1,) -> T1 lo1; RS 0/0 m0 (OMC_Sig2,) (OMC_Sig2,) -> T2 L1 lo2", "[9%  3%  10%]"},
        {"program without its end code ending at the last element", 12, 6, {B, 0, AND, 0, 0, 0}, nullptr, ""},
        {"a code without meaning", 12, 400, {B, 0, 0xFF05, 0, 0, 0, E}, nullptr, ""},
        {"a gate before the first block", 12, 400, {AND, 0, 0, 0, E}, nullptr, ""},
        {"an empty program item", 12, 400, {}, nullptr, ""},
        {"a ninth block", 12, 400, {B, 0, B, 0, B, 0, B, 0, B, 0, B, 0, B, 0, B, 0, B, 0, E}, nullptr, ""},
        {"a 32nd gate in one block", 12, 400, ThirtyTwoGates(), nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogicFixture f({.elements = c.elements, .capacity = c.capacity});
        ConnectMatrix(f);
        f.SetProgram(c.code);
        const std::optional<std::string> text = f.logic->BuildModel();
        if (c.model == nullptr) {
            EXPECT_FALSE(text.has_value());
            EXPECT_EQ(f.logic->BlockCount(), 0);
            EXPECT_EQ(f.logic->GetCapacityText(), "");
            continue;
        }
        EXPECT_EQ(DescribeModel(*f.logic), c.model);
        EXPECT_EQ(text.value_or("none"), c.capacityText);
    }
}

TEST(LogicModel, AnInvalidProgramKeepsThePreviousCapacityText)
{
    LogicFixture f;
    f.SetProgram({B, 0, AND, 0, 0, 0, E});
    ASSERT_TRUE(f.logic->BuildModel().has_value());
    const std::string before = f.logic->GetCapacityText();
    f.SetProgram({B, 0, AND, 0, 0, 0, 0xFF03});
    EXPECT_FALSE(f.logic->BuildModel().has_value());
    EXPECT_EQ(f.logic->BlockCount(), 0);
    EXPECT_EQ(f.logic->GetCapacityText(), before);
}

TEST(LogicModel, LogicInputsOfNarrowAndWideRows)
{
    // Seventeen AND gates in block 0: the 17th takes logic input 16, which only rows of more than
    // ten elements hold (in element 10).
    std::vector<int32_t> code{B, 0};
    for (int n = 0; n < 17; ++n)
        code.insert(code.end(), {AND, 0, 0, n == 16 ? 0 : 0x1});
    code.insert(code.end(), {B, 0, OR, 0, 0, 0, E});
    for (const int elements : {10, 12}) {
        SCOPED_TRACE(elements);
        LogicFixture f({.elements = elements});
        ConnectMatrix(f);
        f.SetProgram(code);
        const std::optional<std::string> text = f.logic->BuildModel();
        const CLogicGate& last = *f.logic->Block(0)->Gate(16);
        EXPECT_EQ(last.Input(0).signals.size(), elements == 12 ? 1u : 0u);
        // 17 inputs of 16 are too many; of 32 they are 53 percent. Two output gates, 77 elements.
        EXPECT_EQ(text.value_or(f.logic->GetCapacityText()),
                  elements == 12 ? "[53%  19%  10%]" : "[106%  19%  10%] !");
    }
}

TEST(LogicModel, CapacityFigures)
{
    LogicFixture f({.elements = 10});
    const struct {
        int used, capacity, inputs, outputs;
        const char* text;
        bool over;
    } cases[] = {
        {100, 400, 12, 1, "[75%  25%  5%]", false},
        {400, 400, 16, 20, "[100%  100%  100%]", false},
        {401, 400, 0, 0, "[0%  100%  0%] !", true},
        {1, 400, 17, 0, "[106%  0%  0%] !", true},
        {1, 400, 0, 21, "[0%  0%  105%] !", true},
        {3, 0, 0, 0, "[0%  300%  0%] !", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> text = f.logic->FormatCapacity(c.used, c.capacity, c.inputs, c.outputs);
        EXPECT_EQ(text.has_value(), !c.over);
        EXPECT_EQ(f.logic->GetCapacityText(), c.text);
    }
    EXPECT_EQ(f.logic->GetProgramShare(), 300);
}

TEST(LogicModel, LinkedItemsSubstitutesAndMessages)
{
    {
        LogicFixture f({.redirections = 0, .infos = 30, .misnamedOutput = true});
        f.SetProgram({B, 0, AND, 0, 0, 0, RS, 0, 0, 0, E});
        ConnectMatrix(f);
        f.logic->BuildModel();
        // The misnamed OMC_ item, and the LogInfo items standing where LogOutRedir items belong;
        // the ten LogInfo items from position 43 on are too few.
        std::map<std::string, int> texts;
        for (const auto& m : f.host.Messages())
            ++texts[m.text];
        EXPECT_EQ(texts, (std::map<std::string, int>{{"Internal error (3)", 21}}));
        EXPECT_FALSE(f.logic->IsRedirectionMode());
        EXPECT_FALSE(f.logic->GetModel().infoMode);
        // Without redirection the n-th output gate takes the n-th OMC_ item; the info texts are
        // standalone substitutes, so the gates have no holders.
        EXPECT_EQ(f.logic->GetModel().outputItems.size(), 19u);
        EXPECT_EQ(DescribeModel(*f.logic), "AND 0/0 m0 (OMC_Sig1,) -> T1; RS 0/0 m0 (OMC_Sig2,) (OMC_Sig2,) -> T2 L1");
        EXPECT_EQ(f.logic->Block(0)->Gate(0)->info, nullptr);
    }
    {
        LogicFixture f;
        f.SetProgram({B, 0, AND, 0, 0, 0, E});
        f.logic->BuildModel();
        EXPECT_TRUE(f.host.Messages().empty());
        EXPECT_TRUE(f.logic->IsRedirectionMode());
        const CLogicElementGroup* info = f.logic->Block(0)->Gate(0)->info;
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Text(), "Start");
        EXPECT_TRUE(info->IsEnabled());
        EXPECT_EQ(info->LinkedItem()->GetName(), "LogInfo1");
        // Redirection mode stays once the items are gone.
        f.logic->GetParam(CLogicGroup::kFirstRedirectionItem)->SetName("Other");
        f.logic->BuildModel();
        EXPECT_TRUE(f.logic->IsRedirectionMode());
    }
}

TEST(LogicStore, ProgramsStoredWithoutEditsComeBackAsRead)
{
    const std::vector<std::vector<int32_t>> programs{
        {B, 0, AND, 0, 0, 0, E},
        {B, 0, AND, 0x10005, 0x10000, 0, E},
        {B, 0x2, OR, 0, 0, 0x1, CT, 1, 2, 0x2, 0x10000, B, 0, ANDOR, 5, 6, 0, E},
        {B, 0, AND, 0, 0, 0, RS, 0, 0, 0, E},
    };
    // Element 7 of Sig1 to Sig4 after the store: the bits of the inputs the gates use.
    const std::vector<std::vector<int32_t>> bits{{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 6, 0, 0}, {1, 6, 0, 0}};
    for (std::size_t n = 0; n < programs.size(); ++n) {
        const std::vector<int32_t>& code = programs[n];
        SCOPED_TRACE(n);
        LogicFixture f;
        ConnectMatrix(f);
        f.SetProgram(code);
        f.logic->BuildModel();
        const std::string model = DescribeModel(*f.logic);
        ASSERT_EQ(f.logic->StoreModel(), CLogicGroup::StoreResult::Stored);
        EXPECT_EQ(ProgramCode(f.Program()), code);
        EXPECT_TRUE(f.Program().TestWriteFlags(kWriteChanged));
        std::vector<int32_t> after;
        for (const char* row : {"OMC_Sig1", "OMC_Sig2", "OMC_Sig3", "OMC_Sig4"})
            after.push_back(f.Row(row).GetValueInt(7));
        // Sig3's logic input 16 is used by no gate here: it is cleared.
        EXPECT_EQ(after, bits[n]);
        f.logic->BuildModel();
        EXPECT_EQ(DescribeModel(*f.logic), model);
    }
}

TEST(LogicStore, GatesThatReachNoOutputAreDropped)
{
    LogicFixture f;
    ConnectMatrix(f);
    // The RS of block 0 feeds an OR of block 1 that drives nothing (its logic output has no
    // connections), so both go; the AND keeps its output.
    f.SetProgram({B, 0x2, AND, 0, 0, 0, RS, 0, 0, 0x1, B, 0, OR, 0, 0, 0, E});
    f.Row("OMC_Out1").SetValueInt(1, 0);
    f.logic->GetParam(CLogicGroup::kFirstRedirectionItem)->SetValueInt(0, 1);
    f.logic->GetParam(CLogicGroup::kFirstRedirectionItem + 1)->SetValueInt(0, 0);
    f.logic->BuildModel();
    ASSERT_EQ(DescribeModel(*f.logic),
              "AND 0/0 m0 (OMC_Sig1,) -> T2 L1 lo2; RS 0/0 m1 inv (OMC_Sig2,) (OMC_Sig2,) | OR 0/0 m0 (#1,) lo1");
    ASSERT_EQ(f.logic->StoreModel(), CLogicGroup::StoreResult::Stored);
    EXPECT_EQ(ProgramCode(f.Program()), (std::vector<int32_t>{B, 0, AND, 0, 0, 0, E}));
    // The AND kept logic output 2; the unused redirection item takes the lowest free number.
    EXPECT_EQ(f.logic->GetParam(CLogicGroup::kFirstRedirectionItem)->GetValueInt(0), 1);
    EXPECT_EQ(f.logic->GetParam(CLogicGroup::kFirstRedirectionItem + 1)->GetValueInt(0), 0);
    EXPECT_EQ(f.Row("OMC_Sig2").GetValueInt(7), 0);
    // The inputs used count every gate of block 0, the dropped RS too.
    EXPECT_EQ(f.logic->GetCapacityText(), "[9%  2%  5%]");
}

TEST(LogicStore, AProgramWithoutRoomForItsEndIsRefusedAndNothingChanges)
{
    // The AND and its end code fill seven elements; switching it to CT needs an eighth.
    for (const int capacity : {7, 8}) {
        SCOPED_TRACE(capacity);
        LogicFixture f({.capacity = capacity});
        ConnectMatrix(f);
        f.SetProgram({B, 0, AND, 0, 0, 0, E});
        f.logic->BuildModel();
        f.Settle();
        const std::string before = f.Snapshot();
        const CLogicGroup::StoreResult result =
            f.logic->Edit([](CLogicGroup::Model& model) { model.blocks[0]->Gate(0)->SetKind(kLogicCt); });
        if (capacity == 7) {
            EXPECT_EQ(result, CLogicGroup::StoreResult::ProgramFull);
            EXPECT_EQ(f.Snapshot(), before);
            EXPECT_EQ(DescribeModel(*f.logic), "AND 0/0 m0 (OMC_Sig1,) -> T1 lo1");
            ASSERT_EQ(f.host.Messages().size(), 1u);
            EXPECT_EQ(f.host.Messages()[0].text, "The logic program is full.");
        } else {
            EXPECT_EQ(result, CLogicGroup::StoreResult::Stored);
            EXPECT_EQ(ProgramCode(f.Program()), (std::vector<int32_t>{B, 0, CT, 0, 0, 0, 123, E}));
            f.logic->BuildModel();
            EXPECT_EQ(DescribeModel(*f.logic), "CT 0/0 m0 n123 (OMC_Sig1,) () -> T1 lo1");
        }
    }
}

TEST(LogicStore, OnlyTwentyOutputGatesGetALogicOutput)
{
    LogicFixture f;
    f.SetProgram({B, 0, AND, 0, 0, 0, E});
    f.logic->BuildModel();
    // 21 gates over three blocks, each with an output; the 21st asks for a 21st logic output.
    const CLogicGroup::StoreResult result = f.logic->Edit([&](CLogicGroup::Model&) {
        for (int n = 0; n < 21; ++n) {
            CLogicGate* gate = n == 0 ? f.logic->Block(0)->Gate(0) : f.logic->InsertGate(n < 11 ? 1 : 2, 1000);
            ASSERT_NE(gate, nullptr) << n;
            gate->SetOutputs({&f.Output(n % 2 ? "T3" : "L2")});
            gate->logicOutput = n + 1;
        }
    });
    ASSERT_EQ(result, CLogicGroup::StoreResult::Stored);
    EXPECT_FALSE(f.logic->BuildModel().has_value());
    EXPECT_EQ(f.logic->GetCapacityText(), "[3%  23%  105%] !");
    std::vector<int> numbers;
    f.logic->VisitGates([&](int, const CLogicGate& gate) { numbers.push_back(gate.logicOutput); });
    const std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0};
    EXPECT_EQ(numbers, expected);
    EXPECT_TRUE(f.logic->Block(2)->Gate(9)->Outputs().empty());
    EXPECT_EQ(f.Row("OMC_Out20").GetValueInt(1), 0x4);
    // Stored again, the gate without an output is left out.
    ASSERT_EQ(f.logic->StoreModel(), CLogicGroup::StoreResult::Stored);
    f.logic->BuildModel();
    EXPECT_EQ(f.logic->Block(2)->GateCount(), 9);
}
