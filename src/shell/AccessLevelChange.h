#pragma once
// The access-level changes that the device model and the main frame make, as far as they are the
// dialog's: the device model asks the user for the level and lets the items follow it; the frame
// does so under the port's lock while connecting.

#include <functional>
#include <optional>
#include <string_view>

class CComPort;

// The access-level dialog for CDevice::ChangeAccessLevel: run with `level` and, for each one
// given, that password as the stored one of its level (a document's passwords), online when a
// port is given. True when the user chose a level and it was granted; false when the user
// cancelled or the login failed. On true the device stores its user-write option and re-applies
// every item's access words.
bool AskAccessLevel(int level, std::optional<std::string_view> configuratorPassword,
                    std::optional<std::string_view> operatorPassword, CComPort* port);

// CDevice::ChangeAccessLevel (port, user-write option): 1, or 0 when cancelled or refused.
using ChangeAccessLevelFunction = std::function<int(CComPort& port, bool userWriteOption)>;

// CMainFrame::ApplyAccessLevelChange: takes the port's lock (100 ms) and, when the device named its
// password item, lets the device change the access level with the user-write option on unless the
// program runs locked. False when the lock was busy, no password item is known, or the change
// failed; the caller repaints the parameter pane on true.
bool ApplyAccessLevelChange(CComPort& port, bool locked, const ChangeAccessLevelFunction& changeAccessLevel);
