/*
 * Maps each SerialError value to a short fixed text for display. The texts are string literals, so
 * the pointer stays valid and the caller must not free it.
 */
#include "platform/SerialLine.h"

namespace platform {

const char* SerialErrorText(SerialError error)
{
    switch (error) {
    case SerialError::None: return "no error";
    case SerialError::NotFound: return "no such serial port";
    case SerialError::Busy: return "the port is in use";
    case SerialError::AccessDenied: return "access to the port denied";
    case SerialError::NotATerminal: return "not a serial port";
    case SerialError::SetupFailed: return "the port refused the settings";
    case SerialError::ReadFailed: return "read failed";
    case SerialError::WriteFailed: return "write failed";
    case SerialError::Closed: return "the port is not open";
    case SerialError::Unsupported: return "not supported by the port";
    }
    // Each enumerator returns above, so only a value cast from outside the enumeration gets here.
    return "unknown error";
}

} // namespace platform
