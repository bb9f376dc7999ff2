// The logic group against the simulated logic relays (sim/devices/logic-*.json) over TCP: the
// program read and built, stored without edits to the same code and matrix bits, an edited model
// written with write-changed and read back to the same model, the comparison, the variants with
// misnamed or missing linked items, and the poll updating the live status while a full refresh
// rebuilds the model on another thread and drawing walks it.

#include "DocumentTestSupport.h"
#include "LogicTestSupport.h"
#include "OutputMatrixTestSupport.h"

#include "commands/LogicCommands.h"
#include "model/CompareResultGroup.h"
#include "platform/SingleLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr const char* kBlock0 =
    "AND 0/0 m1 (OMC_Stage01,); OR 10/20 m2 (OMC_Stage02,); RS 0/0 m4 (OMC_Stage02,) (OMC_Stage03,); "
    "CT 0/0 m4 n5 (OMC_In1,) (OMC_In2,); AND 65285/100 m0 (OMC_Stage04,OMC_In2,) -> L3 lo3";
constexpr const char* kBlocks12 = " | OR+AND 0/0 m0 (#0,) (#1,) -> T1 T2 lo1; XOR 0/0 m1 inv (#2,#3,) | INVAND 0/50 m0 (#1,) () -> T4 lo6";

class LogicRelayThreads : public MatrixRelayTest {
protected:
    void SetUp() override
    {
        MatrixRelayTest::SetUp();
        RegisterLogicGroup();
    }

    void StartLogicRelay(const std::string& file)
    {
        std::optional<sim::CSimDevice> device = ShippedRelayDevice(file);
        ASSERT_TRUE(device.has_value());
        Serve(std::move(*device), [&](sim::CCommandTable& table) {
            sim::RegisterMatrixCommands(table);
            sim::RegisterLogicCommands(table, live);
        });
        ASSERT_TRUE(OpenTcp());
    }

    CLogicGroup* ReadLogic(CDevice& device)
    {
        ReadModel(device);
        return dynamic_cast<CLogicGroup*>(device.FindGroupByType(kGroupTypeLogic));
    }

    std::vector<std::string> RelayValues(const std::string& name)
    {
        std::vector<std::string> values;
        relay->WithDevice([&](sim::CSimDevice& d) { values = d.FindItem(name)->values; });
        return values;
    }

    std::vector<int32_t> RelayProgram()
    {
        std::vector<int32_t> code;
        for (const std::string& v : RelayValues("LogicProgram")) {
            code.push_back(std::stoi(v));
            if (code.back() == kLogicProgramEnd)
                break;
        }
        return code;
    }

    // Element 7 of every matrix row as the model holds it and as the relay does.
    std::string InputBits(const COutputMatrixGroup& matrix)
    {
        std::string text;
        for (const auto& item : matrix.Items()) {
            if (item->GetName().starts_with("OMC_"))
                text += item->GetName() + "=" + std::to_string(item->GetValueInt(7)) + " ";
        }
        return text;
    }
    std::string RelayInputBits(const COutputMatrixGroup& matrix)
    {
        std::string text;
        for (const auto& item : matrix.Items()) {
            if (item->GetName().starts_with("OMC_"))
                text += item->GetName() + "=" + RelayValues(item->GetName())[7] + " ";
        }
        return text;
    }

    void WriteChanged(CDevice& device)
    {
        for (int i = 0; i < device.GetGroupCount(); ++i)
            ASSERT_TRUE(device.WriteGroup(&tcp, i, kWriteModeChanged, nullptr, &dlg));
    }

    std::shared_ptr<sim::CLogicLive> live = std::make_shared<sim::CLogicLive>();
};

} // namespace

TEST_F(LogicRelayThreads, ProgramsReadBuiltAndStoredUnchanged)
{
    const struct {
        const char* file;
        const char* capacity;
    } cases[] = {{"logic-10.json", "[44%  10%  15%]"}, {"logic-12.json", "[22%  10%  15%]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (relay)
            tcp.Close(), port.Close(), relay.reset();
        StartLogicRelay(c.file);
        CDevice device;
        CLogicGroup* logic = ReadLogic(device);
        ASSERT_NE(logic, nullptr);
        EXPECT_TRUE(host.Messages().empty());
        EXPECT_TRUE(logic->IsRedirectionMode());
        EXPECT_EQ(DescribeModel(*logic), std::string(kBlock0) + kBlocks12);
        EXPECT_EQ(logic->GetCapacityText(), c.capacity);
        EXPECT_EQ(logic->Block(0)->Gate(0)->info->Text(), "Start");

        auto* matrix = dynamic_cast<COutputMatrixGroup*>(device.FindGroupByType(kGroupTypeOutputMatrix));
        ASSERT_EQ(logic->StoreModel(), CLogicGroup::StoreResult::Stored);
        EXPECT_EQ(ProgramCode(*logic->GetParam(CLogicGroup::kProgramItem)), RelayProgram());
        EXPECT_EQ(InputBits(*matrix), RelayInputBits(*matrix));
        for (int i = CLogicGroup::kFirstRedirectionItem; i < CLogicGroup::kFirstInfoItem; ++i) {
            const CParameter& item = *logic->GetParam(i);
            EXPECT_EQ(Utf16ToUtf8(item.GetValue(0)), RelayValues(item.GetName())[0]) << item.GetName();
            EXPECT_FALSE(item.TestWriteFlags(kWriteChanged)) << item.GetName();
        }
        // Nothing differs, so comparing adds no row.
        CCompareResultGroup result;
        EXPECT_FALSE(logic->CompareWithDevice(&tcp, &dlg, 0, 0, &result));
        EXPECT_EQ(result.GetItemCount(), 0);
    }
}

TEST_F(LogicRelayThreads, AnEditedModelWrittenAndReadBack)
{
    StartLogicRelay("logic-12.json");
    CDevice device;
    CLogicGroup* logic = ReadLogic(device);
    ASSERT_NE(logic, nullptr);
    // The program, the redirections and the rows are written at the configurator level.
    CAccessState::Current().SetLevel(kAccessConfigurator);
    for (int i = 0; i < device.GetGroupCount(); ++i)
        device.GetGroup(i)->ReapplyAttributes(nullptr);
    auto* matrix = dynamic_cast<COutputMatrixGroup*>(device.FindGroupByType(kGroupTypeOutputMatrix));
    const CLogicGroup::StoreResult stored = logic->Edit([&](CLogicGroup::Model&) {
        // The RS goes; the OR+AND gets an off-delay; a new OR in block 1, fed by the OR of
        // block 0, drives T3 through logic output 4; a new AND at the end of block 0 (no gate
        // has been drawn, so none lies below) takes Stage03.
        CLogicBlock& first = *logic->Block(0);
        ASSERT_TRUE(logic->DeleteGate(first.Gate(2)));
        logic->Block(1)->Gate(0)->tof = 7;
        CLogicGate* added = logic->InsertGate(1, 1000);
        ASSERT_NE(added, nullptr);
        added->SetKind(kLogicOr);
        added->AddSource(0, *first.Gate(1));
        added->SetOutputs({matrix->GetOutputList()->FindParam("T3")});
        added->logicOutput = 4;
        added->Relayout();
        CLogicGate* input = logic->InsertGate(0, 0);
        ASSERT_NE(input, nullptr);
        input->SetSignals(0, {matrix->FindRowByName("OMC_Stage03")});
        input->SetOutputs({matrix->GetOutputList()->FindParam("L1")});
        input->logicOutput = 8;
    });
    ASSERT_EQ(stored, CLogicGroup::StoreResult::Stored);
    logic->BuildModel();
    const std::string edited = DescribeModel(*logic);
    EXPECT_EQ(edited,
              "AND 0/0 m1 (OMC_Stage01,); OR 10/20 m10 (OMC_Stage02,); CT 0/0 m4 n5 (OMC_In1,) (OMC_In2,); "
              "AND 65285/100 m0 (OMC_Stage04,OMC_In2,) -> L3 lo3; AND 0/0 m0 (OMC_Stage03,) -> L1 lo8"
              " | OR+AND 7/0 m0 (#0,) (#1,) -> T1 T2 lo1; XOR 0/0 m1 inv (#2,); OR 0/0 m0 (#1,) -> T3 lo4"
              " | INVAND 0/50 m0 (#1,) () -> T4 lo6");
    relay->Transcript().Clear();
    WriteChanged(device);
    EXPECT_GT(CountCommands(Commands(), "sm LogicProgram["), 0);
    EXPECT_EQ(ProgramCode(*logic->GetParam(CLogicGroup::kProgramItem)), RelayProgram());

    CDevice again;
    CLogicGroup* reread = ReadLogic(again);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(DescribeModel(*reread), edited);
    EXPECT_EQ(reread->GetCapacityText(), logic->GetCapacityText());
}

// A gate that reaches no output stays on the page while the user edits, and the program leaves
// it out: the read that follows drops it from the page, also when it comes while a drawing on the
// window's thread holds the page a moment.
TEST_F(LogicRelayThreads, AReadWhileThePageIsDrawnDropsTheGatesTheProgramLeftOut)
{
    StartLogicRelay("logic-12.json");
    CDevice device;
    CLogicGroup* logic = ReadLogic(device);
    ASSERT_NE(logic, nullptr);
    const CLogicGroup::StoreResult stored = logic->Edit([&](CLogicGroup::Model&) {
        CLogicGate* unused = logic->InsertGate(2, 1000);
        ASSERT_NE(unused, nullptr);
        unused->SetKind(kLogicAnd);
        unused->Relayout();
    });
    ASSERT_EQ(stored, CLogicGroup::StoreResult::Stored);
    EXPECT_EQ(DescribeModel(*logic), std::string(kBlock0) + kBlocks12 + "; AND 0/0 m0 ()");
    EXPECT_EQ(ProgramCode(*logic->GetParam(CLogicGroup::kProgramItem)), RelayProgram());

    // 1 once the drawing holds the page, 2 when it found it taken.
    std::atomic<int> drawn{0};
    std::thread drawing([&] {
        const CParamGroup::PageLock page = logic->TryPageLock();
        drawn.store(page.owns_lock() ? 1 : 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    while (drawn.load() == 0)
        std::this_thread::yield();
    EXPECT_EQ(drawn.load(), 1);
    EXPECT_EQ(logic->Refresh(&tcp, nullptr, false, CParamGroup::kFullRefreshMask), 1);
    drawing.join();
    const CParamGroup::PageLock page = logic->TryPageLock();
    EXPECT_EQ(DescribeModel(*logic), std::string(kBlock0) + kBlocks12);
}

TEST_F(LogicRelayThreads, ADocumentLoadRebuildsTheModel)
{
    StartLogicRelay("logic-12.json");
    CDevice device;
    CLogicGroup* logic = ReadLogic(device);
    ASSERT_NE(logic, nullptr);
    const QByteArray bytes =
        WriteDocument([&](CSettingsTextFile& file) { return device.SaveDeviceToDocument(file, nullptr); });
    int result = -1;
    const std::unique_ptr<CDevice> opened = OpenDocument(bytes, result);
    EXPECT_EQ(result, 1);
    auto* reopened = dynamic_cast<CLogicGroup*>(opened->FindGroupByType(kGroupTypeLogic));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(DescribeModel(*reopened), std::string(kBlock0) + kBlocks12);
    EXPECT_EQ(reopened->GetCapacityText(), "[22%  10%  15%]");
}

TEST_F(LogicRelayThreads, ADifferentProgramAddsOneComparisonRow)
{
    StartLogicRelay("logic-12.json");
    CDevice device;
    CLogicGroup* logic = ReadLogic(device);
    ASSERT_NE(logic, nullptr);
    relay->WithDevice([](sim::CSimDevice& d) { d.FindItem("LogicProgram")->values[7] = "11"; });
    CCompareResultGroup result;
    EXPECT_TRUE(logic->CompareWithDevice(&tcp, &dlg, 0, 0, &result));
    ASSERT_EQ(result.GetItemCount(), 1);
    EXPECT_EQ(result.GetParam(0)->GetDescription(), "Logic");
    EXPECT_EQ(logic->CompareSettings(&tcp, &dlg, 0, 0, nullptr), kCompareDifferent);
}

TEST_F(LogicRelayThreads, VariantsWithMisnamedOrMissingLinkedItems)
{
    StartLogicRelay("logic-misnamed-12.json");
    {
        CDevice device;
        CLogicGroup* logic = ReadLogic(device);
        ASSERT_NE(logic, nullptr);
        std::map<std::string, int> texts;
        for (const auto& m : host.Messages())
            ++texts[m.text];
        // One misnamed OMC_ item; 19 OMC_ against 20 LogOutRedir items leaves redirection off;
        // position 73 is past the 30 LogInfo items.
        EXPECT_EQ(texts, (std::map<std::string, int>{{"Internal error (3)", 1}}));
        EXPECT_FALSE(logic->IsRedirectionMode());
        EXPECT_FALSE(logic->GetModel().infoMode);
        EXPECT_EQ(logic->Block(0)->Gate(0)->info, nullptr);
    }
    tcp.Close(), port.Close(), relay.reset();
    StartLogicRelay("logic-noredir-12.json");
    {
        CDevice device;
        CLogicGroup* logic = ReadLogic(device);
        ASSERT_NE(logic, nullptr);
        EXPECT_FALSE(logic->IsRedirectionMode());
        // The output gates take the OMC_ items in order: the second has no connections, so the
        // OR+AND and the two gates feeding only it are dropped when stored.
        EXPECT_EQ(DescribeGate(*logic->Block(1)->Gate(0)), "OR+AND 0/0 m0 (#0,) (#1,)");
        ASSERT_EQ(logic->StoreModel(), CLogicGroup::StoreResult::Stored);
        logic->BuildModel();
        EXPECT_EQ(DescribeModel(*logic),
                  "RS 0/0 m1 (OMC_Stage02,) (OMC_Stage03,); CT 0/0 m1 n5 (OMC_In1,) (OMC_In2,); "
                  "AND 65285/100 m0 (OMC_Stage04,OMC_In2,) -> T1 T2 | XOR 0/0 m1 inv (#0,#1,) | "
                  "INVAND 0/50 m0 (#0,) () -> L3");
    }
}

TEST_F(LogicRelayThreads, PollUpdatesLiveStatusWhileAFullRefreshRebuilds)
{
    StartLogicRelay("logic-12.json");
    CDevice device;
    CLogicGroup* logic = ReadLogic(device);
    ASSERT_NE(logic, nullptr);
    std::atomic<bool> done{false};
    std::atomic<int> polls{0};
    std::thread worker([&] {
        for (int n = 0; n < 3; ++n) {
            platform::CSingleLock lock(&tcp.PortLock());
            lock.Lock();
            logic->Refresh(&tcp, nullptr, false, CParamGroup::kFullRefreshMask);
        }
        done = true;
    });
    std::thread poller([&] {
        int n = 0;
        while (!done) {
            live->Set(0, {n, 1, 10 * n, n % 2});
            if (logic->Refresh(&tcp, nullptr, false, CParamGroup::kPollMask) == 1)
                ++polls;
            ++n;
        }
    });
    int walks = 0;
    while (!done) {
        int gates = 0;
        if (logic->VisitGates([&](int, const CLogicGate& gate) {
                ++gates;
                (void)gate.live.count.load();
                (void)gate.Input(0).lineCount;
            })) {
            EXPECT_TRUE(gates == 8 || gates == 0) << gates;
            ++walks;
        }
    }
    worker.join();
    poller.join();
    EXPECT_GT(walks, 0);
    EXPECT_EQ(DescribeModel(*logic), std::string(kBlock0) + kBlocks12);
    // With the port free, a poll reads the status item and the gates take it.
    live->Set(0, {3, 1, 250, 1});
    live->Set(7, {0, 0, 0, 1});
    ASSERT_EQ(logic->Refresh(&tcp, nullptr, false, CParamGroup::kPollMask), 1);
    const CLogicGate& first = *logic->Block(0)->Gate(0);
    EXPECT_EQ(first.live.count.load(), 3);
    EXPECT_EQ(first.live.delayMs.load(), 250);
    EXPECT_EQ(first.live.output.load(), 1);
    EXPECT_EQ(logic->Block(2)->Gate(0)->live.output.load(), 1);
    // The matrix's active flags come with it.
    relay->WithDevice([](sim::CSimDevice& d) { d.FindItem("ActiveSignals")->values[0] = "OMC_Stage01"; });
    ASSERT_EQ(logic->Refresh(&tcp, nullptr, false, CParamGroup::kPollMask), 1);
    auto* matrix = dynamic_cast<COutputMatrixGroup*>(device.FindGroupByType(kGroupTypeOutputMatrix));
    EXPECT_TRUE(matrix->FindRowByName("OMC_Stage01")->Matrix().Has(MatrixItemState::kActive));
    EXPECT_FALSE(matrix->FindRowByName("OMC_Stage02")->Matrix().Has(MatrixItemState::kActive));
    // After an edit the relay's status no longer fits: the poll empties it.
    logic->Edit([](CLogicGroup::Model& model) { model.blocks[1]->Gate(0)->tof = 1; });
    ASSERT_EQ(logic->Refresh(&tcp, nullptr, false, CParamGroup::kPollMask), 1);
    EXPECT_EQ(logic->Block(0)->Gate(0)->live.count.load(), 0);
    EXPECT_TRUE(logic->GetParam(CLogicGroup::kStatusItem)->GetValueList().GetText().empty());
}
