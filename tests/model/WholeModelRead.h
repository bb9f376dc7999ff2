#pragma once
// The whole model of a new relay as connecting reads it: language, menu, every group, then the
// linking pass. Shared by the model's tests and its read benchmark.

#include "model/Device.h"

class CComPort;
class CProgressLogDlg;

inline bool ReadWholeModel(CDevice& device, CComPort& port, CProgressLogDlg* progress)
{
    device.ReadLanguage(&port, progress);
    if (device.ReadMenu(&port, false, false, progress) != 1)
        return false;
    for (int i = 0; i < device.GetGroupCount(); ++i) {
        if (device.ReadGroupInfo(&port, i, progress) != 1)
            return false;
    }
    device.LinkDeviceModel();
    return true;
}
