#pragma once
// The CRC-16 of the relay's EDS file transfer: reflected polynomial 0xA6BC (0x3D65 bit-reversed),
// initial value 0, no final inversion.

#include <cstddef>
#include <cstdint>

uint16_t EdsCrc16(const uint8_t* bytes, size_t count);
