#pragma once
// The two steps of the access-level code that the device model takes: setting the program's level
// (and with it the password the device is given), and asking the user for a level. Both belong to
// the access-level code of the shell; until that code is in place the model reaches them here. The
// dialog is installed by the program; without one, asking counts as cancelled.

#include <functional>

class CComPort;

// The operator (1002) or configurator (1003) level, any other the user level; at the user level
// the device is given its default password.
void SetAccessLevel(int level);

// Runs the access-level dialog with `level` (online when a port is given): true when the user
// chose a level and the device granted it.
bool RunAccessLevelDialog(int level, CComPort* port);

using AccessLevelDialog = std::function<bool(int level, CComPort* port)>;
// Installs the dialog (an empty one: none). The caller keeps what it captures alive.
void SetAccessLevelDialog(AccessLevelDialog dialog);
