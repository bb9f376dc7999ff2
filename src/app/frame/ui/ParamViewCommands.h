#pragma once
// The parameter pane's own command (the main toolbar's Undo), run on the pane's in-place editor.

class CFrameCommandHandlers;
class CParamView;

void RegisterParamViewCommands(CFrameCommandHandlers& handlers, CParamView& view);
