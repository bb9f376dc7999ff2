#pragma once
// The access-level dialog as the device model asks it: the shell's access-level dialog, or a
// stand-in that a test installs.

#include <functional>

class CComPort;

// Runs the access-level dialog with `level` (online when a port is given): true when the user
// chose a level and the device granted it.
bool RunAccessLevelDialog(int level, CComPort* port);

using AccessLevelDialog = std::function<bool(int level, CComPort* port)>;
// Puts a stand-in in the dialog's place (an empty one: the dialog again). The caller keeps what it
// captures alive.
void SetAccessLevelDialog(AccessLevelDialog dialog);
