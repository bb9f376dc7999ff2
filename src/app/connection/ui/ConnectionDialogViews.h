#pragma once
// The windows of the connection dialogs (access level, value confirmation, Device Setup, device
// address, boot question), registered with the program's dialog host by their template ids.

class CUiDialogHost;

void RegisterConnectionDialogViews(CUiDialogHost& host);
