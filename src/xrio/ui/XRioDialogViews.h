#pragma once
// The windows of the two XRio option dialogs and of Create configuration, registered with the program's dialog host under
// their template ids, so that the frame's commands run them through the dialog seam.

class CUiDialogHost;

void RegisterXRioDialogViews(CUiDialogHost& host);
