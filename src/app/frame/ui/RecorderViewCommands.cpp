/*
 * Fills the frame's handler table with the chart's commands, pairing a run handler with a test
 * that tells whether the command is enabled. Most commands share one test, that the chart exists
 * and has a record attached, while the two cursor lock commands also look at the chart's lock
 * flag. The lambdas kept in the table hold a guarded pointer to the chart, which turns null once
 * the chart is destroyed.
 */
#include "app/frame/ui/RecorderViewCommands.h"

#include "app/frame/FrameCommands.h"
#include "records/ui/RecorderView.h"

#include <QPointer>

#include <functional>

namespace {

// The chart's command ids.
enum : uint32_t {
    kAddUpperDisplay = 32834,
    kAddLowerDisplay = 32835,
    kDeleteSelectedDisplays = 32836,
    kSpreadDisplays = 32837,
    kShrinkDisplays = 32838,
    kZoomInDisplays = 32839,
    kAddCursor = 32840,
    kDeleteCursors = 32841,
    kGotoTrigger = 32842,
    kShowAll = 32843,
    // The ids have gaps: 32844 is absent and zoom out lies apart at 32863, so they can't be looped
    // over as one range.
    kResetDisplays = 32845,
    kClearDisplays = 32846,
    kScaleToFit = 32847,
    kZoomOutDisplays = 32863,
};

} // namespace

void RegisterRecorderViewCommands(CFrameCommandHandlers& handlers, CRecorderView& view)
{
    // The frame may outlive its window: a command after the chart is gone does nothing.
    const QPointer<CRecorderView> chart(&view);
    const auto attached = [chart] { return chart && chart->IsAttached(); };
    // The reference to the table is used only while registering; the stored handlers copy the
    // chart pointer and the action.
    const auto on = [&handlers, chart, attached](uint32_t id, std::function<void(CRecorderView&)> run) {
        handlers.Register(
            id,
            [chart, run] {
                // Guards against a destroyed chart; whether a record is attached is left to the
                // enabling test.
                if (chart)
                    run(*chart);
            },
            attached);
    };
    on(kAddUpperDisplay, [](CRecorderView& v) { v.AddDisplay(true); });
    on(kAddLowerDisplay, [](CRecorderView& v) { v.AddDisplay(false); });
    on(kDeleteSelectedDisplays, [](CRecorderView& v) { v.OnDeleteSelected(); });
    on(kSpreadDisplays, [](CRecorderView& v) { v.Spread(); });
    on(kShrinkDisplays, [](CRecorderView& v) { v.Shrink(); });
    on(kZoomInDisplays, [](CRecorderView& v) { v.OnZoomSelected(true); });
    on(kZoomOutDisplays, [](CRecorderView& v) { v.OnZoomSelected(false); });
    on(kAddCursor, [](CRecorderView& v) { v.AddCursor(); });
    on(kDeleteCursors, [](CRecorderView& v) { v.DeleteCursors(); });
    on(kGotoTrigger, [](CRecorderView& v) { v.GotoTrigger(); });
    on(kShowAll, [](CRecorderView& v) { v.ShowAll(); });
    on(kResetDisplays, [](CRecorderView& v) { v.OnResetAll(); });
    on(kClearDisplays, [](CRecorderView& v) { v.OnClearAll(); });
    on(kScaleToFit, [](CRecorderView& v) { v.OnScaleToFit(); });
    // The lock flag decides which of the two is enabled.
    handlers.Register(
        FrameCmd::kLockCursors, [chart] { if (chart) chart->SetCursorsLocked(true); },
        [chart] { return chart && chart->IsAttached() && !chart->AreCursorsLocked(); });
    // Complements the lock command: with a record attached and the cursors unlocked, Lock is
    // enabled and Unlock disabled; without a record both are disabled.
    handlers.Register(
        FrameCmd::kUnlockCursors, [chart] { if (chart) chart->SetCursorsLocked(false); },
        [chart] { return chart && chart->IsAttached() && chart->AreCursorsLocked(); });
}
