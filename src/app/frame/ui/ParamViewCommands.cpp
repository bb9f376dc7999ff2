#include "app/frame/ui/ParamViewCommands.h"

#include "app/frame/FrameCommands.h"
#include "app/view/ui/ParamView.h"

#include <QPointer>

void RegisterParamViewCommands(CFrameCommandHandlers& handlers, CParamView& view)
{
    // The frame may outlive its window: a command after the pane is gone does nothing.
    const QPointer<CParamView> pane(&view);
    handlers.Register(
        FrameCmd::kUndo,
        [pane] {
            if (pane)
                pane->Editor().OnUndo();
        },
        [pane] { return pane && pane->Editor().IsUndoEnabled(); });
}
