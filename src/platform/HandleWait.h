#pragma once
// Waiting on the handle of an open line (CSerialLine::Handle) until a read would not block, so
// that a reader wakes when the bytes come rather than at the end of a slice.

#include <cstdint>

namespace platform {

// Up to `timeoutMs` clock milliseconds: true when bytes wait or the line failed or hung up
// (a read then tells which), false on time-out or for no handle.
bool WaitUntilReadable(int handle, uint32_t timeoutMs);

} // namespace platform
