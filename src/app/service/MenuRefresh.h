#pragma once
// "Refresh Menu From Device" (also run when the worker asks for a menu refresh): the device's
// menu read again over the model, keeping the groups it holds with their values and making the
// new ones; the group that was current is found again by its name.

#include <functional>
#include <string>

class CComPort;
class CDevice;
class CParamGroup;
class CProgressLogDlg;

class CMenuRefresh {
public:
    static constexpr unsigned kPortLockWaitMs = 1000;

    struct Result {
        int result = 0;                 // 1 when the menu was read again
        CParamGroup* current = nullptr; // the group of the remembered name, to select
        bool repaint = false;           // the write-level cap changed
    };
    // The frame's part: make `group` (1 at the start) the document's current group, and refill
    // the group list after the menu was read.
    struct Frame {
        std::function<void(CParamGroup*)> setCurrentGroup;
        std::function<void()> fillGroupList;
    };

    // `currentName`: the name of the document's current group. Nothing happens while the
    // progress window is open, or when the port cannot be had within a second.
    static Result RefreshMenuFromDevice(CDevice& device, CComPort& port, CProgressLogDlg& progress, int language,
                                        const std::string& currentName, const Frame& frame);

private:
    static void MarkEmptyGroupsUnread(CDevice& device);
};
