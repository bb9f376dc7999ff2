#pragma once
// The windows of the device library's dialogs (Device Library, New Project, Add device to
// project), registered with the program's dialog host by their template ids.

class CUiDialogHost;

void RegisterDeviceLibraryViews(CUiDialogHost& host);
