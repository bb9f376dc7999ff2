#pragma once
// The record chart's own commands (the record toolbar's buttons), run on the chart while it
// shows a record.

class CFrameCommandHandlers;
class CRecorderView;

void RegisterRecorderViewCommands(CFrameCommandHandlers& handlers, CRecorderView& view);
