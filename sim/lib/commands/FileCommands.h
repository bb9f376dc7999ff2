#pragma once
// The relay's description files: "g ICDMasterFile" and "g ExtRefIID" send a file as lines of
// hexadecimal digits with its CRC-32 (the external references' with the top bit cleared),
// "g EDSFileDNET" and "g EDSFileETHIP" send an EDS file as its own text lines with a CRC-16 of
// polynomial 0xA6BC (reflected, start 0). Each answer is "[size]", an information line, the data
// lines and "[checksum]". A relay without such a file answers as for any unknown item. Stands in
// front of the other "g" handlers.

#include "commands/CommandTable.h"

#include <cstdint>
#include <string_view>

namespace sim {

void RegisterFileCommands(CCommandTable& table);

// The checksums as the relay computes them.
uint32_t FileCrc32(std::string_view bytes);
uint16_t EdsFileCrc16(std::string_view bytes);

} // namespace sim
