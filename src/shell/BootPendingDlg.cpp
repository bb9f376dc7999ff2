/*
 * Asks whether to restart the device now or later and keeps the answer in m_bootNow. Both buttons
 * end the dialog, but "Boot later" first runs the shrinking animation, while the window still
 * exists. The rectangles are computed apart from the moving, in ShrinkSteps, from fixed-point
 * edges.
 */
#include "shell/BootPendingDlg.h"

#include "platform/Pump.h"

namespace {

constexpr int kFractionBits = 6;

// One edge after `step` of the steps: a fixed-point walk from `from` to `to`.
int EdgeAt(int from, int to, int step)
{
    const int start = from * (1 << kFractionBits);
    // The division drops a remainder, so the last step can stop short of the target: from 0 to 24
    // the delta is 1536 / 20 = 76, and step 20 gives 1520 >> 6 = 23.
    const int delta = (to * (1 << kFractionBits) - start) / CBootPendingDlg::kShrinkSteps;
    return (start + delta * step) >> kFractionBits;
}

} // namespace

CBootPendingDlg::CBootPendingDlg() : CDialogModel(kTemplateId, u"Boot Pending")
{
    AddControl(kIdBootNow, DialogControlKind::Button, u"Boot now");
    AddControl(kIdBootLater, DialogControlKind::Button, u"Boot later");
}

void CBootPendingDlg::OnInitDialog()
{
    // Clears the answer of an earlier showing, so closing by another way than the buttons means
    // "not now".
    m_bootNow = false;
}

void CBootPendingDlg::OnCommand(int id)
{
    if (id == kIdBootNow) {
        m_bootNow = true;
        EndDialog(kIdOk);
    } else if (id == kIdBootLater) {
        ShrinkTowardsToolbar();
        m_bootNow = false;
        EndDialog(kIdCancel);
    } else {
        CDialogModel::OnCommand(id);
    }
}

std::vector<DialogRect> CBootPendingDlg::ShrinkSteps(const DialogRect& from, const DialogRect& to)
{
    std::vector<DialogRect> steps;
    for (int step = 1; step <= kShrinkSteps; ++step) {
        steps.push_back({EdgeAt(from.left, to.left, step), EdgeAt(from.top, to.top, step),
                         EdgeAt(from.right, to.right, step), EdgeAt(from.bottom, to.bottom, step)});
    }
    return steps;
}

void CBootPendingDlg::ShrinkTowardsToolbar()
{
    DialogPoint corner = kTargetCorner;
    if (m_ownerOrigin) {
        corner.x += m_ownerOrigin->x;
        corner.y += m_ownerOrigin->y;
    }
    const DialogRect target{corner.x, corner.y, corner.x + kTargetSize, corner.y + kTargetSize};
    // The pauses pump, so that each step is drawn.
    SetWaitCursor(true);
    // The list is computed once, from the window's place before the first move; the 20 pauses of
    // 10 ms take about 200 ms.
    for (const DialogRect& rect : ShrinkSteps(WindowRect(), target)) {
        MoveWindow(rect);
        platform::PumpFor(kStepPauseMs);
    }
    SetWaitCursor(false);
}
