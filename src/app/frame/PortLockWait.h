#pragma once
// How a command of the frame waits for the port lock: the frame's wait pumps the window's
// messages meanwhile; without one the command waits plainly up to its own limit.

#include <functional>

class CComPort;
namespace platform {
class CSingleLock;
}

using PortLockWait = std::function<bool(CComPort& port, platform::CSingleLock& lock)>;
