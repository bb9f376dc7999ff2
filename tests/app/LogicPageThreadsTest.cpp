// The logic page of a relay with a logic program, edited through the parameter view as a user's
// mouse does while the frame's worker serves the relay: a gate added, connected and given an
// output with scripted dialogs, then Write Changed; the relay holds the program, logic output
// numbers and matrix rows the page was stored to, and reading them back shows the same page.

#include "DeviceFrameFixture.h"
#include "LogicPagePointer.h"
#include "../groups/LogicTestSupport.h"

#include "app/view/ParamViewCore.h"
#include "common/Utf8.h"
#include "commands/LogicCommands.h"
#include "groups/LogicGroup.h"
#include "groups/LogicIoDlg.h"
#include "groups/OutputMatrixGroup.h"

#include <algorithm>
#include <regex>

namespace {

class LogicPageThreads : public DeviceFrameTest, public LogicPagePointer {
public:
    LogicPageThreads() : LogicPagePointer(core) {}

protected:
    bool StartsRelayInSetUp() const override { return false; }
    void PrepareRelay(sim::CSimulator& r) override { sim::RegisterLogicCommands(r.Commands(), live); }

    CParamGroup* Group(int type) { return document.Device().FindGroupByType(type); }
    CLogicGroup* Logic() { return dynamic_cast<CLogicGroup*>(Group(kGroupTypeLogic)); }

    // The group's page shown, read first when it has not been.
    bool Show(CParamGroup& group)
    {
        frame.ShowGroup(group.GetIndex());
        return RunWindow(10000, [&] { return !group.IsNotYetRead() || !frame.IsConnected(); }) &&
               !group.IsNotYetRead();
    }

    // Where the user points at a gate.
    struct GatePoints {
        platform::Point outputEnd;
        platform::Point inputEnd;
    };
    GatePoints PointsOf(int block, int slot)
    {
        CLogicGroup* logic = Logic();
        const CParamGroup::PageLock page = WaitForPage(*logic);
        const CLogicGate& gate = *logic->Block(block)->Gate(slot);
        return {OutputEnd(gate), InputEnd(gate)};
    }
    std::string Shown()
    {
        CLogicGroup* logic = Logic();
        const CParamGroup::PageLock page = WaitForPage(*logic);
        return DescribeModel(*logic);
    }

    std::vector<int32_t> RelayProgram() const { return RelayProgramCode(*relay); }
    // Every item the page is stored to (the program, the matrix rows, the logic output numbers and
    // info texts) whose values differ from the relay's, and every one still marked changed. An
    // info text is linked again, and so marked changed, at every rebuild of the page.
    std::vector<std::string> NotOnRelay(CParamGroup& group)
    {
        std::vector<std::string> wrong;
        const CParamGroup::PageLock page = WaitForPage(group);
        for (const auto& item : group.Items()) {
            const std::string& name = item->GetName();
            const bool info = name.starts_with("LogInfo");
            if (!info && !name.starts_with("OMC_") && !name.starts_with("LogOutRedir") && name != "LogicProgram")
                continue;
            if (!info && item->TestWriteFlags(kWriteChanged))
                wrong.push_back(name + " still changed");
            for (int e = 0; e < item->GetElementCount(); ++e) {
                const std::optional<std::string> held = relay->Value(item->GetName(), static_cast<size_t>(e));
                const std::string shown = Utf16ToUtf8(item->GetValue(e));
                if (held && *held != shown)
                    wrong.push_back(item->GetName() + "[" + std::to_string(e) + "] " + shown + " vs " + *held);
            }
        }
        return wrong;
    }

    std::shared_ptr<sim::CLogicLive> live = std::make_shared<sim::CLogicLive>();
    CParamViewCore core;
};

} // namespace

TEST_F(LogicPageThreads, AGateAddedConnectedAndGivenOutputsIsWrittenAndReadBack)
{
    StartRelay("station-large.json");
    Connect();
    CParamGroup* matrix = Group(kGroupTypeOutputMatrix);
    CLogicGroup* logic = Logic();
    ASSERT_NE(matrix, nullptr);
    ASSERT_NE(logic, nullptr);
    ASSERT_TRUE(Show(*matrix)) << Log();
    ASSERT_TRUE(Show(*logic)) << Log();
    core.SetDocument(&document);
    Draw();
    ASSERT_EQ(Shown(), "AND 0/0 m1 (OMC_Stage01,); OR 10/20 m2 (OMC_Stage02,); RS 0/0 m4 (OMC_Stage02,) (OMC_Stage03,); "
                       "CT 0/0 m4 n5 (OMC_In1,) (OMC_In2,); AND 65285/100 m0 (OMC_Stage04,OMC_In2,) -> L3 lo3"
                       " | OR+AND 0/0 m0 (#0,) (#1,) -> T1 T2 lo1; XOR 0/0 m1 inv (#2,#3,)"
                       " | INVAND 0/50 m0 (#1,) () -> T4 lo6");

    // A click below the last block's gate adds one there.
    platform::Point below;
    {
        const CParamGroup::PageLock page = WaitForPage(*logic);
        const CLogicBlock& last = *logic->Block(2);
        below = {(last.rect.left + last.rect.right) / 2, last.Gate(0)->layout.rect.bottom + 80};
    }
    host.Answer({kResultYes});
    Click(below);
    ASSERT_EQ(Shown().substr(Shown().rfind(" | ")), " | INVAND 0/50 m0 (#1,) () -> T4 lo6; AND 0/0 m0 ()");

    // A drag from the OR+AND's output end to the new gate connects them; the OR+AND's outputs go.
    const GatePoints source = PointsOf(1, 0);
    const GatePoints target = PointsOf(2, 1);
    Press(source.outputEnd);
    Move({(source.outputEnd.x + target.inputEnd.x) / 2, target.inputEnd.y});
    Move(target.inputEnd);
    Release(target.inputEnd);

    // Down and up on the new gate's output end chooses its outputs: T3 and L1.
    dialogs.Expect<CLogicIoDlg>([&](CLogicIoDlg& dialog) {
        const std::vector<std::u16string>& entries = dialog.ControlState(CLogicIoDlg::kIdAvailable)->items;
        std::vector<int> rows;
        for (const char* name : {"T3", "L1"}) {
            CParameter* output = dynamic_cast<COutputMatrixGroup&>(*matrix).GetOutputList()->FindParam(name);
            ASSERT_NE(output, nullptr) << name;
            const auto at = std::find(entries.begin(), entries.end(), Utf8ToUtf16(output->GetDescription()));
            ASSERT_NE(at, entries.end()) << name;
            rows.push_back(static_cast<int>(at - entries.begin()));
        }
        ASSERT_TRUE(dialog.UserSelectMany(CLogicIoDlg::kIdAvailable, rows));
        ASSERT_TRUE(dialog.UserClick(CLogicIoDlg::kIdAdd));
        ASSERT_TRUE(dialog.UserClick(CLogicIoDlg::kIdOk));
    });
    const GatePoints added = PointsOf(2, 1);
    Click(added.outputEnd);
    EXPECT_EQ(dialogs.PendingScripts(), 0u);
    const std::string edited = Shown();
    EXPECT_EQ(edited, "AND 0/0 m1 (OMC_Stage01,); OR 10/20 m2 (OMC_Stage02,); RS 0/0 m4 (OMC_Stage02,) (OMC_Stage03,); "
                      "CT 0/0 m4 n5 (OMC_In1,) (OMC_In2,); AND 65285/100 m0 (OMC_Stage04,OMC_In2,) -> L3 lo3"
                      " | OR+AND 0/0 m0 (#0,) (#1,); XOR 0/0 m1 inv (#2,#3,)"
                      " | INVAND 0/50 m0 (#1,) () -> T4 lo6; AND 0/0 m0 (#0,) -> T3 L1 lo1");
    const std::vector<std::string> page = Draw();

    features.writing.OnWriteChanged();
    RunWindow(20000, [&] { return !frame.Progress().IsCreated() && NotOnRelay(*logic).empty(); });
    EXPECT_EQ(NotOnRelay(*logic), std::vector<std::string>{});
    EXPECT_EQ(NotOnRelay(*matrix), std::vector<std::string>{});
    // The OR+AND feeds input group 2 of the last block (mask 4) instead of T1 and T2; the new
    // AND ends the program. Its logic output 1 (freed by the OR+AND) drives T3 and L1: bit 2
    // of the row's element 1 and bit 0 of its element 0, where T1 and T2 were bits 0 and 1 of
    // element 1.
    EXPECT_EQ(RelayProgram(),
              (std::vector<int32_t>{0xFF01, 0, 0xFF0A, 0, 0, 1, 0xFF0B, 10, 20, 2, 0xFF0C, 0, 0, 4, 0xFF0D, 0, 0, 4, 5,
                                    0xFF0A, 65541, 100, 0, 0xFF01, 2, 0xFF10, 0, 0, 4, 0xFF0F, 0, 0, 1, 0xFF01, 0,
                                    0xFF12, 0, 50, 0, 0xFF0A, 0, 0, 0, 0xFF02}));
    EXPECT_EQ(relay->Value("OMC_LogicOut1", 0), std::optional<std::string>("1"));
    EXPECT_EQ(relay->Value("OMC_LogicOut1", 1), std::optional<std::string>("4"));
    {
        const CParamGroup::PageLock lock = WaitForPage(*logic);
        EXPECT_EQ(ProgramCode(*logic->GetParam(CLogicGroup::kProgramItem)), RelayProgram());
    }
    EXPECT_TRUE(host.Messages().empty()) << Log();

    // Read from the relay again, the page is the one edited and is drawn the same.
    relay->Transcript().Clear();
    features.writing.OnRefreshGroup();
    ASSERT_TRUE(RunWindow(20000, [&] { return CountCommands("? LogicProgram") > 0 && !frame.Progress().IsCreated(); }))
        << Log();
    // The masks are worked out by the store; the page's gates keep the ones they were read with.
    const auto masksOut = [](const std::string& text) { return std::regex_replace(text, std::regex(" m[0-9]+"), ""); };
    EXPECT_EQ(masksOut(Shown()), masksOut(edited));
    EXPECT_EQ(Draw(), page);
}
