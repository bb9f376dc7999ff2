#pragma once
// The CRC-32 of ISO 3309 / ITU-T V.42 (reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF,
// final inversion): the checksum of the ICD and external-reference files on the relay's line.

#include <cstddef>
#include <cstdint>

uint32_t Crc32(const uint8_t* bytes, size_t count);
