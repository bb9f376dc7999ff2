// The output matrix read from the simulated relays over TCP: the whole matrix in one reply, the
// same model item by item when the relay refuses "sm", and the replies that cannot be used.

#include "OutputMatrixTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct FixtureCase {
    const char* file;
    int wordBits;
};

class OutputMatrixFixtureThreads : public MatrixRelayTest, public testing::WithParamInterface<FixtureCase> {};

const sim::CSimItem* RelayItem(sim::CSimDevice& device, const std::string& name)
{
    return device.FindItem(name);
}

} // namespace

TEST_P(OutputMatrixFixtureThreads, WholeMatrixInOneReplyAndTheSameItemByItem)
{
    StartMatrixRelay(GetParam().file);
    CDevice device;
    COutputMatrixGroup* matrix = ReadModel(device);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->GetName(), "OutputMatrix");
    EXPECT_EQ(matrix->GetItemCount(), 4 + 60 + 2);
    ExpectMatchesRelay(*matrix);
    // One transaction for the rows; only the first row is described, as their template.
    const std::vector<std::string> bulk = Commands();
    EXPECT_EQ(CountCommands(bulk, "g OutputMatrix[1]"), 1);
    EXPECT_EQ(CountCommands(bulk, "? OMC_"), 1);
    EXPECT_EQ(CountCommands(bulk, "g OMC_"), 0);
    EXPECT_TRUE(matrix->UnknownNames().empty());
    EXPECT_TRUE(host.PreparedQuestions().empty());

    EXPECT_EQ(matrix->GetConnectionWordBits(), GetParam().wordBits);
    for (int kind = 0; kind < kMatrixKindCount; ++kind)
        EXPECT_EQ(matrix->KindMask(kind), (std::array<int, 5>{127, 1023, 15, 15, 127})[kind]) << kind;
    const struct {
        const char* name;
        const char* kind;
        int index;
        bool inUse;
    } outputs[] = {
        {"T1", "RELAY", 0, true},       {"T8", "RELAY", 7, false},     {"L10", "LED", 9, true},
        {"L11", "LED", 10, false},      {"F4", "FLEXRELAY", 3, true},  {"R1", "8XXRELAY", 0, true},
        {"V7", "VO20VO7", 6, true},     {"V8", "VO20VO7", 7, false},
    };
    ASSERT_NE(matrix->GetOutputList(), nullptr);
    ASSERT_NE(matrix->GetColumnList(), nullptr);
    EXPECT_EQ(matrix->GetOutputList()->GetItemCount(), 40);
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        const CParameter* output = matrix->GetOutputList()->FindParam(o.name);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->Matrix().kindName, o.kind);
        EXPECT_EQ(output->Matrix().kindIndex, o.index);
        EXPECT_EQ(output->Matrix().Has(MatrixItemState::kInUse), o.inUse);
        relay->WithDevice([&](sim::CSimDevice& d) {
            EXPECT_EQ(output->GetDescription(), RelayItem(d, o.name)->description);
            return 0;
        });
    }
    EXPECT_EQ(Names(*matrix->GetColumnList()),
              (std::vector<std::string>{"VO1", "VO2", "VO3", "VO4", "VO5", "VO6", "VO7", "VO8"}));
    // The pages of types 5 and 16 work through this group.
    auto* bits = dynamic_cast<COutputMatrixGroup*>(device.FindGroupByType(COutputMatrixGroup::kBitsPageType));
    auto* sixteen = dynamic_cast<COutputMatrixGroup*>(device.FindGroupByType(COutputMatrixGroup::kSixteenPageType));
    ASSERT_NE(bits, nullptr);
    ASSERT_NE(sixteen, nullptr);
    EXPECT_EQ(bits->MatrixGroup(), matrix);
    EXPECT_EQ(sixteen->MatrixGroup(), matrix);
    const std::string dump = MatrixDump(*matrix);

    // The relay that takes no "sm": every item described on its own, the same model.
    RestartMatrixRelay(GetParam().file, {}, false);
    CDevice itemByItem;
    COutputMatrixGroup* read = ReadModel(itemByItem);
    ASSERT_NE(read, nullptr);
    const std::vector<std::string> single = Commands();
    EXPECT_EQ(CountCommands(single, "g OutputMatrix[1]"), 0);
    EXPECT_EQ(CountCommands(single, "? OMC_"), 60);
    EXPECT_EQ(MatrixDump(*read), dump);
}

INSTANTIATE_TEST_SUITE_P(Relays, OutputMatrixFixtureThreads,
                         testing::Values(FixtureCase{"matrix-10.json", 16}, FixtureCase{"matrix-12.json", 32}),
                         [](const testing::TestParamInfo<FixtureCase>& info) {
                             return info.param.wordBits == 16 ? std::string("TenElements")
                                                              : std::string("TwelveElements");
                         });

class OutputMatrixFaultThreads : public MatrixRelayTest {};

// Each unusable reply, or unusable line, leaves the model whole: what the bulk reply could not
// give is read item by item. Entry 12 is the row OMC_Stage09, entry 14 OMC_Stage11.
TEST_F(OutputMatrixFaultThreads, UnusableRepliesFallBackItemByItem)
{
    const struct {
        const char* what;
        sim::MatrixFaults faults;
        int rowsDescribed;  // "? OMC_" commands; -1: more than the template, among them the row at fault
        std::string unknown; // the names of the one message 36, or none
        const char* message; // a plain message shown once, or none
    } cases[] = {
        {"a good reply", {}, 1, "", nullptr},
        // The first row was described as the template before the bad line came.
        {"a line with one tab", MatrixFault([](auto& f) { f.oneTabAt = 10; }), 61, "", nullptr},
        {"nine lines", MatrixFault([](auto& f) { f.nineLines = true; }), 60, "", nullptr},
        {"longer than the read limit", MatrixFault([](auto& f) { f.padTo = 40000; }), 60, "", nullptr},
                // The rows after it refer to it: they are read on their own too.
        {"a name the relay does not hold", MatrixFault([](auto& f) { f.unknownNameAt = 12; }), -1, "OMC_Stage09X", nullptr},
        {"a values reference to no row", MatrixFault([](auto& f) { f.badReferenceAt = 14; }), -1, "", "Linked value error"},
        {"no references", MatrixFault([](auto& f) { f.references = false; }), 1, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestartMatrixRelay("matrix-10.json", c.faults);
        const std::size_t questions = host.PreparedQuestions().size();
        const std::size_t messages = host.Messages().size();
        CDevice device;
        COutputMatrixGroup* matrix = ReadModel(device);
        ASSERT_NE(matrix, nullptr);
        ExpectMatchesRelay(*matrix);
        const std::vector<std::string> commands = Commands();
        EXPECT_EQ(CountCommands(commands, "g OutputMatrix[1]"), 1);
        if (c.rowsDescribed >= 0) {
            EXPECT_EQ(CountCommands(commands, "? OMC_"), c.rowsDescribed);
        } else {
            EXPECT_GT(CountCommands(commands, "? OMC_"), 1);
            EXPECT_EQ(CountCommands(commands, c.faults.unknownNameAt ? "? OMC_Stage09" : "? OMC_Stage11"), 1);
        }
        const std::vector<MessageBoxContent> asked = host.PreparedQuestions();
        if (c.unknown.empty()) {
            EXPECT_EQ(asked.size(), questions);
        } else {
            ASSERT_EQ(asked.size(), questions + 1);
            EXPECT_EQ(asked.back().caption, "Output matrix");
            EXPECT_EQ(asked.back().lines[0], u"Unknown signal name.");
            EXPECT_EQ(asked.back().lines[2], Utf8ToUtf16(c.unknown));
        }
        const std::vector<FakeHost::Message> shown = host.Messages();
        ASSERT_EQ(shown.size(), messages + (c.message != nullptr ? 1 : 0)) << shown.back().text;
        if (c.message != nullptr) {
            EXPECT_EQ(shown.back().text, c.message);
        }
    }
}

// A refresh reads the matrix again in one reply, then "BlockStages" and the column names; a reply
// that cannot be had whole refreshes item by item, so that no row keeps an old value.
TEST_F(OutputMatrixFaultThreads, RefreshTakesTheRelaysNewValues)
{
    const struct {
        const char* what;
        sim::MatrixFaults faults;
        int bulkReads;
    } cases[] = {
        {"in one reply", {}, 2},
        {"past the read limit", MatrixFault([](auto& f) { f.padTo = 40000; }), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestartMatrixRelay("matrix-10.json", c.faults);
        CDevice device;
        COutputMatrixGroup* matrix = ReadModel(device);
        ASSERT_NE(matrix, nullptr);
        // The last rows would lie past the cut of a long reply.
        relay->SetValue("OMC_LogicOut10", 1, "5");
        relay->SetValue("OMC_Stage02", 6, "12");
        relay->SetValue("MatrixColumns", 0, "VO9");
        EXPECT_EQ(matrix->Refresh(&tcp, &dlg, false, CParamGroup::kFullRefreshMask), 1);
        EXPECT_EQ(matrix->FindRowByName("OMC_LogicOut10")->GetValue(1), u"5");
        EXPECT_EQ(matrix->FindRowByName("OMC_Stage02")->GetValue(6), u"12");
        EXPECT_EQ(matrix->GetColumnList()->GetParam(0)->GetName(), "VO9");
        const std::vector<std::string> commands = Commands();
        EXPECT_EQ(CountCommands(commands, "g OutputMatrix[1]"), c.bulkReads);
        EXPECT_EQ(CountCommands(commands, "g BlockStages"), 1);
    }
}
