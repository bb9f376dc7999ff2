#pragma once
// Which local process is at the other end of a TCP connection accepted on the loopback address.
// The plugin host serves only the program it launched, and a peer that does not present the
// launch's token is known by its process instead. TCP sockets carry no peer credentials, so the
// connection is looked up by its two addresses in the system's socket table and the socket's owner
// among the processes that hold it.

#include "platform/TcpSocket.h"

#include <cstdint>

namespace platform {

int64_t CurrentProcessId();

// True when the peer of `connection` (accepted on 127.0.0.1) is held by process `pid` or by one
// of its descendants. False when the peer cannot be found, also when the system does not tell.
bool PeerBelongsToProcess(const CTcpSocket& connection, int64_t pid);

} // namespace platform
