#pragma once
// The windows of the logic page's dialogs, registered with the program's dialog host under their
// template ids, so that the logic group's mouse handling runs them through the dialog seam.

class CUiDialogHost;

void RegisterLogicDialogViews(CUiDialogHost& host);
