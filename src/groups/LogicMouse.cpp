// CLogicGroup: editing the logic page with the mouse. Every handler runs under the model lock
// and hit-tests against the last drawing; every change is stored into the items at once, and a
// change the items cannot take is undone on the page as well.
#include "groups/LogicGroup.h"

#include "groups/LogicFunctionDlg.h"
#include "groups/LogicInfoDlg.h"
#include "groups/LogicIoDlg.h"
#include "groups/LogicPropertiesDlg.h"
#include "groups/OutputMatrixGroup.h"

#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "platform/Clock.h"
#include "shell/FrameServices.h"

#include <algorithm>
#include <set>

namespace {

constexpr int kSideMargin = 20;
constexpr int kEndWidth = 20;
constexpr int kBodyInset = 14;
constexpr int kGroupsInset = 28;
constexpr int kLineTolerance = 9;
constexpr int kInputOffset = 38;
constexpr int kLeastAddX = 200;
constexpr int kLeastAddY = 25;
// In percent of the program memory: at 96 a click may still add a gate, at 97 it no longer does.
constexpr int kMostShareForNewGate = 96;
constexpr uint32_t kMouseWaitMs = 500;

// Edges count as inside; `widen` stretches the rectangle to the left and right only.
bool Inside(const platform::Rect& r, int x, int y, int widen)
{
    return x >= r.left - widen && x <= r.right + widen && y >= r.top && y <= r.bottom;
}

bool Ask(int code)
{
    return IHost::Current().AskMessage(code, 0, {}) == kResultYes;
}

} // namespace

// Tries the lock about once a millisecond for up to kMouseWaitMs, so a long read cannot freeze the
// user interface. The lock returned may not be owned: callers must test owns_lock() before they
// touch the model.
std::unique_lock<std::mutex> CLogicGroup::LockForMouse()
{
    std::unique_lock lock(m_modelMutex, std::try_to_lock);
    const uint32_t start = platform::TickCount();
    while (!lock.owns_lock() && !platform::TicksElapsed(start, kMouseWaitMs)) {
        platform::SleepMs(1);
        lock.try_lock();
    }
    return lock;
}

bool CLogicGroup::CanEdit() const
{
    return GetDevice() != nullptr && !shell::IFrameServices::Current().IsBusy();
}

// Finds the gate from its last drawn rectangle, widened by 20 points on both sides and shortened
// by 14 at top and bottom. With left 100, right 200 and the output point at x 200, x from 80 to
// 119 is Input, 181 to 220 is Output and what lies between is Body. `part` is None whenever no
// gate is returned.
CLogicGate* CLogicGroup::GateAt(int x, int y, HitPart& part) const
{
    part = HitPart::None;
    for (int b = 0; b < BlockCount(); ++b) {
        const CLogicBlock& block = *Block(b);
        if (x < block.rect.left - kSideMargin || x > block.rect.right + kSideMargin)
            continue;
        for (const auto& gate : block.Gates()) {
            const platform::Rect& r = gate->layout.rect;
            if (!gate->layout.drawn || x < r.left - kSideMargin || x > r.right + kSideMargin ||
                y < r.top + kBodyInset || y > r.bottom - kBodyInset)
                continue;
            part = x < r.left + kEndWidth                           ? HitPart::Input
                   : x > gate->layout.outputPoint.x - kEndWidth ? HitPart::Output
                                                                    : HitPart::Body;
            return gate.get();
        }
    }
    return nullptr;
}

// Looks at the first block only, as the other blocks' gates have no info texts; disabled info
// holders cannot be hit.
CLogicElementGroup* CLogicGroup::InfoAt(int x, int y) const
{
    if (BlockCount() == 0)
        return nullptr;
    const CLogicBlock& first = *Block(0);
    if (x < first.rect.left - kSideMargin || x > first.rect.right + kSideMargin)
        return nullptr;
    for (const auto& gate : first.Gates()) {
        CLogicElementGroup* info = gate->info;
        if (info == nullptr || !info->IsEnabled())
            continue;
        const platform::Rect& box = info->box;
        if (x >= box.left - kSideMargin && x <= box.right + kSideMargin && y >= box.top + kBodyInset && y <= box.bottom)
            return info;
    }
    return nullptr;
}

// Finds the input group whose lines lie at height y. There is no left limit, so a point on the
// signal names far left of the gate counts too. `gate` and `group` are set only when the result is
// true.
bool CLogicGroup::InputGroupUnder(int x, int y, CLogicGate*& gate, int& group) const
{
    if (BlockCount() == 0)
        return false;
    const CLogicBlock& first = *Block(0);
    if (y < first.rect.top || y > first.rect.bottom || x > first.rect.right)
        return false;
    for (const auto& candidate : first.Gates()) {
        const platform::Rect& r = candidate->layout.rect;
        if (!candidate->layout.drawn || x > r.right || y < r.top + kGroupsInset || y > r.bottom - kGroupsInset)
            continue;
        // Walks down the groups as they are stacked: each takes kLineHeight per line, then
        // kGroupGap. A point in the gap between two groups belongs to neither.
        int top = r.top + kGroupsInset;
        for (int g = 0; g < candidate->InputGroupCount(); ++g) {
            const int end = top + CLogicGate::kLineHeight * candidate->Input(g).lineCount;
            if (y >= top && y < end) {
                gate = candidate.get();
                group = g;
                return true;
            }
            top = end + CLogicGate::kGroupGap;
        }
    }
    return false;
}

// Finds the connection line within 9 points above or below (x, y). Each line is taken as straight
// from the source's output point to the left edge of the target gate.
bool CLogicGroup::FindConnection(int x, int y, CLogicGate*& target, const CLogicGate*& source) const
{
    for (int b = 0; b < BlockCount(); ++b) {
        for (const auto& gate : Block(b)->Gates()) {
            const int left = gate->layout.rect.left;
            int line = 0;
            for (int g = 0; g < gate->InputGroupCount(); ++g) {
                const LogicInputGroup& group = gate->Input(g);
                // The lines from gates come below the group's signals, so their count starts after
                // those. It is raised before the range test, so that a connection passed over
                // still takes its line.
                int i = static_cast<int>(group.signals.size());
                for (const CLogicGate* from : group.sources) {
                    const platform::Point start = from->layout.outputPoint;
                    const int endY = gate->layout.rect.top + kInputOffset + CLogicGate::kLineHeight * (line + i++);
                    // Besides limiting the hit to the line's span, this keeps the divisor below
                    // above zero.
                    if (x <= start.x || x >= left)
                        continue;
                    // From (100, 50) to (200, 90), the line is at y 70 for x 150, so y from 61 to
                    // 79 hits it.
                    const int lineY = start.y + (endY - start.y) * (x - start.x) / (left - start.x);
                    if (y - lineY >= -kLineTolerance && y - lineY <= kLineTolerance) {
                        target = gate.get();
                        source = from;
                        return true;
                    }
                }
                line += group.lineCount + 1;
            }
        }
    }
    return false;
}

// The press picks the gate or info under the mouse and so decides what the release will mean. An
// info text waits for the release, a connection line or an input is dealt with at once, and an
// output starts a drag with pickedGate as its source.
CLogicGroup::PressResult CLogicGroup::OnLButtonDown(int x, int y)
{
    PressResult result;
    const auto lock = LockForMouse();
    if (!lock.owns_lock())
        return result;
    HitPart part = HitPart::None;
    pickedGate = GateAt(x, y, part);
    pickedInfo = InfoAt(x, y);
    if (pickedInfo != nullptr)
        return result;
    if (pickedGate == nullptr) {
        CLogicGate* target = nullptr;
        const CLogicGate* source = nullptr;
        if (FindConnection(x, y, target, source)) {
            result.dialogRan = true;
            if (Ask(kMsgRemoveLogicConnection))
                target->RemoveConnection(-1, *source);
        }
        FinishEditLocked();
        result.modified = true;
        return result;
    }
    if (part == HitPart::Input) {
        result.dialogRan = true;
        CLogicGate* gate = nullptr;
        int group = 0;
        if (CanEdit() && InputGroupUnder(x, y, gate, group))
            RunSignalSelection(*gate, group);
        result.modified = true;
    } else if (part == HitPart::Output) {
        // GateClickLocked ends this mode on the release and makes the connection.
        connectMode = true;
        dragPoint = {x, y};
        result.modified = true;
    }
    FinishEditLocked();
    return result;
}

void CLogicGroup::SetDragPoint(int x, int y)
{
    dragPoint = {x, y};
}

// Handles the release, trying the targets in a fixed order: gate or info text, input lines, then
// empty space for a new gate. Each step is reached only when those before it found nothing.
bool CLogicGroup::OnClick(int x, int y)
{
    if (!CanEdit())
        return false;
    const auto lock = LockForMouse();
    if (!lock.owns_lock())
        return false;
    if (GateClickLocked(x, y)) {
        FinishEditLocked();
        return true;
    }
    // A press on a gate that is released over empty space must not go on to add a new gate.
    if (pickedGate != nullptr || pickedInfo != nullptr)
        return false;
    // GateAt reaches only 20 points left of a gate; a click on signal names further out is caught
    // here.
    CLogicGate* gate = nullptr;
    int group = 0;
    if (InputGroupUnder(x, y, gate, group)) {
        RunSignalSelection(*gate, group);
        FinishEditLocked();
        return true;
    }
    if (GetProgramShare() > kMostShareForNewGate)
        return false;
    AddGateLocked(x, y);
    FinishEditLocked();
    return true;
}

bool CLogicGroup::OnGateClick(int x, int y)
{
    const auto lock = LockForMouse();
    return lock.owns_lock() && GateClickLocked(x, y);
}

// Expects the model lock to be held. The mutex is not recursive, so code reached from here must
// call the Locked variants and never the public methods that take the lock themselves.
bool CLogicGroup::GateClickLocked(int x, int y)
{
    HitPart part = HitPart::None;
    CLogicGate* hit = GateAt(x, y, part);
    if (connectMode) {
        // Any release ends the drag. Over nothing it is just dropped, and over another gate it
        // connects the two. Over the gate it started from it falls through and counts as a plain
        // click, which is how a click on an output opens the output selection.
        connectMode = false;
        if (hit == nullptr)
            return true;
        if (hit != pickedGate) {
            if (pickedGate != nullptr)
                ConnectGates(*pickedGate, *hit, x, y);
            pickedGate = nullptr;
            return true;
        }
    }
    if (hit != nullptr) {
        pickedGate = hit;
        if (part == HitPart::Output)
            SelectGateOutputsLocked(x, y);
        else
            RunGateMenu(*hit, x, y);
        return true;
    }
    pickedInfo = InfoAt(x, y);
    if (pickedInfo == nullptr)
        return false;
    // The text is changed only after OK; the result is true either way, because the click has been
    // used.
    CLogicInfoDlg dialog;
    dialog.SetText(pickedInfo->Text());
    if (dialog.DoModal() == CDialogModel::kIdOk)
        pickedInfo->SetText(dialog.GetText());
    return true;
}

// The dialog's result is not needed: the chosen operation is read from the menu itself, and
// anything but the four known ones changes nothing. After DeleteGate the reference `gate` must not
// be used again.
bool CLogicGroup::RunGateMenu(CLogicGate& gate, int x, int y)
{
    CLogicFunctionDlg menu;
    menu.DoModal();
    switch (menu.GetOperation()) {
    case CLogicFunctionDlg::kEditProperties: {
        CLogicPropertiesDlg properties(gate);
        properties.DoModal();
        gate.Relayout();
        return true;
    }
    case CLogicFunctionDlg::kDeleteGate:
        return DeleteGate(&gate);
    // The click point also tells which group is meant, so a click beside the input lines selects
    // nothing and gives false.
    case CLogicFunctionDlg::kSelectInputs: {
        CLogicGate* under = nullptr;
        int group = 0;
        return CanEdit() && InputGroupUnder(x, y, under, group) && RunSignalSelection(*under, group);
    }
    case CLogicFunctionDlg::kSelectOutputs:
        return SelectGateOutputsLocked(x, y);
    default:
        return false;
    }
}

bool CLogicGroup::AddGate(int x, int y)
{
    const auto lock = LockForMouse();
    return lock.owns_lock() && AddGateLocked(x, y);
}

// Points too far left or too high are refused before the user is asked. True means that the user
// agreed, not that a gate was made.
bool CLogicGroup::AddGateLocked(int x, int y)
{
    if (x < kLeastAddX || y < kLeastAddY || !Ask(kMsgAddLogicFunction))
        return false;
    // The first block that spans x, or that is still empty, takes the gate. With blocks at x 200
    // to 300 and 400 to 500, a click at 350 matches neither and opens a third block at the end,
    // not one in between.
    for (int b = 0; b < BlockCount(); ++b) {
        const CLogicBlock& block = *Block(b);
        if ((x > block.rect.left && x < block.rect.right) || block.GateCount() == 0) {
            // InsertGate refuses a block whose inputs or slots are used up.
            InsertGate(b, y);
            return true;
        }
    }
    if (BlockCount() < kMaxBlocks)
        InsertGate(BlockCount(), y);
    return true;
}

// `gate` must be in the first block, whose gates alone take matrix rows as signals. The result is
// true once the dialog has run, even after Cancel.
bool CLogicGroup::RunSignalSelection(CLogicGate& gate, int group)
{
    COutputMatrixGroup* matrix = Matrix();
    if (matrix == nullptr)
        return false;
    std::vector<CParameter*> rows;
    // A negative index means that there is no connection row; the loop then does not run and the
    // dialog offers an empty list.
    const int first = matrix->FindFirstConnection();
    for (int i = std::max(first, 0); first >= 0 && i < matrix->GetItemCount(); ++i) {
        if (CParameter* row = matrix->GetParam(i); row != nullptr && row->GetName().starts_with(kOutputPrefix))
            rows.push_back(row);
    }
    CLogicIoDlg dialog(CLogicIoDlg::Mode::Inputs, std::move(rows), gate.Input(group).signals, CLogicGate::kMaxSignals);
    if (dialog.DoModal() == CDialogModel::kIdOk)
        gate.SetSignals(group, dialog.GetSelected());
    for (const auto& other : Block(0)->Gates())
        other->Relayout();
    return true;
}

bool CLogicGroup::SelectGateInputs(int x, int y)
{
    if (!CanEdit())
        return false;
    const auto lock = LockForMouse();
    CLogicGate* gate = nullptr;
    int group = 0;
    return lock.owns_lock() && InputGroupUnder(x, y, gate, group) && RunSignalSelection(*gate, group);
}

bool CLogicGroup::SelectGateOutputs(int x, int y)
{
    const auto lock = LockForMouse();
    return lock.owns_lock() && SelectGateOutputsLocked(x, y);
}

// Does its own hit test instead of using GateAt: inside the block, any point right of the gate's
// left edge counts, so the output names beside the gate can be clicked. False when no gate is hit,
// the matrix is missing or no logic output is free.
bool CLogicGroup::SelectGateOutputsLocked(int x, int y)
{
    COutputMatrixGroup* matrix = Matrix();
    CLogicBlock* block = nullptr;
    CLogicGate* gate = nullptr;
    for (int b = 0; b < BlockCount() && gate == nullptr; ++b) {
        const platform::Rect& r = Block(b)->rect;
        if (!Inside(r, x, y, 0))
            continue;
        for (const auto& candidate : Block(b)->Gates()) {
            const platform::Rect& g = candidate->layout.rect;
            if (candidate->layout.drawn && x >= g.left && y >= g.top + kGroupsInset && y <= g.bottom - kGroupsInset) {
                block = Block(b);
                gate = candidate.get();
                break;
            }
        }
    }
    if (gate == nullptr || matrix == nullptr)
        return false;
    // Has to be noted before the dialog changes the list: only a change between no outputs and
    // some outputs frees or assigns a logic output number below.
    const bool had = !gate->Outputs().empty();
    std::vector<CParameter*> outputs;
    matrix->ListOutputs(outputs, true);
    CLogicIoDlg dialog(CLogicIoDlg::Mode::Outputs, std::move(outputs), gate->Outputs(), CLogicGate::kMaxOutputs);
    if (dialog.DoModal() == CDialogModel::kIdOk)
        gate->SetOutputs(dialog.GetSelected());
    // A gate that drives outputs feeds no gate of the next block: the store would drop those
    // lines, so the page drops them too.
    if (const CLogicBlock* next = Block(BlockOf(gate) + 1); next != nullptr && !gate->Outputs().empty()) {
        for (const auto& target : next->Gates())
            target->RemoveConnection(-1, *gate);
    }
    bool result = true;
    if (IsRedirectionMode()) {
        const bool has = !gate->Outputs().empty();
        if (had && !has) {
            gate->logicOutput = 0;
        } else if (!had && has) {
            // Takes the lowest number that no other gate with outputs uses: with 1, 2 and 4 taken,
            // the gate gets 3. Gates without outputs are left out, as their number reserves
            // nothing.
            std::set<int> taken;
            for (int b = 0; b < BlockCount(); ++b) {
                for (const auto& other : Block(b)->Gates()) {
                    if (other.get() != gate && !other->Outputs().empty())
                        taken.insert(other->logicOutput);
                }
            }
            int number = 1;
            while (number <= kMaxLogicOutputs && taken.count(number) != 0)
                ++number;
            // With all 20 numbers in use the gate cannot drive outputs, so its new list is emptied
            // again and the caller gets false.
            if (number > kMaxLogicOutputs) {
                gate->SetOutputs({});
                result = false;
            } else {
                gate->logicOutput = number;
            }
        }
    }
    for (const auto& other : block->Gates())
        other->Relayout();
    return result;
}
