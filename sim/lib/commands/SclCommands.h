#pragma once
// The sets of an IEC 61850 relay that configure it directly rather than through an item:
// "s I61850_DeleteDatasets=#1" empties the dynamic datasets, "s S61850_DSnn_Nodes[k]=reference"
// sets member k of dataset nn ("[0]=n" the number of members), "s S61850_DSnn_Name=ln.name" its
// name; "s extrefiid=<line number><32 hex digits>" carries 16 bytes of the subscription file,
// "s extrefsize=n" its size (0: the file is removed) and "s extrefcrc=n" its CRC-32 AND
// 0x7FFFFFFF, which must match before the relay keeps the file; the file kept is the
// "ExtRefIID" file that "g ExtRefIID" gives back. Registered after the other
// "s" handlers, whose commands it passes on.

#include "commands/CommandTable.h"

#include <cstddef>
#include <cstdint>

namespace sim {

void RegisterSclCommands(CCommandTable& table);

// The CRC-32 of ISO 3309 over the bytes.
uint32_t SimCrc32(const uint8_t* bytes, size_t count);

} // namespace sim
